#include "UI/ConfigForm.h"

#include "Classes/ServiceConfig.h"
#include "Logic/ServerCheck.h"
#include "Logic/ServiceQueries.h"
#include "UI/IconButtons.h"
#include "UI/KeyMatch.h"
#include "UI/WebPages.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"
#include "Utils/Utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace grabwire {

namespace {

constexpr std::array<int, 6> kDefaultHotKeys{2113, 3137, 2369, 2392, 580, 525};
constexpr std::array<int, 6> kHotKeyLabelIds{597, 598, 599, 574, 559, 549};
constexpr std::array<const char*, 6> kHotKeyBoxNames{
    "edtHKPublishScreen", "edtHKPublishClipboard", "edtHKPublishFiles",
    "edtHKSave",          "edtHKSaveToClipboard",  "edtHKSend"};
constexpr std::array<const char*, 6> kHotKeyLabelNames{
    "lblHK1", "lblHK2", "lblHK3", "lblHK4", "lblHKDuplicateObject", "lblHKSend"};
constexpr int kPromoWidth = 460;
constexpr int kPromoMaxHeight = 220;
constexpr int kFirstExpireText = 358;
constexpr int kLastExpireText = 362;
// A grey that reads on the light and the dark look alike.
const QString kGreyText = QStringLiteral("color: #8a939c;");

void SetStyle(QWidget& AWidget, const char* AStyle)
{
    AWidget.setProperty("styleLookup", QString::fromLatin1(AStyle));
    AWidget.style()->unpolish(&AWidget);
    AWidget.style()->polish(&AWidget);
}

void Name(QObject& AObject, const char* AName)
{
    AObject.setObjectName(QString::fromLatin1(AName));
}

// A label the user clicks like a link.
void MakeLink(QLabel& ALabel)
{
    ALabel.setCursor(Qt::PointingHandCursor);
    ALabel.setProperty("styleLookup", QStringLiteral("linklabel"));
}

THotKeyModifiers ModifiersOf(const QKeyEvent& AEvent)
{
    const Qt::KeyboardModifiers held = AEvent.modifiers();
    return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
            held.testFlag(Qt::AltModifier), held.testFlag(Qt::MetaModifier)};
}

// The virtual-key code of a key event, a letter of a Cyrillic layout read as its Latin key.
int VirtualKeyOf(const QKeyEvent& AEvent)
{
    if (AEvent.key() == Qt::Key_Backtab) {
        return 9;
    }
    const QString text = AEvent.text();
    return MapKeyToLatin(VirtualKeyOfQtKey(AEvent.key()), text.isEmpty() ? QChar() : text.at(0));
}

bool IsEscape(const QKeyEvent& AEvent)
{
    return AEvent.key() == Qt::Key_Escape;
}

} // namespace

// --- the hotkey box ---------------------------------------------------------------------------

THotKeyBox::THotKeyBox(int ANumber, IPtr<IConfig> AConfig, THotKeyEdit::TTryRegister ATryRegister,
                       QWidget* AParent)
    : QLineEdit(AParent)
    , FEdit(ANumber, std::move(AConfig), std::move(ATryRegister))
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    ShowEdit();
}

void THotKeyBox::ShowEdit()
{
    setText(FEdit.Text());
    switch (FEdit.Look()) {
    case THotKeyLook::Normal:
        SetStyle(*this, "editstyle");
        break;
    case THotKeyLook::Valid:
        SetStyle(*this, "editvalidstyle");
        break;
    case THotKeyLook::Error:
        SetStyle(*this, "editerrorstyle");
        break;
    }
}

bool THotKeyBox::event(QEvent* AEvent)
{
    // Every key, Tab and the window's shortcuts included, belongs to the box while it records.
    if (AEvent->type() == QEvent::ShortcutOverride) {
        if (!IsEscape(static_cast<QKeyEvent&>(*AEvent))) {
            AEvent->accept();
            return true;
        }
    } else if (AEvent->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*AEvent);
        if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
            keyPressEvent(&key);
            return true;
        }
    }
    return QLineEdit::event(AEvent);
}

void THotKeyBox::keyPressEvent(QKeyEvent* AEvent)
{
    if (IsEscape(*AEvent)) {
        AEvent->ignore();
        return;
    }
    FEdit.KeyDown(VirtualKeyOf(*AEvent), ModifiersOf(*AEvent));
    ShowEdit();
}

void THotKeyBox::keyReleaseEvent(QKeyEvent* AEvent)
{
    if (IsEscape(*AEvent)) {
        AEvent->ignore();
        return;
    }
    if (AEvent->isAutoRepeat() || !hasFocus()) {
        return;
    }
    const THotKeyRelease result = FEdit.KeyUp(VirtualKeyOf(*AEvent), ModifiersOf(*AEvent));
    ShowEdit();
    Q_EMIT Released(this, result);
}

void THotKeyBox::focusInEvent(QFocusEvent* AEvent)
{
    QLineEdit::focusInEvent(AEvent);
    Q_EMIT Entered(this);
}

void THotKeyBox::focusOutEvent(QFocusEvent* AEvent)
{
    QLineEdit::focusOutEvent(AEvent);
    Q_EMIT Left(this);
}

TServerRow::TServerRow(QWidget* AParent)
    : rct(AParent)
    , rb(&rct)
{
}

// --- the window -------------------------------------------------------------------------------

