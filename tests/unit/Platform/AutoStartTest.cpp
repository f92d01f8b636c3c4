/*
 * Checks how the desktop entry that starts the program at login is written, kept, replaced and
 * removed, and how its Exec line is quoted. The fixture points XDG_CONFIG_HOME at a temporary
 * folder, so ApplyAutoStartEntry works there and not in the user's real configuration. The tests
 * then compare the files on disk with the expected text. The quoting cases at the end need no
 * files: they look only at the text AutoStartEntry returns.
 */
#include "Platform/AutoStart.h"
#include "Platform/DesktopEntry.h"
#include "TestEnvironment.h"
#include "TestNames.h"
#include "Utils/Exceptions.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace grabwire;
using namespace grabwire::test;

namespace {

// Each test has its own configuration folder.
class AutoStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable is read as empty and put back as empty in TearDown; the XDG rules
        // treat both alike.
        FSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FRoot.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", FSavedConfigHome); }

    // The autostart folder is not created by the fixture, so switching the entry on has to create
    // it as well.
    QString Folder() const { return FRoot.path() + QStringLiteral("/autostart"); }
    QString Entry() const { return Folder() + QStringLiteral("/grabwire.desktop"); }
    // Hidden entries are listed too, so that a leftover temporary file shows up even if its name
    // starts with a dot. A missing folder gives an empty list.
    QStringList FolderContents() const
    {
        return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir FRoot;
    QByteArray FSavedConfigHome;
};

// The space matters: without quotes a launcher would read this path as the two words /opt/Grab and
// Wire/bin/grabwire.
const QString kProgram = QStringLiteral("/opt/Grab Wire/bin/grabwire");

// Returns the first Exec line with its "Exec=" prefix and without the line break, or an empty
// array if there is none.
QByteArray ExecLine(const QByteArray& AEntry)
{
    for (const QByteArray& line : AEntry.split('\n')) {
        if (line.startsWith("Exec=")) {
            return line;
        }
    }
    return {};
}

TEST_F(AutoStartTest, On_Should_WriteTheEntryForTheProgram)
{
    EXPECT_EQ(AutoStartEntryFileName(), Entry());
    ApplyAutoStartEntry(true, kProgram);

    const QByteArray entry = ReadAll(Entry());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
    for (const char* line : {"Type=Application", "Name=Grabwire", "Terminal=false",
                             "Exec=\"/opt/Grab Wire/bin/grabwire\""}) {
        // The text is split first so that whole lines are compared; an Exec line with anything
        // after the closing quote would not match.
        EXPECT_TRUE(entry.split('\n').contains(line)) << line << "\n" << entry.toStdString();
    }
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(Entry()).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: 0644 lets the owner write and
    // everyone read.
    EXPECT_EQ(status.st_mode & 0777, 0644U);
    EXPECT_EQ(FolderContents(), QStringList(QStringLiteral("grabwire.desktop")));
}

TEST_F(AutoStartTest, OnWithoutPath_Should_NameTheRunningProgram)
{
    ApplyAutoStartEntry(true);
    EXPECT_EQ(ExecLine(ReadAll(Entry())), "Exec=" + QuoteExecArgument(GetAppFileName()).toUtf8());
    // The default program has to be absolute, since a relative one is refused.
    EXPECT_TRUE(QDir::isAbsolutePath(GetAppFileName()));
}

TEST_F(AutoStartTest, OnAgain_Should_LeaveAnIdenticalEntryUntouched)
{
    ApplyAutoStartEntry(true, kProgram);
    struct stat before { };
    ASSERT_EQ(::stat(QFile::encodeName(Entry()).constData(), &before), 0);

    ApplyAutoStartEntry(true, kProgram);

    struct stat after { };
    ASSERT_EQ(::stat(QFile::encodeName(Entry()).constData(), &after), 0);
    // A replacement would be a new file (an atomic write renames a new one over the old).
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The inode alone would miss a rewrite in place, which keeps the inode but moves the
    // modification time.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(AutoStartTest, On_Should_ReplaceAnEntryForAnotherProgram)
{
    ApplyAutoStartEntry(true, QStringLiteral("/old/place/grabwire"));
    ApplyAutoStartEntry(true, kProgram);
    // Comparing the whole file also shows that nothing of the old, different path remains.
    EXPECT_EQ(ReadAll(Entry()), AutoStartEntry(kProgram));
    EXPECT_EQ(FolderContents(), QStringList(QStringLiteral("grabwire.desktop")));
}

TEST_F(AutoStartTest, Off_Should_RemoveTheEntry_AndBeQuietWithoutOne)
{
    ApplyAutoStartEntry(true, kProgram);
    ApplyAutoStartEntry(false, kProgram);
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_NO_THROW(ApplyAutoStartEntry(false, kProgram));
    // Without even the folder.
    ASSERT_TRUE(QDir(Folder()).removeRecursively());
    EXPECT_NO_THROW(ApplyAutoStartEntry(false, kProgram));
    // Switching off must not create the folder as a side effect.
    EXPECT_FALSE(QFile::exists(Folder()));
}

TEST_F(AutoStartTest, RelativeProgram_Should_BeRefused)
{
    EXPECT_THROW(ApplyAutoStartEntry(true, QStringLiteral("bin/grabwire")), EArgumentException);
    EXPECT_FALSE(QFile::exists(Entry()));
}

// The folder cannot take the entry (also for root, who passes permission bits): the error names
// the entry and nothing half-written is left.
TEST_F(AutoStartTest, AutostartFolderThatIsAFile_Should_RaiseAndWriteNothing)
{
    QFile blocker(Folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    try {
        ApplyAutoStartEntry(true, kProgram);
        // FAIL() records the failure and returns from the test; with no exception raised, the
        // handler below is skipped.
        FAIL() << "no error";
    } catch (const EInOutError& E) {
        EXPECT_TRUE(E.Message().contains(Folder())) << E.Message().toStdString();
    }
    // The blocking file must keep its content, and the listing of the root shows that no temporary
    // file was put beside it.
    EXPECT_EQ(ReadAll(Folder()), QByteArray("not a folder"));
    EXPECT_EQ(QDir(FRoot.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList(QStringLiteral("autostart")));
}

TEST_F(AutoStartTest, EntryThatCannotBeReplaced_Should_RaiseAndLeaveNoTemporaryFile)
{
    // A folder in the entry's place: the new file cannot be renamed over it, nor removed.
    ASSERT_TRUE(QDir().mkpath(Entry() + QStringLiteral("/inside")));

    try {
        ApplyAutoStartEntry(true, kProgram);
        FAIL() << "no error";
    } catch (const EInOutError& E) {
        EXPECT_TRUE(E.Message().contains(Entry())) << E.Message().toStdString();
    }
    // Only the blocking folder may remain, so the temporary file has to be deleted when the rename
    // fails.
    EXPECT_EQ(FolderContents(), QStringList(QStringLiteral("grabwire.desktop")));
    EXPECT_TRUE(QFileInfo(Entry()).isDir());

    // Switching off is quiet about a missing entry, but one that exists and cannot be removed is
    // an error.
    EXPECT_THROW(ApplyAutoStartEntry(false, kProgram), EInOutError);
    EXPECT_TRUE(QFileInfo(Entry()).isDir());
}

// Exec quoting: each program path and the Exec line that a launcher reads back as exactly that
// path (the quoting rule, then the string escapes, which double every backslash).
struct TExecCase {
    // Name labels the case, Program is the path in UTF-8, and Exec is the expected value after
    // "Exec=", byte for byte as it stands in the file.
    const char* Name;
    const char* Program;
    const char* Exec;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const TExecCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class ExecQuotingCases : public ::testing::TestWithParam<TExecCase> { };

TEST_P(ExecQuotingCases, Entry_Should_QuoteTheProgram)
{
    const TExecCase& param = GetParam();
    EXPECT_EQ(ExecLine(AutoStartEntry(QString::fromUtf8(param.Program))),
              QByteArray("Exec=") + param.Exec);
}

// Two steps explain the backslashes. A double quote becomes \" by the quoting rule and \\" by the
// string escapes; a single backslash becomes two, then four. A percent sign is doubled because
// Exec uses it for field codes. Line breaks and tabs are changed only by the string escapes, so \n
// and \t keep one backslash. The other shell signs and the UTF-8 bytes pass unchanged inside the
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecQuotingCases,
    ::testing::Values(TExecCase{"Plain", "/usr/bin/grabwire", R"("/usr/bin/grabwire")"},
                      TExecCase{"Spaces", "/home/a b/Grab Wire", R"("/home/a b/Grab Wire")"},
                      TExecCase{"DoubleQuote", R"(/a/"q"/g)", R"("/a/\\"q\\"/g")"},
                      TExecCase{"DollarAndBacktick", "/a/$HOME/`x`", R"("/a/\\$HOME/\\`x\\`")"},
                      TExecCase{"Backslash", R"(/a\b)", R"("/a\\\\b")"},
                      TExecCase{"Percent", "/a/100%/g", R"("/a/100%%/g")"},
                      TExecCase{"ShellSigns", "/a/x;y&z|(w)'*?#~<>", R"("/a/x;y&z|(w)'*?#~<>")"},
                      TExecCase{"LineBreakAndTab", "/a/x\ny\tz", R"("/a/x\ny\tz")"},
                      TExecCase{"NonAscii", "/home/\xd0\xaf/\xc3\xbc",
                                "\"/home/\xd0\xaf/\xc3\xbc\""}),
    TCaseName());

} // namespace
