// The program: forwards its arguments to a running instance, keeps to one instance per user,
// creates the process-wide objects in order, runs the event loop and shuts down in order.

#include "Classes/Config.h"
#include "Classes/LegacySettingsImport.h"
#include "Classes/Localizer.h"
#include "Logic/AppThreads.h"
#include "Logic/CommandAsker.h"
#include "Logic/CommandLine.h"
#include "Logic/CommandRunner.h"
#include "Logic/Engine.h"
#include "Logic/ForwardedArguments.h"
#include "Logic/ServerTrust.h"
#include "Logic/ServiceQueries.h"
#include "Logic/UploadOperations.h"
#include "Platform/AutoStart.h"
#include "Platform/CaptureLibrary.h"
#include "Platform/DesktopServices.h"
#include "Platform/InstanceChannel.h"
#include "Platform/ProcessMemory.h"
#include "Platform/SendToFile.h"
#include "Platform/SingleInstance.h"
#include "Platform/SpecialFolders.h"
#include "Platform/TerminationSignals.h"
#include "UI/BalloonHelper.h"
#include "UI/ConfigForm.h"
#include "UI/DropBoxForm.h"
#include "UI/LinksForm.h"
#include "UI/MenuForm.h"
#include "UI/StyleBook.h"
#include "UI/TrustQuestions.h"
#include "UI/WebPages.h"
#include "UI/WindowsPresenter.h"
#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"
#include "Utils/TransferHelper.h"
#include "Utils/Utils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace grabwire;

namespace {

const QString kAppTitle = QStringLiteral("Grabwire");
constexpr int64_t kLogSizeLimit = 1073741824;
// How long a second instance waits for the running one to take its arguments.
constexpr int kForwardTimeoutMs = 800;
// How long after the event loop starts the start is taken to have settled.
constexpr int kStartSettledMs = 3000;

// The arguments as given; a name that is not valid UTF-8 is reached through a link of a name
// that is.
QStringList RawArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(ReachablePath(QByteArray(argv[i]), ProgramTempFolder()));
    }
    return args;
}

// The arguments as the running instance must read them: a path that exists here is made
// absolute, since that instance resolves paths against its own working folder.
QStringList AbsoluteWhereExisting(const QStringList& AArgs)
{
    QStringList args;
    for (const QString& arg : AArgs) {
        const QFileInfo path(arg);
        args.append(!arg.trimmed().isEmpty() && path.isRelative() && path.exists()
                        ? path.absoluteFilePath()
                        : arg);
    }
    return args;
}

// Appends lines to the forwarded-arguments file; false (told on stderr) when it cannot.
bool WriteForwardedLines(const QStringList& ALines)
{
    const QString temp = ProgramTempFolder();
    MakePrivateFolder(ProgramDataFolder());
    MakePrivateFolder(temp);
    try {
        AppendForwardedArguments(SendToFileName(temp), ALines);
    } catch (const Exception& E) {
        std::fprintf(stderr, "Grabwire: %s\n", E.what());
        return false;
    }
    return true;
}

// Every process hands its arguments on through the file, the first instance to itself.
void ForwardArguments(const QStringList& AArgs)
{
    if (WriteForwardedLines(AArgs)) {
        SendToRunningInstance(InstanceSocketName(kAppTitle), kForwardTimeoutMs);
    }
}

// The tray program, detached and without arguments, its output going nowhere: the command
// that started it may be read by a pipe that must end with the command.
bool StartInstance()
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({});
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

// A command of the command line, handed to the running instance (started when none runs).
int RunCommandLine(const TCommandLine& ACommand)
{
    MakePrivateFolder(ProgramDataFolder());
    MakePrivateFolder(ProgramTempFolder());
    TAskerPlaces places;
    places.SocketName = InstanceSocketName(kAppTitle);
    places.ForwardFile = SendToFileName(ProgramTempFolder());
    places.TakeTimeoutMs = kForwardTimeoutMs;
    places.StartInstance = &StartInstance;
    const TAskerResult result = HandOnCommand(ACommand, places);
    std::fputs(result.Output.toLocal8Bit().constData(), stdout);
    std::fputs(result.Error.toLocal8Bit().constData(), stderr);
    return result.ExitCode;
}

