#include "UI/DropBoxForm.h"

#include "UI/DialogForms.h"
#include "UI/DroppedFiles.h"
#include "Utils/Artwork.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace grabwire {

namespace {

// The moment of the user's press or release (the window system's millisecond clock), so a busy
// program does not stretch or squeeze the interval between two clicks.
uint32_t TickOf(const QMouseEvent& AEvent)
{
    return static_cast<uint32_t>(AEvent.timestamp());
}

} // namespace

QPixmap DropZonePicture(const QString& AName)
{
    const TArtwork artwork = AName == QStringLiteral("DropZoneX")
        ? TArtwork::DropZoneClose
        : (AName == QStringLiteral("DropZone") ? TArtwork::DropZone : TArtwork::DropZoneHot);
    // Drawn for the densest screen, so the zone stays sharp wherever it is moved.
    return ArtworkPixmap(artwork, QSize(TGRWDropBoxForm::ZoneSize, TGRWDropBoxForm::ZoneSize),
                         qApp->devicePixelRatio());
}

TGRWDropBoxForm::TGRWDropBoxForm(IPtr<IConfig> AConfig, TDropBoxCommands ACommands,
                                 std::unique_ptr<TTrayIcon> ATrayIcon)
    : TCustomGRWForm(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool, false)
    , FConfig(std::move(AConfig))
    , FCommands(std::move(ACommands))
    , FTrayIcon(ATrayIcon ? std::move(ATrayIcon) : std::make_unique<TTrayIcon>(TrayVersionHint()))
    , lblProgress(this)
{
    // The second instance and the window list know the program by this title.
    setWindowTitle(QStringLiteral("Grabwire"));
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
    SetPicture(QStringLiteral("DropZone"));
    setFixedSize(ZoneSize, ZoneSize);
    move(FConfig->GetPosXDropBox(), FConfig->GetPosYDropBox());

    lblProgress.setObjectName(QStringLiteral("lblProgress"));
    lblProgress.setStyleSheet(QStringLiteral("color: #ffffff; font-weight: bold;"));
    lblProgress.setContentsMargins(7, 0, 0, 0);
    lblProgress.setGeometry(0, ZoneSize - 18, ZoneSize, 16);
    lblProgress.hide();

    connect(FTrayIcon.get(), &TTrayIcon::LeftClicked, this, [this] {
        Run(FCommands.PublishScreen);
        HideTaskBarTab();
    });
    connect(FTrayIcon.get(), &TTrayIcon::RightClicked, this, [this] {
        Run(FCommands.ShowMenu);
        HideTaskBarTab();
    });
    connect(&FHotKeys, &TGlobalHotKeys::HotKeyPressed, this, &TGRWDropBoxForm::HotKeyPressed);

    HideTaskBarTab();
    FRefusedAtStart = TryRegisterHotKeys();
    if (!LogRefusedHotKeys(FRefusedAtStart)) {
        FRefusedAtStart.clear();
    }
    setAcceptDrops(true);
}

TGRWDropBoxForm::~TGRWDropBoxForm() = default;

void TGRWDropBoxForm::Run(const std::function<void()>& ACommand)
{
    // A command already under way (a capture, a file dialog) or a modal message takes the
    // user's attention: further clicks and hotkeys wait for it rather than pile up.
    if (!ACommand || FRunning || QApplication::activeModalWidget() != nullptr) {
        return;
    }
    FRunning = true;
    const auto done = qScopeGuard([this] { FRunning = false; });
    ACommand();
}

void TGRWDropBoxForm::TrayStart()
{
    FTrayIcon->TrayStart();
}

void TGRWDropBoxForm::TrayStop()
{
    FTrayIcon->TrayStop();
}

void TGRWDropBoxForm::TrayTip(const QString& AInfo, const QString& ATitle, const QString& AURL,
                              int AFlags)
{
    FTrayIcon->TrayTip(AInfo, ATitle, AURL, AFlags);
}

void TGRWDropBoxForm::TrayTipError(const QString& AInfo, const QString& ATitle, const QString& AURL)
{
    FTrayIcon->TrayTipError(AInfo, ATitle, AURL);
}

void TGRWDropBoxForm::TraySetHint(const QString& AHint)
{
    FTrayIcon->TraySetHint(AHint);
}

void TGRWDropBoxForm::SetProgress(const QString& AText, bool AVisible)
{
    lblProgress.setText(AText);
    lblProgress.setVisible(AVisible);
}

void TGRWDropBoxForm::UpdateZoneVisible()
{
    const bool visible = FDropWindowChecked && !FZoneHeldHidden;
    if (visible != isVisible()) {
        VxLog(QStringLiteral("TGRWDropBoxForm: the drop zone is %s"),
              {visible ? QStringLiteral("shown") : QStringLiteral("hidden")});
    }
    setVisible(visible);
    if (visible) {
        raise();
    }
}

