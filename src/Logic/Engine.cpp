#include "Logic/Engine.h"

#include "Classes/Config.h"
#include "Classes/UploadHistory.h"
#include "Logic/PackToZip.h"
#include "Logic/ServiceQueries.h"
#include "Logic/UploadOperations.h"
#include "Platform/LocaleId.h"
#include "Platform/PrivateFonts.h"
#include "Utils/BitmapFiles.h"
#include "Classes/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"
#include "Utils/Utils.h"
#include "Utils/WebClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QUuid>

#include <cmath>

namespace grabwire {

IPtr<IGrabwire> Engine;

namespace {

// The operations whose progress the drop zone shows.
bool ShowsProgress(TOperation* AOperation)
{
    return dynamic_cast<TUploadOperation*>(AOperation) != nullptr
        || dynamic_cast<TDownloadFileOperation*>(AOperation) != nullptr;
}

QString ResultURLOf(TOperation* AOperation)
{
    auto* web = dynamic_cast<TWebOperation*>(AOperation);
    return web ? web->ResultURL() : QString();
}

// Whether the user asked for the operation. A failure of one they did not ask for (the
// automatic update check) is only logged: an offline start would otherwise greet them with an
// error they can do nothing about.
bool UserAsked(const TOperation* AOperation)
{
    if (const auto* web = dynamic_cast<const TWebOperation*>(AOperation); web && web->Unasked) {
        return false;
    }
    const auto* check = dynamic_cast<const TCheckUpdateOperation*>(AOperation);
    return check == nullptr || check->ShowTip();
}

void LogQuietFailure(const TOperation* AOperation, const QString& AText)
{
    VxLog(QStringLiteral("Quiet failure of %s: %s"), {AOperation->Name(), AText});
}

} // namespace

TGrabwireEngine::TGrabwireEngine(std::unique_ptr<TWebOperationThread> AUploadThread,
                                 std::unique_ptr<TWebOperationThread> AQueryThread,
                                 const QString& ALanguageFolder)
    : FUploadThread(std::move(AUploadThread))
    , FQueryThread(std::move(AQueryThread))
{
    FLocalizer = MakeIntf<TLocalizer>(ALanguageFolder);
    SetStrLibLocalizer(FLocalizer);
    const IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    FConfig = config;
    FHistory = MakeIntf<TUploadHistory>(FConfig->GetPathAppData());
    ExtractResources();
    // The fonts wait for the first window that shows text: the tray and the drop zone need none.
    SetProgramFontsLoader([this] { LoadFonts(); });
    UploadThread = FUploadThread.get();
    QueryThread = FQueryThread.get();
}

TGrabwireEngine::~TGrabwireEngine()
{
    SetProgramFontsLoader({});
    UploadThread = nullptr;
    QueryThread = nullptr;
    FUploadThread.reset();
    FQueryThread.reset();
    SetStrLibLocalizer({});
}

void TGrabwireEngine::ExtractResources()
{
    // The history's stand-in thumbnails are drawn by the menu when it first shows its rows:
    // drawing them starts the font machinery, which a start that shows no text never needs.
    // The archiver is the system's 7-Zip, not a file of ours to write out: only its absence is
    // worth a line, since packing files fails without it.
    if (ArchiverProgram().isEmpty()) {
        VxLog(QStringLiteral("TGrabwireEngine.ExtractResources.%s: the 7-Zip program (7z, 7zz or "
                             "7za) is not on the search path"),
              {QStringLiteral("FILE_7Zip")});
    }
}

void TGrabwireEngine::LoadFonts()
{
    for (const char* name : {"OpenSans", "OpenSansBold", "Times", "Impact"}) {
        const int handle = LoadPrivateFont(QLatin1String(name));
        if (handle >= 0) {
            FFonts.push_back(handle);
        }
    }
}

const std::vector<int>& TGrabwireEngine::Fonts()
{
    EnsureProgramFonts();
    return FFonts;
}

IPtr<IConfig> TGrabwireEngine::Config()
{
    return FConfig;
}

IPtr<ILocalizer> TGrabwireEngine::Localizer()
{
    return FLocalizer;
}

IPtr<IUploadHistory> TGrabwireEngine::History()
{
    return FHistory;
}

void TGrabwireEngine::SetPresenters(TEnginePresenters APresenters)
{
    std::lock_guard lock(FPresentersLock);
    FPresenters = std::move(APresenters);
}

TEnginePresenters TGrabwireEngine::Presenters()
{
    std::lock_guard lock(FPresentersLock);
    return FPresenters;
}

QString TGrabwireEngine::SaveBitmap(const QImage& ABitmap, int AFormat)
{
    return grabwire::SaveBitmap(ABitmap, AFormat, FConfig->GetPathTemp());
}

void TGrabwireEngine::LoadSettings()
{
    if (QFile::exists(FConfig->GetFileName())) {
        FConfig->Load();
    } else {
        const int32_t user = UserDefaultLocaleId();
        FConfig->SetLanguage(user != 0 && FLocalizer->Languages()->Exists(user) ? user : 1033);
    }
    FLocalizer->SetLocaleID(FConfig->GetLanguage());
}

IPtr<TUploadFile> TGrabwireEngine::ServicePictureRequest(const QImage& APicture,
                                                         const QString& ACaption,
                                                         bool AExtensionOnly)
{
    const QString path = SaveBitmap(APicture, FConfig->GetUploadFormat());
    const QString extension = u'.' + QFileInfo(path).suffix();
    return MakeIntf<TUploadFile>(FConfig->GetUploadServers()->GrabwireHTTPServer(), ACaption, path,
                                 QStringLiteral("image/jpeg"),
                                 AExtensionOnly ? extension : QStringLiteral("clip") + extension,
                                 FConfig->GetLastExpire(), FConfig->GetLastFolder(), QString());
}

void TGrabwireEngine::PresentImage(const QImage& APicture, const QString& ACaption)
{
    if (const IPtr<IWindowsPresenter> windows = Presenters().Windows) {
        windows->ShowImageEditWindow(APicture, ACaption);
    }
}

void TGrabwireEngine::TipCopied()
{
    if (const IPtr<ITrayPresenter> tray = Presenters().Tray) {
        tray->TrayTip(StrLib(369), QStringLiteral("Grabwire"), QString(), 1);
    }
}

template <class TCommand>
void TGrabwireEngine::RunCommand(const QString& AName, TCommand&& ACommand,
                                 const TAnswerRef& AAnswer)
{
    try {
        ACommand();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TGrabwireEngine.%s "), {AName});
        if (AAnswer) {
            AAnswer->NoteReason(uoFailed, ExceptionMessage(E));
        }
        if (const IPtr<ITrayPresenter> tray = Presenters().Tray) {
            tray->TrayTipError(StrLib(1027) + QStringLiteral("\r\n") + ExceptionMessage(E),
                               QStringLiteral("Grabwire"), QString());
        }
    }
}

void TGrabwireEngine::CopyPicture(const QImage& APicture, const TAnswerRef& AAnswer)
{
    const IPtr<IClipboardServices> clipboard = Presenters().Clipboard;
    if (clipboard && clipboard->CopyImage(APicture)) {
        TipCopied();
        if (AAnswer) {
            AAnswer->NoteReason(uoFailed,
                                QStringLiteral("the picture was copied to the "
                                               "clipboard; nothing was uploaded"));
        }
    } else if (AAnswer) {
        AAnswer->NoteReason(uoFailed, QStringLiteral("the picture could not be copied"));
    }
}

bool TGrabwireEngine::UploadsNow(TPublishMode AMode)
{
    return AMode == TPublishMode::pmUpload
        || (AMode == TPublishMode::pmSettings && FConfig->GetInstantUpload());
}

void TGrabwireEngine::PublishScreen()
{
    PublishScreen(TPublishRequest{});
}

void TGrabwireEngine::PublishScreen(const TPublishRequest& ARequest)
{
    const TAnswerRef answer = MakeAnswer(ARequest.Report);
    RunCommand(
        QStringLiteral("PublishScreen"),
        [this, &ARequest, &answer] { DoPublishScreen(ARequest.Mode, answer); }, answer);
}

void TGrabwireEngine::PublishWindow(uint64_t AWindow)
{
    RunCommand(QStringLiteral("PublishWindow"),
               [this, AWindow] { DoPublishWindow(AWindow, TPublishMode::pmSettings, {}); });
}

void TGrabwireEngine::PublishClipboard()
{
    PublishClipboard(TPublishRequest{});
}

void TGrabwireEngine::PublishClipboard(const TPublishRequest& ARequest)
{
    const TAnswerRef answer = MakeAnswer(ARequest.Report);
    RunCommand(
        QStringLiteral("PublishClipboard"),
        [this, &ARequest, &answer] { DoPublishClipboard(ARequest.Mode, answer); }, answer);
}

void TGrabwireEngine::PublishFiles(const QString& AFiles)
{
    PublishFiles(AFiles, TPublishRequest{});
}

void TGrabwireEngine::PublishFiles(const QString& AFiles, const TPublishRequest& ARequest)
{
    const TAnswerRef answer = MakeAnswer(ARequest.Report);
    RunCommand(
        QStringLiteral("PublishFiles"),
        [this, &AFiles, &ARequest, &answer] { DoPublishFiles(AFiles, ARequest.Mode, answer); },
        answer);
}

void TGrabwireEngine::DoPublishScreen(TPublishMode AMode, const TAnswerRef& AAnswer)
{
    const TEnginePresenters presenters = Presenters();
    if (AAnswer) {
        AAnswer->NoteReason(uoFailed,
                            FLockCapture ? QStringLiteral("another capture is running")
                                         : QStringLiteral("the screen cannot be "
                                                          "captured here"));
    }
    if (FLockCapture || !presenters.Screen) {
        return;
    }
    const QString caption = presenters.Screen->ForegroundWindowTitle().section(QChar(0), 0, 0);
    // Whatever happens during the capture, the lock and the drop zone come back; the zone shows
    // again only if the user wants it, who may have toggled it meanwhile. (The pointer
    // stays visible: the overlay gives it its own shapes, the crosshair, the hand over its
    // buttons and the resize arrows.)
    struct TCaptureGuard {
        TGrabwireEngine& Engine;
        const TEnginePresenters& Presenters;
        ~TCaptureGuard()
        {
            Engine.FLockCapture = false;
            if (Presenters.Tray) {
                Presenters.Tray->HideDropZone(false);
            }
        }
    };
    FLockCapture = true;
    const TCaptureGuard guard{*this, presenters};
    if (presenters.Tray) {
        presenters.Tray->HideDropZone(true);
    }
    if (AAnswer) {
        // The overlay tells no more than that nothing was taken (Esc, a picture saved to a file
        // of the user's choice, or a screen that could not be read).
        AAnswer->NoteReason(uoCancelled,
                            QStringLiteral("the capture ended without a picture (cancelled, saved "
                                           "to a file, or the screen could not be read)"));
    }
    const TRegionChoice choice
        = presenters.Screen->CaptureScreenRegion(FConfig.get(), FLocalizer.get());
    if (!choice.Captured) {
        return;
    }
    const QImage picture(FConfig->GetPathTemp() + QStringLiteral("ScreenShot.bmp"));
    if (picture.isNull()) {
        VxLog(QStringLiteral("TGrabwireEngine.PublishScreen: the captured picture cannot be read"));
        if (AAnswer) {
            AAnswer->NoteReason(uoFailed, QStringLiteral("the captured picture cannot be read"));
        }
        return;
    }
    // "Copy" is the user's explicit choice: the picture stays on this computer even when
    // every capture is otherwise uploaded at once. The overlay's plain accept does what the
    // command or the settings say.
    if ((choice.CopyOnly && !choice.UploadNow)
        || (AMode == TPublishMode::pmCopy && !choice.UploadNow)) {
        CopyPicture(picture, AAnswer);
    } else if (UploadsNow(AMode) || choice.UploadNow) {
        Upload(TUploadKind::ukImage, ServicePictureRequest(picture, caption), {}, AAnswer);
        if (choice.UploadNow && presenters.Clipboard && presenters.Clipboard->CopyImage(picture)) {
            TipCopied();
        }
    } else {
        PresentImage(picture, caption);
        if (AAnswer) {
            AAnswer->NoteReason(uoFailed,
                                QStringLiteral("the picture is open in the edit "
                                               "window; nothing was uploaded"));
        }
    }
}

void TGrabwireEngine::PublishWindow()
{
    PublishWindow(TPublishRequest{});
}

void TGrabwireEngine::PublishWindow(const TPublishRequest& ARequest)
{
    const TEnginePresenters presenters = Presenters();
    const TAnswerRef answer = MakeAnswer(ARequest.Report);
    if (answer) {
        answer->NoteReason(uoFailed, QStringLiteral("windows cannot be picked here"));
    }
    if (!presenters.Screen) {
        return;
    }
    const TPublishMode mode = ARequest.Mode;
    const bool observing = presenters.Screen->ObserveNextClick(
        [this, mode, answer](uint64_t AWindow) {
            RunCommand(
                QStringLiteral("PublishWindow"),
                [this, AWindow, mode, &answer] { DoPublishWindow(AWindow, mode, answer); }, answer);
            if (const IPtr<ITrayPresenter> tray = Presenters().Tray) {
                tray->TraySetHint(TrayVersionHint());
            }
        });
    if (!observing) {
        VxLog(QStringLiteral("TGrabwireEngine.PublishWindow: clicks cannot be observed here"));
        return;
    }
    if (answer) {
        // Told if another pick takes this one's place before the click.
        answer->NoteReason(uoCancelled, QStringLiteral("the window pick was replaced"));
    }
    if (presenters.Tray) {
        presenters.Tray->TrayTip(StrLib(81), QStringLiteral("Grabwire"), QString(), 1);
    }
}

void TGrabwireEngine::DoPublishWindow(uint64_t AWindow, TPublishMode AMode,
                                      const TAnswerRef& AAnswer)
{
    const IPtr<IScreenServices> screen = Presenters().Screen;
    if (AAnswer) {
        AAnswer->NoteReason(uoFailed, QStringLiteral("the window could not be captured"));
    }
    if (!screen) {
        return;
    }
    QImage picture;
    QString title;
    screen->SnapShotWindow(AWindow, picture, title);
    if (picture.isNull()) {
        return;
    }
    if (AMode == TPublishMode::pmCopy) {
        CopyPicture(picture, AAnswer);
        return;
    }
    if (!UploadsNow(AMode)) {
        PresentImage(picture, title);
        return;
    }
    Upload(TUploadKind::ukFile, ServicePictureRequest(picture, QString(), true), {}, AAnswer);
}

void TGrabwireEngine::DoPublishClipboard(TPublishMode AMode, const TAnswerRef& AAnswer)
{
    const TEnginePresenters presenters = Presenters();
    if (AAnswer) {
        AAnswer->NoteReason(uoFailed, QStringLiteral("the clipboard holds no picture and no text"));
    }
    if (!presenters.Clipboard) {
        return;
    }
    const bool instant = UploadsNow(AMode);
    if (presenters.Clipboard->HasImage()) {
        QImage picture;
        if (!presenters.Clipboard->LoadImage(picture)) {
            return;
        }
        if (instant) {
            Upload(TUploadKind::ukImage, ServicePictureRequest(picture, QString()), {}, AAnswer);
        } else {
            PresentImage(picture, QString());
        }
        return;
    }
    if (!presenters.Clipboard->HasText()) {
        return;
    }
    const QString text = presenters.Clipboard->Text();
    if (presenters.Screen && presenters.Screen->CaptureClipboardHTML(FConfig.get())) {
        const QImage picture(FConfig->GetPathTemp() + QStringLiteral("ScreenShotClipbrd.bmp"));
        if (!picture.isNull()) {
            if (!instant) {
                PresentImage(picture, QString());
                return;
            }
            UploadImage(ServicePictureRequest(picture, QString()));
        }
    }
    if (!instant) {
        if (const IPtr<IWindowsPresenter> windows = presenters.Windows) {
            windows->ShowTextWindow(text);
        }
        return;
    }
    const QString path = FConfig->GetPathTemp() + QUuid::createUuid().toString(QUuid::WithBraces)
        + QStringLiteral(".txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text.toUtf8()) < 0 || !file.flush()) {
        VxLog(QStringLiteral("TGrabwireEngine.PublishClipboard: cannot write \"%s\""), {path});
        file.remove();
        return;
    }
    file.close();
    // The text is what was asked for: its link answers the command.
    Upload(TUploadKind::ukFile,
           MakeIntf<TUploadFile>(FConfig->GetLastServer(), QString(), path,
                                 QStringLiteral("text/plain"), QStringLiteral("htmlclip.txt"),
                                 FConfig->GetLastExpire(), FConfig->GetLastFolder(), QString()),
           {}, AAnswer);
}

void TGrabwireEngine::PublishFiles()
{
    const IPtr<IWindowsPresenter> windows = Presenters().Windows;
    if (!windows) {
        return;
    }
    const QStringList files = windows->AskForFiles();
    if (!files.isEmpty()) {
        PublishFiles(files.join(u'\r'));
    }
}

void TGrabwireEngine::DoPublishFiles(const QString& AFiles, TPublishMode AMode,
                                     const TAnswerRef& AAnswer)
{
    if (!UploadsNow(AMode)) {
        Synchronize([this, &AFiles] {
            if (const IPtr<IWindowsPresenter> windows = Presenters().Windows) {
                windows->ShowFilesWindow(AFiles);
            }
        });
        return;
    }
    const IPtr<TUploadFile> file
        = MakeIntf<TUploadFile>(FConfig->GetUploadServers()->GrabwireHTTPServer(), QString(),
                                AFiles, QStringLiteral("image/jpeg"), QString(),
                                FConfig->GetLastExpire(), FConfig->GetLastFolder(), QString());
    file->SetNeedExtract(!FConfig->GetLastPackFiles());
    Upload(TUploadKind::ukFiles, file, {}, AAnswer);
}

void TGrabwireEngine::Queue(TWebOperationThread* AThread, std::unique_ptr<TWebOperation> AOperation,
                            TUploadDone ADone, TAnswerRef AAnswer)
{
    AttachOperationEvents(AOperation.get());
    if (AAnswer) {
        AOperation->OnError
            = [this, AAnswer](TOperation* AOp, const QString& AId, const QString& AText) {
                  AAnswer->NoteError(AText);
                  OperationError(AOp, AId, AText);
              };
    }
    if (ADone || AAnswer) {
        // The operation completes on its thread and is freed right after: only the outcome
        // travels to the main thread, where the window or the command that waits for it lives.
        AOperation->OnComplete = [this, ADone = std::move(ADone),
                                  AAnswer = std::move(AAnswer)](TOperation* AOp, int ACode) {
            OperationComplete(AOp, ACode);
            const TUploadOutcome outcome = ACode == 0 ? uoSucceeded
                : AOp->WasCancelled()                 ? uoCancelled
                                                      : uoFailed;
            const QString link = ResultURLOf(AOp);
            const QString info = AOp->Info();
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [ADone, AAnswer, outcome, link, info] {
                        if (ADone) {
                            ADone(outcome);
                        }
                        if (AAnswer) {
                            AAnswer->Answer(outcome, link, info);
                        }
                    },
                    Qt::QueuedConnection);
            }
        };
    }
    AThread->SendCommand(std::move(AOperation));
}

