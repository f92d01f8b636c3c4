/*
 * Drives TVxLogger with a clock the tests move by hand and reads the files back, checking line
 * format, levels, moving files aside, concurrent writers and devices that take no more data. File
 * names and time prefixes come from that clock, so the tests can expect exact values. LoggerTest
 * supplies the folder, the clock and the file readers; VxLogTest builds on it by installing a
 * global logger for VxLog and VxLogException. Destroying a logger writes closing lines, so it
 * matters whether a test reads the file before or after that.
 */
#include "TestEnvironment.h"
#include "Utils/Exceptions.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

using namespace grabwire;

namespace {

// A clock the test moves by hand, read by the logger from any thread.
class TTestClock {
public:
    explicit TTestClock(QDateTime AStart)
        : FMs(AStart.toMSecsSinceEpoch())
    {
    }
    TVxLogger::TClock Function()
    {
        // The function keeps a pointer to this clock, so the clock has to outlive each logger that
        // was given it.
        return [this] { return QDateTime::fromMSecsSinceEpoch(FMs.load()); };
    }
    void Advance(qint64 AMs) { FMs += AMs; }

private:
    // Milliseconds in an atomic, since a QDateTime could not be changed by the test while logger
    // threads read it.
    std::atomic<qint64> FMs;
};

class LoggerTest : public ::testing::Test {
protected:
    QString LogPath(const char* ADate) const
    {
        return FDir.path() + QStringLiteral("/Test.log_") + QString::fromLatin1(ADate)
            + QStringLiteral(".log");
    }
    QStringList Lines(const QString& AFileName) const
    {
        // Text that ends in CR LF leaves an empty last entry after the split, which is removed. An
        // unfinished last line would be dropped in the same way, and empty text gives an empty
        // list.
        QStringList lines
            = QString::fromUtf8(test::ReadAll(AFileName)).split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the last CR LF
        return lines;
    }
    QStringList Files(const QString& APattern) const
    {
        // Sorted by name so that results can be compared with a fixed list: a name ending in
        // _58.lbk comes before _58_2.lbk, because the dot sorts before the underscore.
        return QDir(FDir.path()).entryList({APattern}, QDir::Files, QDir::Name);
    }
    IPtr<TVxLogger> Create(int64_t ALimit = TVxLogger::MaxFileSizeLimit, bool ADaily = true)
    {
        return MakeIntf<TVxLogger>(FDir.path(), QStringLiteral("Test.log"), false, ADaily, ALimit,
                                   FClock.Function());
    }

    QTemporaryDir FDir;
    // Two seconds before midnight: advancing by 3000 ms gives 00:00:01.005 on the next day, while
    // a clock left alone keeps its tests within one second.
    TTestClock FClock{QDateTime(QDate(2026, 3, 9), QTime(23, 59, 58, 5))};
};

TEST_F(LoggerTest, Create_Should_WriteTheStartLinesInTheLineFormat)
{
    auto logger = Create();
    logger->OutMessage(0, lmtInfo, QStringLiteral("hello"));
    const QStringList lines = Lines(LogPath("2026_03_09"));
    // Three start lines and the message.
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression prefix(QStringLiteral(R"(^23:59:58\.005 \[\d+\] )"));
    for (const QString& line : lines) {
        EXPECT_TRUE(prefix.match(line).hasMatch()) << line.toStdString();
    }
    // The date follows the system's locale, so the expected text is built the same way instead of
    // being written out.
    EXPECT_TRUE(
        lines[0].endsWith(QStringLiteral("---------- Started: ")
                          + QLocale::system().toString(QDate(2026, 3, 9), QLocale::ShortFormat)
                          + QStringLiteral(" ----------")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] ---------- Log Level: 00")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] ---------- PID: ")
                                  + QString::number(QCoreApplication::applicationPid())));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("] hello")));
}

