#include "UI/LinksForm.h"

#include "Classes/ServiceConfig.h"
#include "Classes/UploadHistory.h"
#include "Platform/ClipboardText.h"
#include "UI/IconButtons.h"
#include "UI/WebPages.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QUrl>

namespace grabwire {

namespace {

// Each share button shows a neutral icon, not the site's mark; its hint names the site.
struct TShareButton {
    const char* Name;
    const char* Type;
    TIcon Icon;
    const char* Site;
};
constexpr std::array<TShareButton, 6> kShares{
    {{"imgGoogle", "goo", TIcon::ShareSearch, "Google"},
     {"imgFaceBook", "fb", TIcon::ShareCommunity, "Facebook"},
     {"imgVK", "vk", TIcon::ShareChat, "VK"},
     {"imgTwitter", "tw", TIcon::ShareNews, "Twitter"},
     {"imgSB", "sb", TIcon::ShareBookmark, "Surfingbird"},
     {"imgOk", "ok", TIcon::ShareFriends, "Odnoklassniki"}}};

} // namespace

TLinksForm::TLinksForm(IPtr<IConfig> AConfig, QWidget* AParent)
    : TCustomDlgForm2(AParent)
    , btnLink(&pnlBG)
    , btnForum(&pnlBG)
    , btnBlog(&pnlBG)
    , btnIM(&pnlBG)
    , btnWiki(&pnlBG)
    , memLink(&pnlBG)
    , btnCopy(&pnlBG)
    , imgQRCode(&pnlBG)
    , chkDontShow(&pnlBG)
    , FConfig(std::move(AConfig))
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(570, 340);
    const struct {
        QPushButton& Button;
        const char* Name;
        const char* Text;
    } types[] = {{btnLink, "btnLink", "Ссылка"},
                 {btnForum, "btnForum", "Форум"},
                 {btnBlog, "btnBlog", "Блог"},
                 {btnIM, "btnIM", "IM"},
                 {btnWiki, "btnWiki", "Wiki"}};
    for (const auto& type : types) {
        type.Button.setObjectName(QString::fromLatin1(type.Name));
        type.Button.setText(QString::fromUtf8(type.Text));
        type.Button.setCheckable(true);
        type.Button.setAutoExclusive(true);
        type.Button.setFixedSize(97, 33);
        type.Button.setProperty("styleLookup", QStringLiteral("buttonlinksstyle"));
        FTypes.addWidget(&type.Button);
    }
    FTypes.addStretch(1);
    connect(&btnLink, &QPushButton::clicked, this, [this] { ShowText(FLink); });
    connect(&btnForum, &QPushButton::clicked, this, [this] { ShowText(FForum); });
    connect(&btnBlog, &QPushButton::clicked, this, [this] { ShowText(FBlog); });
    connect(&btnIM, &QPushButton::clicked, this, [this] { ShowText(FIM); });
    connect(&btnWiki, &QPushButton::clicked, this, [this] { ShowText(FWiki); });
    btnLink.setChecked(true);

