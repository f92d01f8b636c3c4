/*
 * Checks helper functions for text, versions, dates, file sizes, folders and desktop shortcuts
 * against fixed expected values. Tables of input and expected result feed the parameterised tests,
 * which run once per row, while the file tests build small trees in temporary directories. The
 * folder and shortcut tests depend on the XDG variables of the test environment, and the shortcut
 * is really written below that data folder.
 */
#include "Platform/SpecialFolders.h"
#include "TestEnvironment.h"
#include "Utils/Exceptions.h"
#include "Utils/Utils.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace grabwire;

namespace {

// Returns void because a failing ASSERT_TRUE leaves the function with a plain return.
void WriteBytes(const QString& AFileName, qsizetype ASize)
{
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QFile closes itself when it goes out of scope, so the full size is on disk once the helper
    // returns.
    file.write(QByteArray(ASize, 'x'));
}

// No language is loaded here, so every unit text and pattern is empty: the bytes word adds
// nothing and an empty number pattern shows the value in general form. Which divisor was used
// is still visible in the number.
struct TSizeCase {
    int64_t Size;
    const char* Expected;
};

class SizeToStrCases : public ::testing::TestWithParam<TSizeCase> { };

TEST_P(SizeToStrCases, SizeToStr_Should_PickTheUnitByTheWholeQuotient)
{
    EXPECT_EQ(SizeToStr(GetParam().Size), QString::fromLatin1(GetParam().Expected));
}

// A unit is used while the whole quotient is below 1000, not 1024. So 999 stays in bytes, but 1000
// is already divided by 1024 and gives 0.9765625. 1023999 / 1024 has the whole part 999 and keeps
// that divisor; 1024000 / 1024 is 1000, so the next divisor, 1048576, applies. Zero and negative
// sizes give "-".
INSTANTIATE_TEST_SUITE_P(
    Table, SizeToStrCases,
    ::testing::Values(TSizeCase{0, "-"}, TSizeCase{-1, "-"}, TSizeCase{999, "999"},
                      TSizeCase{1000, "0.9765625"}, TSizeCase{1024, "1"},
                      TSizeCase{1023999, "999.9990234375"}, TSizeCase{1024000, "0.9765625"},
                      TSizeCase{1048575999, "999.999999046326"}, TSizeCase{1048576000, "0.9765625"},
                      TSizeCase{5368709120, "5"}),
    ::grabwire::test::TCaseName());

struct THotKeyCase {
    int Value;
    const char* Expected;
};

class HotKeyCases : public ::testing::TestWithParam<THotKeyCase> { };

TEST_P(HotKeyCases, HotKeyToStr_Should_ListModifiersThenKey)
{
    EXPECT_EQ(HotKeyToStr(GetParam().Value), QString::fromLatin1(GetParam().Expected));
}

// The low byte is the key and the bits above it are modifiers: 2113 is 2048 (Win) + 65 (A), and
// 3137 adds 1024 for Shift. The order of the text is fixed and does not follow the bits, as Ctrl
// (512) comes before Alt (256). A key without a name leaves the modifiers and the separator, as in
// "Shift + "; zero and negative values give an empty text.
INSTANTIATE_TEST_SUITE_P(Table, HotKeyCases,
                         ::testing::Values(THotKeyCase{2113, "Win + A"},
                                           THotKeyCase{525, "Ctrl + ENTER"},
                                           THotKeyCase{3137, "Shift + Win + A"},
                                           THotKeyCase{256 + 512 + 112, "Ctrl + Alt + F1"},
                                           THotKeyCase{123, "F12"}, THotKeyCase{44, "PrtScr"},
                                           THotKeyCase{1024 + 20, "Shift + "}, THotKeyCase{0, ""},
                                           THotKeyCase{-5, ""}),
                         ::grabwire::test::TCaseName());

struct TVersionCase {
    const char* Text;
    TFileVersion Expected;
};

class StrToVersionCases : public ::testing::TestWithParam<TVersionCase> { };

TEST_P(StrToVersionCases, StrToVersion_Should_ParseFourParts)
{
    EXPECT_EQ(StrToVersion(QString::fromLatin1(GetParam().Text)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrToVersionCases,
    ::testing::Values(TVersionCase{"1.2.3.4", {1, 2, 3, 4}}, TVersionCase{"v1.2.3.4", {1, 2, 3, 4}},
                      TVersionCase{"  Version 10.0.1.77 ", {10, 0, 1, 77}},
                      TVersionCase{"2.1", {2, 1, 1, 1}}, TVersionCase{"7", {7, 7, 7, 7}},
                      TVersionCase{"", {0, 0, 0, 0}}, TVersionCase{"1.x.3.4", {1, 0, 3, 4}}),
    ::grabwire::test::TCaseName());

TEST(Version, VersionIsAtLeast_Should_CompareMostSignificantPartFirst)
{
    EXPECT_TRUE(VersionIsAtLeast({1, 2, 3, 4}, {1, 2, 3, 4}));
    EXPECT_TRUE(VersionIsAtLeast({2, 0, 0, 0}, {1, 9, 9, 9}));
    // The first differing part decides: 3 is below 4 in the third place, so the larger fourth part
    // no longer matters. Equal versions count as "at least".
    EXPECT_FALSE(VersionIsAtLeast({1, 2, 3, 4}, {1, 2, 4, 0}));
    EXPECT_FALSE(VersionIsAtLeast({0, 9, 9, 9}, {1, 0, 0, 0}));
}

TEST(Version, ReadFileVersion_Should_FindTheRecordOfAGrabwireProgram)
{
    TFileVersion own;
    GetAppVersion(own);
    EXPECT_EQ(VersionToStr(own).count(u'.'), 3);

    // This test program carries the same record as every program built from the core library.
    TFileVersion read{9, 9, 9, 9};
    ReadFileVersion(GetAppFileName(), read);
    EXPECT_EQ(read, own);

    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.bin"));
    WriteBytes(other, 4096);
    // The variable still holds the version read before, so an empty result proves that a file
    // without a record clears it. The same goes for a missing file, where no error is raised.
    ReadFileVersion(other, read);
    EXPECT_EQ(read, TFileVersion{});
    ReadFileVersion(dir.filePath(QStringLiteral("missing")), read);
    EXPECT_EQ(read, TFileVersion{});
}

TEST(XMLDateTime, XMLStrToDateTime_Should_TakeTheFirstMatchAmidOtherText)
{
    const TDateTime value
        = XMLStrToDateTime(QStringLiteral("at 2024-02-29 23:59 and 2020-01-01 00:00"));
    EXPECT_EQ(DateTimeToQt(value), QDateTime(QDate(2024, 2, 29), QTime(23, 59)));
    EXPECT_EQ(DateTimeToXMLStr(value), QStringLiteral("2024-02-29 23:59"));
}

TEST(XMLDateTime, DateTime_Should_CountDaysFrom1899)
{
    EXPECT_DOUBLE_EQ(XMLStrToDateTime(QStringLiteral("1899-12-30 00:00")), 0.0);
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and noon adds half a day. In the same way the
    // .25 below stands for six in the morning.
    EXPECT_DOUBLE_EQ(XMLStrToDateTime(QStringLiteral("1900-01-01 12:00")), 2.5);
    EXPECT_EQ(DateTimeToXMLStr(45000.25), QStringLiteral("2023-03-15 06:00"));
}

TEST(XMLDateTime, XMLStrToDateTime_Should_RaiseConvertError_When_NoValidDateTime)
{
    try {
        // The one-digit month does not fit the pattern. The exception is caught by hand because
        // its message, which quotes the input, is checked too.
        XMLStrToDateTime(QStringLiteral("2024-1-01 10:00"));
        FAIL() << "no error";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("\"2024-1-01 10:00\" is not valid XML-DateTime string"));
    }
    // These three have the right shape but impossible values: month 13, 30 February and hour 24.
    EXPECT_THROW(XMLStrToDateTime(QStringLiteral("2024-13-01 10:00")), EConvertError);
    EXPECT_THROW(XMLStrToDateTime(QStringLiteral("2024-02-30 10:00")), EConvertError);
    EXPECT_THROW(XMLStrToDateTime(QStringLiteral("2024-02-01 24:00")), EConvertError);
}

TEST(Text, IncludeSuffix_Should_TrimAndAppendOnce)
{
    // Text that is empty after trimming stays empty, so a blank path does not turn into "/".
    EXPECT_EQ(IncludeSuffix(QString(), QStringLiteral("/")), QString());
    EXPECT_EQ(IncludeSuffix(QStringLiteral("   "), QStringLiteral("/")), QString());
    EXPECT_EQ(IncludeSuffix(QStringLiteral(" /tmp "), QStringLiteral("/")),
              QStringLiteral("/tmp/"));
    EXPECT_EQ(IncludeSuffix(QStringLiteral("/tmp/"), QStringLiteral("/")), QStringLiteral("/tmp/"));
}

TEST(Files, FileSizeOf_And_FolderSize_Should_CountFilesOnly)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub/deeper"));
    WriteBytes(dir.filePath(QStringLiteral("a")), 10);
    WriteBytes(dir.filePath(QStringLiteral("sub/b")), 20);
    WriteBytes(dir.filePath(QStringLiteral("sub/deeper/.hidden")), 30);

    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("a"))), 10);
    // A folder gives -1 just like a missing file, while FolderSize reports 0 for a missing folder.
    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("sub"))), -1);
    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("missing"))), -1);
    // 10 + 20 + 30: files at every depth count, hidden ones included, and the folders themselves
    // add nothing.
    EXPECT_EQ(FolderSize(dir.path()), 60);
    EXPECT_EQ(FolderSize(dir.filePath(QStringLiteral("missing"))), 0);
    EXPECT_EQ(FileSizeToStr(dir.filePath(QStringLiteral("missing"))), QStringLiteral("-"));
}

