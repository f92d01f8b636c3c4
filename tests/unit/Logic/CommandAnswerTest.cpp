// A command handed on from the command line, as the running instance takes it: written to the
// forwarded-arguments file, announced on the instance socket by a process that waits (a thread
// here, on a real socket), run by the engine against the service stand-in, and answered to that
// process alone.

#include "Logic/CommandAsker.h"
#include "Logic/CommandRunner.h"
#include "Logic/Engine.h"
#include "Logic/ForwardedArguments.h"
#include "Platform/DesktopServices.h"
#include "Platform/InstanceChannel.h"
#include "Platform/SendToFile.h"
#include "ServiceStub.h"
#include "TestEnvironment.h"
#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

using namespace grabwire;

namespace {

// The overlay's part of a region capture, which needs a desktop (the desktop test drives the
// real one): the user's choice comes from the test, after it lets the capture go on.
class TChosenRegion final : public TRefCounted<IScreenServices> {
public:
    QString ForegroundWindowTitle() override { return {}; }
    TRegionChoice CaptureScreenRegion(IConfig* AConfig, ILocalizer*) override
    {
        // The overlay's own event loop runs while the user chooses.
        test::WaitUntil(FGoOn, 20000);
        if (FBroken) {
            throw EInOutError(QStringLiteral("the screen cannot be read"));
        }
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(AConfig->GetPathTemp() + QStringLiteral("ScreenShot.bmp"));
        return {FCaptured, false, false};
    }
    bool CaptureClipboardHTML(IConfig*) override { return false; }
    // The click comes at once, on the next turn of the event loop.
    bool ObserveNextClick(std::function<void(uint64_t)> AOnClick) override
    {
        QTimer::singleShot(0, [AOnClick] { AOnClick(7); });
        return true;
    }
    void SnapShotWindow(uint64_t, QImage& ABitmap, QString& ACaption) override
    {
        ABitmap = QImage(24, 16, QImage::Format_RGB32);
        ABitmap.fill(Qt::darkMagenta);
        ACaption = QStringLiteral("Picked");
    }

    std::function<bool()> FGoOn = [] { return true; };
    bool FCaptured = true;
    bool FBroken = false;
};

// The windows the engine opens instead of uploading.
class TOpenedWindows final : public TRefCounted<IWindowsPresenter> {
public:
    void ShowFilesWindow(const QString&) override { Opened.append(QStringLiteral("files")); }
    void ShowImageEditWindow(const QImage& APicture, const QString&) override
    {
        Opened.append(QStringLiteral("edit %1x%2").arg(APicture.width()).arg(APicture.height()));
    }
    void ShowTextWindow(const QString&) override { Opened.append(QStringLiteral("text")); }
    QStringList AskForFiles() override { return {}; }
    bool UpdateWindowOpen() override { return false; }
    void ShowUpdateWindow(IPtr<IVersion>, bool) override { }

    QStringList Opened;
};

// A process that waits for its command's answer, on its own thread.
class TAsker {
public:
    TAsker(const QString& ASocket, const QString& AToken)
        : FThread([this, ASocket, AToken] {
            FAnswer = SendAndAwaitAnswer(ASocket, AToken, 10000);
            FDone = true;
        })
    {
    }
    ~TAsker() { FThread.join(); }

    // The answer, once it came (events run meanwhile).
    std::optional<TInstanceAnswer> Wait(int ATimeoutMs = 20000)
    {
        if (!test::WaitUntil([this] { return FDone.load(); }, ATimeoutMs)) {
            return std::nullopt;
        }
        return FAnswer;
    }

private:
    TInstanceAnswer FAnswer;
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

class CommandAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FStub = test::TServiceStub::Instance();
        ASSERT_NE(FStub, nullptr);
        FStub->Control(QStringLiteral("/_stub/reset"));
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
        FEngine = MakeIntf<TGrabwireEngine>(TThread::Create<TWebOperationThread>(),
                                            TThread::Create<TWebOperationThread>());
        FEngine->LoadSettings();
        FEngine->Config()->SetInstantUpload(false);
        FEngine->Config()->SetLastPackFiles(false);
        FScreen = MakeIntf<TChosenRegion>();
        FWindows = MakeIntf<TOpenedWindows>();
        FEngine->SetPresenters({{}, {}, FWindows, {}, FScreen, MakeIntf<TClipboardServices>()});
        FSocket = FFolder.filePath(QStringLiteral("instance.sock"));
        FFile = SendToFileName(FFolder.path() + u'/');
        ASSERT_TRUE(FServer.Listen(FSocket));
        // What the program does on the channel's message.
        QObject::connect(&FServer, &TInstanceServer::SendToProcess, [this] {
            RunForwardedCommands(*FEngine,
                                 ClassifyForwardedArguments(TakeForwardedArguments(FFile)).Commands,
                                 &FServer);
        });
    }
    void TearDown() override
    {
        FEngine.reset();
        SetVxLogger({});
    }

