/*
 * Runs a real TGrabwireEngine against a local HTTP service stub and checks what the user would
 * see, what the service received and what was logged. The fixture gives the engine two
 * web-operation threads and one recorder that stands for both the tray and the windows. A test
 * calls an engine command, waits for a recorded event such as "tip|...", then asks the stub for
 * its requests or uploads, or reads the log file. Uploads and queries finish on other threads, so
 * a test has to wait for an event before it can conclude that another one is absent. The logger,
 * the clipboard and the stub are shared by the whole process, so their state is set or reset per
 * test.
 */
#include "ChildProcess.h"
#include "Logic/Engine.h"
#include "Platform/DesktopServices.h"
#include "ServiceStub.h"
#include "TestEnvironment.h"
#include "Utils/Exceptions.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>

using namespace grabwire;

namespace {

// Whether the upload thread's running operation has moved bytes yet.
bool UploadIsMoving()
{
    // Stays false if the callback is not run, so a thread without an operation counts as not
    // moving. The callback writes to this local, which works because it runs before
    // WithCurrentOperation returns.
    bool moving = false;
    UploadThread->WithCurrentOperation(
        [&moving](TWebOperation* AOp) { moving = AOp->ProgressCount() > 0; });
    return moving;
}

// Records what the engine shows, from whichever thread it arrives.
class TRecordingWindows : public TRefCounted<ITrayPresenter, IWindowsPresenter> {
public:
    // Events are flat strings with the kind first and the fields after it, parted by '|'. A test
    // can then match by prefix: "tip|" finds any balloon, and "progress|1" just the calls that
    // made the label visible.
    void TrayStart() override { Add(QStringLiteral("start")); }
    void TrayStop() override { Add(QStringLiteral("stop")); }
    void TraySetHint(const QString&) override { }
    void TrayTip(const QString& AInfo, const QString& ATitle, const QString& ALink, int) override
    {
        Add(QStringLiteral("tip|%1|%2|%3").arg(AInfo, ATitle, ALink));
    }
    void TrayTipError(const QString& AInfo, const QString& ATitle, const QString& ALink) override
    {
        Add(QStringLiteral("error|%1|%2|%3").arg(AInfo, ATitle, ALink));
    }
    void SetProgressLabel(const QString&, bool AVisible) override
    {
        Add(QStringLiteral("progress|%1").arg(AVisible ? 1 : 0));
    }
    // 0: hidden for the engine's work; 1: back to the user's choice.
    void HideDropZone(bool AHide) override
    {
        Add(QStringLiteral("dropzone|%1").arg(AHide ? 0 : 1));
    }
    void ShowFilesWindow(const QString& AFiles) override { Add(QStringLiteral("files|") + AFiles); }
    void ShowImageEditWindow(const QImage& APicture, const QString& ACaption) override
    {
        // Keeps the size and caption but not the pixels: a 64 by 48 picture without a caption
        // becomes "edit|64x48|".
        Add(QStringLiteral("edit|%1x%2|%3")
                .arg(APicture.width())
                .arg(APicture.height())
                .arg(ACaption));
    }
    void ShowTextWindow(const QString& AText) override { Add(QStringLiteral("text|") + AText); }
    // An empty list, the default, stands for a file dialog the user cancelled.
    QStringList AskForFiles() override { return FChosenFiles; }
    QStringList FChosenFiles;
    bool UpdateWindowOpen() override { return FUpdateOpen; }
    void ShowUpdateWindow(IPtr<IVersion> AVersion, bool AAsked) override
    {
        Add(QStringLiteral("update|") + AVersion->GetVersion()
            + (AAsked ? QStringLiteral("|asked") : QString()));
    }