void TGrabwireEngine::Upload(TUploadKind AKind, IPtr<IUploadFile> AFile, TUploadDone ADone,
                             TAnswerRef AAnswer)
{
    const TUploadContext context{FConfig, FHistory, FLocalizer, Presenters().Links};
    std::unique_ptr<TWebOperation> operation;
    switch (AKind) {
    case TUploadKind::ukImage:
        operation = std::make_unique<TUploadImageOperation>(context, std::move(AFile));
        break;
    case TUploadKind::ukFile:
        operation = std::make_unique<TUploadFileOperation>(context, std::move(AFile));
        break;
    case TUploadKind::ukFiles:
        operation = std::make_unique<TUploadFilesOperation>(context, std::move(AFile));
        break;
    }
    Queue(FUploadThread.get(), std::move(operation), std::move(ADone), std::move(AAnswer));
}

void TGrabwireEngine::UploadFiles(IPtr<IUploadFile> AFile)
{
    UploadFiles(std::move(AFile), {});
}

void TGrabwireEngine::UploadFile(IPtr<IUploadFile> AFile)
{
    UploadFile(std::move(AFile), {});
}

void TGrabwireEngine::UploadImage(IPtr<IUploadFile> AFile)
{
    UploadImage(std::move(AFile), {});
}

void TGrabwireEngine::UploadFiles(IPtr<IUploadFile> AFile, TUploadDone ADone)
{
    Upload(TUploadKind::ukFiles, std::move(AFile), std::move(ADone), {});
}

