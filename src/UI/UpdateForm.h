#pragma once

#include "Intf/Config.h"
#include "Intf/Promo.h"
#include "UI/DialogForms.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <memory>

namespace grabwire {

class TWebOperation;

// The shown text of a download that failed, or whose file could not be handed on.
constexpr int UpdateFailedText = 2070;

// What the update window needs from the program.
struct TUpdateCommands {
    // Sends the download to the upload thread; false when there is none to take it.
    std::function<bool(std::unique_ptr<TWebOperation>)> SendDownload;
    // Hands the saved file to the desktop's opener; false when it could not be handed on.
    std::function<bool(const QString&)> OpenInstaller;
    // Ends the program (closes the drop zone).
    std::function<void()> EndProgram;
};

// Announces a newer version the update check found, downloads its file with a progress bar and
// hands the file to the desktop's opener (for a package: the system's installer, which asks the
// user), then ends the program. Only a file on the service's own host is downloaded; nothing
// downloaded is executed. Closing the window cancels a running download; a failed one leaves
// the window as it is, with a line that says so.
class TUpdateForm final : public TCustomDlgForm {
    Q_OBJECT

public:
    TUpdateForm(IPtr<IConfig> AConfig, TUpdateCommands ACommands, QWidget* AParent = nullptr);
    ~TUpdateForm() override;

    void Localize() override;
    void AfterConstruction() override;
    // The offered version: fills the texts and the path the file is saved under.
    void SetVersion(IPtr<IVersion> AVersion);
    // Where the file is saved: PathTemp + the URL's file name; empty for an unusable name.
    const QString& InstallerPath() const { return FPath; }
    // True from the update button until the download has ended.
    bool Downloading() const;

    QLabel imgLogo1;
    QLabel lblInfo;
    QLabel lblProgress;
    QProgressBar pbProgress;
    QPushButton btnUpdate;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void keyReleaseEvent(QKeyEvent* AEvent) override;

private:
    // What the download and this window share across threads.
    struct TDownload;

    void Update();
    void DownloadProgress(int AProgress);
    void DownloadFinished(int AExitCode);
    void Failed();
    // Cancels a running download, once; the window hears no more of it.
    void CancelDownload();
    QString ProgressText(const QString& AReceived) const;

    IPtr<IConfig> FConfig;
    TUpdateCommands FCommands;
    IPtr<IVersion> FVersion;
    QString FPath;
    std::shared_ptr<TDownload> FOper;
    // An Esc was pressed in this window and not yet released.
    bool FEscapePressed = false;
    QVBoxLayout FItems;
};

} // namespace grabwire