TEST_F(LoggerTest, OutMessage_Should_SkipMessagesAboveTheLevel)
{
    auto logger = Create();
    logger->OutMessage(1, lmtInfo, QStringLiteral("too detailed"));
    logger->SetLevel(2);
    logger->OutMessage(2, lmtWarning, QStringLiteral("now wanted"));
    const QStringList lines = Lines(LogPath("2026_03_09"));
    // Three start lines, the line that SetLevel writes itself, and the one message at the new
    // level; the earlier message at level 1 was above level 0 and left no trace.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("] --- Set Log Level: 02")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("] now wanted")));
}

TEST_F(LoggerTest, Lines_Should_StartWithTheDate_When_NotDaily)
{
    auto logger = Create(TVxLogger::MaxFileSizeLimit, false);
    logger->OutMessage(0, lmtInfo, QStringLiteral("x"));
    const QString date = QLocale::system().toString(QDate(2026, 3, 9), QLocale::ShortFormat);
    const QStringList lines = Lines(FDir.path() + QStringLiteral("/Test.log.log"));
    ASSERT_EQ(lines.size(), 4);
    // The file name has no date here, so each line carries it ahead of the time.
    EXPECT_TRUE(lines[3].startsWith(date + QStringLiteral(":23:59:58.005 [")));
}

TEST_F(LoggerTest, OutMessage_Should_MoveTheFileAside_When_TheLineReachesTheLimit)
{
    const QString name = LogPath("2026_03_09");
    auto logger = Create(400);
    // Measured instead of assumed, because the start lines vary in length with the locale's date
    // and the PID. It also relies on those lines having reached the file while the logger is still
    // open.
    const qint64 startSize = QFileInfo(name).size();
    // The 40 characters held back make room for what the logger adds to a line: 18 fixed
    // characters of time, brackets, blanks and CR LF, plus the digits in the brackets. The file so
    // ends just below 400, and the next line, at least 48 characters long, passes the limit.
    const QString filler(400 - startSize - 40, u'f');
    logger->OutMessage(0, lmtInfo, filler); // still below the limit
    EXPECT_TRUE(Files(QStringLiteral("*.lbk")).isEmpty());
    logger->OutMessage(0, lmtInfo, QStringLiteral("next line goes into a new file"));

    const QStringList moved = Files(QStringLiteral("*.lbk"));
    // The moved file is named by the clock's date and time, down to the second.
    ASSERT_EQ(moved, QStringList{QStringLiteral("Test.log_2026_03_09_23_59_58.lbk")});
    const QStringList old = Lines(FDir.filePath(moved[0]));
    EXPECT_TRUE(old.last().endsWith(filler));
    const QStringList fresh = Lines(name);
    // A continued file has no PID line, so two opening lines come before the message.
    ASSERT_EQ(fresh.size(), 3);
    EXPECT_TRUE(fresh[0].contains(QStringLiteral("] ---------- Log Continue: ")));
    EXPECT_TRUE(fresh[1].endsWith(QStringLiteral("] ---------- Log Level: 00")));
    EXPECT_TRUE(fresh[2].endsWith(QStringLiteral("] next line goes into a new file")));

    // A second move within the same second keeps the first moved file.
    logger->OutMessage(0, lmtInfo, filler);
    // The clock has not moved, so the new .lbk would get the name of the first one; a _2 is added
    // to tell them apart.
    logger->OutMessage(0, lmtInfo, filler);
    EXPECT_EQ(Files(QStringLiteral("*.lbk")),
              QStringList({QStringLiteral("Test.log_2026_03_09_23_59_58.lbk"),
                           QStringLiteral("Test.log_2026_03_09_23_59_58_2.lbk")}));
}

