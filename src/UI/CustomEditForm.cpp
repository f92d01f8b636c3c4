/*
 * Builds and runs a borderless editor window: a title strip, a content area, a bottom strip with
 * the send button, and a settings panel that floats over the content. The constructor lays out the
 * controls; AfterConstruction then installs the event filters and fills the lists from the
 * settings, so it has to run before the window is used. Sending goes through SendAndClose, which
 * calls Send, stores the choices, and hides the window while an upload runs or closes it
 * otherwise; UploadEnded later closes it or brings it back. FServerPositions links the items of
 * the server box to the server list, and the mouse and key handlers stand in for the missing
 * system frame.
 */
#include "UI/CustomEditForm.h"

#include "Classes/WindowManager.h"
#include "UI/DialogForms.h"
#include "UI/IconButtons.h"
#include "UI/KeyMatch.h"
#include "UI/WebPages.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <array>

namespace grabwire {

namespace {

// The days each storage-time item sends.
constexpr std::array<int, 5> kExpireDays{0, 1, 7, 30, 90};
// Text number of the first storage-time item. The others must follow it in the order of
// kExpireDays: item 3 (30 days) takes text 361.
constexpr int kFirstExpireText = 358;
// How far the settings panel starts to the left of its button, in pixels.
constexpr int kSettingsCalloutOffset = 20;

// Style sheet rules that select on a dynamic property are not evaluated again when it changes, so
// the widget is unpolished and polished to take the new look.
void SetStyle(QWidget& AWidget, const char* AStyle)
{
    AWidget.setProperty("styleLookup", QString::fromLatin1(AStyle));
    AWidget.style()->unpolish(&AWidget);
    AWidget.style()->polish(&AWidget);
}

// These buttons show only an icon, so the accessible name is their only text for a screen reader.
// They take no focus, which leaves the keyboard with the control being used.
void SetupSystemButton(QPushButton& AButton, const char* AName, const char* AStyle, TIcon AIcon,
                       const QString& AAccessibleName)
{
    AButton.setObjectName(QString::fromLatin1(AName));
    AButton.setAccessibleName(AAccessibleName);
    AButton.setFixedSize(25, 25);
    AButton.setFocusPolicy(Qt::NoFocus);
    SetButtonIcon(AButton, AIcon, QSize(16, 16));
    SetStyle(AButton, AStyle);
}

} // namespace

// The controls are members, not heap objects: a parent panel must be built before the controls on
// it and destroyed after them, or Qt would delete a member as its child.
TCustomEditForm::TCustomEditForm(IPtr<IConfig> AConfig, QWidget* AParent)
    : TCustomGRWForm(AParent, Qt::FramelessWindowHint)
    , pnlBG(this)
    , pnlTop(&pnlBG)
    , Image1(&pnlTop)
    , btnMinimize(&pnlTop)
    , btnRestore(&pnlTop)
    , btnClose(&pnlTop)
    , pnlBottom(&pnlBG)
    , btnSettings(&pnlBottom)
    , btnSend(&pnlBottom)
    , pnlSettings(&pnlBG)
    , lblServer(&pnlSettings)
    , cmbServer(&pnlSettings)
    , lblKeepOnServer(&pnlSettings)
    , cmbKeepOnServer(&pnlSettings)
    , lblFolder(&pnlSettings)
    , cmbFolder(&pnlSettings)
    , chkPasswordProtection(&pnlSettings)
    , edtPassword(&pnlSettings)
    , FConfig(std::move(AConfig))
{
    UseShadowMargin();
    setMinimumSize(MinWidth, MinHeight);
    resize(MinWidth, MinHeight);

    pnlBG.setObjectName(QStringLiteral("pnlBG"));
    SetStyle(pnlBG, "panelwithglow");
    pnlTop.setObjectName(QStringLiteral("pnlTop"));
    SetStyle(pnlTop, "paneltopstyle");
    pnlTop.setFixedHeight(55);
    Image1.setObjectName(QStringLiteral("Image1"));
    Image1.setFixedSize(110, 55);
    Image1.setAlignment(Qt::AlignCenter);
    Image1.setText(QStringLiteral("Grabwire"));
    Image1.setCursor(Qt::PointingHandCursor);
    SetStyle(Image1, "logo");
    SetupSystemButton(btnMinimize, "btnMinimize", "btn_sys_minimize", TIcon::Minimize,
                      StrLib(2095));
    SetupSystemButton(btnRestore, "btnRestore", "btn_sys_maximize", TIcon::Maximize, StrLib(2096));
    SetupSystemButton(btnClose, "btnClose", "btn_sys_close", TIcon::Close, StrLib(2097));
    FTitleRow.setContentsMargins(0, 0, 8, 0);
    FTitleRow.addWidget(&Image1);
    // Nothing is put in this layout here; the stretch after it keeps the system buttons at the
    // right edge whatever it holds.
    FTitleRow.addLayout(&FTitleTools);
    FTitleRow.addStretch(1);
    for (QPushButton* button : {&btnMinimize, &btnRestore, &btnClose}) {
        FTitleRow.addWidget(button, 0, Qt::AlignTop);
    }
    pnlTop.setLayout(&FTitleRow);

    pnlBottom.setObjectName(QStringLiteral("pnlBottom"));
    SetStyle(pnlBottom, "panelbottomstyle");
    pnlBottom.setFixedHeight(85);
    btnSettings.setObjectName(QStringLiteral("btnSettings"));
    btnSettings.setFixedSize(32, 32);
    // The checked state stands for the panel being open: its toggled signal runs ShowSettings.
    btnSettings.setCheckable(true);
    SetButtonIcon(btnSettings, TIcon::Settings);
    btnSend.setObjectName(QStringLiteral("btnSend"));
    btnSend.setFixedSize(155, 40);
    QFont sendFont(QStringLiteral("Arial"));
    sendFont.setPixelSize(14);
    sendFont.setBold(true);
    btnSend.setFont(sendFont);
    btnSend.setText(QStringLiteral("ОТПРАВИТЬ"));
    SetStyle(btnSend, "btn_send");
    FBottomRow.setContentsMargins(20, 0, 20, 0);
    FBottomRow.addWidget(&btnSettings);
    FBottomRow.addLayout(&FBottomItems, 1);
    FBottomRow.addWidget(&btnSend);
    pnlBottom.setLayout(&FBottomRow);

    pnlSettings.setObjectName(QStringLiteral("pnlSettings"));
    SetStyle(pnlSettings, "settingspanel");
    cmbFolder.setEditable(true);
    edtPassword.setEchoMode(QLineEdit::Password);
    // Matches the unticked check box; from then on its toggled signal switches the field.
    edtPassword.setEnabled(false);
    int row = 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{&lblServer, &cmbServer, &lblKeepOnServer,
                                                           &cmbKeepOnServer, &lblFolder, &cmbFolder,
                                                           &chkPasswordProtection, &edtPassword}) {
        FSettingsGrid.addWidget(widget, row++, 0);
    }
    pnlSettings.setLayout(&FSettingsGrid);
    // The panel is in no layout of pnlBG, so it takes no room from the content, and PlaceSettings
    // has to position it by hand.
    pnlSettings.hide();