TConfigForm::TConfigForm(IPtr<IConfig> AConfig, IPtr<ILocalizer> ALocalizer,
                         TConfigCommands ACommands)
    : TCustomDlgForm(nullptr)
    , tcConfig(&pnlBG)
    , FConfig(std::move(AConfig))
    , FLocalizer(std::move(ALocalizer))
    , FCommands(std::move(ACommands))
    , FSelf(std::make_shared<QPointer<TConfigForm>>(this))
{
    setObjectName(QStringLiteral("ConfigForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    Name(tcConfig, "tcConfig");
    Body().addWidget(&tcConfig, 1);
    BuildProfilePage();
    BuildSettingsPage();
    BuildHotKeysPage();
    BuildProxyPage();
    BuildServersPage();
    const struct {
        QWidget& Tab;
        const char* Name;
        const char* Style;
    } tabs[] = {{tabProfile, "tabProfile", "tab_config_profile"},
                {tabSettings, "tabSettings", "tab_config_settings"},
                {tabHotKeys, "tabHotKeys", "tab_config_hotkeys"},
                {tabProxy, "tabProxy", "tab_config_proxy"},
                {tabServers, "tabServers", "tab_config_servers"}};
    for (const auto& tab : tabs) {
        Name(tab.Tab, tab.Name);
        tab.Tab.setProperty("styleLookup", QString::fromLatin1(tab.Style));
        tcConfig.addTab(&tab.Tab, QString());
    }
    ConnectControls();
}

TConfigForm::~TConfigForm()
{
    Finish();
    *FSelf = nullptr;
    for (const auto& box : FHotKeyBoxes) {
        box->disconnect(this);
    }
}

void TConfigForm::BuildProfilePage()
{
    for (QLineEdit* edit : {&edtPrfUserName, &edtPrfPassword}) {
        edit->setParent(&loPrfLogin);
    }
    Name(loPrfLogin, "loPrfLogin");
    Name(loPrfInfo, "loPrfInfo");
    Name(loPrfInfoInfo, "loPrfInfoInfo");
    Name(loPrfFeedback, "loPrfFeedback");
    Name(edtPrfUserName, "edtPrfUserName");
    Name(edtPrfPassword, "edtPrfPassword");
    edtPrfPassword.setEchoMode(QLineEdit::Password);
    Name(btnPrfSignIn, "btnPrfSignIn");
    Name(lblPrfEnter, "lblPrfEnter");
    Name(lblPrfForgotPassword, "lblPrfForgotPassword");
    Name(lblPrfReg, "lblPrfReg");
    Name(btnPrfNewUser, "btnPrfNewUser");
    Name(lblPrfSignInVK, "lblPrfSignInVK");
    Name(lblPrfSignInFB, "lblPrfSignInFB");
    lblPrfSignInVK.setStyleSheet(
        QStringLiteral("background: #4072A6; color: white; padding: 4px;"));
    lblPrfSignInFB.setStyleSheet(
        QStringLiteral("background: #4463A9; color: white; padding: 4px;"));
    for (QLabel* link : {&lblPrfForgotPassword, &lblPrfSignInVK, &lblPrfSignInFB, &lblPrfUserUrl,
                         &lblPrfAccoutSett, &lblPrfLogOff, &lblPrfFeedback}) {
        MakeLink(*link);
        link->installEventFilter(this);
    }
    FLoginGrid.addWidget(&lblPrfEnter, 0, 0);
    FLoginGrid.addWidget(&edtPrfUserName, 1, 0);
    FLoginGrid.addWidget(&edtPrfPassword, 2, 0);
    FLoginGrid.addWidget(&btnPrfSignIn, 3, 0);
    FLoginGrid.addWidget(&lblPrfForgotPassword, 4, 0);
    FLoginGrid.addWidget(&lblPrfReg, 0, 1);
    FLoginGrid.addWidget(&btnPrfNewUser, 1, 1);
    FLoginGrid.addWidget(&lblPrfSignInVK, 2, 1);
    FLoginGrid.addWidget(&lblPrfSignInFB, 3, 1);
    loPrfLogin.setLayout(&FLoginGrid);

    Name(lblPrfLoginName, "lblPrfLoginName");
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(20);
    big.setBold(true);
    lblPrfLoginName.setFont(big);
    Name(lblPrfUserUrl, "lblPrfUserUrl");
    Name(lblPrfPublicPage, "lblPrfPublicPage");
    Name(lblPrfAccoutSett, "lblPrfAccoutSett");
    Name(lblPrfAccoutSettComment, "lblPrfAccoutSettComment");
    Name(lblPrfLogOff, "lblPrfLogOff");
    Name(lblPrfSpaceUsed, "lblPrfSpaceUsed");
    Name(lblPrfSpaceFree, "lblPrfSpaceFree");
    lblPrfAccoutSettComment.setWordWrap(true);
    for (QLabel* label : {&lblPrfLoginName, &lblPrfUserUrl, &lblPrfPublicPage, &lblPrfAccoutSett,
                          &lblPrfAccoutSettComment, &lblPrfLogOff}) {
        FInfoText.addWidget(label);
    }
    FInfoInfoText.addWidget(&lblPrfSpaceUsed);
    FInfoInfoText.addWidget(&lblPrfSpaceFree);
    FInfoInfoText.addStretch(1);
    loPrfInfoInfo.setLayout(&FInfoInfoText);
    FInfoRow.addLayout(&FInfoText, 1);
    FInfoRow.addWidget(&loPrfInfoInfo);
    loPrfInfo.setLayout(&FInfoRow);

    Name(lblPrfFeedbackComment, "lblPrfFeedbackComment");
    Name(lblPrfFeedback, "lblPrfFeedback");
    FFeedbackRow.setContentsMargins(0, 0, 0, 0);
    FFeedbackRow.addWidget(&lblPrfFeedbackComment);
    FFeedbackRow.addWidget(&lblPrfFeedback);
    FFeedbackRow.addStretch(1);
    loPrfFeedback.setLayout(&FFeedbackRow);

    Name(imgPrfPromo, "imgPrfPromo");
    imgPrfPromo.setFixedWidth(kPromoWidth);
    imgPrfPromo.setMouseTracking(true);
    imgPrfPromo.installEventFilter(this);

    FProfileLayout.addWidget(&loPrfLogin);
    FProfileLayout.addWidget(&loPrfInfo);
    FProfileLayout.addStretch(1);
    FProfileLayout.addWidget(&loPrfFeedback);
    FProfileLayout.addWidget(&imgPrfPromo, 0, Qt::AlignHCenter | Qt::AlignBottom);
    tabProfile.setLayout(&FProfileLayout);
    edtPrfUserName.installEventFilter(this);
    edtPrfPassword.installEventFilter(this);
}

void TConfigForm::BuildSettingsPage()
{
    const struct {
        QCheckBox& Box;
        const char* Name;
    } boxes[] = {{chkSettAutoStart, "chkSettAutoStart"},
                 {chkSettShowDropZone, "chkSettShowDropZone"},
                 {chkSettInstantUpload, "chkSettInstantUpload"},
                 {chkSettCopyToClipboard, "chkSettCopyToClipboard"},
                 {chkSettShowZoomTool, "chkSettShowZoomTool"},
                 {chkSettShowSizePane, "chkSettShowSizePane"}};
    for (const auto& box : boxes) {
        Name(box.Box, box.Name);
        FSettingsLayout.addWidget(&box.Box);
    }
    Name(chkSettAutoCheckUpdates, "chkSettAutoCheckUpdates");
    Name(lblSettCheckUpdates, "lblSettCheckUpdates");
    MakeLink(lblSettCheckUpdates);
    lblSettCheckUpdates.installEventFilter(this);
    FUpdatesRow.addWidget(&chkSettAutoCheckUpdates);
    FUpdatesRow.addWidget(&lblSettCheckUpdates);
    FUpdatesRow.addStretch(1);
    FSettingsLayout.addLayout(&FUpdatesRow);
    Name(cmbSettQuality, "cmbSettQuality");
    Name(cmbSettLng, "cmbSettLng");
    Name(cmbSettExpire, "cmbSettExpire");
    Name(lblSettFormat, "lblSettFormat");
    Name(lblSettLanguage, "lblSettLanguage");
    Name(lblSettExpire, "lblSettExpire");
    FSettingsLists.addRow(&lblSettFormat, &cmbSettQuality);
    FSettingsLists.addRow(&lblSettLanguage, &cmbSettLng);
    FSettingsLists.addRow(&lblSettExpire, &cmbSettExpire);
    FSettingsLayout.addSpacing(10);
    FSettingsLayout.addLayout(&FSettingsLists);
    FSettingsLayout.addStretch(1);
    tabSettings.setLayout(&FSettingsLayout);
}

void TConfigForm::BuildHotKeysPage()
{
    for (int number = 1; number <= 6; ++number) {
        auto box = std::make_unique<THotKeyBox>(
            number, FConfig,
            [this](int ANumber, int AValue) { return TryRegisterHotKey(ANumber, AValue); },
            &tabHotKeys);
        Name(*box, kHotKeyBoxNames.at(number - 1));
        QLabel& label = lblHK.at(number - 1);
        label.setParent(&tabHotKeys);
        Name(label, kHotKeyLabelNames.at(number - 1));
        const int row = (number - 1) * 2 + (number > 5 ? 1 : 0);
        FHotKeysGrid.addWidget(&label, row, 0);
        FHotKeysGrid.addWidget(box.get(), row + 1, 0);
        FHotKeyBoxes.push_back(std::move(box));
    }
    Name(lblHKDuplicateMouse, "lblHKDuplicateMouse");
    lblHKDuplicateMouse.setStyleSheet(kGreyText);
    FHotKeysGrid.addWidget(&lblHKDuplicateMouse, 10, 0);
    Name(btnHKSetDefault, "btnHKSetDefault");
    FHotKeysGrid.addWidget(&btnHKSetDefault, 13, 0, Qt::AlignLeft);
    Name(lblHKAbout, "lblHKAbout");
    MakeLink(lblHKAbout);
    lblHKAbout.setWordWrap(true);
    lblHKAbout.installEventFilter(this);
    FHotKeysGrid.addWidget(&lblHKAbout, 0, 1, 4, 1, Qt::AlignTop);
    FHotKeysGrid.setColumnStretch(0, 1);
    FHotKeysGrid.setColumnStretch(1, 1);
    FHotKeysGrid.setRowStretch(14, 1);
    tabHotKeys.setLayout(&FHotKeysGrid);
}

void TConfigForm::BuildProxyPage()
{
    Name(chkProxyUse, "chkProxyUse");
    Name(edtProxyHost, "edtProxyHost");
    Name(edtProxyPort, "edtProxyPort");
    Name(chkProxyAuthorization, "chkProxyAuthorization");
    Name(edtProxyUserName, "edtProxyUserName");
    Name(edtProxyPassword, "edtProxyPassword");
    Name(lblProxyHost, "lblProxyHost");
    Name(lblProxyPort, "lblProxyPort");
    Name(lblProxyUserName, "lblProxyUserName");
    Name(lblProxyPassword, "lblProxyPassword");
    edtProxyPassword.setEchoMode(QLineEdit::Password);
    // Anything but digits typed into the port box is dropped.
    edtProxyPort.setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}")), &edtProxyPort));
    FProxyGrid.addWidget(&chkProxyUse, 0, 0, 1, 2);
    FProxyGrid.addWidget(&lblProxyHost, 1, 0);
    FProxyGrid.addWidget(&lblProxyPort, 1, 1);
    FProxyGrid.addWidget(&edtProxyHost, 2, 0);
    FProxyGrid.addWidget(&edtProxyPort, 2, 1);
    FProxyGrid.addWidget(&chkProxyAuthorization, 3, 0, 1, 2);
    FProxyGrid.addWidget(&lblProxyUserName, 4, 0);
    FProxyGrid.addWidget(&lblProxyPassword, 4, 1);
    FProxyGrid.addWidget(&edtProxyUserName, 5, 0);
    FProxyGrid.addWidget(&edtProxyPassword, 5, 1);
    FProxyGrid.setColumnStretch(0, 3);
    FProxyGrid.setColumnStretch(1, 2);
    FProxyGrid.setRowStretch(6, 1);
    tabProxy.setLayout(&FProxyGrid);
    QWidget::setTabOrder(&chkProxyUse, &edtProxyHost);
    QWidget::setTabOrder(&edtProxyHost, &edtProxyPort);
    QWidget::setTabOrder(&edtProxyPort, &chkProxyAuthorization);
    QWidget::setTabOrder(&chkProxyAuthorization, &edtProxyUserName);
    QWidget::setTabOrder(&edtProxyUserName, &edtProxyPassword);
}

void TConfigForm::BuildServersPage()
{
    Name(loSrvList, "loSrvList");
    loSrvList.setFixedWidth(140);
    Name(rbSrvGrabwire, "rbSrvGrabwire");
    rbSrvGrabwire.setText(QStringLiteral("Grabwire"));
    rbSrvGrabwire.setFixedHeight(52);
    FServerGroup.addButton(&rbSrvGrabwire, 0);
    FServerGroup.setExclusive(true);
    Name(btnSrvAdd, "btnSrvAdd");
    FServerListLayout.setContentsMargins(0, 0, 0, 0);
    FServerListLayout.setSpacing(0);
    FServerListLayout.addWidget(&rbSrvGrabwire);
    FServerRowsLayout.setSpacing(0);
    FServerListLayout.addLayout(&FServerRowsLayout);
    FServerListLayout.addSpacing(10);
    FServerListLayout.addWidget(&btnSrvAdd);
    FServerListLayout.addStretch(1);
    loSrvList.setLayout(&FServerListLayout);

    Name(pnlSrvDetails, "pnlSrvDetails");
    pnlSrvDetails.setProperty("styleLookup", QStringLiteral("calloutpanelservers"));
    const struct {
        QLabel& Label;
        QWidget& Field;
        const char* LabelName;
        const char* FieldName;
    } fields[] = {{lblSrvName, edtSrvName, "lblSrvName", "edtSrvName"},
                  {lblSrvAddress, edtSrvAddress, "lblSrvAddress", "edtSrvAddress"},
                  {lblSrvBaseURL, edtSrvBaseURL, "lblSrvBaseURL", "edtSrvBaseURL"},
                  {lblSrvFolder, edtSrvFolder, "lblSrvFolder", "edtSrvFolder"},
                  {lblSrvUserName, edtSrvUserName, "lblSrvUserName", "edtSrvUserName"},
                  {lblSrvPassword, edtSrvPassword, "lblSrvPassword", "edtSrvPassword"}};
    Name(lblSrvKind, "lblSrvKind");
    Name(cmbSrvKind, "cmbSrvKind");
    Name(lblSrvKeyFile, "lblSrvKeyFile");
    Name(loSrvKeyFile, "loSrvKeyFile");
    Name(edtSrvKeyFile, "edtSrvKeyFile");
    Name(btnSrvKeyFile, "btnSrvKeyFile");
    Name(lblSrvKeyPassphrase, "lblSrvKeyPassphrase");
    Name(edtSrvKeyPassphrase, "edtSrvKeyPassphrase");
    for (const auto& field : fields) {
        Name(field.Label, field.LabelName);
        Name(field.Field, field.FieldName);
        FServerFields.addRow(&field.Label, &field.Field);
        if (&field.Field == &edtSrvName) {
            FServerFields.addRow(&lblSrvKind, &cmbSrvKind);
        }
        if (&field.Field == &edtSrvFolder) {
            Name(chkSrvPassiveMode, "chkSrvPassiveMode");
            FServerFields.addRow(QString(), &chkSrvPassiveMode);
        }
    }
    FServerKeyFileRow.setContentsMargins(0, 0, 0, 0);
    FServerKeyFileRow.addWidget(&edtSrvKeyFile, 1);
    FServerKeyFileRow.addWidget(&btnSrvKeyFile);
    loSrvKeyFile.setLayout(&FServerKeyFileRow);
    FServerFields.addRow(&lblSrvKeyFile, &loSrvKeyFile);
    FServerFields.addRow(&lblSrvKeyPassphrase, &edtSrvKeyPassphrase);
    FillServerKinds();
    edtSrvPassword.setEchoMode(QLineEdit::Password);
    edtSrvKeyPassphrase.setEchoMode(QLineEdit::Password);
    Name(imgSrvBaseURLHint, "imgSrvBaseURLHint");
    imgSrvBaseURLHint.setText(QStringLiteral("?"));
    MakeLink(imgSrvBaseURLHint);
    imgSrvBaseURLHint.installEventFilter(this);
    Name(btnSrvDel, "btnSrvDel");
    Name(btnSrvCheck, "btnSrvCheck");
    SetButtonIcon(btnSrvDel, TIcon::Delete, QSize(18, 18));
    FServerButtons.addWidget(&imgSrvBaseURLHint);
    FServerButtons.addStretch(1);
    FServerButtons.addWidget(&btnSrvDel);
    FServerButtons.addWidget(&btnSrvCheck);
    FServerDetailsLayout.addLayout(&FServerFields);
    FServerDetailsLayout.addLayout(&FServerButtons);
    FServerDetailsLayout.addStretch(1);
    pnlSrvDetails.setLayout(&FServerDetailsLayout);

    Name(loSrvGrabwireInfo, "loSrvGrabwireInfo");
    Name(lblSrvGrabwireInfo, "lblSrvGrabwireInfo");
    lblSrvGrabwireInfo.setWordWrap(true);
    FServerInfoLayout.addWidget(&lblSrvGrabwireInfo);
    FServerInfoLayout.addStretch(1);
    loSrvGrabwireInfo.setLayout(&FServerInfoLayout);

    FServersLayout.addWidget(&loSrvList);
    FServersLayout.addWidget(&pnlSrvDetails, 1);
    FServersLayout.addWidget(&loSrvGrabwireInfo, 1);
    tabServers.setLayout(&FServersLayout);
    QWidget::setTabOrder(&edtSrvName, &cmbSrvKind);
    QWidget::setTabOrder(&cmbSrvKind, &edtSrvAddress);
    QWidget::setTabOrder(&edtSrvAddress, &edtSrvBaseURL);
    QWidget::setTabOrder(&edtSrvBaseURL, &edtSrvFolder);
    QWidget::setTabOrder(&edtSrvFolder, &chkSrvPassiveMode);
    QWidget::setTabOrder(&chkSrvPassiveMode, &edtSrvUserName);
    QWidget::setTabOrder(&edtSrvUserName, &edtSrvPassword);
    QWidget::setTabOrder(&edtSrvPassword, &edtSrvKeyFile);
    QWidget::setTabOrder(&edtSrvKeyFile, &btnSrvKeyFile);
    QWidget::setTabOrder(&btnSrvKeyFile, &edtSrvKeyPassphrase);
    QWidget::setTabOrder(&edtSrvKeyPassphrase, &btnSrvDel);
    QWidget::setTabOrder(&btnSrvDel, &btnSrvCheck);
}

void TConfigForm::ConnectControls()
{
    connect(&chkSettAutoStart, &QCheckBox::toggled, this, [this](bool AOn) {
        if (!FLoading) {
            FConfig->SetStartWithWindows(AOn);
            ApplyAutoStart();
        }
    });
    connect(&chkSettShowDropZone, &QCheckBox::toggled, this, [this](bool AOn) {
        if (!FLoading && FCommands.ShowDropZone) {
            FCommands.ShowDropZone(AOn);
        }
        StoreSettings();
    });
    for (QCheckBox* box : {&chkSettInstantUpload, &chkSettCopyToClipboard, &chkSettShowZoomTool,
                           &chkSettShowSizePane, &chkSettAutoCheckUpdates}) {
        connect(box, &QCheckBox::toggled, this, [this] { StoreSettings(); });
    }
    connect(&cmbSettQuality, &QComboBox::currentIndexChanged, this, [this] { StoreSettings(); });
    connect(&cmbSettLng, &QComboBox::currentIndexChanged, this, [this] { ChangeLanguage(); });
    connect(&cmbSettExpire, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        if (!FLoading && AIndex >= 0) {
            FConfig->SetLastExpire(AIndex);
        }
    });
    for (const auto& box : FHotKeyBoxes) {
        connect(box.get(), &THotKeyBox::Entered, this, &TConfigForm::HotKeyEntered);
        connect(box.get(), &THotKeyBox::Left, this, &TConfigForm::HotKeyLeft);
        connect(box.get(), &THotKeyBox::Released, this, &TConfigForm::HotKeyReleased);
    }
    connect(&btnHKSetDefault, &QPushButton::clicked, this, &TConfigForm::SetDefaultHotKeys);
    connect(&chkProxyUse, &QCheckBox::toggled, this, &TConfigForm::EnableProxyControls);
    connect(&btnPrfSignIn, &QPushButton::clicked, this, &TConfigForm::SignIn);
    connect(&edtPrfPassword, &QLineEdit::returnPressed, this, &TConfigForm::SignIn);
    connect(&btnPrfNewUser, &QPushButton::clicked, this,
            [this] { OpenServicePage(QStringLiteral("/signup.html?pro=1")); });
    connect(&FServerGroup, &QButtonGroup::buttonToggled, this,
            [this](QAbstractButton* AButton, bool AChecked) {
                if (AButton == &rbSrvGrabwire) {
                    pnlSrvDetails.setVisible(!AChecked);
                }
                if (AChecked) {
                    SelectServer(AButton);
                }
            });
    connect(&btnSrvAdd, &QPushButton::clicked, this, &TConfigForm::AddServer);
    connect(&btnSrvDel, &QPushButton::clicked, this, &TConfigForm::DeleteServer);
    connect(&btnSrvCheck, &QPushButton::clicked, this, &TConfigForm::CheckServer);
    for (QLineEdit* field :
         {&edtSrvName, &edtSrvAddress, &edtSrvBaseURL, &edtSrvFolder, &edtSrvUserName,
          &edtSrvPassword, &edtSrvKeyFile, &edtSrvKeyPassphrase}) {
        connect(field, &QLineEdit::textEdited, this, [this, field] { EditServerField(*field); });
    }
    connect(&cmbSrvKind, &QComboBox::activated, this, [this] { ChangeServerKind(); });
    connect(&btnSrvKeyFile, &QPushButton::clicked, this, &TConfigForm::ChooseKeyFile);
    connect(&chkSrvPassiveMode, &QCheckBox::clicked, this, [this](bool AOn) {
        if (FEditServer) {
            FEditServer->SetPassive(AOn);
        }
    });
}