TEST_F(LoggerTest, OutMessage_Should_ContinueInANewDailyFile_AfterMidnight)
{
    auto logger = Create();
    logger->OutMessage(0, lmtInfo, QStringLiteral("before"));
    FClock.Advance(3000);
    logger->OutMessage(0, lmtInfo, QStringLiteral("after"));

    // The old day's file is moved aside under the time of the move, not the day it covers, so its
    // name already bears the new date.
    EXPECT_EQ(Files(QStringLiteral("*.lbk")),
              QStringList{QStringLiteral("Test.log_2026_03_10_00_00_01.lbk")});
    EXPECT_FALSE(QFile::exists(LogPath("2026_03_09")));
    const QStringList lines = Lines(LogPath("2026_03_10"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("00:00:01.005 [")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] after")));
}

TEST_F(LoggerTest, MoveAside_Should_DeleteAnEmptyMovedFile)
{
    auto logger = Create();
    // Empties the file behind the logger's back, so that the change of day finds nothing worth
    // keeping.
    QFile::resize(LogPath("2026_03_09"), 0);
    FClock.Advance(3000);
    logger->OutMessage(0, lmtInfo, QStringLiteral("after"));
    EXPECT_TRUE(Files(QStringLiteral("*.lbk")).isEmpty());
    EXPECT_EQ(Lines(LogPath("2026_03_10")).size(), 3);
}

TEST_F(LoggerTest, Destruction_Should_WriteTheFinishedLineWithoutPrefix)
{
    // Releasing the sole reference destroys the logger at once, so the closing lines are in the
    // file before it is read.
    Create().reset();
    const QByteArray content = test::ReadAll(LogPath("2026_03_09"));
    const QString date = QLocale::system().toString(QDate(2026, 3, 9), QLocale::ShortFormat);
    // The CR LF in front shows that the finished line starts directly with its dashes, without
    // time or brackets. Two empty lines follow it.
    EXPECT_TRUE(content.endsWith((QStringLiteral("\r\n---------- Log Finished: ") + date
                                  + QStringLiteral(" ----------\r\n\r\n\r\n"))
                                     .toUtf8()));
}

TEST_F(LoggerTest, Create_Should_StaySilent_When_TheFileCannotBeOpened)
{
    // The constructor must neither throw nor create the missing folder, and later messages are
    // quietly lost.
    auto logger = MakeIntf<TVxLogger>(FDir.path() + QStringLiteral("/missing/folder"),
                                      QStringLiteral("Test.log"), false, true, 1000);
    logger->OutMessage(0, lmtInfo, QStringLiteral("lost"));
    EXPECT_FALSE(QDir(FDir.path() + QStringLiteral("/missing")).exists());
}

TEST_F(LoggerTest, Logger_Should_KeepEveryLineWhole_When_ThreadsWriteAtOnce)
{
    auto logger = Create(20000); // small enough to move aside several times on the way
    // 1600 lines of about 40 characters make over 60000 characters, three times the limit, so
    // files are moved while the threads write. The clock stands still, so the moved files also
    // compete for the same name.
    constexpr int kThreads = 4;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < kLines; ++i) {
                logger->OutMessage(0, lmtInfo, QStringLiteral("thread %1 line %2").arg(t).arg(i));
            }
        });
    }
    // The threads hold the logger by reference and must end before it does; joining also ensures
    // that their lines are written before the files are read.
    for (auto& thread : threads) {
        thread.join();
    }
    const QRegularExpression line(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d{3} \[\d+\] (.*)$)"));
    QSet<QString> seen;
    // The pattern takes in the current file and the moved ones. The logger still lives, which
    // matters because its finished line has no prefix and would fail the match.
    for (const QString& file : Files(QStringLiteral("Test.log*"))) {
        for (const QString& text : Lines(FDir.filePath(file))) {
            const auto match = line.match(text);
            ASSERT_TRUE(match.hasMatch()) << text.toStdString();
            if (match.captured(1).startsWith(QStringLiteral("thread "))) {
                seen.insert(match.captured(1));
            }
        }
    }
    // The thread and line numbers make each text unique, so the size of the set shows that none
    // was lost.
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