    // The first event starting with APrefix, waiting up to ATimeoutMs for it.
    QString WaitFor(const QString& APrefix, int ATimeoutMs = 20000)
    {
        // Scans from the oldest event at each poll, so an event recorded before the call satisfies
        // it at once, and a timeout gives an empty string. Events are not consumed: waiting twice
        // for "tip|" returns the same first tip. To wait for a further one, compare Count() with
        // an earlier value.
        QString found;
        test::WaitUntil(
            [&] {
                // Taken anew at each poll and released between polls, so the engine's threads can
                // add events while the test waits.
                std::lock_guard lock(FLock);
                for (const std::string& event : FEvents) {
                    if (QString::fromStdString(event).startsWith(APrefix)) {
                        found = QString::fromStdString(event);
                        return true;
                    }
                }
                return false;
            },
            ATimeoutMs);
        return found;
    }
    QStringList Events(const QString& APrefix)
    {
        // A snapshot in order of arrival, without waiting. It is complete only once some other
        // event has shown that the work is over.
        std::lock_guard lock(FLock);
        QStringList found;
        for (const std::string& event : FEvents) {
            if (QString::fromStdString(event).startsWith(APrefix)) {
                found.append(QString::fromStdString(event));
            }
        }
        return found;
    }
    int Count(const QString& APrefix)
    {
        // Does not wait either. A count of 0 means something only after a later event, such as
        // "stop" or a sentinel tip, has been seen.
        std::lock_guard lock(FLock);
        return static_cast<int>(std::count_if(FEvents.begin(), FEvents.end(), [&](const auto& e) {
            return QString::fromStdString(e).startsWith(APrefix);
        }));
    }

    bool FUpdateOpen = false;

private:
    void Add(const QString& AEvent)
    {
        std::lock_guard lock(FLock);
        FEvents.push_back(AEvent.toStdString());
    }
    // Guards FEvents, which presenter calls append to while the test thread is polling it.
    std::mutex FLock;
    std::vector<std::string> FEvents;
};

// A screen whose region capture fails with an exception, as a broken capture library might.
class TFailingScreen final : public TRefCounted<IScreenServices> {
public:
    QString ForegroundWindowTitle() override { return {}; }
    TRegionChoice CaptureScreenRegion(IConfig*, ILocalizer*) override
    {
        // Counted before the throw, so the number tells how many captures got as far as the screen
        // even though none of them returned.
        ++FCaptures;
        throw EInOutError(QStringLiteral("the capture failed"));
    }
    bool CaptureClipboardHTML(IConfig*) override { return false; }
    bool ObserveNextClick(std::function<void(uint64_t)>) override { return false; }
    void SnapShotWindow(uint64_t, QImage&, QString&) override { }

    int FCaptures = 0;
};

// Gives each test its own engine, recorder, log folder and file folder, since the test library
// makes a new fixture object per test. The stub is the exception: it is shared.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FStub = test::TServiceStub::Instance();
        ASSERT_NE(FStub, nullptr);
        // The stub outlives a single test, so faults and uploads left by the one before have to go
        // before the engine can send anything.
        FStub->Control(QStringLiteral("/_stub/reset"));
        // Set before the engine is built, because construction already writes to the log, for
        // example when the archiver is not found.
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
        FEngine = MakeIntf<TGrabwireEngine>(TThread::Create<TWebOperationThread>(),
                                            TThread::Create<TWebOperationThread>());
        // Done here for all tests, so the configuration, the localizer and the texts behind StrLib
        // are ready when a test body starts.
        FEngine->LoadSettings();
        FWindows = MakeIntf<TRecordingWindows>();
        // The same recorder fills the tray and the windows slot, which puts both kinds of event
        // into one list in their true order. The last two slots hold the real screen and clipboard
        // services; the empty ones stay unset.
        FEngine->SetPresenters({FWindows,
                                {},
                                FWindows,
                                {},
                                MakeIntf<TScreenServices>(),
                                MakeIntf<TClipboardServices>()});
    }
    void TearDown() override
    {
        // The engine goes while the logger is still in place, so that what is logged during its
        // shutdown still reaches the test's log file.
        FEngine.reset();
        SetVxLogger({});
    }
    QString WriteFile(const QString& AName, const QByteArray& AContent)
    {
        // The file lies in the fixture's temporary folder and is gone when the test ends. It is
        // closed as this function returns, so the content is on disk before an upload opens the
        // path.
        const QString path = FFiles.filePath(AName);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(AContent);
        return path;
    }
    QString Log() const
    {
        // The logger adds its own extension to the name it was given: "Test.log" in SetUp becomes
        // "Test.log.log" on disk.
        return QString::fromUtf8(test::ReadAll(FLogDir.filePath(QStringLiteral("Test.log.log"))));
    }

    // Borrowed from Instance(); the fixture does not delete it.
    test::TServiceStub* FStub = nullptr;
    QTemporaryDir FLogDir;
    QTemporaryDir FFiles;
    IPtr<TGrabwireEngine> FEngine;
    IPtr<TRecordingWindows> FWindows;
};