void TConfigForm::AfterConstruction()
{
    TCustomDlgForm::AfterConstruction();
    setFixedSize(510 + 2 * Padding, 550 + 2 * Padding);
    FEditServer = nullptr;
    FEditServerRB = nullptr;
    FillExpireItems();
    RequestPromo();
    LoadControls();
    tcConfig.setCurrentWidget(&tabProfile);
}

void TConfigForm::Localize()
{
    TCustomDlgForm::Localize();
    setWindowTitle(LocalizedText(512, QStringLiteral("Grabwire")));
    TFileVersion version;
    GetAppVersion(version);
    lblCaption.setText(QStringLiteral("v.%1").arg(VersionToStr(version)));
    const std::pair<QWidget*, int> pageIds[] = {{&tabProfile, 537},
                                                {&tabSettings, 268},
                                                {&tabHotKeys, 545},
                                                {&tabProxy, 546},
                                                {&tabServers, 547}};
    for (const auto& [page, id] : pageIds) {
        const int index = tcConfig.indexOf(page);
        tcConfig.setTabText(index, LocalizedText(id, tcConfig.tabText(index)));
    }
    const std::pair<QWidget*, int> texts[] = {{&chkSettAutoStart, 529},
                                              {&chkSettShowDropZone, 530},
                                              {&chkSettInstantUpload, 531},
                                              {&chkSettCopyToClipboard, 532},
                                              {&chkSettShowZoomTool, 533},
                                              {&chkSettShowSizePane, 534},
                                              {&chkSettAutoCheckUpdates, 556},
                                              {&lblSettCheckUpdates, 575},
                                              {&lblSettFormat, 544},
                                              {&lblSettLanguage, 528},
                                              {&lblSettExpire, 354},
                                              {&lblHKDuplicateMouse, 517},
                                              {&btnHKSetDefault, 536},
                                              {&lblHKAbout, 572},
                                              {&chkProxyUse, 538},
                                              {&lblProxyHost, 539},
                                              {&lblProxyPort, 540},
                                              {&chkProxyAuthorization, 541},
                                              {&lblProxyUserName, 542},
                                              {&lblProxyPassword, 543},
                                              {&btnSrvAdd, 579},
                                              {&lblSrvName, 564},
                                              {&lblSrvAddress, 566},
                                              {&lblSrvBaseURL, 570},
                                              {&lblSrvFolder, 569},
                                              {&chkSrvPassiveMode, 567},
                                              {&lblSrvUserName, 542},
                                              {&lblSrvPassword, 543},
                                              {&lblSrvKind, 2083},
                                              {&lblSrvKeyFile, 2084},
                                              {&lblSrvKeyPassphrase, 2085},
                                              {&btnSrvKeyFile, 2086},
                                              {&btnSrvCheck, 580},
                                              {&lblSrvGrabwireInfo, 582},
                                              {&lblPrfEnter, 51},
                                              {&btnPrfSignIn, 553},
                                              {&lblPrfForgotPassword, 557},
                                              {&lblPrfReg, 520},
                                              {&btnPrfNewUser, 518},
                                              {&lblPrfSignInVK, 584},
                                              {&lblPrfSignInFB, 585},
                                              {&lblPrfPublicPage, 550},
                                              {&lblPrfAccoutSett, 521},
                                              {&lblPrfAccoutSettComment, 555},
                                              {&lblPrfLogOff, 554},
                                              {&lblPrfFeedbackComment, 578},
                                              {&lblPrfFeedback, 577}};
    for (const auto& [widget, id] : texts) {
        SetLocalizedText(*widget, id);
    }
    for (size_t i = 0; i < lblHK.size(); ++i) {
        SetLocalizedText(lblHK.at(i), kHotKeyLabelIds.at(i));
    }
    edtPrfUserName.setPlaceholderText(LocalizedText(542, QString()));
    edtPrfPassword.setPlaceholderText(LocalizedText(543, QString()));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    for (QLabel* label : {&lblPrfFeedback, &lblPrfFeedbackComment}) {
        label->setFont(arial);
        label->setFixedWidth(label->sizeHint().width());
    }
    FillFormatItems();
    FillExpireItems();
    FillServerKinds();
    UpdateProfile();
}