void TGrabwireEngine::UploadFile(IPtr<IUploadFile> AFile, TUploadDone ADone)
{
    Upload(TUploadKind::ukFile, std::move(AFile), std::move(ADone), {});
}

void TGrabwireEngine::UploadImage(IPtr<IUploadFile> AFile, TUploadDone ADone)
{
    Upload(TUploadKind::ukImage, std::move(AFile), std::move(ADone), {});
}

void TGrabwireEngine::CheckUpdates(bool AShowTip, bool ACheckTime)
{
    const IPtr<IWindowsPresenter> windows = Presenters().Windows;
    if (windows && windows->UpdateWindowOpen()) {
        return;
    }
    if (ACheckTime) {
        // At most one automatic check per calendar day.
        if (!FConfig->GetAutoCheckUpdates()
            || std::trunc(Now()) == std::trunc(FConfig->GetLastCheckUpdate())) {
            return;
        }
    }
    auto check = std::make_unique<TCheckUpdateOperation>(FConfig, AShowTip);
    check->Unasked = ACheckTime;
    Queue(FQueryThread.get(), std::move(check));
}

void TGrabwireEngine::CheckVersion(IPtr<IVersion> AVer, bool AShowTip)
{
    FConfig->SetLastCheckUpdate(Now());
    TFileVersion own;
    GetAppVersion(own);
    VxLog(QStringLiteral("TGrabwireEngine.CheckVersion: own version %s"), {VersionToStr(own)});
    if (!VersionIsAtLeast(own, StrToVersion(AVer->GetVersion()))) {
        Synchronize([this, &AVer, AShowTip] {
            if (const IPtr<IWindowsPresenter> windows = Presenters().Windows) {
                windows->ShowUpdateWindow(AVer, AShowTip);
            }
        });
    } else if (AShowTip) {
        if (const IPtr<ITrayPresenter> tray = Presenters().Tray) {
            tray->TrayTip(StrLib(657), StrLib(266), QString(), 1);
        }
    }
}

