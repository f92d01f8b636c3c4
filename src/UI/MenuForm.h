#pragma once

#include "Intf/Config.h"
#include "Intf/EnginePresenters.h"
#include "Intf/UploadHistory.h"
#include "UI/CustomForm.h"
#include "UI/HistoryRows.h"
#include "Utils/DateTime.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <optional>
#include <vector>

namespace grabwire {

class TOperation;

// What the menu's buttons start; the program wires them to the engine, the operation thread
// and the tray. A missing command does nothing.
struct TMenuCommands {
    std::function<void()> PublishScreen;
    std::function<void()> PublishWindow;
    std::function<void()> PublishFiles;
    std::function<void()> PublishClipboard;
    std::function<void()> CheckUpdates;
    std::function<void()> CancelUpload;
    // Whether an upload runs now.
    std::function<bool()> UploadRunning;
    std::function<void(const QString& AInfo, const QString& AURL)> TrayTip;
    // Opens the settings window, or brings it to the front.
    std::function<void()> ShowSettings;
};

// The program's menu: pops up at the mouse pointer from the tray icon or the drop zone with
// the four publish commands, the service's pages and exit, the recent uploads (thumbnail, age,
// size; a click copies the link or opens the upload) and, while an upload runs, its progress
// with a cancel button. It hides as soon as the user clicks anywhere else.
class TMenuForm final : public TCustomGRWForm {
    Q_OBJECT

public:
    static constexpr int MenuWidth = 340;
    static constexpr int ItemHeight = THistoryRowPainter::RowHeight;
    static constexpr int MaxItems = 51;
    static constexpr int SizeBand = 20;
    static constexpr int CaptionHeight = 22;

    TMenuForm(IPtr<IConfig> AConfig, IPtr<IUploadHistory> AHistory, TMenuCommands ACommands);
    ~TMenuForm() override;

    void Localize() override;
    // Shows the menu at the pointer (within its screen), with the history and the upload panel
    // up to date.
    void ShowMenu();
    // The history rows: kept between openings, each with its drawn picture and its decoded
    // thumbnail, and made anew only for entries that were not shown before; ages are told as
    // of now.
    void RefreshHistory();
    int KeptRowCount() const;
    // What draws the rows, with the pictures it keeps.
    const THistoryRowPainter& RowPainter() const;

    // The operation events, on the main thread.
    void OperationExecute(TOperation* AOperation);
    void OperationStateChange(TOperation* AOperation, int AProgress);
    void OperationComplete(TOperation* AOperation, int AExitCode);

    // The age text of an upload at ADateTime, seen at ANow.
    static QString AgeText(TDateTime ADateTime, TDateTime ANow);
    static THistoryZone ZoneAt(double AX);
    // What a click on row ARow at AX does: copy the link, or open the upload.
    void ClickRow(int ARow, double AX);
    // Highlights the zone at AX of row ARow, and nothing on the other rows (ARow -1: none).
    void HoverRow(int ARow, double AX);
    // The zone highlighted on row ARow.
    THistoryZone HoveredZone(int ARow) const;
    int MinimumHeight() const;

    QFrame pnlBG;
    QFrame pnlTop;
    QPushButton btnLogo;
    QLabel lblCaption;
    QPushButton btnConfig;
    QLabel lblUpload;
    // The publish buttons show their picture over their caption.
    QToolButton btnScreen, btnWindow, btnFiles, btnClipboard;
    QLabel lblHistory;
    QFrame loUploadCurrent;
    QLabel lblUploading;
    QProgressBar pbCurrent;
    QLabel lblUploadingCount;
    QPushButton btnAbort;
    QListWidget lbHistory;
    QFrame pnlBottom;
    QPushButton btnMyFiles;
    QPushButton btnExit;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Run(const std::function<void()>& ACommand, bool AHide);
    void CopyLink(int ARow);
    void OpenEntry(int ARow);
    // The top and bottom bands' resizing, on the window's own events; true when the event was
    // the band's.
    bool SizeBandEvent(QEvent& AEvent);
    // The list's items for ARows, which it shows from now on.
    void ShowRows(std::vector<THistoryRowContent> ARows);
    // The highlight follows the pointer where it is now.
    void HoverAtPointer();

    IPtr<IConfig> FConfig;
    IPtr<IUploadHistory> FHistory;
    TMenuCommands FCommands;
    // The height and the pointer's Y when the user started dragging an edge of the menu.
    std::optional<std::pair<int, int>> FResizeFrom;
    bool FResizeTop = false;
    // The native window whose events the bands read first.
    QPointer<QWindow> FBandWindow;
    // A left press on the version label, waiting for its release there.
    bool FCaptionPressed = false;
    // After the list, which it paints.
    THistoryRowPainter FRowPainter;
    TMinuteClock FClock;
    bool FIconsExtracted = false;

    QVBoxLayout FFill;
    QVBoxLayout FMain;
    QHBoxLayout FTopRow;
    QVBoxLayout FUploadGroup;
    QHBoxLayout FUploadButtons;
    QHBoxLayout FUploadCurrentRow;
    QVBoxLayout FUploadCurrentText;
    QHBoxLayout FBottomRow;
};

// The menu window, made when first needed: with AMake it is made if it does not exist yet; null
// when it does not exist (or no longer does).
using TMenuAccess = std::function<TMenuForm*(bool AMake)>;

// The engine's view of the menu: the operation events, handed to the main thread and waited
// for. Only uploads show in the menu: the first one makes it; nothing reaches a menu not made.
class TMenuPresenter final : public TRefCounted<IMenuPresenter> {
public:
    explicit TMenuPresenter(TMenuAccess AMenu);

    void OperationExecute(TOperation* AOperation) override;
    void OperationStateChange(TOperation* AOperation, const QString& ACaption, const QString& AInfo,
                              int AProgress) override;
    void OperationComplete(TOperation* AOperation, int AExitCode) override;

private:
    TMenuAccess FMenu;
};

} // namespace grabwire