void TConfigForm::SetupHints()
{
    TCustomDlgForm::SetupHints();
    HintManager().Add(&imgSrvBaseURLHint, StrLib(573));
    HintManager().Add(&btnSrvDel, StrLib(562));
    NameFromHint(btnSrvDel, StrLib(562));
    HintManager().SetOnShowHint([](const THint&, double& AX, double& AY) {
        AX += 20;
        AY += 10;
    });
}

// --- loading and storing ------------------------------------------------------------------------

void TConfigForm::LoadControls()
{
    FLoading = true;
    struct TEndLoading {
        bool& Loading;
        ~TEndLoading() { Loading = false; }
    } endLoading{FLoading};
    UpdateProfile();
    if (FConfig->GetGRWUserActive() && !QFileInfo::exists(FConfig->GetFileName())) {
        // The first opening after an import of older settings checks the imported account.
        SendQuery(std::make_unique<TCheckLoginOperation>(FConfig, edtPrfUserName.text().trimmed(),
                                                         edtPrfPassword.text().trimmed()));
    }
    chkSettAutoStart.setChecked(FConfig->GetStartWithWindows());
    ApplyAutoStart();
    chkSettShowDropZone.setChecked(FConfig->GetShowDropBox());
    chkSettInstantUpload.setChecked(FConfig->GetInstantUpload());
    chkSettCopyToClipboard.setChecked(FConfig->GetSilentMode());
    chkSettShowZoomTool.setChecked(FConfig->GetShowZoomTool());
    chkSettShowSizePane.setChecked(FConfig->GetShowSizePane());
    chkSettAutoCheckUpdates.setChecked(FConfig->GetAutoCheckUpdates());
    FillFormatItems();
    cmbSettQuality.setCurrentIndex(FConfig->GetUploadFormat());
    FillLanguages();
    cmbSettExpire.setCurrentIndex(FConfig->GetLastExpire());
    for (const auto& box : FHotKeyBoxes) {
        box->Edit().ShowStored();
        box->ShowEdit();
    }
    chkProxyUse.setChecked(FConfig->GetProxyActive());
    EnableProxyControls();
    edtProxyHost.setText(FConfig->GetProxyHost());
    edtProxyPort.setText(QString::number(FConfig->GetProxyPort()));
    chkProxyAuthorization.setChecked(FConfig->GetProxyAuthorization());
    edtProxyUserName.setText(FConfig->GetProxyUser());
    edtProxyPassword.setText(FConfig->GetProxyPassword());
    BuildServerList();
}

