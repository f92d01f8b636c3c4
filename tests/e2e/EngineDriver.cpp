// Test driver of the engine's desktop tests: builds the engine the way the program does (desktop
// screen and clipboard services, the service found through GRABWIRE_SERVICE_*), runs one publish
// command and prints what the engine shows, one line each, as it happens:
//
//   tip|INFO|TITLE|LINK    error|INFO|TITLE|LINK    edit|WxH|CAPTION    text|TEXT
//   dropzone|0 or 1        the drop zone hidden or shown
//   returned               the command has returned
//   done                   the expected number of uploads has finished (balloons with a
//                          link), or one has failed
//
//   engine_driver COMMAND [--uploads N] [--edit]
//     COMMAND   screen (300 ms into the selection a second PublishScreen is tried, which must
//               return at once: "nested returned"; end the selection only after that line),
//               window (the window clicked next) or clipboard
//     --edit    InstantUpload off, so the pictures go to the edit window
// It keeps running after "done" so that the link it put on the clipboard can be read by other
// programs; end it with a signal.

#include "Logic/Engine.h"
#include "Platform/DesktopServices.h"
#include "Platform/TerminationSignals.h"
#include "Utils/Logger.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <mutex>

using namespace grabwire;

namespace {

void Print(const QString& ALine)
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    std::printf("%s\n", ALine.toUtf8().constData());
    std::fflush(stdout);
}

// Prints the tray balloons and windows; counts the finished uploads.
class TPrintingWindows final : public TRefCounted<ITrayPresenter, IWindowsPresenter> {
public:
    explicit TPrintingWindows(int AUploads)
        : FRemaining(AUploads)
    {
    }
    void TrayStart() override { }
    void TrayStop() override { }
    void TraySetHint(const QString&) override { }
    void TrayTip(const QString& AInfo, const QString& ATitle, const QString& ALink, int) override
    {
        Print(QStringLiteral("tip|%1|%2|%3").arg(Flat(AInfo), ATitle, ALink));
        // Only a finished upload has a link; the other balloons ("click a window", "copied")
        // are no uploads.
        if (!ALink.isEmpty()) {
            Finished(false);
        }
    }
    void TrayTipError(const QString& AInfo, const QString& ATitle, const QString& ALink) override
    {
        Print(QStringLiteral("error|%1|%2|%3").arg(Flat(AInfo), ATitle, ALink));
        Finished(true);
    }
    void SetProgressLabel(const QString&, bool) override { }
    // 0: hidden for the capture; 1: back to the user's choice.
    void HideDropZone(bool AHide) override
    {
        Print(QStringLiteral("dropzone|%1").arg(AHide ? 0 : 1));
    }
    void ShowFilesWindow(const QString& AFiles) override
    {
        Print(QStringLiteral("files|") + AFiles);
    }
    void ShowImageEditWindow(const QImage& APicture, const QString& ACaption) override
    {
        Print(QStringLiteral("edit|%1x%2|%3")
                  .arg(APicture.width())
                  .arg(APicture.height())
                  .arg(ACaption));
    }
    void ShowTextWindow(const QString& AText) override { Print(QStringLiteral("text|") + AText); }
    QStringList AskForFiles() override { return {}; }
    bool UpdateWindowOpen() override { return false; }
    void ShowUpdateWindow(IPtr<IVersion>, bool) override { }

private:
    static QString Flat(QString AText) { return AText.replace(u'\r', u' ').replace(u'\n', u' '); }
    void Finished(bool AFailed)
    {
        const std::lock_guard guard(FLock);
        if (FRemaining > 0 && (AFailed || --FRemaining == 0)) {
            FRemaining = 0;
            Print(QStringLiteral("done"));
        }
    }
    std::mutex FLock;
    int FRemaining;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: engine_driver screen|window|clipboard [--uploads N] [--edit]\n");
        return 2;
    }
    const QString command = QString::fromUtf8(argv[1]);
    int uploads = 0;
    bool edit = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uploads") == 0 && i + 1 < argc) {
            uploads = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--edit") == 0) {
            edit = true;
        }
    }

    const QString logFolder
        = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Grabwire"));
    QDir().mkpath(logFolder);
    SetVxLogger(MakeIntf<TVxLogger>(logFolder, QStringLiteral("Grabwire.log"), false, false,
                                    TVxLogger::MaxFileSizeLimit));
    auto engine = MakeIntf<TGrabwireEngine>(TThread::Create<TWebOperationThread>(),
                                            TThread::Create<TWebOperationThread>());
    engine->LoadSettings();
    engine->Config()->SetInstantUpload(!edit);
    const auto windows = MakeIntf<TPrintingWindows>(uploads);
    engine->SetPresenters(
        {windows, {}, windows, {}, MakeIntf<TScreenServices>(), MakeIntf<TClipboardServices>()});

    QTimer::singleShot(0, [&] {
        if (command == QStringLiteral("screen")) {
            // Comes while the selection is open: the capture lock must turn it away at once.
            QTimer::singleShot(300, [&] {
                engine->PublishScreen();
                Print(QStringLiteral("nested returned"));
            });
            engine->PublishScreen();
        } else if (command == QStringLiteral("window")) {
            engine->PublishWindow();
        } else if (command == QStringLiteral("clipboard")) {
            engine->PublishClipboard();
        }
        Print(QStringLiteral("returned"));
    });
    // SIGTERM ends the run in order, so the engine stops its threads before the process goes.
    TTerminationSignals signals;
    QObject::connect(&signals, &TTerminationSignals::Terminate, &app, &QApplication::quit);
    const int result = QApplication::exec();
    engine.reset();
    SetVxLogger({});
    return result;
}