    // Writes the command as a command line process does; its answer goes to AToken.
    void Forward(const QStringList& AArgs, const QString& AToken)
    {
        const TCommandLine command = ParseCommandLine(AArgs);
        ASSERT_TRUE(command.IsCapture()) << command.Error.toStdString();
        AppendForwardedArguments(FFile, ForwardedCommandLines(command, AToken));
    }
    QString WriteFile(const QString& AName, const QByteArray& AContent)
    {
        const QString path = FFolder.filePath(AName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(AContent);
        return path;
    }
    QString Log() const
    {
        return QString::fromUtf8(test::ReadAll(FLogDir.filePath(QStringLiteral("Test.log.log"))));
    }
    bool Answered(const QString& AToken) const
    {
        return Log().contains(QStringLiteral("Command answered: ") + AToken);
    }

    test::TServiceStub* FStub = nullptr;
    QTemporaryDir FLogDir;
    QTemporaryDir FFolder;
    QString FSocket;
    QString FFile;
    TInstanceServer FServer;
    IPtr<TGrabwireEngine> FEngine;
    IPtr<TChosenRegion> FScreen;
    IPtr<TOpenedWindows> FWindows;
};

// How one command ends, and what its asker reads.
struct TAnswerCase {
    const char* Name;
    const char* Command; // "files", "region" or "clipboard"
    const char* Fault; // a fault of the stand-in, or none
    bool CancelUpload; // the user cancels the running upload
    bool Captured; // the user's choice in the overlay: taken, or Esc
    TInstanceAnswer::TKind Kind;
    const char* Text; // the start of the link (after the stand-in's address), or of the reason
};

void PrintTo(const TAnswerCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class CommandAnswerCaseTest : public CommandAnswerTest,
                              public ::testing::WithParamInterface<TAnswerCase> { };

TEST_P(CommandAnswerCaseTest, TheAsker_Should_ReadHowItsCommandEnded)
{
    const TAnswerCase& c = GetParam();
    if (c.Fault[0] != 0) {
        FStub->Control(QString::fromLatin1(c.Fault));
    }
    if (c.CancelUpload) {
        // A slow upload needs an account; the stand-in takes any.
        FEngine->Config()->SetGRWUserActive(true);
        FEngine->Config()->SetGRWUser(QStringLiteral("tester"));
        FEngine->Config()->SetGRWPassword(QStringLiteral("secret"));
    }
    FScreen->FCaptured = c.Captured;
    QGuiApplication::clipboard()->clear();
    const QString command = QLatin1String(c.Command);
    if (command == QStringLiteral("files")) {
        Forward(
            {QStringLiteral("--files"),
             WriteFile(QStringLiteral("one.bin"), QByteArray(c.CancelUpload ? 400000 : 100, 'x')),
             QStringLiteral("--print-link")},
            QStringLiteral("the-asker"));
    } else {
        Forward({QStringLiteral("--") + command, QStringLiteral("--print-link")},
                QStringLiteral("the-asker"));
    }

    TAsker asker(FSocket, QStringLiteral("the-asker"));
    if (c.CancelUpload) {
        ASSERT_TRUE(test::WaitUntil(
            [] {
                bool moving = false;
                UploadThread->WithCurrentOperation(
                    [&moving](TWebOperation* AOp) { moving = AOp->ProgressCount() > 0; });
                return moving;
            },
            20000));
        UploadThread->CancelCurrentOperation();
    }
    const std::optional<TInstanceAnswer> answer = asker.Wait();
    ASSERT_TRUE(answer.has_value()) << Log().toStdString();
    EXPECT_EQ(answer->Kind, c.Kind) << answer->Text.toStdString();
    const QString expected = c.Kind == TInstanceAnswer::akLink ? FStub->URL(QLatin1String(c.Text))
                                                               : QString::fromLatin1(c.Text);
    // A link is the stand-in's; a reason holds the text (a refusal's after the general one).
    EXPECT_TRUE(c.Kind == TInstanceAnswer::akLink ? answer->Text.startsWith(expected)
                                                  : answer->Text.contains(expected))
        << answer->Text.toStdString() << " | " << expected.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CommandAnswerCaseTest,
    ::testing::Values(
        TAnswerCase{"Link", "files", "", false, true, TInstanceAnswer::akLink, "/f/"},
        TAnswerCase{"RegionLink", "region", "", false, true, TInstanceAnswer::akLink, "/f/"},
        TAnswerCase{"RefusedByTheService", "files",
                    "/_stub/fault?kind=error&message=Disk%20full&method=POST", false, true,
                    TInstanceAnswer::akFailed, "Disk full"},
        TAnswerCase{"ConnectionDropped", "files", "/_stub/fault?kind=drop&method=POST", false, true,
                    TInstanceAnswer::akFailed, "failed"},
        TAnswerCase{"UploadCancelled", "files", "/_stub/fault?kind=slow&rate=50000&method=POST",
                    true, true, TInstanceAnswer::akCancelled, "the upload was cancelled"},
        TAnswerCase{"CaptureCancelled", "region", "", false, false, TInstanceAnswer::akCancelled,
                    "the capture ended without a picture"},
        TAnswerCase{"NothingToPublish", "clipboard", "", false, true, TInstanceAnswer::akFailed,
                    "the clipboard holds no picture and no text"}),
    [](const ::testing::TestParamInfo<TAnswerCase>& AInfo) { return AInfo.param.Name; });

// What a command's override does against the "upload at once" setting, for every verb.
struct TOverrideCase {
    const char* Name;
    const char* Args; // the command line, split at spaces; "FILE" is a file of the test
    bool InstantUpload;
    const char* Effect; // "upload", "copy WxH" (the clipboard's picture after), or the window
                        // opened ("edit WxH", "files")
};

void PrintTo(const TOverrideCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class CommandOverrideTest : public CommandAnswerTest,
                            public ::testing::WithParamInterface<TOverrideCase> { };

TEST_P(CommandOverrideTest, TheOverride_Should_DecideForThatOneCommand)
{
    const TOverrideCase& c = GetParam();
    FEngine->Config()->SetInstantUpload(c.InstantUpload);
    QImage onClipboard(50, 20, QImage::Format_RGB32);
    onClipboard.fill(Qt::darkYellow);
    QGuiApplication::clipboard()->setImage(onClipboard);
    const QString file = WriteFile(QStringLiteral("one.txt"), "one");
    QStringList args = QString::fromLatin1(c.Args).split(u' ');
    args.replaceInStrings(QStringLiteral("FILE"), file);
    const TCommandLine command = ParseCommandLine(args);
    ASSERT_TRUE(command.IsCapture()) << command.Error.toStdString();
    // Whether the command uploads or not, its report tells when it is over.
    std::optional<TCommandResult> result;
    AppendForwardedArguments(FFile, ForwardedCommandLines(command, QString()));
    TPublishRequest request{command.Mode,
                            [&result](const TCommandResult& AResult) { result = AResult; }};
    const std::vector<TForwardedCommand> forwarded
        = ClassifyForwardedArguments(TakeForwardedArguments(FFile)).Commands;
    ASSERT_EQ(forwarded.size(), 1u);
    request.Mode = forwarded.front().Command.Mode;
    switch (forwarded.front().Command.Verb) {
    case TCommandVerb::cvRegion:
        FEngine->PublishScreen(request);
        break;
    case TCommandVerb::cvWindow:
        FEngine->PublishWindow(request);
        break;
    case TCommandVerb::cvClipboard:
        FEngine->PublishClipboard(request);
        break;
    default:
        FEngine->PublishFiles(forwarded.front().Command.Files.join(u'\r'), request);
        break;
    }
    ASSERT_TRUE(test::WaitUntil([&result] { return result.has_value(); }, 20000))
        << Log().toStdString();

    const QString effect = QLatin1String(c.Effect);
    const qsizetype uploads = FStub->Control(QStringLiteral("/_stub/uploads")).array().size();
    EXPECT_EQ(uploads, effect == QStringLiteral("upload") ? 1 : 0);
    EXPECT_EQ(result->Outcome == uoSucceeded, effect == QStringLiteral("upload"))
        << result->Reason.toStdString();
    if (effect.startsWith(QStringLiteral("copy"))) {
        const QImage copied = QGuiApplication::clipboard()->image();
        EXPECT_EQ(QStringLiteral("copy %1x%2").arg(copied.width()).arg(copied.height()), effect);
        EXPECT_TRUE(FWindows->Opened.isEmpty());
    } else if (effect != QStringLiteral("upload")) {
        EXPECT_EQ(FWindows->Opened, QStringList{effect});
    } else {
        EXPECT_TRUE(FWindows->Opened.isEmpty()) << FWindows->Opened.join(u',').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Overrides, CommandOverrideTest,
    ::testing::Values(TOverrideCase{"RegionAsSet", "--region", false, "edit 40x30"},
                      TOverrideCase{"RegionAsSetInstant", "--region", true, "upload"},
                      TOverrideCase{"RegionUpload", "--region --upload", false, "upload"},
                      TOverrideCase{"RegionEdit", "--region --edit", true, "edit 40x30"},
                      TOverrideCase{"RegionCopy", "--region --copy", true, "copy 40x30"},
                      TOverrideCase{"WindowUpload", "--window --upload", false, "upload"},
                      TOverrideCase{"WindowEdit", "--window --edit", true, "edit 24x16"},
                      TOverrideCase{"WindowCopy", "--window --copy", true, "copy 24x16"},
                      TOverrideCase{"ClipboardUpload", "--clipboard --upload", false, "upload"},
                      TOverrideCase{"ClipboardEdit", "--clipboard --edit", true, "edit 50x20"},
                      TOverrideCase{"FilesUpload", "--files FILE --upload", false, "upload"},
                      TOverrideCase{"FilesEdit", "--files FILE --edit", true, "files"}),
    [](const ::testing::TestParamInfo<TOverrideCase>& AInfo) { return AInfo.param.Name; });

// A capture that fails outright: its asker reads why.
TEST_F(CommandAnswerTest, AFailingCapture_Should_TellItsAskerWhy)
{
    FScreen->FBroken = true;
    Forward({QStringLiteral("--region"), QStringLiteral("--print-link")}, QStringLiteral("broken"));
    TAsker asker(FSocket, QStringLiteral("broken"));
    const std::optional<TInstanceAnswer> answer = asker.Wait();
    ASSERT_TRUE(answer) << Log().toStdString();
    EXPECT_EQ(answer->Kind, TInstanceAnswer::akFailed);
    EXPECT_TRUE(answer->Text.contains(QStringLiteral("the screen cannot be read")))
        << answer->Text.toStdString();
}

// Two commands in the file, taken at the first asker's message: each asker reads its own
// command's end, even the one whose answer came before it connected.
TEST_F(CommandAnswerTest, EachAsker_Should_ReadItsOwnCommandsAnswer)
{
    Forward({QStringLiteral("--files"), WriteFile(QStringLiteral("a.txt"), "first"),
             QStringLiteral("--print-link")},
            QStringLiteral("first"));
    Forward({QStringLiteral("--clipboard"), QStringLiteral("--print-link")},
            QStringLiteral("second"));
    QGuiApplication::clipboard()->clear();

    TAsker first(FSocket, QStringLiteral("first"));
    ASSERT_TRUE(test::WaitUntil([this] { return Answered(QStringLiteral("second")); }, 20000));
    TAsker second(FSocket, QStringLiteral("second"));
    const std::optional<TInstanceAnswer> secondAnswer = second.Wait();
    const std::optional<TInstanceAnswer> firstAnswer = first.Wait();
    ASSERT_TRUE(firstAnswer && secondAnswer) << Log().toStdString();
    EXPECT_EQ(secondAnswer->Kind, TInstanceAnswer::akFailed);
    EXPECT_EQ(secondAnswer->Text, QStringLiteral("the clipboard holds no picture and no text"));
    EXPECT_EQ(firstAnswer->Kind, TInstanceAnswer::akLink);
    EXPECT_TRUE(firstAnswer->Text.startsWith(FStub->URL(QStringLiteral("/f/"))));
}

// An asker that gives up while its capture runs: its answer goes nowhere, and the instance takes
// and answers the next command as always.
TEST_F(CommandAnswerTest, AnAskerGoneMidWait_Should_HarmNothing)
{
    std::atomic<bool> gone{false};
    std::thread quitter([this, &gone] {
        const TFileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(FSocket);
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::connect(socket.Handle(), reinterpret_cast<const sockaddr*>(&address), sizeof(address))
            == 0) {
            const QByteArray message = "1026 quitter\n";
            ::send(socket.Handle(), message.constData(), static_cast<size_t>(message.size()),
                   MSG_NOSIGNAL);
            char taken[3];
            ::recv(socket.Handle(), taken, sizeof(taken), MSG_WAITALL);
        }
        gone = true;
    });
    // The capture waits until the asker has read that its command was taken and closed.
    FScreen->FGoOn = [&gone] { return gone.load(); };
    Forward({QStringLiteral("--region"), QStringLiteral("--print-link")},
            QStringLiteral("quitter"));
    ASSERT_TRUE(test::WaitUntil([this] { return Answered(QStringLiteral("quitter")); }, 20000))
        << Log().toStdString();
    quitter.join();

    FScreen->FGoOn = [] { return true; };
    Forward({QStringLiteral("--files"), WriteFile(QStringLiteral("b.txt"), "next"),
             QStringLiteral("--print-link")},
            QStringLiteral("next"));
    TAsker next(FSocket, QStringLiteral("next"));
    const std::optional<TInstanceAnswer> answer = next.Wait();
    ASSERT_TRUE(answer) << Log().toStdString();
    EXPECT_EQ(answer->Kind, TInstanceAnswer::akLink) << answer->Text.toStdString();
    EXPECT_EQ(FStub->Control(QStringLiteral("/_stub/uploads")).array().size(), 2);
}

// The instance ends while a command waits: the asker learns it, instead of waiting for ever.
TEST_F(CommandAnswerTest, TheAsker_Should_LearnThatTheInstanceEnded)
{
    std::optional<TInstanceServer> server(std::in_place);
    const QString socket = FFolder.filePath(QStringLiteral("ending.sock"));
    ASSERT_TRUE(server->Listen(socket));
    QObject::connect(&*server, &TInstanceServer::SendToProcess,
                     [&server] { QTimer::singleShot(0, [&server] { server.reset(); }); });
    TAsker asker(socket, QStringLiteral("orphan"));
    const std::optional<TInstanceAnswer> answer = asker.Wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Kind, TInstanceAnswer::akInstanceGone);
}

// The command line process's side, with the instance of the fixture or one it has to start.
class CommandAskerTest : public CommandAnswerTest {
protected:
    // Runs HandOnCommand on a thread (it blocks as the process does) and waits for its result.
    std::optional<TAskerResult> Ask(const QStringList& AArgs, const TAskerPlaces& APlaces)
    {
        const TCommandLine command = ParseCommandLine(AArgs);
        EXPECT_TRUE(command.IsCapture()) << command.Error.toStdString();
        std::optional<TAskerResult> result;
        std::atomic<bool> done{false};
        std::thread asker([&] {
            result = HandOnCommand(command, APlaces);
            done = true;
        });
        const bool ended = test::WaitUntil([&done] { return done.load(); }, 30000);
        asker.join();
        return ended ? result : std::nullopt;
    }
    TAskerPlaces Places()
    {
        TAskerPlaces places;
        places.SocketName = FSocket;
        places.ForwardFile = FFile;
        return places;
    }
};

// A link is printed and the status is 0; a cancelled capture says why on the error output and
// ends with 3.
TEST_F(CommandAskerTest, TheLinkOrTheReason_Should_BePrinted_WithTheirStatus)
{
    std::optional<TAskerResult> result
        = Ask({QStringLiteral("--files"), WriteFile(QStringLiteral("a.txt"), "a"),
               QStringLiteral("--print-link")},
              Places());
    ASSERT_TRUE(result) << Log().toStdString();
    EXPECT_EQ(result->ExitCode, ceDone) << result->Error.toStdString();
    EXPECT_TRUE(result->Output.startsWith(FStub->URL(QStringLiteral("/f/"))));
    EXPECT_TRUE(result->Output.endsWith(u'\n'));
    EXPECT_EQ(result->Output.count(u'\n'), 1);
    EXPECT_TRUE(result->Error.isEmpty());

    FScreen->FCaptured = false;
    result = Ask({QStringLiteral("--region"), QStringLiteral("--print-link")}, Places());
    ASSERT_TRUE(result) << Log().toStdString();
    EXPECT_EQ(result->ExitCode, ceCancelled);
    EXPECT_TRUE(result->Output.isEmpty());
    EXPECT_TRUE(result->Error.startsWith(QStringLiteral("grabwire: cancelled: the capture ended")))
        << result->Error.toStdString();
}

// No instance listens: the asker starts one (here: the test listens when asked to start) and
// hands the command to it, with and without waiting for the link.
TEST_F(CommandAskerTest, WithoutAnInstance_TheCommand_Should_StartOne_AndGoToIt)
{
    for (const bool printLink : {true, false}) {
        const QString socket = FFolder.filePath(printLink ? QStringLiteral("late1.sock")
                                                          : QStringLiteral("late2.sock"));
        TInstanceServer late;
        QObject::connect(&late, &TInstanceServer::SendToProcess, [this, &late] {
            RunForwardedCommands(*FEngine,
                                 ClassifyForwardedArguments(TakeForwardedArguments(FFile)).Commands,
                                 &late);
        });
        std::atomic<int> starts{0};
        TAskerPlaces places = Places();
        places.SocketName = socket;
        places.StartInstance = [&starts] {
            ++starts;
            return true;
        };
        QTimer listen;
        QObject::connect(&listen, &QTimer::timeout, [&] {
            if (starts > 0 && !late.Listen(socket)) {
                ADD_FAILURE() << "cannot listen";
            }
            if (starts > 0) {
                listen.stop();
            }
        });
        listen.start(10);
        QStringList args{QStringLiteral("--files"), WriteFile(QStringLiteral("b.txt"), "b")};
        if (printLink) {
            args.append(QStringLiteral("--print-link"));
        } else {
            args.append(QStringLiteral("--upload"));
        }
        const std::optional<TAskerResult> result = Ask(args, places);
        ASSERT_TRUE(result) << Log().toStdString();
        EXPECT_EQ(result->ExitCode, ceDone) << result->Error.toStdString();
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(result->Output.isEmpty(), !printLink) << result->Output.toStdString();
    }
    // Both commands were run: two uploads.
    EXPECT_TRUE(test::WaitUntil(
        [this] { return FStub->Control(QStringLiteral("/_stub/uploads")).array().size() == 2; },
        20000));
}

// What the asker cannot do ends it with a message: a missing path (a usage error, nothing
// handed on), a program that cannot be started.
TEST_F(CommandAskerTest, Failures_Should_EndTheAsker_WithAMessage)
{
    TAskerPlaces places = Places();
    places.SocketName = FFolder.filePath(QStringLiteral("nobody.sock"));
    places.StartInstance = [] { return false; };
    std::optional<TAskerResult> result
        = Ask({QStringLiteral("--files"), FFolder.filePath(QStringLiteral("missing.png"))}, places);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ExitCode, ceUsage);
    EXPECT_TRUE(result->Error.contains(QStringLiteral("no such file or folder")));
    EXPECT_FALSE(QFile::exists(FFile));

    result = Ask({QStringLiteral("--region")}, places);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ExitCode, ceFailed);
    EXPECT_EQ(result->Error, QStringLiteral("grabwire: Grabwire cannot be started\n"));
}

} // namespace