// Creates the operation threads and the engine, which takes them over.
IPtr<TGrabwireEngine> CreateEngine()
{
    auto upload = TThread::Create<TWebOperationThread>();
    auto query = TThread::Create<TWebOperationThread>();
    IPtr<TGrabwireEngine> engine = MakeIntf<TGrabwireEngine>(std::move(upload), std::move(query));
    Engine = engine;
    return engine;
}

// The windows that live as long as the program.
struct TMainWindows {
    std::unique_ptr<TGRWDropBoxForm> DropBox;
    // Made when first opened or at the first upload: a start builds only what it shows.
    std::unique_ptr<TMenuForm> Menu;
    std::function<std::unique_ptr<TMenuForm>()> MakeMenu;
    // Goes first: the settings window gives the hotkeys back to the drop zone when it closes.
    std::unique_ptr<TConfigWindow> Settings;

    ~TMainWindows() { Settings.reset(); }

    TMenuForm& GetMenu()
    {
        if (!Menu) {
            Menu = MakeMenu();
        }
        return *Menu;
    }
};

// Whether the upload thread is sending something now.
bool UploadRunning()
{
    bool upload = false;
    if (UploadThread != nullptr) {
        UploadThread->WithCurrentOperation([&upload](TWebOperation* AOperation) {
            upload = dynamic_cast<TUploadOperation*>(AOperation) != nullptr;
        });
    }
    return upload;
}

TMenuCommands MenuCommands(TGrabwireEngine& AEngine, TMainWindows& AWindows)
{
    TMenuCommands commands;
    commands.PublishScreen = [&AEngine] { AEngine.PublishScreen(); };
    commands.PublishWindow = [&AEngine] { AEngine.PublishWindow(); };
    commands.PublishFiles = [&AEngine] { AEngine.PublishFiles(); };
    commands.PublishClipboard = [&AEngine] { AEngine.PublishClipboard(); };
    commands.CheckUpdates = [&AEngine] { AEngine.CheckUpdates(true, false); };
    commands.CancelUpload = [] {
        if (UploadThread != nullptr) {
            Guarded(" TMenuForm.Abort ", [] { UploadThread->CancelCurrentOperation(); });
        }
    };
    commands.UploadRunning = &UploadRunning;
    commands.ShowSettings = [&AWindows] { AWindows.Settings->Show(); };
    commands.TrayTip = [&AWindows](const QString& AInfo, const QString& AURL) {
        AWindows.DropBox->TrayTip(AInfo, QStringLiteral("Grabwire"), AURL, 1);
    };
    return commands;
}

TUploadCommands SendCommands(TGrabwireEngine& AEngine, TMainWindows& AWindows)
{
    TUploadCommands commands;
    commands.UploadImage = [&AEngine](IPtr<IUploadFile> AFile, TUploadDone ADone) {
        AEngine.UploadImage(std::move(AFile), std::move(ADone));
    };
    commands.UploadFile = [&AEngine](IPtr<IUploadFile> AFile, TUploadDone ADone) {
        AEngine.UploadFile(std::move(AFile), std::move(ADone));
    };
    commands.UploadFiles = [&AEngine](IPtr<IUploadFile> AFile, TUploadDone ADone) {
        AEngine.UploadFiles(std::move(AFile), std::move(ADone));
    };
    commands.TipCopied = [&AWindows] {
        AWindows.DropBox->TrayTip(StrLib(369), QStringLiteral("Grabwire"), QString(), 1);
    };
    commands.EndProgram = [&AWindows] { AWindows.DropBox->close(); };
    return commands;
}

TConfigCommands SettingsCommands(TGrabwireEngine& AEngine, TMainWindows& AWindows)
{
    TConfigCommands commands;
    commands.RegisterHotKeys = [&AWindows] { AWindows.DropBox->RegisterHotKeys(); };
    commands.UnregisterHotKeys = [&AWindows] { AWindows.DropBox->UnregisterHotKeys(); };
    commands.HideTaskBarTab = [&AWindows] { AWindows.DropBox->HideTaskBarTab(); };
    commands.TrayTip
        = [&AWindows](const QString& AInfo, const QString& ATitle, const QString& AURL,
                      int AFlags) { AWindows.DropBox->TrayTip(AInfo, ATitle, AURL, AFlags); };
    commands.ShowDropZone = [&AEngine, &AWindows](bool AVisible) {
        AEngine.Config()->SetShowDropBox(AVisible);
        AWindows.DropBox->ShowZone();
    };
    commands.CheckUpdates = [&AEngine] { AEngine.CheckUpdates(true, false); };
    commands.SendQuery = [](std::unique_ptr<TWebOperation> AOperation) {
        if (QueryThread != nullptr) {
            QueryThread->SendCommand(std::move(AOperation));
        }
    };
    commands.ApplyAutoStart = [](bool AOn) { ApplyAutoStartEntry(AOn); };
    return commands;
}

