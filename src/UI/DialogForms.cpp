#include "UI/DialogForms.h"

#include "Classes/ServiceConfig.h"
#include "UI/IconButtons.h"
#include "UI/WebPages.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace grabwire {

namespace {

constexpr int kCloseSize = 25;

void SetStyle(QWidget& AWidget, const char* AStyle)
{
    AWidget.setProperty("styleLookup", QString::fromLatin1(AStyle));
}

} // namespace

QString ServiceHomePage()
{
    return QStringLiteral("http://") + ServiceConfig().Host + u'/';
}

void CentreOver(QWidget& AForm, const QWidget& AWindow)
{
    const QRect over = AWindow.frameGeometry();
    AForm.move(over.left() + (over.width() - AForm.width()) / 2,
               over.top() + (over.height() - AForm.height()) / 2);
}

// --- the dialog frame ---------------------------------------------------------------------

TDialogFrame::TDialogFrame(QWidget* AParent, int ATitleHeight)
    : TCustomGRWForm(AParent, Qt::FramelessWindowHint | Qt::Dialog)
    , pnlBG(this)
    , pnlTop(&pnlBG)
    , imgLogo(&pnlTop)
    , btnClose(&pnlTop)
{
    UseShadowMargin();
    pnlBG.setObjectName(QStringLiteral("pnlBG"));
    SetStyle(pnlBG, "panelwithglow");
    pnlTop.setObjectName(QStringLiteral("pnlTop"));
    SetStyle(pnlTop, "paneltopstyle");
    pnlTop.setFixedHeight(ATitleHeight);
    imgLogo.setObjectName(QStringLiteral("imgLogo"));
    imgLogo.setText(QStringLiteral("Grabwire"));
    SetStyle(imgLogo, "logo");
    btnClose.setObjectName(QStringLiteral("btnClose"));
    SetStyle(btnClose, "btn_sys_close");
    btnClose.setFixedSize(kCloseSize, kCloseSize);
    SetButtonIcon(btnClose, TIcon::Close, QSize(16, 16));
    btnClose.setAccessibleName(StrLib(2097));
    btnClose.setFocusPolicy(Qt::NoFocus);
    connect(&btnClose, &QPushButton::clicked, this, &QWidget::close);

    FTitleRow.setContentsMargins(0, 0, 0, 0);
    pnlTop.setLayout(&FTitleRow);
    FOuter.setContentsMargins(0, 0, 0, 0);
    FOuter.setSpacing(0);
    FOuter.addWidget(&pnlTop);
    FOuter.addLayout(&FBody, 1);
    pnlBG.setLayout(&FOuter);
    // The background panel fills the window inside its padding.
    FFill.setContentsMargins(0, 0, 0, 0);
    FFill.addWidget(&pnlBG);
    setLayout(&FFill);
    AddMoveHandle(pnlTop);
}

TDialogFrame::~TDialogFrame()
{
    // The widgets go after this, and their last events must not reach a half-gone frame.
    for (QObject* handle : FMoveHandles) {
        handle->removeEventFilter(this);
    }
    imgLogo.removeEventFilter(this);
}

void TDialogFrame::AddMoveHandle(QWidget& AHandle)
{
    FMoveHandles.push_back(&AHandle);
    AHandle.installEventFilter(this);
}

bool TDialogFrame::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton
        && std::find(FMoveHandles.begin(), FMoveHandles.end(), AWatched) != FMoveHandles.end()) {
        if (QWindow* window = windowHandle()) {
            window->startSystemMove();
            return true;
        }
    }
    return TCustomGRWForm::eventFilter(AWatched, AEvent);
}

void TDialogFrame::keyReleaseEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        if (IsModal()) {
            SetModalResult(mrCancel);
        } else {
            close();
        }
        return;
    }
    TCustomGRWForm::keyReleaseEvent(AEvent);
}

void TDialogFrame::showEvent(QShowEvent* AEvent)
{
    TCustomGRWForm::showEvent(AEvent);
    // Centred on the screen the first time, unless the caller placed it already.
    if (!FPlaced && pos() == QPoint(0, 0)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.left() + (area.width() - width()) / 2,
                 area.top() + (area.height() - height()) / 2);
        }
    }
    FPlaced = true;
    raise();
    if (!testAttribute(Qt::WA_ShowWithoutActivating)) {
        activateWindow();
    }
}

// --- the two dialog bases -------------------------------------------------------------------

TCustomDlgForm::TCustomDlgForm(QWidget* AParent)
    : TDialogFrame(AParent, 41)
    , lblCaption(&pnlTop)
{
    imgLogo.setFixedSize(110, 41);
    imgLogo.setCursor(Qt::PointingHandCursor);
    lblCaption.setObjectName(QStringLiteral("lblCaption"));
    QFont font = lblCaption.font();
    font.setPixelSize(18);
    font.setBold(true);
    lblCaption.setFont(font);
    lblCaption.setAlignment(Qt::AlignCenter);
    FTitleRow.addWidget(&imgLogo);
    FTitleRow.addWidget(&lblCaption, 1);
    FTitleRow.addWidget(&btnClose, 0, Qt::AlignTop);
    imgLogo.installEventFilter(this);
}

bool TCustomDlgForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == &imgLogo
        && (AEvent->type() == QEvent::MouseButtonPress
            || AEvent->type() == QEvent::MouseButtonRelease)
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        // The press stays here, so it does not move the window from the title bar below.
        if (AEvent->type() == QEvent::MouseButtonRelease) {
            OpenWebPage(QUrl(ServiceHomePage()));
        }
        return true;
    }
    return TDialogFrame::eventFilter(AWatched, AEvent);
}