void TGRWDropBoxForm::ToggleDropZone()
{
    FConfig->SetShowDropBox(!FDropWindowChecked);
    FDropWindowChecked = FConfig->GetShowDropBox();
    VxLog(QStringLiteral("TGRWDropBoxForm.ToggleDropZone: ShowDropBox=%s"),
          {FDropWindowChecked ? QStringLiteral("True") : QStringLiteral("False")});
    UpdateZoneVisible();
}

void TGRWDropBoxForm::HoldZoneHidden(bool AHold)
{
    FZoneHeldHidden = AHold;
    UpdateZoneVisible();
}

QString TGRWDropBoxForm::TryRegisterHK(int AID)
{
    const int value = FConfig->GetHotKey(AID);
    if (value <= 0
        || FHotKeys.RegisterHotKey(AID, static_cast<unsigned>(value) >> 8,
                                   static_cast<unsigned>(value) & 0xff)) {
        return {};
    }
    return HotKeyToStr(value);
}

bool TGRWDropBoxForm::LogRefusedHotKeys(const QStringList& AHotKeys)
{
    // Without an X11 display no hotkey can be had at all: that is logged, not asked about.
    if (AHotKeys.isEmpty() || !FHotKeys.Available()) {
        return false;
    }
    VxLog(QStringLiteral("TGRWDropBoxForm: hotkeys in use: %s"),
          {AHotKeys.join(QStringLiteral("; "))});
    return true;
}

void TGRWDropBoxForm::TellHotKeysRefusedAtStart()
{
    const QStringList refused = std::exchange(FRefusedAtStart, {});
    if (!refused.isEmpty()) {
        TellRefusedHotKeys(refused);
    }
}

void TGRWDropBoxForm::TellRefusedHotKeys(const QStringList& AHotKeys)
{
    QStringList lines;
    for (const QString& hotKey : AHotKeys) {
        lines.append(StrLibFormat(593, {hotKey}));
    }
    // One message for them all: several would pile up, each in the modal loop of the one
    // before. It waits for the event loop, so no modal loop runs inside a construction.
    QTimer::singleShot(0, this, [text = lines.join(u'\n')] { ShowMessageForm(text); });
}

void TGRWDropBoxForm::RegisterHK(int AID)
{
    const QString refused = TryRegisterHK(AID);
    if (const QStringList told = refused.isEmpty() ? QStringList() : QStringList(refused);
        LogRefusedHotKeys(told)) {
        TellRefusedHotKeys(told);
    }
}

void TGRWDropBoxForm::UnregisterHK(int AID)
{
    if (FConfig->GetHotKey(AID) > 0) {
        FHotKeys.UnregisterHotKey(AID);
    }
}

QStringList TGRWDropBoxForm::TryRegisterHotKeys()
{
    QStringList refused;
    for (int id = 1; id <= 4; ++id) {
        if (const QString hotKey = TryRegisterHK(id); !hotKey.isEmpty()) {
            refused.append(hotKey);
        }
    }
    return refused;
}

void TGRWDropBoxForm::RegisterHotKeys()
{
    // Registering again tells anew: what the start had not told yet is told now.
    FRefusedAtStart.clear();
    if (const QStringList refused = TryRegisterHotKeys(); LogRefusedHotKeys(refused)) {
        TellRefusedHotKeys(refused);
    }
}

void TGRWDropBoxForm::UnregisterHotKeys()
{
    for (int id = 1; id <= 4; ++id) {
        UnregisterHK(id);
    }
}

void TGRWDropBoxForm::HideTaskBarTab()
{
    // The zone is a tool window, which taskbars and pagers leave out; the other windows keep
    // their own taskbar entries here, so there is nothing more to remove.
}

void TGRWDropBoxForm::HotKeyPressed(int AID)
{
    switch (AID) {
    case 1:
        Run(FCommands.PublishScreen);
        break;
    case 2:
        Run(FCommands.PublishClipboard);
        break;
    case 3:
        Run(FCommands.AskAndPublishFiles);
        break;
    case 4:
        ToggleDropZone();
        break;
    default:
        break;
    }
}

void TGRWDropBoxForm::ShowWelcome()
{
    FTrayIcon->TrayTip(StrLibFormat(85,
                                    {HotKeyToStr(FConfig->GetHotKey1Value()),
                                     HotKeyToStr(FConfig->GetHotKey2Value()),
                                     HotKeyToStr(FConfig->GetHotKey3Value())}),
                       QStringLiteral("Grabwire"), QString(), 1);
}

void TGRWDropBoxForm::SetPicture(const QString& AName)
{
    if (AName == FPictureName) {
        return;
    }
    FPictureName = AName;
    // Drawn once each: the pointer's every entry and exit switches between them.
    if (FPictures.empty()) {
        for (const char* name : {"DropZone", "DropZoneHot", "DropZoneX"}) {
            FPictures.emplace(QLatin1String(name), DropZonePicture(QLatin1String(name)));
        }
    }
    FPicture = FPictures.at(AName);
    update();
}

void TGRWDropBoxForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(0, 0, FPicture);
}

void TGRWDropBoxForm::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = AEvent->position().toPoint();
    if (FClicks.LeftPress(TickOf(*AEvent), at) == TDropZoneAction::Move) {
        // The window manager's move starts once the pointer moves: started at the press, it
        // would take the clicks of a double click for itself.
        FMoveFrom = at;
    }
}

void TGRWDropBoxForm::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (!FMoveFrom || !(AEvent->buttons() & Qt::LeftButton)
        || (AEvent->position().toPoint() - *FMoveFrom).manhattanLength()
            < QApplication::startDragDistance()) {
        return;
    }
    FMoveFrom.reset();
    if (QWindow* window = windowHandle()) {
        window->startSystemMove();
    }
}

void TGRWDropBoxForm::mouseReleaseEvent(QMouseEvent* AEvent)
{
    FMoveFrom.reset();
    TDropZoneAction action = TDropZoneAction::None;
    if (AEvent->button() == Qt::LeftButton) {
        action = FClicks.LeftRelease(TickOf(*AEvent), AEvent->position().toPoint());
    } else if (AEvent->button() == Qt::RightButton) {
        action = TDropZoneClicks::RightRelease();
    }
    switch (action) {
    case TDropZoneAction::ToggleZone:
        ToggleDropZone();
        break;
    case TDropZoneAction::PublishScreen:
        Run(FCommands.PublishScreen);
        break;
    case TDropZoneAction::ShowMenu:
        Run(FCommands.ShowMenu);
        break;
    default:
        break;
    }
    HideTaskBarTab();
}

void TGRWDropBoxForm::enterEvent(QEnterEvent*)
{
    SetPicture(isActiveWindow() ? QStringLiteral("DropZoneHot") : QStringLiteral("DropZoneX"));
}

void TGRWDropBoxForm::leaveEvent(QEvent*)
{
    SetPicture(isActiveWindow() ? QStringLiteral("DropZoneHot") : QStringLiteral("DropZone"));
}

void TGRWDropBoxForm::changeEvent(QEvent* AEvent)
{
    TCustomGRWForm::changeEvent(AEvent);
    if (AEvent->type() != QEvent::ActivationChange) {
        return;
    }
    if (isActiveWindow()) {
        SetPicture(QStringLiteral("DropZoneHot"));
    } else if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        SetPicture(QStringLiteral("DropZone"));
    }
    HideTaskBarTab();
}

void TGRWDropBoxForm::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (!DroppedFiles(AEvent->mimeData()).isEmpty()) {
        AEvent->acceptProposedAction();
    }
}

void TGRWDropBoxForm::dropEvent(QDropEvent* AEvent)
{
    if (DropFiles(AEvent->mimeData())) {
        AEvent->acceptProposedAction();
    }
}

bool TGRWDropBoxForm::DropFiles(const QMimeData* AData)
{
    const QStringList files = DroppedFiles(AData);
    if (files.isEmpty()) {
        return false;
    }
    if (FCommands.PublishFiles) {
        FCommands.PublishFiles(files.join(u'\r'));
    }
    return true;
}

void TGRWDropBoxForm::closeEvent(QCloseEvent* AEvent)
{
    // Closing the main window ends the program; the window itself stays until then.
    AEvent->ignore();
    QCoreApplication::quit();
}

void TGRWDropBoxForm::ShowZone()
{
    FDropWindowChecked = FConfig->GetShowDropBox();
    UpdateZoneVisible();
}

// --- the engine's view ------------------------------------------------------------------------

TTrayPresenter::TTrayPresenter(TGRWDropBoxForm* AForm)
    : FForm(AForm)
{
}

void TTrayPresenter::TrayStart()
{
    if (FForm) {
        FForm->TrayStart();
    }
}

void TTrayPresenter::TrayStop()
{
    if (FForm) {
        FForm->TrayStop();
    }
}

void TTrayPresenter::TraySetHint(const QString& AHint)
{
    if (FForm) {
        FForm->TraySetHint(AHint);
    }
}

void TTrayPresenter::TrayTip(const QString& AInfo, const QString& ATitle, const QString& ALink,
                             int AFlags)
{
    if (FForm) {
        FForm->TrayTip(AInfo, ATitle, ALink, AFlags);
    }
}

void TTrayPresenter::TrayTipError(const QString& AInfo, const QString& ATitle, const QString& ALink)
{
    if (FForm) {
        FForm->TrayTipError(AInfo, ATitle, ALink);
    }
}

void TTrayPresenter::SetProgressLabel(const QString& AText, bool AVisible)
{
    if (FForm) {
        FForm->SetProgress(AText, AVisible);
    }
}

void TTrayPresenter::HideDropZone(bool AHide)
{
    if (FForm) {
        FForm->HoldZoneHidden(AHide);
    }
}

} // namespace grabwire