void TConfigForm::StoreSettings()
{
    if (FLoading) {
        return;
    }
    ApplyAutoStart();
    FConfig->SetStartWithWindows(chkSettAutoStart.isChecked());
    FConfig->SetShowDropBox(chkSettShowDropZone.isChecked());
    FConfig->SetInstantUpload(chkSettInstantUpload.isChecked());
    FConfig->SetSilentMode(chkSettCopyToClipboard.isChecked());
    FConfig->SetShowSizePane(chkSettShowSizePane.isChecked());
    FConfig->SetShowZoomTool(chkSettShowZoomTool.isChecked());
    FConfig->SetUploadFormat(std::max(0, cmbSettQuality.currentIndex()));
    FConfig->SetAutoCheckUpdates(chkSettAutoCheckUpdates.isChecked());
    if (FCommands.UnregisterHotKeys) {
        FCommands.UnregisterHotKeys();
    }
    if (FCommands.RegisterHotKeys) {
        FCommands.RegisterHotKeys();
    }
    FConfig->SetProxyActive(chkProxyUse.isChecked());
    FConfig->SetProxyHost(edtProxyHost.text());
    bool isNumber = false;
    const int port = edtProxyPort.text().toInt(&isNumber, 10);
    FConfig->SetProxyPort(isNumber ? port : 0);
    FConfig->SetProxyAuthorization(chkProxyAuthorization.isChecked());
    FConfig->SetProxyUser(edtProxyUserName.text());
    // A stored password that does not read with this installation's protection keeps its stored
    // form until the user types a new one.
    if (edtProxyPassword.text() != FConfig->GetProxyPassword()) {
        FConfig->SetProxyPassword(edtProxyPassword.text());
    }
    const int language = cmbSettLng.currentIndex();
    if (language >= 0 && FLocalizer) {
        const int locale = FLocalizer->Languages()->Items(language)->LocaleID();
        FConfig->SetLanguage(locale);
        FLocalizer->SetLocaleID(locale);
    }
    FConfig->Save();
}

void TConfigForm::ApplyAutoStart()
{
    if (!FCommands.ApplyAutoStart) {
        return;
    }
    Guarded(" TConfigForm.ApplyAutoStart ",
            [this] { FCommands.ApplyAutoStart(FConfig->GetStartWithWindows()); });
}

void TConfigForm::FillFormatItems()
{
    const QSignalBlocker blocker(cmbSettQuality);
    const int selected = cmbSettQuality.currentIndex();
    cmbSettQuality.clear();
    cmbSettQuality.addItems({LocalizedText(548, QStringLiteral("Auto")), QStringLiteral("PNG"),
                             QStringLiteral("JPEG")});
    cmbSettQuality.setCurrentIndex(selected >= 0 ? selected : FConfig->GetUploadFormat());
}

void TConfigForm::FillExpireItems()
{
    const QSignalBlocker blocker(cmbSettExpire);
    const int selected = cmbSettExpire.currentIndex();
    cmbSettExpire.clear();
    for (int id = kFirstExpireText; id <= kLastExpireText; ++id) {
        cmbSettExpire.addItem(LocalizedText(id, QString::number(id - kFirstExpireText)));
    }
    if (selected >= 0 && selected < cmbSettExpire.count()) {
        cmbSettExpire.setCurrentIndex(selected);
    }
}

void TConfigForm::FillLanguages()
{
    const QSignalBlocker blocker(cmbSettLng);
    cmbSettLng.clear();
    if (!FLocalizer) {
        return;
    }
    const IPtr<ILanguageList> languages = FLocalizer->Languages();
    for (int i = 0; i < languages->Count(); ++i) {
        const IPtr<ILanguage> language = languages->Items(i);
        cmbSettLng.addItem(language->Name());
        if (language->LocaleID() == FConfig->GetLanguage()) {
            cmbSettLng.setCurrentIndex(i);
        }
    }
}