TCustomDlgForm2::TCustomDlgForm2(QWidget* AParent, int ATitleHeight)
    : TDialogFrame(AParent, ATitleHeight)
{
    imgLogo.setFixedSize(110, 27);
    imgLogo.setCursor(Qt::PointingHandCursor);
    imgLogo.setAlignment(Qt::AlignCenter);
    FTitleRow.addStretch(1);
    FTitleRow.addWidget(&imgLogo);
    FTitleRow.addStretch(1);
    FTitleRow.addWidget(&btnClose, 0, Qt::AlignTop);
    AddMoveHandle(imgLogo);
}

// --- messages and questions -------------------------------------------------------------------

TMessageForm::TMessageForm(QWidget* AParent)
    : TCustomDlgForm2(AParent, 22)
    , lblMessage(&pnlBG)
    , pnlBottom(&pnlBG)
    , btnOk(&pnlBottom)
{
    resize(400, 200);
    imgLogo.hide();
    lblMessage.setObjectName(QStringLiteral("lblMessage"));
    QFont font = lblMessage.font();
    font.setPixelSize(14);
    lblMessage.setFont(font);
    lblMessage.setAlignment(Qt::AlignCenter);
    lblMessage.setWordWrap(true);
    lblMessage.setMargin(10);
    pnlBottom.setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom.setFixedHeight(42);
    btnOk.setObjectName(QStringLiteral("btnOk"));
    btnOk.setFixedSize(95, 25);
    QFont bold = btnOk.font();
    bold.setPixelSize(14);
    bold.setBold(true);
    btnOk.setFont(bold);
    btnOk.setText(QStringLiteral("ОК"));
    btnOk.setDefault(true);
    connect(&btnOk, &QPushButton::clicked, this, [this] {
        SetModalResult(mrOk);
        close();
    });
    FButtons.addStretch(1);
    FButtons.addWidget(&btnOk);
    FButtons.addStretch(1);
    pnlBottom.setLayout(&FButtons);
    Body().addWidget(&lblMessage, 1);
    Body().addWidget(&pnlBottom);
}

TConfirmForm::TConfirmForm(QWidget* AParent)
    : TMessageForm(AParent)
    , btnCancel(&pnlBottom)
{
    resize(415, 180);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    lblMessage.setFont(font);
    lblMessage.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMessage.setWordWrap(false);
    SetStyle(pnlBottom, "panelbottomstyle");
    btnCancel.setObjectName(QStringLiteral("btnCancel"));
    btnCancel.setFixedSize(95, 25);
    btnCancel.setText(QStringLiteral("Cancel"));
    // OK answers yes here.
    disconnect(&btnOk, &QPushButton::clicked, this, nullptr);
    connect(&btnOk, &QPushButton::clicked, this, [this] {
        SetModalResult(mrYes);
        close();
    });
    connect(&btnCancel, &QPushButton::clicked, this, [this] {
        SetModalResult(mrNo);
        close();
    });
    Buttons().insertWidget(Buttons().count() - 1, &btnCancel);
    btnOk.setFocus();
}

TConfirmBigImageForm::TConfirmBigImageForm(QWidget* AParent)
    : TConfirmForm(AParent)
    , btnNo(&pnlBottom)
{
    resize(405, 198);
    btnNo.setObjectName(QStringLiteral("btnNo"));
    btnNo.setFixedSize(95, 25);
    btnNo.setText(QStringLiteral("NO"));
    btnOk.setText(QStringLiteral("YES"));
    // NO leaves the picture as it is: the same answer as Esc.
    connect(&btnNo, &QPushButton::clicked, this, [this] {
        SetModalResult(mrCancel);
        close();
    });
    Buttons().insertWidget(Buttons().indexOf(&btnCancel), &btnNo);
    btnOk.setFocus();
}

void TConfirmBigImageForm::Localize()
{
    TConfirmForm::Localize();
    SetLocalizedText(lblMessage, 376);
    btnOk.setText(LocalizedText(41, QStringLiteral("YES")));
    btnNo.setText(LocalizedText(48, QStringLiteral("NO")));
    btnCancel.setText(LocalizedText(36, QStringLiteral("Cancel")));
}

// Every message the user is shown goes to the log as well, so what the user was told can be
// read afterwards.
void ShowMessageForm(const QString& AText)
{
    VxLog(QStringLiteral("Message: %s"), {AText});
    const auto form = MakeForm<TMessageForm>();
    form->lblMessage.setText(AText);
    form->ShowModal();
}

void ShowMessageFormOver(const QString& AText, const QWidget& AWindow)
{
    VxLog(QStringLiteral("Message: %s"), {AText});
    const auto form = MakeForm<TMessageForm>();
    form->lblMessage.setText(AText);
    CentreOver(*form, AWindow);
    form->ShowModal();
}

bool ConfirmDialog(const QString& AText, const QString& AOkCaption, const QString& ACancelCaption,
                   QWidget* AOwner)
{
    const auto form = MakeForm<TConfirmForm>(AOwner);
    if (AOwner != nullptr) {
        CentreOver(*form, *AOwner);
    }
    form->btnOk.setText(AOkCaption);
    form->btnCancel.setText(ACancelCaption);
    form->lblMessage.setText(AText);
    form->btnOk.setFocus();
    const int result = form->ShowModal();
    return result == mrOk || result == mrYes;
}

} // namespace grabwire
