#pragma once

#include "Classes/Base.h"
#include "Intf/Desktop.h"
#include "Intf/EnginePresenters.h"
#include "Intf/Grabwire.h"
#include "Intf/LinksPresenter.h"
#include "Intf/UploadOutcome.h"
#include "Logic/AppThreads.h"
#include "Logic/CommandAnswer.h"
#include "Logic/PublishRequest.h"

#include <memory>
#include <vector>

namespace grabwire {

class TWebOperation;

// The windows the engine reaches; each may be missing (nothing is shown then).
struct TEnginePresenters {
    IPtr<ITrayPresenter> Tray;
    IPtr<IMenuPresenter> Menu;
    IPtr<IWindowsPresenter> Windows;
    IPtr<ILinksPresenter> Links;
    IPtr<IScreenServices> Screen;
    IPtr<IClipboardServices> Clipboard;
};

// The application object behind Engine. It owns the settings, the localizer, the history and
// the two operation threads, queues the operations of every command and reflects their events
// in the windows.
class TGrabwireEngine final : public TInterfacedObjectADC, public IGrabwire {
public:
    // Takes over the operation threads (freed first at the engine's end); ALanguageFolder empty
    // means "Lngs/" next to the program. Raises when the language folder is missing.
    TGrabwireEngine(std::unique_ptr<TWebOperationThread> AUploadThread,
                    std::unique_ptr<TWebOperationThread> AQueryThread,
                    const QString& ALanguageFolder = {});

    IPtr<IConfig> Config() override;
    IPtr<ILocalizer> Localizer() override;
    IPtr<IUploadHistory> History() override;
    QString SaveBitmap(const QImage& ABitmap, int AFormat) override;
    void LoadSettings() override;
    void PublishFiles() override;
    void PublishFiles(const QString& AFiles) override;
    void UploadFiles(IPtr<IUploadFile> AFile) override;
    void UploadFile(IPtr<IUploadFile> AFile) override;
    void UploadImage(IPtr<IUploadFile> AFile) override;
    // The same for a send window, which ADone tells how the upload ended.
    void UploadFiles(IPtr<IUploadFile> AFile, TUploadDone ADone);
    void UploadFile(IPtr<IUploadFile> AFile, TUploadDone ADone);
    void UploadImage(IPtr<IUploadFile> AFile, TUploadDone ADone);
    void CheckUpdates(bool AShowTip, bool ACheckTime) override;

    // The capture commands, on the main thread. Without the screen or clipboard services they
    // do nothing. The publish commands never raise: a failure is logged and shown in an error
    // balloon.
    void PublishScreen();
    // The window the user clicks next.
    void PublishWindow();
    void PublishWindow(uint64_t AWindow);
    void PublishClipboard();
    // The same commands as the command line gives them: ARequest may override InstantUpload
    // for this once, and its report hears how the command ended.
    void PublishScreen(const TPublishRequest& ARequest);
    void PublishWindow(const TPublishRequest& ARequest);
    void PublishClipboard(const TPublishRequest& ARequest);
    void PublishFiles(const QString& AFiles, const TPublishRequest& ARequest);

    void SetPresenters(TEnginePresenters APresenters);
    // The handles of the built-in fonts, registered when the first window that shows text is
    // made (or now, when none has been).
    const std::vector<int>& Fonts();
    // Compares the service's version with our own: the update window, or the up-to-date tip.
    void CheckVersion(IPtr<IVersion> AVer, bool AShowTip);

    // The operation events, attached to every operation the engine queues.
    void OperationExecute(TOperation* AOperation);
    void OperationStateChange(TOperation* AOperation, const QString& ACaption, const QString& AInfo,
                              int AProgress);
    void OperationComplete(TOperation* AOperation, int AExitCode);
    void OperationError(TOperation* AOperation, const QString& AErrorID, const QString& AErrorText);
    void OperationException(TOperation* AOperation, const std::exception& E);
    // Raises EAssertionFailed "AOperation is nil" for none.
    void AttachOperationEvents(TOperation* AOperation);

protected:
    ~TGrabwireEngine() override;

private:
    // Runs a user's command: a failure is logged and shown in an error balloon instead of
    // reaching the event loop that delivered the command; AAnswer, when given, takes it as the
    // reason.
    template <class TCommand>
    void RunCommand(const QString& AName, TCommand&& ACommand, const TAnswerRef& AAnswer = {});
    void DoPublishScreen(TPublishMode AMode, const TAnswerRef& AAnswer);
    void DoPublishWindow(uint64_t AWindow, TPublishMode AMode, const TAnswerRef& AAnswer);
    void DoPublishClipboard(TPublishMode AMode, const TAnswerRef& AAnswer);
    void DoPublishFiles(const QString& AFiles, TPublishMode AMode, const TAnswerRef& AAnswer);
    // Whether a command in AMode uploads what it captured.
    bool UploadsNow(TPublishMode AMode);
    void ExtractResources();
    void LoadFonts();
    TEnginePresenters Presenters();
    // Attaches the operation events and sends the operation; ADone and AAnswer, when given, are
    // told on the main thread how it ended.
    void Queue(TWebOperationThread* AThread, std::unique_ptr<TWebOperation> AOperation,
               TUploadDone ADone = {}, TAnswerRef AAnswer = {});
    enum class TUploadKind { ukImage, ukFile, ukFiles };
    void Upload(TUploadKind AKind, IPtr<IUploadFile> AFile, TUploadDone ADone, TAnswerRef AAnswer);
    // A picture for the service as the instant commands send it; AOrigName empty: "clip" + the
    // file's extension.
    IPtr<TUploadFile> ServicePictureRequest(const QImage& APicture, const QString& ACaption,
                                            bool AExtensionOnly = false);
    // Shows the picture in the image edit window.
    void PresentImage(const QImage& APicture, const QString& ACaption);
    void TipCopied();
    // Puts the picture on the clipboard as the overlay's copy action does.
    void CopyPicture(const QImage& APicture, const TAnswerRef& AAnswer);

    std::unique_ptr<TWebOperationThread> FUploadThread;
    std::unique_ptr<TWebOperationThread> FQueryThread;
    IPtr<IConfig> FConfig;
    IPtr<ILocalizer> FLocalizer;
    IPtr<IUploadHistory> FHistory;
    std::vector<int> FFonts;
    bool FLockCapture = false;
    std::mutex FPresentersLock;
    TEnginePresenters FPresenters;
};

// The process-wide engine; empty outside the run.
extern IPtr<IGrabwire> Engine;

} // namespace grabwire