// What follows the settings window: the texts of the main windows again (the language may have
// changed) and the drop zone as the settings now say.
void AfterSettings(TMainWindows& AWindows)
{
    AWindows.DropBox->HideTaskBarTab();
    AWindows.DropBox->Localize();
    if (AWindows.Menu) {
        AWindows.Menu->Localize();
    }
    AWindows.DropBox->ShowZone();
}

// The drop zone (the main window) and the menu, wired to the engine's commands; the engine
// reaches them, the other windows, the screen and the clipboard through its presenters.
std::unique_ptr<TMainWindows> CreateWindows(TGrabwireEngine& AEngine,
                                            std::unique_ptr<TTrayIcon> ATrayIcon)
{
    LoadStyleBook();
    auto windows = std::make_unique<TMainWindows>();
    TMainWindows& main = *windows;
    TDropBoxCommands commands;
    commands.PublishScreen = [&AEngine] { AEngine.PublishScreen(); };
    commands.PublishClipboard = [&AEngine] { AEngine.PublishClipboard(); };
    commands.AskAndPublishFiles = [&AEngine] { AEngine.PublishFiles(); };
    commands.PublishFiles = [&AEngine](const QString& AFiles) { AEngine.PublishFiles(AFiles); };
    commands.ShowMenu = [&main] { main.GetMenu().ShowMenu(); };
    commands.ShowSettings = [&main] { main.Settings->Show(); };
    main.DropBox
        = MakeForm<TGRWDropBoxForm>(AEngine.Config(), std::move(commands), std::move(ATrayIcon));
    main.MakeMenu = [&AEngine, &main] {
        return MakeForm<TMenuForm>(AEngine.Config(), AEngine.History(),
                                   MenuCommands(AEngine, main));
    };
    main.Settings = std::make_unique<TConfigWindow>(
        [&AEngine, &main] {
            return MakeForm<TConfigForm>(AEngine.Config(), AEngine.Localizer(),
                                         SettingsCommands(AEngine, main));
        },
        [&main] { AfterSettings(main); });

    TEnginePresenters presenters;
    presenters.Tray = MakeIntf<TTrayPresenter>(main.DropBox.get());
    presenters.Menu = MakeIntf<TMenuPresenter>(
        [&main](bool AMake) { return AMake ? &main.GetMenu() : main.Menu.get(); });
    presenters.Windows = MakeIntf<TWindowsPresenter>(AEngine.Config(), SendCommands(AEngine, main));
    presenters.Links = MakeIntf<TLinksPresenter>(AEngine.Config());
    presenters.Screen = MakeIntf<TScreenServices>();
    presenters.Clipboard = MakeIntf<TClipboardServices>();
    AEngine.SetPresenters(presenters);
    SetTrustQuestions(MakeIntf<TTrustQuestions>());
    SetWebPageFailureHandler([&main](const QString& AText) {
        main.DropBox->TrayTipError(AText, QStringLiteral("Grabwire"), QString());
    });
    return windows;
}

// Reads and deletes the forwarded-arguments file and hands its requests on; a social sign-in
// key goes to the open settings window, and is dropped without one. The commands run once the
// channel has told their askers they were taken (a capture waits for the user).
void ProcessForwardedArguments(TMainWindows& AWindows, TInstanceServer* AServer)
{
    const TForwardedRequest request
        = ClassifyForwardedArguments(TakeForwardedArguments(SendToFileName(ProgramTempFolder())));
    if (const IPtr<TGrabwireEngine> engine = Supports<TGrabwireEngine>(Engine)) {
        RunForwardedCommands(*engine, request.Commands, AServer);
    }
    for (const QString& file : request.Files) {
        VxLog(QStringLiteral("Forwarded file: \"%s\""), {file});
    }
    if (!request.Files.isEmpty() && Engine) {
        Engine->PublishFiles(request.Files.join(u'\r'));
    }
    for (const QString& key : request.LoginKeys) {
        VxLog(QStringLiteral("AppLogin: Key=\"%s\""), {key});
        TConfigForm* settings = AWindows.Settings->Form();
        if (settings != nullptr && QueryThread != nullptr && Engine) {
            auto operation = std::make_unique<TLoginSocialOperation>(Engine->Config(), key);
            operation->OnComplete = settings->CompletionEvent();
            QueryThread->SendCommand(std::move(operation));
        }
    }
}

