#pragma once

#include "Intf/Config.h"
#include "Intf/EnginePresenters.h"
#include "Platform/GlobalHotKeys.h"
#include "UI/CustomForm.h"
#include "UI/DropZoneClicks.h"
#include "UI/TrayIcon.h"

#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace grabwire {

// What the drop zone, the tray icon and the hotkeys start; the program wires them to the engine
// and to the menu window. A missing command does nothing.
struct TDropBoxCommands {
    std::function<void()> PublishScreen;
    std::function<void()> PublishClipboard;
    // The engine asks the user for the files.
    std::function<void()> AskAndPublishFiles;
    // Paths joined by CR.
    std::function<void(const QString&)> PublishFiles;
    std::function<void()> ShowMenu;
    // Opens the settings window, or brings it to the front.
    std::function<void()> ShowSettings;
};

// The program's main window: the drop zone (a 54 x 54 cloud on top of all windows that can be
// dragged anywhere, takes dropped files, publishes a screen region on a double click and hides
// with its close box), the owner of the tray icon and of the system-wide hotkeys 1 to 4.
class TGRWDropBoxForm final : public TCustomGRWForm {
    Q_OBJECT

public:
    static constexpr int ZoneSize = 54;

    // The program shows its tray icon before anything else and hands it over (ATrayIcon);
    // without one the window makes its own.
    TGRWDropBoxForm(IPtr<IConfig> AConfig, TDropBoxCommands ACommands,
                    std::unique_ptr<TTrayIcon> ATrayIcon = nullptr);
    ~TGRWDropBoxForm() override;

    // The tray icon (any thread).
    void TrayStart();
    void TrayStop();
    void TrayTip(const QString& AInfo, const QString& ATitle, const QString& AURL, int AFlags);
    void TrayTipError(const QString& AInfo, const QString& ATitle, const QString& AURL);
    void TraySetHint(const QString& AHint);

    // The progress label on the zone (main thread).
    void SetProgress(const QString& AText, bool AVisible);
    // Takes the user's choice from ShowDropBox into the check mark and shows the zone when it
    // says so (the tray icon is there either way).
    void ShowZone();
    // The user's toggle: inverts the zone's check mark, stores it into ShowDropBox and shows or
    // hides the zone (while a capture holds it hidden, the zone stays hidden until it ends).
    void ToggleDropZone();
    bool DropWindowChecked() const { return FDropWindowChecked; }
    // The engine's hide around a capture: the zone's visibility only, never the user's choice.
    void HoldZoneHidden(bool AHold);

    // A hotkey the system refuses (another program holds it) is told in a message; for all four
    // at once, one message names every refused one.
    void RegisterHK(int AID);
    void UnregisterHK(int AID);
    void RegisterHotKeys();
    void UnregisterHotKeys();
    // The hotkeys refused when the zone was made are logged then and told here; the start calls
    // this unless it opens the settings window, whose closing registers them again and tells.
    // A message at once would sit over that window and take its keys.
    void TellHotKeysRefusedAtStart();
    // Keeps the zone off the taskbar and the pager.
    void HideTaskBarTab();
    // What a press of hotkey AID does.
    void HotKeyPressed(int AID);
    // Publishes the local files of a drop (joined by CR); false when it holds none.
    bool DropFiles(const QMimeData* AData);
    // The welcome balloon naming the first three hotkeys.
    void ShowWelcome();

    TTrayIcon& TrayIcon() { return *FTrayIcon; }
    // "DropZone", "DropZoneHot" or "DropZoneX": the picture shown now.
    const QString& PictureName() const { return FPictureName; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void SetPicture(const QString& AName);
    void UpdateZoneVisible();
    // Registers hotkey AID; the display text of its combination when the system refuses it.
    QString TryRegisterHK(int AID);
    // Registers all four; the display texts of the refused ones.
    QStringList TryRegisterHotKeys();
    // Logs the refused hotkeys; false when there is nothing to tell the user (none refused, or
    // no hotkey can be had at all).
    bool LogRefusedHotKeys(const QStringList& AHotKeys);
    // One message naming every refused hotkey.
    void TellRefusedHotKeys(const QStringList& AHotKeys);
    void Run(const std::function<void()>& ACommand);

    IPtr<IConfig> FConfig;
    TDropBoxCommands FCommands;
    std::unique_ptr<TTrayIcon> FTrayIcon;
    TGlobalHotKeys FHotKeys;
    QStringList FRefusedAtStart;
    TDropZoneClicks FClicks;
    // The user's choice (the check mark, stored as ShowDropBox).
    bool FDropWindowChecked = true;
    // Hidden for the engine's work, whatever the user's choice.
    bool FZoneHeldHidden = false;
    // Where a press that may move the zone happened, until the pointer moves or is released.
    std::optional<QPoint> FMoveFrom;
    QString FPictureName;
    QPixmap FPicture;
    std::map<QString, QPixmap> FPictures;
    bool FRunning = false;

public:
    // Last, so it goes first: its end must not reach the window's members already gone.
    QLabel lblProgress;
};

// The engine's view of the tray window; nothing happens once the window is gone.
class TTrayPresenter final : public TRefCounted<ITrayPresenter> {
public:
    explicit TTrayPresenter(TGRWDropBoxForm* AForm);

    void TrayStart() override;
    void TrayStop() override;
    void TraySetHint(const QString& AHint) override;
    void TrayTip(const QString& AInfo, const QString& ATitle, const QString& ALink,
                 int AFlags) override;
    void TrayTipError(const QString& AInfo, const QString& ATitle, const QString& ALink) override;
    void SetProgressLabel(const QString& AText, bool AVisible) override;
    void HideDropZone(bool AHide) override;

private:
    QPointer<TGRWDropBoxForm> FForm;
};

// The drop zone's pictures, 54 x 54: "DropZone", "DropZoneHot" (window active) and "DropZoneX"
// (pointer over an inactive zone: with the close box).
QPixmap DropZonePicture(const QString& AName);

} // namespace grabwire