    memLink.setObjectName(QStringLiteral("memLink"));
    memLink.setReadOnly(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    memLink.setFont(arial);
    memLink.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    btnCopy.setObjectName(QStringLiteral("btnCopy"));
    btnCopy.setFixedSize(82, 33);
    SetButtonIcon(btnCopy, TIcon::Copy);
    btnCopy.setAccessibleName(StrLib(2002));
    btnCopy.setProperty("styleLookup", QStringLiteral("btn_send"));
    connect(&btnCopy, &QPushButton::clicked, this,
            [this] { SetClipboardText(memLink.toPlainText().trimmed()); });
    imgQRCode.setObjectName(QStringLiteral("imgQRCode"));
    imgQRCode.setFixedSize(80, 70);
    imgQRCode.setAlignment(Qt::AlignCenter);
    imgQRCode.setCursor(Qt::PointingHandCursor);
    imgQRCode.installEventFilter(this);
    FMiddle.addWidget(&memLink, 1);
    FMiddle.addWidget(&btnCopy, 0, Qt::AlignTop);
    FMiddle.addWidget(&imgQRCode, 0, Qt::AlignTop);

    chkDontShow.setObjectName(QStringLiteral("chkDontShow"));
    chkDontShow.setText(QStringLiteral("Не показывать больше это окно"));
    FShares.addWidget(&chkDontShow, 1);
    for (size_t i = 0; i < kShares.size(); ++i) {
        QPushButton& button = btnShare[i];
        button.setParent(&pnlBG);
        button.setObjectName(QString::fromLatin1(kShares[i].Name));
        SetButtonIcon(button, kShares[i].Icon);
        button.setAccessibleName(QString::fromLatin1(kShares[i].Site));
        button.setFixedSize(34, 34);
        button.setCursor(Qt::PointingHandCursor);
        const QString type = QString::fromLatin1(kShares[i].Type);
        connect(&button, &QPushButton::clicked, this,
                [this, type] { OpenWebPage(QUrl(SharePage(type))); });
        FShares.addWidget(&button);
    }
    FBodyItems.setContentsMargins(12, 8, 12, 12);
    FBodyItems.addLayout(&FTypes);
    FBodyItems.addLayout(&FMiddle, 1);
    FBodyItems.addLayout(&FShares);
    Body().addLayout(&FBodyItems, 1);
    // The window moves from anywhere on its background, not only by its title bar.
    AddMoveHandle(pnlBG);
}

TLinksForm::~TLinksForm()
{
    imgQRCode.removeEventFilter(this);
}

void TLinksForm::SetupHints()
{
    TCustomDlgForm2::SetupHints();
    for (size_t i = 0; i < kShares.size(); ++i) {
        HintManager().Add(&btnShare[i], QString::fromLatin1(kShares[i].Site));
    }
}

void TLinksForm::Localize()
{
    TCustomDlgForm2::Localize();
    SetLocalizedText(btnLink, 624);
    SetLocalizedText(btnForum, 625);
    SetLocalizedText(btnBlog, 626);
    SetLocalizedText(chkDontShow, 627);
    setWindowTitle(LocalizedText(628, QStringLiteral("Grabwire")));
}

void TLinksForm::SetUploadResponse(IPtr<IUploadResponse> AResponse)
{
    FUploadResponse = std::move(AResponse);
    FLink = FUploadResponse->GetURL();
    const TEmbeddingCodes codes = SplitCodeTemplates(FUploadResponse->GetCodeTemplates());
    FBlog = codes.Blog;
    FForum = codes.Forum;
    FIM = codes.IM;
    FWiki = codes.Wiki;
    btnLink.setChecked(true);
    ShowText(FLink);
    const QImage qr = FUploadResponse->GetQRCodeImg();
    imgQRCode.setPixmap(qr.isNull()
                            ? QPixmap()
                            : QPixmap::fromImage(qr.scaled(imgQRCode.size(), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation)));
}

QString TLinksForm::SharePage(const QString& AType) const
{
    QString social = FUploadResponse ? FUploadResponse->GetSocialURL() : QString();
    // Only these two are encoded, as the share pages expect.
    social.replace(u'/', QStringLiteral("%2F")).replace(u':', QStringLiteral("%3A"));
    return QStringLiteral("http://") + ServiceConfig().Host + QStringLiteral("/share/?type=")
        + AType + QStringLiteral("&url=") + social;
}

void TLinksForm::ShowText(const QString& AText)
{
    memLink.setPlainText(AText);
    memLink.selectAll();
}

void TLinksForm::closeEvent(QCloseEvent* AEvent)
{
    if (chkDontShow.isChecked()) {
        FConfig->SetSilentMode(true);
        // A settings file that cannot be written is logged; the window still closes.
        Guarded(" TLinksForm.Close ", [this] { FConfig->Save(); });
    }
    TCustomDlgForm2::closeEvent(AEvent);
}

void TLinksForm::keyReleaseEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_C && AEvent->modifiers() == Qt::ControlModifier) {
        SetClipboardText(memLink.textCursor().selectedText());
        return;
    }
    TCustomDlgForm2::keyReleaseEvent(AEvent);
}

bool TLinksForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == &imgQRCode && AEvent->type() == QEvent::MouseButtonRelease) {
        // A link with a blank carries more than the address: only the address opens.
        OpenWebPage(QUrl(FLink.section(u' ', 0, 0)));
        return true;
    }
    return TCustomDlgForm2::eventFilter(AWatched, AEvent);
}

// --- the presenter --------------------------------------------------------------------------

TLinksPresenter::TLinksPresenter(IPtr<IConfig> AConfig)
    : FConfig(std::move(AConfig))
{
}

TLinksPresenter::~TLinksPresenter() = default;

void TLinksPresenter::ShowLinks(IPtr<IUploadResponse> AResponse)
{
    auto window = MakeForm<TLinksForm>(FConfig);
    window->SetUploadResponse(std::move(AResponse));
    TLinksForm& shown = FWindows.Keep(std::move(window));
    shown.show();
    shown.memLink.selectAll();
}

} // namespace grabwire