// What the logger told standard error while the test ran, one entry a line.
QStringList StderrLines(const std::string& AText)
{
    return QString::fromStdString(AText).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(LoggerTest, Logger_Should_DropLinesAndGoOn_When_TheDaysFileIsAFullDevice)
{
    // /dev/full can be opened, but each write to it fails for lack of space. The link gives it the
    // name of the first day's file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), LogPath("2026_03_09")));
    ::testing::internal::CaptureStderr();
    {
        // The inner block destroys the logger before standard error is collected, so messages from
        // its destruction would be counted and the closing lines are in the new file.
        auto logger = Create();
        logger->OutMessage(0, lmtInfo, QStringLiteral("dropped"));
        logger->SetLevel(1);
        logger->OutMessage(0, lmtInfo, QStringLiteral("dropped too"));
        // The next day's file is a new start.
        FClock.Advance(3000);
        logger->OutMessage(0, lmtInfo, QStringLiteral("after midnight"));
    }
    const QStringList told = StderrLines(::testing::internal::GetCapturedStderr());
    // Several lines failed that day, but the trouble is told just once.
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Grabwire: cannot write the log \"")
                                   + LogPath("2026_03_09") + u'"'));
    // The continue lines, the message, the finished line and its two empty lines.
    const QStringList lines = Lines(LogPath("2026_03_10"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("] ---------- Log Continue: ")));
    // The level was set while nothing could be written, and it still holds in the new file.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] ---------- Log Level: 01")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] after midnight")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("---------- Log Finished: ")));
}

// A small file system of its own (tmpfs), which the test fills; unmounted when it goes.
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const QString& AFolder)
        : FFolder(QFile::encodeName(AFolder))
        , FMounted(::geteuid() == 0
                   && ::mount("tmpfs", FFolder.constData(), "tmpfs", 0, "size=64k") == 0)
    {
    }
    ~TSmallFileSystem()
    {
        // A detached unmount goes through even if a file in it is still open. It has to happen
        // before the fixture removes its temporary folder, and does, since the test's local
        // objects die before the fixture's members.
        if (FMounted) {
            ::umount2(FFolder.constData(), MNT_DETACH);
        }
    }
    // A copy would unmount the folder a second time.
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Mounted() const { return FMounted; }
    // Writes a filler file until the file system has no room left.
    void Fill(const QString& AFileName) const
    {
        QFile filler(AFileName);
        // Unbuffered, so that each write reaches the file system and its result tells at once
        // whether the block fitted. With a buffer, write could report success for data that has no
        // room.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) { }
    }

private:
    // Must stay declared before FMounted, whose initialiser passes this path to mount; members are
    // initialised in the order of declaration.
    QByteArray FFolder;
    bool FMounted;
};

TEST_F(LoggerTest, Logger_Should_StopAtAFullDiskAndStartAgainWithTheNextDaysFile)
{
    const QString folder = FDir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const TSmallFileSystem disk(folder);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (the test needs root)";
    }
    const QString filler = folder + QStringLiteral("/filler");
    ::testing::internal::CaptureStderr();
    {
        auto logger = MakeIntf<TVxLogger>(folder, QStringLiteral("Test.log"), false, true,
                                          TVxLogger::MaxFileSizeLimit, FClock.Function());
        logger->OutMessage(0, lmtInfo, QStringLiteral("written"));
        // The filler stays on the disk after Fill returns and keeps the space taken until the test
        // removes it.
        disk.Fill(filler);
        // Longer than what is left of the file's last block.
        const QString lost(8192, u'l');
        logger->OutMessage(0, lmtInfo, lost);
        logger->OutMessage(0, lmtInfo, lost);
        // There is room again, but the logger does not try the same day's file any more; the line
        // that follows must not appear in it.
        QFile::remove(filler);
        logger->OutMessage(0, lmtInfo, QStringLiteral("same day, still stopped"));
        FClock.Advance(3000);
        logger->OutMessage(0, lmtInfo, QStringLiteral("next day"));
    }
    const QStringList told = StderrLines(::testing::internal::GetCapturedStderr());
    // Two lines were lost to the full disk and a third was skipped, yet there is a single message.
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("No space left on device")));

    // A stopped file keeps its daily name at the change of day instead of becoming an .lbk. Lines
    // drops what follows the last CR LF, so a partly written piece of the lost line would not show
    // up here.
    const QStringList first = Lines(folder + QStringLiteral("/Test.log_2026_03_09.log"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.last().endsWith(QStringLiteral("] written")));
    const QStringList next = Lines(folder + QStringLiteral("/Test.log_2026_03_10.log"));
    // Two opening lines, the message, the finished line and its two empty lines.
    ASSERT_EQ(next.size(), 6);
    EXPECT_TRUE(next[2].endsWith(QStringLiteral("] next day")));
}