TEST_F(EngineTest, LoadSettings_Should_ChooseEnglish_When_TheUsersLanguageHasNoFile)
{
    EXPECT_EQ(FEngine->Config()->GetLanguage(), 1033);
    EXPECT_EQ(FEngine->Localizer()->GetLocaleID(), 1033);
    // A text that is not empty shows that the language was really loaded and that StrLib can reach
    // it, which the locale number alone would not prove.
    EXPECT_FALSE(StrLib(83).isEmpty());
}

TEST_F(EngineTest, Construction_Should_RegisterTheBuiltInFonts_UnderTheirGrabwireNames)
{
    // Open Sans, its bold face and the Times stand-in; Impact is not built in and is skipped.
    ASSERT_EQ(FEngine->Fonts().size(), 3u);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(FEngine->Fonts()[0]),
              QStringList{QStringLiteral("Open Sans")});
    // QFontInfo reports the family that is really used, not the one asked for, so this passes only
    // if the GRW_ name resolves to the registered font.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("GRW_OpenSans"))).family(),
              QStringLiteral("Open Sans"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("GRW_Times"))).family(),
              QStringLiteral("Liberation Serif"));
}

TEST_F(EngineTest, Construction_Should_LogAMissingArchiver)
{
    const QByteArray path = qgetenv("PATH");
    const QTemporaryDir empty;
    // An empty folder as the whole search path means no archiver can be found. The search runs
    // during construction, so a second engine is needed: the fixture's was built under the normal
    // PATH.
    qputenv("PATH", empty.path().toUtf8());
    IPtr<TGrabwireEngine> engine = MakeIntf<TGrabwireEngine>(
        TThread::Create<TWebOperationThread>(), TThread::Create<TWebOperationThread>());
    // Put back right after the construction, because the environment belongs to the process and
    // later tests need the real PATH.
    qputenv("PATH", path);
    engine.reset();
    EXPECT_TRUE(Log().contains(QStringLiteral("TGrabwireEngine.ExtractResources.FILE_7Zip: ")));
}

TEST_F(EngineTest, PublishFiles_Should_OpenTheFilesWindow_When_InstantUploadIsOff)
{
    FEngine->Config()->SetInstantUpload(false);
    // Several files travel as one string parted by '\r'. These two paths need not exist, since the
    // window is handed the string as it came.
    FEngine->PublishFiles(QStringLiteral("/a\r/b"));
    EXPECT_EQ(FWindows->WaitFor(QStringLiteral("files|")), QStringLiteral("files|/a\r/b"));
}

TEST_F(EngineTest, PublishFiles_Should_SendTheChosenFiles_AndNothingWhenTheChoiceIsCancelled)
{
    FEngine->Config()->SetInstantUpload(false);
    // Without an argument the engine asks AskForFiles(). The list is still empty here, so this
    // first call is the cancelled choice and must leave no event.
    FEngine->PublishFiles();
    FWindows->FChosenFiles = {QStringLiteral("/x/a.png"), QStringLiteral("/x/b.png")};
    FEngine->PublishFiles();
    EXPECT_EQ(FWindows->WaitFor(QStringLiteral("files|")),
              QStringLiteral("files|/x/a.png\r/x/b.png"));
    // Counted after the second call's event has arrived: one event for two calls means that the
    // cancelled one opened nothing.
    EXPECT_EQ(FWindows->Count(QStringLiteral("files|")), 1);
}