    FMain.setContentsMargins(0, 0, 0, 0);
    FMain.setSpacing(0);
    FMain.addWidget(&pnlTop);
    FMain.addLayout(&FContent, 1);
    FMain.addWidget(&pnlBottom);
    pnlBG.setLayout(&FMain);
    FFill.setContentsMargins(0, 0, 0, 0);
    FFill.addWidget(&pnlBG);
    setLayout(&FFill);

    connect(&btnMinimize, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(&btnRestore, &QPushButton::clicked, this, &TCustomEditForm::ToggleMaximized);
    connect(&btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(&btnSend, &QPushButton::clicked, this, &TCustomEditForm::SendAndClose);
    connect(&btnSettings, &QPushButton::toggled, this, &TCustomEditForm::ShowSettings);
    connect(&chkPasswordProtection, &QCheckBox::toggled, &edtPassword, &QLineEdit::setEnabled);
    connect(&cmbServer, &QComboBox::currentIndexChanged, this, [this] { cmbServerChange(); });

    // The numbered caption replaces any other: it names the window on the taskbar.
    WindowManager().Add(this);
}

// The filters go first, while the members still exist: destroying the controls sends events, and
// eventFilter must not see them with the window half gone.
TCustomEditForm::~TCustomEditForm()
{
    qApp->removeEventFilter(this);
    pnlTop.removeEventFilter(this);
    Image1.removeEventFilter(this);
    WindowManager().Delete(this);
}

void TCustomEditForm::AfterConstruction()
{
    TCustomGRWForm::AfterConstruction();
    // The filters start only with the window whole: while a derived window still builds its
    // parts, their events (a child added to the top panel) would reach its half-made filter.
    pnlTop.installEventFilter(this);
    Image1.installEventFilter(this);
    // Esc presses anywhere in the window are noted here, whichever control takes them.
    qApp->installEventFilter(this);
    // The lists are filled before LoadChoices, which selects by position in them.
    FillServers();
    FillExpire();
    FillFolders();
    LoadChoices();
    // Widgets added to pnlBG after the panel would otherwise lie on top of it.
    pnlSettings.raise();
    FEscPressed = false;
}

void TCustomEditForm::SetupHints()
{
    TCustomGRWForm::SetupHints();
    HintManager().Add(&btnSettings, StrLib(368));
    NameFromHint(btnSettings, StrLib(368));
    // The hint spells out the send hotkey as it is set at this moment.
    HintManager().Add(&btnSend, StrLibFormat(288, {HotKeyToStr(FConfig->GetHotKey6Value())}));
}

void TCustomEditForm::Localize()
{
    TCustomGRWForm::Localize();
    SetLocalizedText(lblServer, 353);
    SetLocalizedText(lblKeepOnServer, 354);
    SetLocalizedText(lblFolder, 355);
    SetLocalizedText(chkPasswordProtection, 356);
    SetLocalizedText(btnSend, 32);
}

// Item 0 is the service's own server; after it come only the checked servers, so item n stands for
// list position FServerPositions[n - 1]. With servers 1 and 3 checked, items 1 and 2 map to
// positions 1 and 3.
void TCustomEditForm::FillServers()
{
    cmbServer.clear();
    FServerPositions.clear();
    const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
    cmbServer.addItem(servers->GrabwireHTTPServer()->GetName());
    const int count = servers->Count();
    for (int i = 0; i < count; ++i) {
        const IPtr<IUploadServer> server = servers->Items(i);
        if (server->GetChecked()) {
            cmbServer.addItem(server->GetName());
            FServerPositions.push_back(i);
        }
    }
}

void TCustomEditForm::FillExpire()
{
    cmbKeepOnServer.clear();
    for (int i = 0; i < static_cast<int>(kExpireDays.size()); ++i) {
        cmbKeepOnServer.addItem(StrLib(kFirstExpireText + i));
    }
}

void TCustomEditForm::FillFolders()
{
    cmbFolder.clear();
    cmbFolder.addItem(StrLib(289));
    if (!FConfig->GetGRWUserActive()) {
        return;
    }
    // Folder names are separated by tabs. An empty setting splits into one empty part, which is
    // skipped.
    for (const QString& folder : FConfig->GetUploadFolders().split(u'\t')) {
        if (!folder.isEmpty()) {
            cmbFolder.addItem(folder);
        }
    }
    const QString last = FConfig->GetLastFolder();
    const int found = cmbFolder.findText(last);
    if (found >= 0) {
        cmbFolder.setCurrentIndex(found);
    } else {
        // A folder that is not in the list is shown as typed text while the current item stays 0,
        // which is why GetFolder compares the text as well as the index.
        cmbFolder.setEditText(last);
    }
}

// The stored server number is the list position plus one, with 0 for the service. A stored 4 means
// position 3, which is item 2 when servers 1 and 3 are checked. If that server is no longer
// checked, the service stays selected.
void TCustomEditForm::LoadChoices()
{
    int item = 0;
    const int last = FConfig->GetLastServerIndex();
    for (size_t i = 0; i < FServerPositions.size(); ++i) {
        if (FServerPositions[i] == last - 1) {
            item = static_cast<int>(i) + 1;
        }
    }
    cmbServer.setCurrentIndex(item);
    if (FConfig->GetGRWUserActive()) {
        cmbFolder.setEditText(FConfig->GetLastFolder());
    }
    // The setting holds an item index, not days; a stored 9 becomes 4, the last item.
    cmbKeepOnServer.setCurrentIndex(
        std::clamp(FConfig->GetLastExpire(), 0, static_cast<int>(kExpireDays.size()) - 1));
    // Called directly because setCurrentIndex sends no signal when the index stays the same.
    cmbServerChange();
}

void TCustomEditForm::cmbServerChange()
{
    // An empty box has index -1 and counts as the service, as in GetServer.
    const bool service = cmbServer.currentIndex() <= 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{&lblKeepOnServer, &cmbKeepOnServer,
                                                           &lblFolder, &cmbFolder}) {
        widget->setVisible(service);
    }
}

// Any item without an entry in FServerPositions falls back to the service, so the position lookup
// stays in range.
IPtr<IUploadServer> TCustomEditForm::GetServer() const
{
    const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
    const int item = cmbServer.currentIndex();
    if (item <= 0 || item > static_cast<int>(FServerPositions.size())) {
        return servers->GrabwireHTTPServer();
    }
    return servers->Items(FServerPositions[static_cast<size_t>(item - 1)]);
}

// Turns the item into days: item 2 gives 7. No selection gives 0, the same as the first item.
int TCustomEditForm::GetExpireDays() const
{
    const int item = cmbKeepOnServer.currentIndex();
    return item >= 0 && item < static_cast<int>(kExpireDays.size())
        ? kExpireDays[static_cast<size_t>(item)]
        : 0;
}

// An empty result means no folder; without an active user it is empty whatever the box shows.
QString TCustomEditForm::GetFolder() const
{
    if (!FConfig->GetGRWUserActive()) {
        return {};
    }
    // The first item ("no folder") is chosen when the list shows it and nothing else was typed.
    if (cmbFolder.currentIndex() == 0 && cmbFolder.currentText() == cmbFolder.itemText(0)) {
        return {};
    }
    return cmbFolder.currentText();
}

// Text left in the field does not count once the box is unticked.
QString TCustomEditForm::GetPassword() const
{
    return chkPasswordProtection.isChecked() ? edtPassword.text() : QString();
}

// When Send returns false the window stays open and the stored choices are left as they were.
void TCustomEditForm::SendAndClose()
{
    if (!Send()) {
        return;
    }
    const int item = cmbServer.currentIndex();
    // The reverse of LoadChoices: position 3 is stored as 4, and the service as 0.
    FConfig->SetLastServerIndex(item <= 0 || item > static_cast<int>(FServerPositions.size())
                                    ? 0
                                    : FServerPositions[static_cast<size_t>(item - 1)] + 1);
    FConfig->SetLastFolder(GetFolder());
    FConfig->SetLastExpire(std::max(0, cmbKeepOnServer.currentIndex()));
    FSend = true;
    // During an upload the window is only hidden, so that UploadEnded can show it again with its
    // contents.
    if (FUploadRunning) {
        hide();
    } else {
        close();
    }
}

// Has to be called before SendAndClose tests the flag, or the window closes instead of hiding.
void TCustomEditForm::UploadStarted()
{
    FUploadRunning = true;
}

// Every outcome but success returns the window to the user with FSend cleared, ready for another
// try. It works on widgets, so it belongs on the main thread.
void TCustomEditForm::UploadEnded(TUploadOutcome AOutcome)
{
    FUploadRunning = false;
    if (AOutcome == uoSucceeded) {
        close();
        return;
    }
    FSend = false;
    show();
    raise();
    activateWindow();
}

// The button's style names what the next click will do, so it changes along with the window state.
void TCustomEditForm::ToggleMaximized()
{
    if (isMaximized()) {
        showNormal();
        SetStyle(btnRestore, "btn_sys_maximize");
    } else {
        showMaximized();
        SetStyle(btnRestore, "btn_sys_restore");
    }
    ApplyShadowMargin();
}

// A corner gives two edges. With a band of 5 in a window of 100 by 80, the point (2, 78) gives
// bottom and left, since 78 > 75 and 2 < 5. The middle gives none, which mousePressEvent takes as
// a possible move.
Qt::Edges TCustomEditForm::EdgesAt(const QPoint& AAt, const QSize& ASize)
{
    Qt::Edges edges;
    if (AAt.y() < EdgeBand) {
        edges |= Qt::TopEdge;
    } else if (AAt.y() > ASize.height() - EdgeBand) {
        edges |= Qt::BottomEdge;
    }
    if (AAt.x() < EdgeBand) {
        edges |= Qt::LeftEdge;
    } else if (AAt.x() > ASize.width() - EdgeBand) {
        edges |= Qt::RightEdge;
    }
    return edges;
}

void TCustomEditForm::ShowSettings(bool AShown)
{
    pnlSettings.setVisible(AShown);
    if (AShown) {
        PlaceSettings();
        pnlSettings.raise();
    }
    update();
}

void TCustomEditForm::PlaceSettings()
{
    // Measured with the style's fonts applied, so that every field fits in the panel.
    pnlSettings.ensurePolished();
    // cmbServerChange hides and shows fields, so the layout is brought up to date before the panel
    // takes its size from it.
    pnlSettings.layout()->activate();
    pnlSettings.adjustSize();
    const QPoint button = btnSettings.mapTo(&pnlBG, QPoint(0, 0));
    // The panel's lower edge rests on the bottom strip: with the strip at y = 515 and a panel 200
    // high, it goes to y = 315. The limits at 0 keep its top left corner inside pnlBG when room is
    // short.
    pnlSettings.move(std::max(0, button.x() - kSettingsCalloutOffset),
                     std::max(0, pnlBottom.y() - pnlSettings.height()));
}

void TCustomEditForm::FormKeyDown(QKeyEvent* AEvent)
{
    if (KeyMatchesHotKey(FConfig->GetHotKey6Value(), AEvent->key(), AEvent->modifiers(),
                         AEvent->text())) {
        // Accepted before sending, as this is how keyPressEvent learns that the key was used.
        AEvent->accept();
        SendAndClose();
    }
}

void TCustomEditForm::keyPressEvent(QKeyEvent* AEvent)
{
    // Key events arrive already accepted. Without this reset the test below would take each key as
    // handled, and the base class would get none.
    AEvent->ignore();
    FormKeyDown(AEvent);
    if (!AEvent->isAccepted()) {
        TCustomGRWForm::keyPressEvent(AEvent);
    }
}

void TCustomEditForm::keyReleaseEvent(QKeyEvent* AEvent)
{
    // Only the release of an Esc pressed in this window: a list, a dialog or a field that took
    // the press for itself leaves its release here, and that must not close the window.
    if (AEvent->key() == Qt::Key_Escape && !AEvent->isAutoRepeat() && FEscDown) {
        FEscDown = false;
        // Set before close() so that it can already be read while the close is handled.
        FEscPressed = true;
        close();
        return;
    }
    TCustomGRWForm::keyReleaseEvent(AEvent);
}

void TCustomEditForm::mousePressEvent(QMouseEvent* AEvent)
{
    QWindow* window = windowHandle();
    // The native window may not exist yet, and a maximized window is neither moved nor resized.
    if (AEvent->button() != Qt::LeftButton || window == nullptr || isMaximized()) {
        TCustomGRWForm::mousePressEvent(AEvent);
        return;
    }
    // The edge band resizes the borderless window, the rest of the background moves it. A
    // press that a control let pass (a panel, a label, the picture) moves nothing.
    const QPoint at = AEvent->position().toPoint();
    // The edges are tested first, so a press in the band resizes even where the background could
    // move the window.
    const Qt::Edges edges = EdgesAt(at, size());
    if (edges) {
        window->startSystemResize(edges);
    } else if (IsMoveHandle(childAt(at))) {
        window->startSystemMove();
    }
}

// The application-wide filter also sees objects that are not widgets and widgets of other windows.
// A dialog opened from here is its own window() and so does not count.
bool TCustomEditForm::IsOwnWidget(const QObject* AObject) const
{
    const auto* widget = qobject_cast<const QWidget*>(AObject);
    return widget != nullptr && widget->window() == this;
}

// A null widget means the bare window background, where childAt finds nothing.
bool TCustomEditForm::IsMoveHandle(const QWidget* AWidget) const
{
    return AWidget == nullptr || AWidget == &pnlBG || AWidget == &pnlTop || AWidget == &pnlBottom;
}

// Being installed on the application as well as on two controls, this filter runs first for the
// application. Returning true there stops the event, so one click on Image1 opens one page. Other
// events go on to the base class.
bool TCustomEditForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && IsOwnWidget(AWatched)) {
            // The press is only noted, not consumed, so the focused control still gets it;
            // keyReleaseEvent acts on the note.
            FEscDown = true;
        }
        return TCustomGRWForm::eventFilter(AWatched, AEvent);
    }
    if (AWatched == &Image1 && type == QEvent::MouseButtonRelease) {
        OpenWebPage(QUrl(ServiceHomePage()));
        return true;
    }
    if (AWatched == &pnlTop && type == QEvent::MouseButtonDblClick) {
        ToggleMaximized();
        return true;
    }
    if ((AWatched == &pnlTop || AWatched == &Image1) && type == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(AEvent);
        if (AWatched == &pnlTop && press->button() == Qt::LeftButton && !isMaximized()
            && windowHandle() != nullptr) {
            windowHandle()->startSystemMove();
        }
        // Consumed for either control, so the press does not travel up to mousePressEvent, and one
        // on Image1 starts no move.
        return true;
    }
    return TCustomGRWForm::eventFilter(AWatched, AEvent);
}

void TCustomEditForm::showEvent(QShowEvent* AEvent)
{
    TCustomGRWForm::showEvent(AEvent);
    // Only the first showing centres the window; when UploadEnded shows it again, it stays where
    // the user left it.
    if (FPlaced) {
        return;
    }
    FPlaced = true;
    // Centred on the monitor under the pointer.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        // On a screen starting at x = 1920 and 1920 wide, a window 800 wide goes to 1920 + 560 =
        // 2480. One larger than the screen starts at its top left corner.
        move(area.left() + std::max(0, area.width() - width()) / 2,
             area.top() + std::max(0, area.height() - height()) / 2);
    }
}

void TCustomEditForm::resizeEvent(QResizeEvent* AEvent)
{
    TCustomGRWForm::resizeEvent(AEvent);
    // No layout moves the open panel, so it follows the bottom strip here; a hidden one is placed
    // when ShowSettings opens it.
    if (pnlSettings.isVisible()) {
        PlaceSettings();
    }
}

} // namespace grabwire