void TGrabwireEngine::AttachOperationEvents(TOperation* AOperation)
{
    Assert(AOperation != nullptr, QStringLiteral("AOperation is nil"));
    AOperation->OnExecute = [this](TOperation* AOp) { OperationExecute(AOp); };
    AOperation->OnStateChange
        = [this](TOperation* AOp, const QString& ACaption, const QString& AInfo, int AProgress) {
              OperationStateChange(AOp, ACaption, AInfo, AProgress);
          };
    AOperation->OnComplete = [this](TOperation* AOp, int ACode) { OperationComplete(AOp, ACode); };
    AOperation->OnError = [this](TOperation* AOp, const QString& AId, const QString& AText) {
        OperationError(AOp, AId, AText);
    };
    AOperation->OnException
        = [this](TOperation* AOp, const std::exception& E) { OperationException(AOp, E); };
}

void TGrabwireEngine::OperationExecute(TOperation* AOperation)
{
    TLockGuard guard(*this);
    const TEnginePresenters presenters = Presenters();
    if (presenters.Tray) {
        presenters.Tray->TrayStart();
        presenters.Tray->TraySetHint(AOperation->Info());
        const bool visible = ShowsProgress(AOperation);
        Synchronize([&presenters, visible] { presenters.Tray->SetProgressLabel({}, visible); });
    }
    if (presenters.Menu) {
        presenters.Menu->OperationExecute(AOperation);
    }
    VxLog(QStringLiteral("TGrabwireEngine.OperationExecute: ") + AOperation->Name());
}