// The first start, and every start without a signed-in account, takes over what an older
// generation left and opens the settings window.
void ImportOldSettings(TGrabwireEngine& AEngine, TMainWindows& AWindows)
{
    const IPtr<IConfig> config = AEngine.Config();
    const TLegacyImportResult result = ImportLegacySettings(*config);
    if (result.DropBoxPos) {
        AWindows.DropBox->move(*result.DropBoxPos);
    }
    AWindows.Settings->Show();
}

// The user's settings could not be read: they learn where the file went, once, at this start.
void TellOfDamagedSettings(TGrabwireEngine& AEngine, TGRWDropBoxForm& ADropBox)
{
    auto* config = dynamic_cast<TGrabwireConfig*>(AEngine.Config().get());
    const QString aside = config != nullptr ? config->DamagedFileAside() : QString();
    if (!aside.isEmpty()) {
        ADropBox.TrayTipError(StrLibFormat(SettingsKeptAsideText, {aside}),
                              QStringLiteral("Grabwire"), QString());
    }
}

// The version, then where the program finds its own files; 1 when one of them is missing.
int PrintVersion()
{
    TFileVersion version;
    GetAppVersion(version);
    std::printf("Grabwire %s\n", qPrintable(VersionToStr(version)));
    const QString library = TCaptureLibrary::DefaultFileName();
    const QString languages = TLocalizer::DefaultFolder();
    const bool found = QFileInfo(library).isFile() && QFileInfo(languages).isDir();
    std::printf("Capture library: %s%s\nLanguage files: %s%s\n", qPrintable(library),
                QFileInfo(library).isFile() ? "" : " (missing)", qPrintable(languages),
                QFileInfo(languages).isDir() ? "" : " (missing)");
    return found ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], TransferHelperArgument) == 0) {
        return RunTransferHelper();
    }
    if (argc == 2 && std::strcmp(argv[1], BalloonHelperArgument) == 0) {
        return RunBalloonHelper(argc, argv);
    }
    // What this run makes in the temporary folder is newer; the file system's clock may lag.
    const QDateTime staleBefore = QDateTime::currentDateTime().addSecs(-2);
    const QStringList raw = RawArguments(argc, argv);
    const TCommandLine command = ParseCommandLine(raw);
    switch (command.Verb) {
    case TCommandVerb::cvVersion: {
        const QCoreApplication core(argc, argv);
        return PrintVersion();
    }
    case TCommandVerb::cvHelp:
        std::printf("%s", qPrintable(CommandLineHelp()));
        return 0;
    case TCommandVerb::cvError:
        std::fprintf(stderr, "grabwire: %s\nTry \"grabwire --help\".\n", qPrintable(command.Error));
        return ceUsage;
    case TCommandVerb::cvPlain:
        break;
    default: {
        const QCoreApplication core(argc, argv);
        return RunCommandLine(command);
    }
    }
    const QStringList args = AbsoluteWhereExisting(command.Files);

    if (!args.isEmpty()) {
        ForwardArguments(args);
    }
    const TSingleInstance instance(kAppTitle);
    if (instance.AlreadyExists()) {
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppTitle);
    // The helpers are this very program, even when a newer version has replaced its file since:
    // for the queries nobody waits for, and for balloons where the desktop has no notification
    // service.
    const QByteArray self = QByteArrayLiteral("/proc/self/exe");
    SetTransferHelper({self, QByteArray(TransferHelperArgument)});
    SetBalloonHelper(QString::fromLatin1(self), {QString::fromLatin1(BalloonHelperArgument)});
    // The icon is what the user waits for: it goes up before the engine and the windows.
    auto trayIcon = std::make_unique<TTrayIcon>(TrayVersionHint());
    try {
        CreateAppShortcut(CSIDL_SENDTO, kAppTitle);
    } catch (const Exception& E) {
        std::fprintf(stderr, "Grabwire: %s\n", E.what());
    }

    const QString dataFolder = ProgramDataFolder();
    MakePrivateFolder(dataFolder);
    SetVxLogger(MakeIntf<TVxLogger>(dataFolder, QStringLiteral("Grabwire.log"), false, true,
                                    kLogSizeLimit));
    // Only this instance uses the folder now: what is there was left by a run that was killed.
    MakePrivateFolder(ProgramTempFolder());
    if (const int stale = RemoveStaleTemporaryFiles(ProgramTempFolder(), staleBefore); stale > 0) {
        VxLog(QStringLiteral("Removed %d stale temporary files"), {stale});
    }
    IPtr<TGrabwireEngine> engine;
    try {
        engine = CreateEngine();
        Engine->LoadSettings();
        Engine->History()->Load();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TGrabwireEngine.Create "));
        QMessageBox::critical(nullptr, kAppTitle, ExceptionMessage(E));
        engine.reset();
        Engine.reset();
        SetVxLogger({});
        return 1;
    }
    const std::unique_ptr<TMainWindows> windows = CreateWindows(*engine, std::move(trayIcon));
    TGRWDropBoxForm* dropBox = windows->DropBox.get();
    dropBox->ShowZone();
    TellOfDamagedSettings(*engine, *dropBox);
    dropBox->ShowWelcome();
    // The queries nobody waits for go out once the event loop runs and the icon is shown.
    QTimer::singleShot(0, [&engine] {
        if (QueryThread != nullptr) {
            auto folders = std::make_unique<TGetFoldersOperation>(engine->Config());
            folders->Unasked = true;
            // Nobody waits for it: a failure is only logged.
            folders->OnException = [](TOperation* /*AOperation*/, const std::exception& E) {
                VxLogException(E, QStringLiteral(" TGetFoldersOperation at start "));
            };
            QueryThread->SendCommand(std::move(folders));
        }
        engine->CheckUpdates(false, true);
    });

    // Lives until main returns: a signal during the shutdown below then finds it still caught.
    TTerminationSignals signals;
    QObject::connect(&signals, &TTerminationSignals::Terminate, &app, &QApplication::quit);
    int exitCode = 0;
    {
        TInstanceServer server;
        TMainWindows& mainWindows = *windows;
        QObject::connect(&server, &TInstanceServer::SendToProcess, [&mainWindows, &server] {
            ProcessForwardedArguments(mainWindows, &server);
        });
        if (!server.Listen(InstanceSocketName(kAppTitle))) {
            VxLog(QStringLiteral("Instance channel not available"));
        }

        // Arguments given to this first instance wait in the file like anybody else's.
        QTimer::singleShot(
            0, [&mainWindows, &server] { ProcessForwardedArguments(mainWindows, &server); });
        const IPtr<IConfig> config = engine->Config();
        if (!QFileInfo::exists(config->GetFileName()) || !config->GetGRWUserActive()) {
            QTimer::singleShot(
                0, [&engine, &mainWindows] { ImportOldSettings(*engine, mainWindows); });
        } else {
            dropBox->TellHotKeysRefusedAtStart();
        }
        QTimer::singleShot(0, [] { VxLog(QStringLiteral("Event loop running")); });
        // By then the start's windows are drawn and its queries answered; what they freed goes
        // back to the system once, rather than staying with a program that waits in the tray.
        QTimer::singleShot(kStartSettledMs, [] { ReturnFreedMemory(); });
        app.setQuitOnLastWindowClosed(false);
        exitCode = QApplication::exec();
        VxLog(QStringLiteral("Shutting down"));
    }
    // An open settings window stores what it holds before the settings are saved.
    windows->Settings.reset();
    Engine->Config()->SetPosXDropBox(dropBox->x());
    Engine->Config()->SetPosYDropBox(dropBox->y());
    if (windows->Menu) {
        Engine->Config()->SetMenuHeight(windows->Menu->height() - 40);
    }
    try {
        Engine->Config()->Save();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" GrabwireFM.Save "));
    }
    // The engine stops both operation threads (cancelling what runs) before it goes, so no
    // operation reaches the main window after this.
    SetWebPageFailureHandler({});
    SetTrustQuestions({});
    engine.reset();
    Engine.reset();
    SetVxLogger({});
    return exitCode;
}