class VxLogTest : public LoggerTest {
protected:
    void SetUp() override { SetVxLogger(Create()); }
    // Releases the global logger while the folder and the clock still exist; its closing line
    // needs both.
    void TearDown() override { SetVxLogger({}); }
    // Meant to be read while the logger lives, as the closing lines would otherwise come last.
    QString LastLine() const { return Lines(LogPath("2026_03_09")).last(); }
};

TEST_F(VxLogTest, VxLog_Should_WriteAFallback_When_TheFormatDoesNotFit)
{
    // Two placeholders and one argument: the call must not throw, and the raw pattern is logged so
    // that the faulty call can be found.
    VxLog(QStringLiteral("%s and %s"), {QStringLiteral("one")});
    EXPECT_TRUE(LastLine().endsWith(QStringLiteral("] VxLog invalid arguments for: %s and %s")));
    VxLog(QStringLiteral("%d of %d"), {1, 2});
    EXPECT_TRUE(LastLine().endsWith(QStringLiteral("] 1 of 2")));
}

TEST_F(VxLogTest, VxLogException_Should_NameTheClassContextAndMessage)
{
    // A context without arguments is put in as it stands, so the blanks around it are the
    // caller's. With arguments it is a pattern, set off by a full stop and a colon.
    VxLogException(EConvertError(QStringLiteral("bad value")), QStringLiteral(" TConfig.Load "));
    EXPECT_TRUE(LastLine().endsWith(
        QStringLiteral("] EXCEPTION \"EConvertError\" TConfig.Load : bad value")));

    VxLogException(std::runtime_error("boom"), QStringLiteral("file %s"),
                   {QStringLiteral("a.xml")});
    EXPECT_TRUE(LastLine().endsWith(
        QStringLiteral("] EXCEPTION \"std::runtime_error\". file a.xml: boom")));

    // Text does not fit %d, so the context cannot be built; the class and the message of the
    // exception must reach the log all the same.
    VxLogException(EInOutError(QStringLiteral("disk")), QStringLiteral("file %d"),
                   {QStringLiteral("x")});
    EXPECT_TRUE(LastLine().endsWith(QStringLiteral(
        "] EXCEPTION \"EInOutError\". VxLogException invalid arguments for: file %d: disk")));
}

TEST_F(VxLogTest, VxLogException_Should_PassOverTheSilentAbort)
{
    // A marker: both forms of VxLogException follow with an EAbort, and this line must still be
    // the last one.
    VxLog(QStringLiteral("before"));
    VxLogException(EAbort(QStringLiteral("Operation aborted")),
                   QStringLiteral(" TMenuForm.Abort "));
    VxLogException(EAbort(QStringLiteral("Operation aborted")), QStringLiteral("file %s"),
                   {QStringLiteral("a.xml")});
    EXPECT_TRUE(LastLine().endsWith(QStringLiteral("] before")));
}

TEST_F(VxLogTest, VxLog_Should_LeaveErrnoAsItWas)
{
    // Callers may log between a failed system call and their look at errno. Two different values
    // are tried, one with a plain message and one with a formatted one.
    errno = ENOENT;
    VxLog(QStringLiteral("message"));
    EXPECT_EQ(errno, ENOENT);
    errno = EACCES;
    VxLog(QStringLiteral("%s"), {QStringLiteral("formatted")});
    EXPECT_EQ(errno, EACCES);
}

TEST(VxLogWithoutLogger, VxLog_Should_DoNothing_When_NoLoggerIsSet)
{
    // Cleared here explicitly, so the test does not depend on what ran before it. Returning from
    // the calls without a crash is the whole check.
    SetVxLogger({});
    VxLog(QStringLiteral("nowhere"));
    VxLogException(EAbort(QStringLiteral("x")), QStringLiteral(" ctx "));
    SUCCEED();
}

} // namespace
