// The window base and the dialogs on the offscreen platform: texts applied once a window is
// complete, modal results of every button and of Esc, placement over a window, the logo link.

#include "UI/DialogForms.h"
#include "UI/StyleBook.h"

#include "TestEnvironment.h"
#include "UrlCatcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace grabwire {
namespace {

// Runs AStep on the modal window once its modal run has started.
void WhenModal(std::function<void(QWidget&)> AStep)
{
    QTimer::singleShot(0, [AStep = std::move(AStep)] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        AStep(*modal);
    });
}

void ReleaseEscape(QWidget& AWindow)
{
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&AWindow, &release);
}

// A window that registers a hint for its button in SetupHints and counts its texts.
class TSampleForm final : public TCustomGRWForm {
public:
    TSampleForm()
        : FButton(this)
    {
    }
    void SetupHints() override
    {
        TCustomGRWForm::SetupHints();
        HintManager().Add(&FButton, QStringLiteral("Send|Ctrl + Enter"));
    }
    void Localize() override
    {
        TCustomGRWForm::Localize();
        ++FLocalized;
    }
    QPushButton FButton;
    int FLocalized = 0;
};

TEST(CustomFormTest, MakeForm_Should_ApplyTheTextsOfTheCompleteWindow_AndItsHints)
{
    const auto form = MakeForm<TSampleForm>();
    EXPECT_EQ(form->FLocalized, 1);
    ASSERT_EQ(form->HintManager().Hints().size(), 1u);
    // Applying the texts again (a language change) registers the hints anew, not twice.
    form->Localize();
    EXPECT_EQ(form->HintManager().Hints().size(), 1u);
    EXPECT_EQ(form->contentsMargins(), QMargins(20, 20, 20, 20));
}

TEST(CustomFormTest, Icons_Should_StayWithTheOtherWindows_When_OneGoes)
{
    auto first = MakeForm<TSampleForm>();
    const auto second = MakeForm<TSampleForm>();
    first.reset();
    EXPECT_FALSE(second->windowIcon().isNull());
    EXPECT_FALSE(second->windowIcon().pixmap(16, 16).isNull());
}

TEST(DialogFormsTest, ConfirmDialog_Should_AnswerTrueOnlyForOk)
{
    const struct {
        const char* Name;
        std::function<void(TConfirmForm&)> Step;
        bool Expected;
    } cases[] = {
        {"OK", [](TConfirmForm& AForm) { AForm.btnOk.click(); }, true},
        {"Cancel", [](TConfirmForm& AForm) { AForm.btnCancel.click(); }, false},
        {"Esc", [](TConfirmForm& AForm) { ReleaseEscape(AForm); }, false},
        {"close box", [](TConfirmForm& AForm) { AForm.btnClose.click(); }, false},
    };
    for (const auto& c : cases) {
        QString captions;
        WhenModal([&](QWidget& AModal) {
            auto& form = dynamic_cast<TConfirmForm&>(AModal);
            captions
                = form.btnOk.text() + u'/' + form.btnCancel.text() + u'/' + form.lblMessage.text();
            c.Step(form);
        });
        EXPECT_EQ(ConfirmDialog(QStringLiteral("Delete the entry?"), QStringLiteral("Delete"),
                                QStringLiteral("Keep"), nullptr),
                  c.Expected)
            << c.Name;
        EXPECT_EQ(captions, QStringLiteral("Delete/Keep/Delete the entry?")) << c.Name;
    }
}

TEST(DialogFormsTest, BigImageQuestion_Should_TreatEscLikeNo)
{
    const struct {
        const char* Name;
        std::function<void(TConfirmBigImageForm&)> Step;
        int Expected;
    } cases[] = {
        {"YES", [](TConfirmBigImageForm& AForm) { AForm.btnOk.click(); }, mrYes},
        {"NO", [](TConfirmBigImageForm& AForm) { AForm.btnNo.click(); }, mrCancel},
        {"Cancel", [](TConfirmBigImageForm& AForm) { AForm.btnCancel.click(); }, mrNo},
        {"Esc", [](TConfirmBigImageForm& AForm) { ReleaseEscape(AForm); }, mrCancel},
    };
    for (const auto& c : cases) {
        const auto form = MakeForm<TConfirmBigImageForm>();
        EXPECT_EQ(form->size(), QSize(405, 198));
        WhenModal([&](QWidget&) { c.Step(*form); });
        EXPECT_EQ(form->ShowModal(), c.Expected) << c.Name;
    }
}

TEST(DialogFormsTest, Esc_Should_CloseADialogThatIsNotModal)
{
    const auto form = MakeForm<TMessageForm>();
    QSignalSpy closed(form.get(), &TCustomGRWForm::Closed);
    form->show();
    ReleaseEscape(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(form->ModalResult(), mrNone);
}

TEST(DialogFormsTest, ShowMessageFormOver_Should_CentreTheMessageOverTheWindow)
{
    QWidget window;
    window.setGeometry(100, 80, 800, 600);
    QRect shown;
    QString text;
    WhenModal([&](QWidget& AModal) {
        auto& form = dynamic_cast<TMessageForm&>(AModal);
        shown = form.frameGeometry();
        text = form.lblMessage.text() + u'/' + form.btnOk.text();
        form.btnOk.click();
    });
    ShowMessageFormOver(QStringLiteral("The hotkey is taken"), window);
    const QRect over = window.frameGeometry();
    EXPECT_EQ(shown.size(), QSize(400, 200));
    EXPECT_EQ(
        shown.topLeft(),
        QPoint(over.left() + (over.width() - 400) / 2, over.top() + (over.height() - 200) / 2));
    EXPECT_EQ(text, QStringLiteral("The hotkey is taken/ОК"));
}

TEST(DialogFormsTest, ALogoClick_Should_OpenTheServicesHomePage)
{
    QUrl opened;
    TUrlCatcher catcher([&](const QUrl& AUrl) { opened = AUrl; });
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    const auto form = MakeForm<TCustomDlgForm>();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form->imgLogo, &release);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    EXPECT_EQ(opened, QUrl(ServiceHomePage()));
}

TEST(StyleBookTest, TheStyleBook_Should_GiveTheDialogsTheirLook)
{
    ASSERT_TRUE(LoadStyleBook());
    const auto form = MakeForm<TMessageForm>();
    form->show();
    const QImage picture = form->grab().toImage();
    // The title bar and the background panel in the style book's colours.
    const QPoint title = form->pnlTop.mapTo(form.get(), QPoint(60, 10));
    const QPoint body = form->lblMessage.mapTo(form.get(), QPoint(3, 3));
    EXPECT_EQ(QColor(picture.pixel(title)), QColor(0x2f, 0x86, 0xd8));
    EXPECT_EQ(QColor(picture.pixel(body)), QColor(0xf5, 0xf7, 0xfa));
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace grabwire