TEST_F(EngineTest, PublishFiles_Should_UploadTwoFilesAsOneArchive_AndShowTheLink)
{
    FEngine->Config()->SetInstantUpload(true);
    FEngine->Config()->SetLastPackFiles(true);
    const QString first = WriteFile(QStringLiteral("one.txt"), "first file");
    const QString second = WriteFile(QStringLiteral("two.txt"), "second file");
    FEngine->PublishFiles(first + u'\r' + second);

    const QString tip = FWindows->WaitFor(QStringLiteral("tip|"));
    ASSERT_FALSE(tip.isEmpty()) << Log().toStdString();
    // In "tip|info|title|link" the link is field 3, counting from 0. section() without an end
    // keeps the rest of the string, so a '|' inside the link would not cut it short.
    EXPECT_TRUE(tip.section(u'|', 3).startsWith(QStringLiteral("http://") + FStub->Host()));
    const QJsonArray uploads = FStub->Control(QStringLiteral("/_stub/uploads")).array();
    ASSERT_EQ(uploads.size(), 1);
    // The stub's record is turned back into text and searched as a whole, so the check does not
    // depend on which field holds the file name.
    EXPECT_TRUE(QString::fromUtf8(QJsonDocument(uploads[0].toObject()).toJson())
                    .contains(QStringLiteral("clip.zip")));
    // One start and one stop for two files: the tray shows a single upload, and its animation does
    // not keep running afterwards.
    EXPECT_EQ(FWindows->Count(QStringLiteral("start")), 1);
    EXPECT_EQ(FWindows->Count(QStringLiteral("stop")), 1);
}

TEST_F(EngineTest, FailedUpload_Should_ShowTheFailureText_InAnErrorBalloon)
{
    FEngine->Config()->SetInstantUpload(true);
    // The fault is limited to POST requests, which is how uploads are sent. The message is
    // percent-encoded for the URL, so "Disk%20full" has to show up in the balloon as "Disk full".
    FStub->Control(QStringLiteral("/_stub/fault?kind=error&message=Disk%20full&method=POST"));
    FEngine->PublishFiles(WriteFile(QStringLiteral("one.txt"), "text"));
    const QString error = FWindows->WaitFor(QStringLiteral("error|"));
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("error|") + StrLib(83) + QStringLiteral("\r\n\r\n")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Disk full")));
    EXPECT_EQ(FWindows->Count(QStringLiteral("tip|")), 0);
}

TEST_F(EngineTest, CancelledUpload_Should_OnlyBeLogged)
{
    FEngine->Config()->SetInstantUpload(true);
    FEngine->Config()->SetGRWUserActive(true);
    FEngine->Config()->SetGRWUser(QStringLiteral("tester"));
    FEngine->Config()->SetGRWPassword(QStringLiteral("secret"));
    FStub->Control(QStringLiteral("/_stub/fault?kind=slow&rate=50000&method=POST"));
    // The body is eight times the rate set above, 400000 to 50000, which keeps the transfer under
    // way long enough to be cancelled in the middle.
    FEngine->PublishFiles(WriteFile(QStringLiteral("big.bin"), QByteArray(400000, 'b')));
    ASSERT_FALSE(FWindows->WaitFor(QStringLiteral("start")).isEmpty());
    // "start" can be shown before the first byte leaves. Waiting for progress makes sure that the
    // cancel hits a running transfer and not one still being prepared.
    ASSERT_TRUE(test::WaitUntil(UploadIsMoving));
    UploadThread->CancelCurrentOperation();
    ASSERT_FALSE(FWindows->WaitFor(QStringLiteral("stop")).isEmpty());
    // Polled, because the log line may be written after the tray has already stopped.
    EXPECT_TRUE(test::WaitUntil(
        [this] { return Log().contains(QStringLiteral("Operation was cancelled")); }));
    EXPECT_EQ(FWindows->Count(QStringLiteral("error|")), 0);
    EXPECT_EQ(FWindows->Count(QStringLiteral("tip|")), 0);
}