void TGrabwireEngine::OperationStateChange(TOperation* AOperation, const QString& ACaption,
                                           const QString& AInfo, int AProgress)
{
    const TEnginePresenters presenters = Presenters();
    if (presenters.Menu) {
        presenters.Menu->OperationStateChange(AOperation, ACaption, AInfo, AProgress);
    }
    if (presenters.Tray) {
        presenters.Tray->TraySetHint(AProgress != 0 ? AInfo + QStringLiteral(": %1%").arg(AProgress)
                                                    : AInfo);
        if (ShowsProgress(AOperation)) {
            presenters.Tray->SetProgressLabel(QString::number(AProgress) + u'%', true);
        }
    }
}

void TGrabwireEngine::OperationComplete(TOperation* AOperation, int AExitCode)
{
    TLockGuard guard(*this);
    const TEnginePresenters presenters = Presenters();
    const QString link = ResultURLOf(AOperation);
    if (presenters.Tray) {
        presenters.Tray->TrayStop();
        presenters.Tray->TraySetHint(TrayVersionHint());
        Synchronize([&presenters] { presenters.Tray->SetProgressLabel({}, false); });
    }
    if (presenters.Menu) {
        presenters.Menu->OperationComplete(AOperation, AExitCode);
    }
    if (AExitCode != 0) {
        if (AOperation->WasCancelled()) {
            VxLog(QStringLiteral("Operation was cancelled"));
        } else if (AOperation->Raised()) {
            // The exception that ended it follows, with the words of the failure.
        } else if (!UserAsked(AOperation)) {
            LogQuietFailure(AOperation, AOperation->Info());
        } else if (presenters.Tray) {
            presenters.Tray->TrayTipError(AOperation->Info(), AOperation->Name(), link);
        }
        return;
    }
    if (auto* check = dynamic_cast<TCheckUpdateOperation*>(AOperation)) {
        CheckVersion(check->Version(), check->ShowTip());
    } else if (presenters.Tray) {
        presenters.Tray->TrayTip(AOperation->Info(), AOperation->Name(), link, 1);
    }
}