TEST(Folders, SpecialFolders_Should_FollowTheXdgVariables)
{
    // The expected paths are built from the variables as they are at run time, so both must be set
    // before this test runs. The folders end with a slash, which lets callers append a file name
    // directly.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), config + u'/');
    EXPECT_EQ(GetSpecialFolder(CSIDL_SENDTO), data + QStringLiteral("/applications/"));
    EXPECT_EQ(GetSpecialFolder(CSIDL_STARTUP), config + QStringLiteral("/autostart/"));
    EXPECT_EQ(ProgramDataFolder(), config + QStringLiteral("/Grabwire/"));
    EXPECT_EQ(ProgramTempFolder(), config + QStringLiteral("/Grabwire/Temp/"));
    EXPECT_EQ(GetAppPath(), QFileInfo(GetAppFileName()).absolutePath() + u'/');
}

TEST(Shortcut, CreateAppShortcut_Should_WriteADesktopEntryThatStartsThisProgram)
{
    CreateAppShortcut(CSIDL_SENDTO, QStringLiteral("Grabwire"));
    // The file name is the lower-case form of the shortcut's name, while the Name line inside
    // keeps its capitals.
    const QString file = GetSpecialFolder(CSIDL_SENDTO) + QStringLiteral("grabwire.desktop");
    const QString entry = QString::fromUtf8(test::ReadAll(file));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Grabwire\n")));
    // The quotes keep a program path with spaces together as one argument, and %F is the desktop
    // entry code for a list of files. The line breaks in the searched text make sure that it is a
    // whole line.
    EXPECT_TRUE(
        entry.contains(QStringLiteral("\nExec=\"") + GetAppFileName() + QStringLiteral("\" %F\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nPath=") + GetAppPath() + u'\n'));

    // Written again at every start: the old entry is replaced, not appended to.
    CreateAppShortcut(CSIDL_SENDTO, QStringLiteral("Grabwire"));
    EXPECT_EQ(QString::fromUtf8(test::ReadAll(file)), entry);
}

} // namespace
