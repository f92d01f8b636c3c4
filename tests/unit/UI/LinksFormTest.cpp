// The links window on the offscreen platform: the link and the four codes, the share pages,
// the QR code's link, and switching the window off for good.

#include "UI/LinksForm.h"

#include "Classes/Config.h"
#include "Platform/WebBrowser.h"
#include "Classes/UploadRequest.h"
#include "UI/WebPages.h"
#include "UrlCatcher.h"
#include "Utils/ObjectPersist.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMouseEvent>

namespace grabwire {
namespace {

// An answer read from its document, as the upload reads the service's.
IPtr<TUploadResponse> Answer()
{
    const auto answer = MakeIntf<TUploadResponse>();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("xml");
    root.append_child("url").text().set("http://host.test/f/abc (2 files)");
    root.append_child("codeTemplates")
        .text()
        .set("Blog||&lt;a href=&quot;http://host.test/f/abc&quot;&gt;x&lt;/a&gt;\tForum||[url]");
    root.append_child("socialurl").text().set("http://host.test/v/abc?x=1&y=2 z");
    TObjectPersist::FromXMLDoc(answer.get(), &doc);
    QImage qr(40, 40, QImage::Format_RGB32);
    qr.fill(Qt::black);
    answer->SetQRCodeImg(qr);
    return answer;
}

class LinksFormTest : public ::testing::Test {
protected:
    LinksFormTest() { FConfig = MakeIntf<TGrabwireConfig>(); }
    IPtr<TGrabwireConfig> FConfig;
};

TEST_F(LinksFormTest, Buttons_Should_ShowTheLinkAndTheCodes)
{
    const auto form = MakeForm<TLinksForm>(FConfig);
    form->SetUploadResponse(Answer());
    EXPECT_EQ(form->memLink.toPlainText(), QStringLiteral("http://host.test/f/abc (2 files)"));
    EXPECT_TRUE(form->btnLink.isChecked());
    form->btnBlog.click();
    EXPECT_EQ(form->memLink.toPlainText(),
              QStringLiteral("<a href=\"http://host.test/f/abc\">x</a>"));
    // Fewer than four codes: the last one stands for the rest.
    for (QPushButton* button : {&form->btnForum, &form->btnIM, &form->btnWiki}) {
        button->click();
        EXPECT_EQ(form->memLink.toPlainText(), QStringLiteral("[url]"));
    }
    EXPECT_FALSE(form->imgQRCode.pixmap().isNull());
}

TEST_F(LinksFormTest, SharePages_Should_EncodeOnlyColonsAndSlashes)
{
    const auto form = MakeForm<TLinksForm>(FConfig);
    form->SetUploadResponse(Answer());
    EXPECT_TRUE(form->SharePage(QStringLiteral("tw"))
                    .endsWith(QStringLiteral(
                        "/share/?type=tw&url=http%3A%2F%2Fhost.test%2Fv%2Fabc?x=1&y=2 z")));
}

TEST_F(LinksFormTest, TheQrCode_Should_OpenTheLinkWithoutItsTail)
{
    QUrl opened;
    TUrlCatcher catcher([&](const QUrl& AUrl) { opened = AUrl; });
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    const auto form = MakeForm<TLinksForm>(FConfig);
    form->SetUploadResponse(Answer());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form->imgQRCode, &release);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(opened, QUrl(QStringLiteral("http://host.test/f/abc")));
}

TEST(OpenInBrowser, AnythingButAWebAddress_Should_BeRefused_WithoutReachingAHandler)
{
    QStringList opened;
    TUrlCatcher catcher([&](const QUrl& AUrl) { opened << AUrl.toString(); });
    const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                              QStringLiteral("file"), QStringLiteral("javascript"),
                              QStringLiteral("smb")};
    for (const QString& scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    }
    const struct {
        const char* Link;
        bool Opens;
    } cases[] = {
        {"http://host.test/f/abc", true},
        {"https://host.test/f/abc?x=1", true},
        {"javascript:alert(document.cookie)", false},
        {"file:///etc/passwd", false},
        {"smb://evil.test/share", false},
        {"http:///no-host", false},
    };
    for (const auto& one : cases) {
        opened.clear();
        const QUrl url(QString::fromUtf8(one.Link));
        EXPECT_EQ(OpenInBrowser(url), one.Opens) << one.Link;
        EXPECT_EQ(opened, one.Opens ? QStringList{url.toString()} : QStringList()) << one.Link;
        EXPECT_EQ(IsBrowserLink(url), one.Opens) << one.Link;
    }
    for (const QString& scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

TEST_F(LinksFormTest, TheQrCode_Should_NotOpenALinkThatIsNoWebAddress)
{
    QStringList opened;
    TUrlCatcher catcher([&](const QUrl& AUrl) { opened << AUrl.toString(); });
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &catcher, "Open");
    const auto answer = MakeIntf<TUploadResponse>();
    answer->SetURL(QStringLiteral("javascript:alert(1)"));
    const auto form = MakeForm<TLinksForm>(FConfig);
    form->SetUploadResponse(answer);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form->imgQRCode, &release);
    QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
}