void TGrabwireEngine::OperationError(TOperation* AOperation, const QString& /*AErrorID*/,
                                     const QString& AErrorText)
{
    TLockGuard guard(*this);
    if (const IPtr<ITrayPresenter> tray = Presenters().Tray) {
        tray->TrayStop();
        tray->TraySetHint(TrayVersionHint());
        if (UserAsked(AOperation)) {
            tray->TrayTipError(AErrorText, AOperation->Name(), QString());
        } else {
            LogQuietFailure(AOperation, AErrorText);
        }
    }
}

void TGrabwireEngine::OperationException(TOperation* AOperation, const std::exception& E)
{
    VxLogException(E, QStringLiteral(" TGrabwireEngine.OperationException  %s: "),
                   {TypeName(typeid(*AOperation))});
    // A cancelled transfer has been reported already.
    if (AOperation->WasCancelled()) {
        return;
    }
    if (!UserAsked(AOperation)) {
        if (const IPtr<ITrayPresenter> tray = Presenters().Tray) {
            tray->TrayStop();
        }
        return;
    }
    try {
        TLockGuard guard(*this);
        if (const IPtr<ITrayPresenter> tray = Presenters().Tray) {
            tray->TrayStop();
            tray->TrayTipError(StrLib(1027) + QStringLiteral("\r\n") + ExceptionMessage(E),
                               AOperation->Name(), QString());
        }
    } catch (const std::exception& Inner) {
        VxLogException(Inner, QStringLiteral(" TGrabwireEngine.OperationException "));
    }
}

} // namespace grabwire