TEST_F(EngineTest, AutomaticUpdateChecks_Should_RunAtMostOncePerDay)
{
    auto checks = [this] {
        int n = 0;
        for (const QJsonValue& request :
             FStub->Control(QStringLiteral("/_stub/requests?wait=3")).array()) {
            // Adds 1 for an exact match and 0 otherwise. The stub's request list keeps growing, so
            // the expected totals below are running sums: 1, then 2, then 3.
            n += request.toObject()[QStringLiteral("target")].toString()
                == QStringLiteral("/upload/?getversion=2");
        }
        return n;
    };
    FEngine->Config()->SetAutoCheckUpdates(true);
    // The first argument asks for the result to be shown; the second marks the check as an
    // automatic one, which is the kind the daily limit applies to.
    FEngine->CheckUpdates(true, true);
    // Our own version is the one offered: the up-to-date tip.
    EXPECT_EQ(FWindows->WaitFor(QStringLiteral("tip|")),
              QStringLiteral("tip|%1|%2|").arg(StrLib(657), StrLib(266)));
    // Falls on the same day as the check above, so it ends without a request and the total stays
    // at 1.
    FEngine->CheckUpdates(true, true);
    EXPECT_EQ(checks(), 1);

    // A manual check always asks; a newer version opens the update window, as asked for.
    FStub->Control(QStringLiteral("/_stub/set?update_version=9.0.0.0"));
    FEngine->CheckUpdates(true, false);
    EXPECT_EQ(FWindows->WaitFor(QStringLiteral("update|")), QStringLiteral("update|9.0.0.0|asked"));
    EXPECT_EQ(checks(), 2);

    // While the update window is open a check asks nothing. A check with a tip, queued behind it
    // on the same query thread, shows when everything before it has run.
    TFileVersion own;
    GetAppVersion(own);
    FStub->Control(QStringLiteral("/_stub/set?update_version=") + VersionToStr(own));
    // Set just around the call, which works because the engine asks UpdateWindowOpen() before
    // CheckUpdates returns.
    FWindows->FUpdateOpen = true;
    FEngine->CheckUpdates(false, false);
    FWindows->FUpdateOpen = false;
    // The tip of the very first check is still in the list, so WaitFor("tip|") would return at
    // once; the sentinel is recognised by the count going up by one.
    const int tips = FWindows->Count(QStringLiteral("tip|"));
    FEngine->CheckUpdates(true, false);
    ASSERT_TRUE(test::WaitUntil([&] { return FWindows->Count(QStringLiteral("tip|")) == tips + 1; },
                                20000));
    // One automatic, one manual and the sentinel. The check made while the window was open would
    // have been the fourth.
    EXPECT_EQ(checks(), 3);
}

// A failed update check: one the user did not ask for is only logged; one they asked for shows
// one error balloon, with words (the service's, or what failed).
TEST_F(EngineTest, AFailedUpdateCheck_Should_BeLogged_OrShownOnce_WhenAsked)
{
    for (const bool asked : {false, true}) {
        // A dropped connection, an HTTP failure and the service's own error message.
        for (const char* fault :
             {"kind=drop", "kind=status&code=500", "kind=error&message=Offline"}) {
            SCOPED_TRACE(std::string(fault) + (asked ? " asked" : " automatic"));
            // Events pile up over all six rounds, so each round compares with the counts at its
            // own start.
            const int errors = FWindows->Count(QStringLiteral("error|"));
            const int tips = FWindows->Count(QStringLiteral("tip|"));
            // With count=1 the fault hits the first matching request and is then used up, so the
            // sentinel check gets a normal answer. %3F is an encoded '?', which keeps
            // "?getversion" part of the path to match instead of starting a second query.
            FStub->Control(QStringLiteral("/_stub/fault?count=1&path=/upload/%3Fgetversion&")
                           + QLatin1String(fault));
            FEngine->CheckUpdates(asked, false);
            // A check the user asks for runs after it on the same query thread and finds our
            // own version: its tip is the sentinel.
            FEngine->CheckUpdates(true, false);
            ASSERT_TRUE(test::WaitUntil(
                [&] { return FWindows->Count(QStringLiteral("tip|")) == tips + 1; }, 20000))
                << Log().toStdString();
            EXPECT_EQ(FWindows->Count(QStringLiteral("error|")), errors + (asked ? 1 : 0))
                << Log().toStdString();
            // The first field after "error|" is the text, so "error||" would be a balloon without
            // words.
            EXPECT_EQ(FWindows->Count(QStringLiteral("error||")), 0);
        }
        // Looked for after the three automatic rounds and before the asked ones, so the line found
        // comes from a failure that was kept quiet.
        if (!asked) {
            EXPECT_TRUE(Log().contains(QStringLiteral("Quiet failure of ")));
        }
    }
}