TEST_F(LinksFormTest, TheCheckBox_Should_SwitchTheWindowsOff_OnlyWhenChecked)
{
    FConfig->SetSilentMode(false);
    {
        const auto form = MakeForm<TLinksForm>(FConfig);
        form->show();
        form->close();
    }
    EXPECT_FALSE(FConfig->GetSilentMode());
    const auto form = MakeForm<TLinksForm>(FConfig);
    form->show();
    form->chkDontShow.setChecked(true);
    form->close();
    EXPECT_TRUE(FConfig->GetSilentMode());
    // Stored at once.
    const auto stored = MakeIntf<TGrabwireConfig>();
    stored->Load();
    EXPECT_TRUE(stored->GetSilentMode());
}

TEST_F(LinksFormTest, ThePresenter_Should_FreeEachWindowOnceItIsClosed)
{
    const auto presenter = MakeIntf<TLinksPresenter>(FConfig);
    presenter->ShowLinks(Answer());
    presenter->ShowLinks(Answer());
    ASSERT_EQ(presenter->OpenWindows(), 2);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* links = qobject_cast<TLinksForm*>(window);
            links != nullptr && links->isVisible()) {
            links->close();
            break;
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter->OpenWindows(), 1);
}

TEST_F(LinksFormTest, ShareButtons_Should_NameTheirSitesInTheirHints)
{
    const auto form = MakeForm<TLinksForm>(FConfig);
    const struct {
        const char* Button;
        const char* Site;
    } cases[]
        = {{"imgGoogle", "Google"},   {"imgFaceBook", "Facebook"}, {"imgVK", "VK"},
           {"imgTwitter", "Twitter"}, {"imgSB", "Surfingbird"},    {"imgOk", "Odnoklassniki"}};
    for (const auto& one : cases) {
        const auto* button = form->findChild<QPushButton*>(QString::fromLatin1(one.Button));
        ASSERT_NE(button, nullptr) << one.Button;
        const auto& hints = form->HintManager().Hints();
        const auto hint = std::find_if(hints.begin(), hints.end(), [button](const auto& AHint) {
            return AHint->Control() == button;
        });
        ASSERT_NE(hint, hints.end()) << one.Button << " has no hint";
        EXPECT_EQ((*hint)->Text(), QString::fromLatin1(one.Site));
    }
}

TEST_F(LinksFormTest, APageThatCannotBeOpened_Should_BeToldInABalloon)
{
    QStringList told;
    SetWebPageFailureHandler([&told](const QString& AText) { told.append(AText); });
    const auto form = MakeForm<TLinksForm>(FConfig);
    form->SetUploadResponse(Answer());
    // The offscreen platform has no browser: the share page cannot be opened.
    form->btnShare[3].click();
    ASSERT_EQ(told.size(), 1);
    const QString head
        = LocalizedText(WebPageNotOpenedText, QStringLiteral("The web page could not be opened."));
    EXPECT_TRUE(told.front().startsWith(head + QStringLiteral("\r\n")))
        << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("/share/?type=tw")));
    // A page the browser takes is not told.
    TUrlCatcher catcher([](const QUrl&) {});
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    form->btnShare[3].click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    SetWebPageFailureHandler({});
    EXPECT_EQ(told.size(), 1);
}

} // namespace
} // namespace grabwire