void TConfigForm::ChangeLanguage()
{
    const int index = cmbSettLng.currentIndex();
    if (FLoading || index < 0 || !FLocalizer) {
        return;
    }
    const int locale = FLocalizer->Languages()->Items(index)->LocaleID();
    FConfig->SetLanguage(locale);
    FLocalizer->SetLocaleID(locale);
    LocalizeAllWindows();
    StoreSettings();
    RequestPromo();
}

// --- the account --------------------------------------------------------------------------------

void TConfigForm::UpdateProfile()
{
    const bool active = FConfig->GetGRWUserActive();
    loPrfLogin.setVisible(!active);
    loPrfInfo.setVisible(active);
    edtPrfUserName.setText(FConfig->GetGRWUser());
    edtPrfPassword.setText(FConfig->GetGRWPassword());
    if (active) {
        lblPrfLoginName.setText(FConfig->GetGRWUser());
        lblPrfUserUrl.setText(FConfig->GetGRWUser() + u'.' + ServiceConfig().Host);
    }
    BuildServerList();
    update();
}

void TConfigForm::SignIn()
{
    SendQuery(std::make_unique<TCheckLoginOperation>(FConfig, edtPrfUserName.text().trimmed(),
                                                     edtPrfPassword.text().trimmed()));
}

void TConfigForm::SignOut()
{
    FConfig->SetGRWUserActive(false);
    FConfig->SetGRWUser(QString());
    FConfig->SetGRWPassword(QString());
    FConfig->SetUploadFolders(QString());
    FConfig->SetLastExpire(3);
    {
        const QSignalBlocker blocker(cmbSettExpire);
        cmbSettExpire.setCurrentIndex(3);
    }
    UpdateProfile();
    RequestPromo();
}

void TConfigForm::RequestPromo()
{
    loPrfInfoInfo.hide();
    SendQuery(std::make_unique<TGetPromoOperation>(
        FConfig, FLocalizer ? FLocalizer->LanguageName() : QString()));
}

void TConfigForm::SendQuery(std::unique_ptr<TWebOperation> AOperation)
{
    if (!FCommands.SendQuery) {
        return;
    }
    AOperation->OnComplete = CompletionEvent();
    FCommands.SendQuery(std::move(AOperation));
}

std::function<void(TOperation*, int)> TConfigForm::CompletionEvent()
{
    return [self = FSelf](TOperation* AOperation, int AExitCode) {
        Synchronize([&] {
            if (*self) {
                (*self)->OperationComplete(AOperation, AExitCode);
            }
        });
    };
}

void TConfigForm::PromoLoaded(const IPtr<IPromoData>& APromo)
{
    FPromo = APromo;
    QImage picture = APromo->GetImage().convertToFormat(QImage::Format_ARGB32);
    if (!picture.isNull()) {
        // The banner's bottom corners are cut round on the page.
        const int bottom = picture.height() - 1;
        picture.setPixel(0, bottom, 0);
        picture.setPixel(std::min(kPromoWidth, picture.width()) - 1, bottom, 0);
    }
    imgPrfPromo.setFixedHeight(std::min(picture.height(), kPromoMaxHeight));
    imgPrfPromo.setPixmap(QPixmap::fromImage(picture));
    const bool active = FConfig->GetGRWUserActive();
    loPrfInfo.setVisible(active);
    if (active) {
        lblPrfSpaceUsed.setText(StrLibFormat(802, {APromo->GetSpaceUsed()}));
        lblPrfSpaceFree.setText(StrLibFormat(803, {APromo->GetSpaceLeft()}));
        loPrfInfoInfo.show();
    }
}

void TConfigForm::OperationComplete(TOperation* AOperation, int AExitCode)
{
    if (auto* promo = dynamic_cast<TGetPromoOperation*>(AOperation)) {
        const IPtr<IPromoData> data = promo->PromoData();
        if (AExitCode == 0 && data) {
            PromoLoaded(data);
        } else {
            QImage white(kPromoWidth, std::max(1, imgPrfPromo.height()), QImage::Format_ARGB32);
            white.fill(0xFFFFFFFF);
            imgPrfPromo.setPixmap(QPixmap::fromImage(white));
            loPrfInfo.hide();
        }
    } else if (dynamic_cast<TCheckLoginOperation*>(AOperation) != nullptr) {
        FConfig->SetGRWUserActive(AExitCode == 0);
        FConfig->SetGRWUser(edtPrfUserName.text().trimmed());
        FConfig->SetGRWPassword(edtPrfPassword.text().trimmed());
        if (AExitCode == 0) {
            SendQuery(std::make_unique<TGetFoldersOperation>(FConfig));
        } else {
            ShowMessageFormOver(StrLib(551), *this);
        }
        UpdateProfile();
    } else if (auto* social = dynamic_cast<TLoginSocialOperation*>(AOperation)) {
        if (AExitCode == 0) {
            const IPtr<ILoginSocialResponse> response = social->Response();
            FConfig->SetGRWUserActive(true);
            FConfig->SetGRWUser(response->GetLogin());
            FConfig->SetGRWPassword(response->GetPassword());
            SendQuery(std::make_unique<TGetFoldersOperation>(FConfig));
            if (FCommands.TrayTip) {
                FCommands.TrayTip(StrLib(586), QStringLiteral("Grabwire"), QString(), 1);
            }
        } else {
            FConfig->SetGRWUserActive(false);
            ShowMessageFormOver(social->Info(), *this);
        }
        UpdateProfile();
    }
}

QString TConfigForm::PromoURLAt(double AX, double AY) const
{
    return FPromo ? FPromo->URLAt(static_cast<int>(AX), static_cast<int>(AY)) : QString();
}

void TConfigForm::OpenServicePage(const QString& APath)
{
    OpenWebPage(QUrl(ServiceURL(APath)));
}

// --- hotkeys ------------------------------------------------------------------------------------

bool TConfigForm::TryRegisterHotKey(int ANumber, int AValue)
{
    if (!FTrialHotKeys) {
        FTrialHotKeys = std::make_unique<TGlobalHotKeys>();
    }
    // Without an X display there are no system-wide hotkeys that could clash.
    if (!FTrialHotKeys->Available()) {
        return true;
    }
    const bool registered = FTrialHotKeys->RegisterHotKey(
        ANumber, static_cast<unsigned>(AValue) >> 8, static_cast<unsigned>(AValue) & 0xFF);
    if (registered) {
        FTrialHotKeys->UnregisterHotKey(ANumber);
    }
    return registered;
}

void TConfigForm::HotKeyEntered(THotKeyBox* ABox)
{
    ABox->Edit().Enter(StrLib(552));
    ABox->ShowEdit();
    if (ABox->Edit().Global() && FCommands.UnregisterHotKeys) {
        FCommands.UnregisterHotKeys();
    }
}

void TConfigForm::HotKeyLeft(THotKeyBox* ABox)
{
    ABox->Edit().Exit();
    ABox->ShowEdit();
    if (ABox->Edit().Global() && FCommands.RegisterHotKeys) {
        FCommands.RegisterHotKeys();
    }
}

void TConfigForm::HotKeyReleased(THotKeyBox* ABox, THotKeyRelease AResult)
{
    const int index = ABox->Edit().Number() - 1;
    const int count = static_cast<int>(FHotKeyBoxes.size());
    switch (AResult) {
    case THotKeyRelease::Stored:
        btnHKSetDefault.setFocus(Qt::OtherFocusReason);
        break;
    case THotKeyRelease::FocusNext:
        FHotKeyBoxes.at((index + 1) % count)->setFocus(Qt::TabFocusReason);
        break;
    case THotKeyRelease::FocusPrevious:
        FHotKeyBoxes.at((index + count - 1) % count)->setFocus(Qt::BacktabFocusReason);
        break;
    case THotKeyRelease::None:
    case THotKeyRelease::Refused:
        break;
    }
}