TEST_F(EngineTest, TheZonesProgressLabel_Should_ShowForUploadsOnly)
{
    // An update check (a query like the folder and account queries) leaves the label hidden.
    FEngine->CheckUpdates(true, false);
    ASSERT_FALSE(FWindows->WaitFor(QStringLiteral("tip|")).isEmpty()) << Log().toStdString();
    // A query does report the label, as hidden. Waiting for that report first gives the absence of
    // "progress|1" its meaning.
    ASSERT_FALSE(FWindows->WaitFor(QStringLiteral("progress|0")).isEmpty());
    EXPECT_EQ(FWindows->Count(QStringLiteral("progress|1")), 0);

    FEngine->Config()->SetInstantUpload(true);
    FEngine->PublishFiles(WriteFile(QStringLiteral("one.txt"), "text"));
    // Two tips in all: one from the update check above and one from the finished upload.
    ASSERT_TRUE(
        test::WaitUntil([this] { return FWindows->Count(QStringLiteral("tip|")) == 2; }, 20000));
    EXPECT_GT(FWindows->Count(QStringLiteral("progress|1")), 0);
}

QStringList UploadedNames(test::TServiceStub& AStub)
{
    // Searches each record's JSON text for the known names. An upload with none of them adds
    // nothing, so the list can be shorter than the number of uploads.
    QStringList names;
    for (const QJsonValue& upload : AStub.Control(QStringLiteral("/_stub/uploads")).array()) {
        const QString text = QString::fromUtf8(QJsonDocument(upload.toObject()).toJson());
        for (const char* name : {"clip.png", "clip.jpg", "htmlclip.txt"}) {
            if (text.contains(QLatin1String(name))) {
                names.append(QLatin1String(name));
            }
        }
    }
    return names;
}

TEST_F(EngineTest, PublishClipboard_Should_OpenTheEditWindowWithThePicture_When_NotInstant)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    FEngine->Config()->SetInstantUpload(false);
    FEngine->PublishClipboard();
    // Compared as a whole: the size has to match and the caption after the last '|' has to be
    // empty.
    EXPECT_EQ(FWindows->WaitFor(QStringLiteral("edit|")), QStringLiteral("edit|64x48|"));
}

TEST_F(EngineTest, PublishClipboard_Should_UploadAPicture_When_Instant)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    FEngine->Config()->SetInstantUpload(true);
    FEngine->PublishClipboard();
    ASSERT_FALSE(FWindows->WaitFor(QStringLiteral("tip|")).isEmpty()) << Log().toStdString();
    const QStringList names = UploadedNames(*FStub);
    ASSERT_EQ(names.size(), 1);
    // The picture may go as PNG or JPEG, so just the "clip." part is fixed.
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("clip.")));
}

// Text gives two uploads: the text rendered as a picture to the service, and the text itself
// as a file to the last server.
TEST_F(EngineTest, PublishClipboard_Should_UploadTheRenderedTextAndTheText_When_Instant)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("Hello from the clipboard"));
    FEngine->Config()->SetInstantUpload(true);
    FEngine->PublishClipboard();
    ASSERT_TRUE(
        test::WaitUntil([this] { return FWindows->Count(QStringLiteral("tip|")) == 2; }, 30000))
        << Log().toStdString();
    QStringList names = UploadedNames(*FStub);
    // The two uploads may be recorded in either order. After sorting, "clip.*" comes before
    // "htmlclip.txt", so the indexes below are fixed.
    names.sort();
    ASSERT_EQ(names.size(), 2) << names.join(u',').toStdString();
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("clip.")));
    EXPECT_EQ(names[1], QStringLiteral("htmlclip.txt"));
}