void TConfigForm::SetDefaultHotKeys()
{
    for (size_t i = 0; i < FHotKeyBoxes.size(); ++i) {
        FHotKeyBoxes.at(i)->Edit().SetStored(kDefaultHotKeys.at(i));
        FHotKeyBoxes.at(i)->ShowEdit();
    }
}

// --- proxy --------------------------------------------------------------------------------------

void TConfigForm::EnableProxyControls()
{
    const bool on = chkProxyUse.isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             &edtProxyHost, &edtProxyPort, &lblProxyHost, &lblProxyPort, &chkProxyAuthorization,
             &edtProxyUserName, &edtProxyPassword, &lblProxyUserName, &lblProxyPassword}) {
        control->setEnabled(on);
    }
}

// --- the user's servers -------------------------------------------------------------------------

void TConfigForm::BuildServerList()
{
    const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
    const int last = FConfig->GetLastServerIndex();
    for (const auto& row : FServerRows) {
        FServerGroup.removeButton(&row->rb);
    }
    FServerRows.clear();
    FEditServerRB = nullptr;
    if (last == 0) {
        rbSrvGrabwire.setChecked(true);
        SelectServer(&rbSrvGrabwire);
    }
    const int count = servers->Count();
    for (int n = 1; n <= count; ++n) {
        auto row = std::make_unique<TServerRow>(&loSrvList);
        row->rct.setObjectName(QStringLiteral("rctSrv%1").arg(n));
        row->rct.setProperty("tag", n);
        row->rct.setFixedSize(loSrvList.width(), RowHeight);
        row->rct.setAutoFillBackground(true);
        row->rb.setObjectName(QStringLiteral("rbSrv%1").arg(n));
        row->rb.setProperty("tag", n);
        row->rb.setGeometry(15, 0, 115, RowHeight);
        const IPtr<IUploadServer> server = servers->Items(n - 1);
        row->rb.setText(server->GetName());
        row->rb.setStyleSheet(server->GetChecked() ? QString() : kGreyText);
        FServerRowsLayout.addWidget(&row->rct);
        FServerGroup.addButton(&row->rb, n);
        TServerRow& added = *row;
        FServerRows.push_back(std::move(row));
        if (n == last) {
            added.rb.setChecked(true);
            SelectServer(&added.rb);
        }
    }
    btnSrvAdd.setVisible(count < MaxServers);
    pnlSrvDetails.raise();
}

void TConfigForm::SelectServer(QAbstractButton* ASender)
{
    auto* button = qobject_cast<QRadioButton*>(ASender);
    if (button == nullptr || !button->isChecked()) {
        return;
    }
    const int tag = button == &rbSrvGrabwire ? 0 : button->property("tag").toInt();
    const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
    FEditServerRB = button;
    FEditServer = tag >= 1 && tag <= servers->Count() ? servers->Items(tag - 1) : nullptr;
    for (const auto& row : FServerRows) {
        const bool selected = row->rct.property("tag").toInt() == tag;
        // The palette's field colours, so the rows follow the light or the dark look.
        row->rct.setStyleSheet(
            selected ? QStringLiteral("QFrame { background: palette(alternate-base); }")
                     : QStringLiteral("QFrame { background: palette(base); }"));
    }
    // A server whose check has not succeeded is shown, but uploads do not go there yet.
    if (!FEditServer || FEditServer->GetChecked()) {
        FConfig->SetLastServerIndex(tag);
    }
    ShowServerDetails(tag);
}

void TConfigForm::ShowServerDetails(int ATag)
{
    if (ATag == 0) {
        pnlSrvDetails.hide();
        loSrvGrabwireInfo.show();
        SetLocalizedText(lblSrvGrabwireInfo, 582);
        return;
    }
    loSrvGrabwireInfo.hide();
    pnlSrvDetails.show();
    const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
    if (ATag > servers->Count()) {
        FEditServer = nullptr;
        return;
    }
    const IPtr<IUploadServer> server = servers->Items(ATag - 1);
    edtSrvName.setText(server->GetName());
    edtSrvBaseURL.setText(server->GetBaseURL());
    edtSrvAddress.setText(server->GetURL());
    edtSrvUserName.setText(server->GetUserName());
    edtSrvPassword.setText(server->GetPassword());
    edtSrvFolder.setText(server->GetPath());
    chkSrvPassiveMode.setChecked(server->GetPassive());
    cmbSrvKind.setCurrentIndex(std::max(0, cmbSrvKind.findData(int(server->GetKind()))));
    edtSrvKeyFile.setText(server->GetKeyFile());
    edtSrvKeyPassphrase.setText(server->GetKeyPassphrase());
    ShowKindFields();
}

void TConfigForm::FillServerKinds()
{
    const int selected = cmbSrvKind.currentIndex();
    cmbSrvKind.clear();
    cmbSrvKind.addItem(StrLib(2080), int(ustFTP));
    cmbSrvKind.addItem(StrLib(2081), int(ustFTPS));
    cmbSrvKind.addItem(StrLib(2082), int(ustSFTP));
    cmbSrvKind.setCurrentIndex(std::max(selected, 0));
}

void TConfigForm::ChangeServerKind()
{
    if (FEditServer && cmbSrvKind.currentIndex() >= 0) {
        FEditServer->SetKind(static_cast<TUploadServerType>(cmbSrvKind.currentData().toInt()));
    }
    ShowKindFields();
}

void TConfigForm::ShowKindFields()
{
    const bool sftp = cmbSrvKind.currentData().toInt() == int(ustSFTP);
    FServerFields.setRowVisible(&chkSrvPassiveMode, !sftp);
    FServerFields.setRowVisible(&loSrvKeyFile, sftp);
    FServerFields.setRowVisible(&edtSrvKeyPassphrase, sftp);
}

void TConfigForm::ChooseKeyFile()
{
    if (!FEditServer) {
        return;
    }
    const QString start = edtSrvKeyFile.text().isEmpty()
        ? QDir::homePath() + QStringLiteral("/.ssh")
        : QFileInfo(edtSrvKeyFile.text()).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, StrLib(2094), start);
    if (!file.isEmpty()) {
        edtSrvKeyFile.setText(file);
        EditServerField(edtSrvKeyFile);
    }
}

void TConfigForm::EditServerField(QLineEdit& AField)
{
    if (!FEditServer) {
        return;
    }
    const QString text = AField.text();
    if (&AField == &edtSrvName) {
        FEditServer->SetName(text);
        if (FEditServerRB != nullptr) {
            FEditServerRB->setText(text);
        }
    } else if (&AField == &edtSrvAddress) {
        FEditServer->SetURL(text);
    } else if (&AField == &edtSrvBaseURL) {
        FEditServer->SetBaseURL(text);
    } else if (&AField == &edtSrvFolder) {
        FEditServer->SetPath(text);
    } else if (&AField == &edtSrvUserName) {
        FEditServer->SetUserName(text);
    } else if (&AField == &edtSrvPassword) {
        FEditServer->SetPassword(text);
    } else if (&AField == &edtSrvKeyFile) {
        FEditServer->SetKeyFile(text);
    } else if (&AField == &edtSrvKeyPassphrase) {
        FEditServer->SetKeyPassphrase(text);
    }
}

void TConfigForm::AddServer()
{
    const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
    if (servers->Count() >= MaxServers) {
        return;
    }
    FEditServer = servers->Add(ustFTP, StrLib(563), QStringLiteral("http://"), QString(), QString(),
                               QString(), QString(), false);
    FConfig->SetLastServerIndex(servers->Count());
    BuildServerList();
}