TEST_F(EngineTest, PublishClipboard_Should_OpenTheTextWindow_When_TheTextCannotBeRendered)
{
    // Without the capture library the rendering fails and the text window takes the text.
    FEngine->SetPresenters({FWindows, {}, FWindows, {}, {}, MakeIntf<TClipboardServices>()});
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    FEngine->Config()->SetInstantUpload(false);
    FEngine->PublishClipboard();
    // The screen slot was left empty but the clipboard service was passed again, so the text can
    // still be read and reaches the window unchanged.
    EXPECT_EQ(FWindows->WaitFor(QStringLiteral("text|")), QStringLiteral("text|plain words"));
}

TEST_F(EngineTest, PublishScreen_Should_RestoreDropZoneAndLock_AndShowTheError_When_TheCaptureFails)
{
    const auto screen = MakeIntf<TFailingScreen>();
    FEngine->SetPresenters({FWindows, {}, FWindows, {}, screen, {}});
    // Two rounds with opposite settings, for two reasons: the drop zone events must not depend on
    // the setting, and the second capture can happen only if the first gave its lock back.
    for (const bool shown : {true, false}) {
        FEngine->Config()->SetShowDropBox(shown);
        // The failure ends in an error balloon; nothing reaches the caller's event loop.
        EXPECT_NO_THROW(FEngine->PublishScreen());
    }
    // Both rounds must give the same balloon: the general text, the exception's own message on the
    // next line, "Grabwire" as the title and no link, hence the '|' at the end.
    EXPECT_EQ(FWindows->Events(QStringLiteral("error|")),
              QStringList(2,
                          QStringLiteral("error|") + StrLib(1027)
                              + QStringLiteral("\r\nthe capture failed|Grabwire|")));
    EXPECT_TRUE(Log().contains(QStringLiteral(" TGrabwireEngine.PublishScreen ")));
    // The drop zone hides for each capture and is given back to the user's choice after it,
    // whatever that choice is (the zone's window keeps it).
    EXPECT_EQ(FWindows->Events(QStringLiteral("dropzone|")),
              (QStringList{QStringLiteral("dropzone|0"), QStringLiteral("dropzone|1"),
                           QStringLiteral("dropzone|0"), QStringLiteral("dropzone|1")}));
    // The capture lock was given back each time: the second command reached the screen.
    EXPECT_EQ(screen->FCaptures, 2);
}

TEST_F(EngineTest, PublishWindow_Should_LogAndShowNothing_When_ClicksCannotBeObserved)
{
    // The offscreen platform has no X server to observe.
    FEngine->PublishWindow();
    // Read straight after the call without waiting, so the refusal must be in the log by the time
    // PublishWindow returns.
    EXPECT_TRUE(Log().contains(QStringLiteral("clicks cannot be observed here")));
    EXPECT_EQ(FWindows->Count(QStringLiteral("tip|")), 0);
}

// A send window's upload: how it ended reaches the window on the main thread, and a failed
// transfer shows a short text in the balloon while its technical reason goes to the log.
struct TWindowUploadCase {
    const char* Name;
    // "" means no fault. It must not be null, because the test reads its first character.
    const char* Fault; // a fault of the stand-in for the upload, or none
    TUploadOutcome Outcome;
    // May hold %1, which the test replaces with StrLib(83) at run time, because the texts are not
    // loaded yet when the cases are set up.
    const char* Balloon; // the start of the balloon, after its kind
    const char* Logged; // a text the log must hold
};

// Found by the test library through the parameter's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const TWindowUploadCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class EngineWindowUploadTest : public EngineTest,
                               public ::testing::WithParamInterface<TWindowUploadCase> { };

TEST_P(EngineWindowUploadTest, Upload_Should_TellTheWindowHowItEnded_OnTheMainThread)
{
    // Runs after SetUp has reset the stub, so the fault belongs to this case alone, and before the
    // upload it is meant for.
    if (GetParam().Fault[0] != 0) {
        FStub->Control(QString::fromLatin1(GetParam().Fault));
    }
    // Holds each outcome with whether it came on the main thread. The callback refers to this
    // local, so its answer has to be awaited before the test returns.
    std::vector<std::pair<TUploadOutcome, bool>> told;
    const IPtr<TUploadFile> file
        = MakeIntf<TUploadFile>(FEngine->Config()->GetUploadServers()->GrabwireHTTPServer(),
                                QString(), WriteFile(QStringLiteral("one.txt"), "text"),
                                QStringLiteral("image/jpeg"), QString(), 0, QString(), QString());
    FEngine->UploadFiles(
        file, [&told](TUploadOutcome AOutcome) { told.emplace_back(AOutcome, IsMainThread()); });
    ASSERT_TRUE(test::WaitUntil([&told] { return !told.empty(); }, 20000)) << Log().toStdString();
    EXPECT_EQ(told.front().first, GetParam().Outcome);
    EXPECT_TRUE(told.front().second) << "not told on the main thread";
    // Nothing more comes: the window is told once.
    test::WaitUntil([] { return false; }, 200);
    // The pause above waits on a condition that is always false, so it lasts its full 200 ms and
    // gives a second call time to arrive.
    EXPECT_EQ(told.size(), 1u);
    // "error|%1|" becomes "error|", the failure text and '|'. "tip|" has no marker and stays as it
    // is.
    const QString balloon = QString::fromLatin1(GetParam().Balloon).arg(StrLib(83));
    // Takes the kind back out of the expected start, "error|...|" giving "error|", so exactly one
    // balloon of that kind is demanded whatever its text.
    const QStringList shown = FWindows->Events(balloon.section(u'|', 0, 0) + u'|');
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    // In the dropped connection's case the expected start ends with '|' right after the general
    // text, so a technical reason added to the balloon would fail here.
    EXPECT_TRUE(shown.front().startsWith(balloon)) << shown.front().toStdString();
    EXPECT_TRUE(Log().contains(QString::fromLatin1(GetParam().Logged))) << Log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, EngineWindowUploadTest,
    ::testing::Values(
        TWindowUploadCase{"Sent", "", uoSucceeded, "tip|", "TWebOperation.UploadFile.Response"},
        // The connection closes without an answer: the user reads only that the upload failed.
        TWindowUploadCase{"ConnectionDropped", "/_stub/fault?kind=drop&method=POST", uoFailed,
                          "error|%1|", " TWebOperation.UploadFile "},
        TWindowUploadCase{"RefusedByTheService",
                          "/_stub/fault?kind=error&message=Disk%20full&method=POST", uoFailed,
                          "error|%1\r\n\r\nDisk full|", "TWebOperation.UploadFile.Response"}),
    [](const ::testing::TestParamInfo<TWindowUploadCase>& AInfo) { return AInfo.param.Name; });

TEST_F(EngineTest, CancelledWindowUpload_Should_BeToldToTheWindow)
{
    FEngine->Config()->SetGRWUserActive(true);
    FEngine->Config()->SetGRWUser(QStringLiteral("tester"));
    FEngine->Config()->SetGRWPassword(QStringLiteral("secret"));
    FStub->Control(QStringLiteral("/_stub/fault?kind=slow&rate=50000&method=POST"));
    std::vector<TUploadOutcome> told;
    FEngine->UploadFiles(MakeIntf<TUploadFile>(
                             FEngine->Config()->GetUploadServers()->GrabwireHTTPServer(), QString(),
                             WriteFile(QStringLiteral("big.bin"), QByteArray(400000, 'b')),
                             QStringLiteral("image/jpeg"), QString(), 0, QString(), QString()),
                         [&told](TUploadOutcome AOutcome) { told.push_back(AOutcome); });
    ASSERT_TRUE(test::WaitUntil(UploadIsMoving));
    UploadThread->CancelCurrentOperation();
    ASSERT_TRUE(test::WaitUntil([&told] { return !told.empty(); }, 20000));
    // Comparing the whole list shows both that the outcome is "cancelled" and that it was told
    // once, with no failure before it.
    EXPECT_EQ(told, std::vector<TUploadOutcome>{uoCancelled});
    EXPECT_EQ(FWindows->Count(QStringLiteral("error|")), 0);
}

} // namespace