void TConfigForm::DeleteServer()
{
    const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
    const int number = FEditServerRB != nullptr ? FEditServerRB->property("tag").toInt() : 0;
    if (FEditServerRB == &rbSrvGrabwire || number < 1 || number > servers->Count()) {
        return;
    }
    servers->Delete(number - 1);
    // The server that moved into the place is selected, else the one before (the service when
    // none is left).
    FConfig->SetLastServerIndex(number <= servers->Count() ? number : number - 1);
    FEditServer = nullptr;
    FEditServerRB = nullptr;
    BuildServerList();
}

void TConfigForm::CheckServer()
{
    if (!FEditServer || FCheckRunning) {
        return;
    }
    TServerCheckFields fields;
    fields.Kind = static_cast<TUploadServerType>(cmbSrvKind.currentData().toInt());
    fields.Name = edtSrvName.text();
    fields.KeyFile = edtSrvKeyFile.text();
    fields.KeyPassphrase = edtSrvKeyPassphrase.text();
    fields.TrustedCertificate = FEditServer->GetTrustedCertificate();
    fields.Address = edtSrvAddress.text();
    fields.Passive = chkSrvPassiveMode.isChecked();
    fields.UserName = edtSrvUserName.text();
    fields.Password = edtSrvPassword.text();
    fields.Folder = edtSrvFolder.text();
    FCheckRunning = true;
    btnSrvCheck.setEnabled(false);
    // The check may take seconds: it runs beside the window, which stays usable.
    QThreadPool::globalInstance()->start(
        [self = FSelf, config = FConfig, server = FEditServer, fields] {
            const TServerCheckResult result = CheckFtpServer(*config, fields);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, server, result] {
                    if (*self) {
                        (*self)->ServerChecked(server, static_cast<int>(result.Step), result.Error,
                                               result.TrustedCertificate);
                    }
                },
                Qt::QueuedConnection);
        });
}

void TConfigForm::ServerChecked(const IPtr<IUploadServer>& AServer, int AStep,
                                const QString& AError, const QString& ATrustedCertificate)
{
    FCheckRunning = false;
    btnSrvCheck.setEnabled(true);
    // A certificate the user chose to trust during the check stays trusted for the server.
    if (ATrustedCertificate != AServer->GetTrustedCertificate()) {
        AServer->SetTrustedCertificate(ATrustedCertificate);
    }
    switch (static_cast<TServerCheckStep>(AStep)) {
    case TServerCheckStep::IdentityRefused:
    case TServerCheckStep::ConnectFailed:
        AServer->SetChecked(false);
        ShowMessageFormOver(StrLib(594) + QStringLiteral("\r\n\r\n") + AError, *this);
        break;
    case TServerCheckStep::FolderFailed:
        AServer->SetChecked(false);
        ShowMessageFormOver(StrLib(595), *this);
        break;
    case TServerCheckStep::Success: {
        AServer->SetChecked(true);
        // The server may have moved or gone while the check ran: find its row anew.
        const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
        for (int i = 0; i < servers->Count(); ++i) {
            if (servers->Items(i).get() == AServer.get()) {
                FConfig->SetLastServerIndex(i + 1);
                if (i < static_cast<int>(FServerRows.size())) {
                    FServerRows.at(i)->rb.setStyleSheet(QString());
                }
            }
        }
        ShowMessageFormOver(StrLib(583), *this);
        break;
    }
    }
}

// --- events -------------------------------------------------------------------------------------

bool TConfigForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == &imgPrfPromo) {
        if (AEvent->type() == QEvent::MouseMove) {
            const auto& move = static_cast<QMouseEvent&>(*AEvent);
            FPromoURL = PromoURLAt(move.position().x(), move.position().y());
            imgPrfPromo.setCursor(FPromoURL.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        } else if (AEvent->type() == QEvent::MouseButtonRelease && !FPromoURL.isEmpty()) {
            OpenWebPage(QUrl(FPromoURL));
        }
        return TCustomDlgForm::eventFilter(AWatched, AEvent);
    }
    if ((AWatched == &edtPrfUserName || AWatched == &edtPrfPassword)
        && AEvent->type() == QEvent::KeyPress) {
        const auto& key = static_cast<QKeyEvent&>(*AEvent);
        // Tab goes between the two boxes of the sign-in.
        if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
            (AWatched == &edtPrfUserName ? edtPrfPassword : edtPrfUserName).setFocus();
            return true;
        }
    }
    if (AEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent&>(*AEvent).button() == Qt::LeftButton) {
        const QString language = FLocalizer ? FLocalizer->LanguageName() : QString();
        const QString info = FConfig->GetLanguage() == 1049 ? QStringLiteral("/ru/info.html")
                                                            : QStringLiteral("/en/info.html");
        if (AWatched == &lblPrfForgotPassword) {
            OpenServicePage(QStringLiteral("/restore.html"));
        } else if (AWatched == &lblPrfAccoutSett) {
            OpenServicePage(QStringLiteral("/members.html?show_settings=1"));
        } else if (AWatched == &lblPrfFeedback) {
            OpenServicePage(QStringLiteral("/contact.html"));
        } else if (AWatched == &lblPrfUserUrl) {
            OpenServicePage(QStringLiteral("/u/") + FConfig->GetGRWUser());
        } else if (AWatched == &lblPrfSignInFB) {
            OpenServicePage(QStringLiteral("/social/app_login.php?type=fb&language=") + language);
        } else if (AWatched == &lblPrfSignInVK) {
            OpenServicePage(QStringLiteral("/social/app_login.php?type=vk&language=") + language);
        } else if (AWatched == &lblPrfLogOff) {
            SignOut();
        } else if (AWatched == &lblSettCheckUpdates) {
            if (FCommands.CheckUpdates) {
                FCommands.CheckUpdates();
            }
        } else if (AWatched == &lblHKAbout || AWatched == &imgSrvBaseURLHint) {
            OpenServicePage(info);
        }
    }
    return TCustomDlgForm::eventFilter(AWatched, AEvent);
}

void TConfigForm::Finish()
{
    if (FFinished) {
        return;
    }
    FFinished = true;
    Guarded(" TConfigForm.BeforeDestruction ", [this] { StoreSettings(); });
    if (FCommands.HideTaskBarTab) {
        FCommands.HideTaskBarTab();
    }
}

void TConfigForm::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TCustomDlgForm::keyPressEvent(AEvent);
}

void TConfigForm::keyReleaseEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        AEvent->accept();
        return;
    }
    TCustomDlgForm::keyReleaseEvent(AEvent);
}

void TConfigForm::closeEvent(QCloseEvent* AEvent)
{
    Finish();
    TCustomDlgForm::closeEvent(AEvent);
}

// --- the one window -----------------------------------------------------------------------------

TConfigWindow::TConfigWindow(TFactory AFactory, std::function<void()> AAfterSettings)
    : FFactory(std::move(AFactory))
    , FAfterSettings(std::move(AAfterSettings))
{
}

TConfigWindow::~TConfigWindow() = default;

void TConfigWindow::Show()
{
    if (FForm) {
        FForm->show();
        FForm->raise();
        FForm->activateWindow();
        return;
    }
    FForm = FFactory();
    QObject::connect(FForm.get(), &TCustomGRWForm::Closed, FForm.get(), [this] {
        // Freed once the close has been handled.
        QTimer::singleShot(0, FForm.get(), [this] { Closed(); });
    });
    FForm->show();
    FForm->activateWindow();
}

void TConfigWindow::Closed()
{
    FForm.reset();
    if (FAfterSettings) {
        FAfterSettings();
    }
}

void LocalizeAllWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* form = dynamic_cast<TCustomGRWForm*>(window)) {
            form->Localize();
        }
    }
}

} // namespace grabwire
