#include "Utils/BitmapFiles.h"
#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace grabwire;

namespace {

// Sets the process umask for one test, as a user's shell may have it.
class TUmaskScope {
public:
    explicit TUmaskScope(mode_t AMask)
        : FSaved(::umask(AMask))
    {
    }
    ~TUmaskScope() { ::umask(FSaved); }
    TUmaskScope(const TUmaskScope&) = delete;
    TUmaskScope& operator=(const TUmaskScope&) = delete;

private:
    mode_t FSaved;
};

mode_t ModeOf(const QString& APath)
{
    struct stat info { };
    EXPECT_EQ(::lstat(QFile::encodeName(APath).constData(), &info), 0) << APath.toStdString();
    return info.st_mode & 07777;
}

void WriteBytes(const QString& APath, const QByteArray& AData)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(AData), AData.size());
}

void MakeFifo(const QString& APath)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(APath).constData(), 0600), 0);
}

class FileUtilsTest : public ::testing::Test {
protected:
    QString Path(const char* AName) const { return FDir.path() + u'/' + QLatin1String(AName); }
    QTemporaryDir FDir;
};

} // namespace

TEST_F(FileUtilsTest, ReadRegularFile_Should_ReadWholeFilesUpToTheLimit)
{
    WriteBytes(Path("a"), QByteArray("0123456789"));
    EXPECT_EQ(ReadRegularFile(Path("a")), QByteArray("0123456789"));
    EXPECT_EQ(ReadRegularFile(Path("a"), 10), QByteArray("0123456789"));
    EXPECT_THROW(ReadRegularFile(Path("a"), 9), EInOutError);
    WriteBytes(Path("empty"), {});
    EXPECT_TRUE(ReadRegularFile(Path("empty")).isEmpty());
}

// None of these may block or be read: the call returns with an error at once.
TEST_F(FileUtilsTest, ReadRegularFile_Should_RefuseWhatIsNoRegularFile)
{
    MakeFifo(Path("fifo"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Path("zero")));
    ASSERT_TRUE(QFile::link(Path("nowhere"), Path("dangling")));
    ASSERT_TRUE(QDir().mkpath(Path("folder")));
    for (const char* name : {"fifo", "zero", "dangling", "folder", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ReadRegularFile(Path(name)), EInOutError);
    }
}

TEST_F(FileUtilsTest, AppendToRegularFile_Should_CreateAPrivateFileAndRefuseAFifo)
{
    const TUmaskScope mask(022);
    AppendToRegularFile(Path("args"), "a\r\n");
    AppendToRegularFile(Path("args"), "b\r\n");
    EXPECT_EQ(ReadRegularFile(Path("args")), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(ModeOf(Path("args")), 0600u);
    // Without a reader a blocking open would wait for one for ever.
    MakeFifo(Path("fifo"));
    EXPECT_THROW(AppendToRegularFile(Path("fifo"), "x"), EInOutError);
}

TEST_F(FileUtilsTest, MoveDamagedFileAside_Should_KeepEveryDamagedFileUnderItsOwnName)
{
    WriteBytes(Path("Grabwire.cfg"), "first");
    const QString first = MoveDamagedFileAside(Path("Grabwire.cfg"));
    WriteBytes(Path("Grabwire.cfg"), "second");
    const QString second = MoveDamagedFileAside(Path("Grabwire.cfg"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("Grabwire.cfg.bad-")));
    EXPECT_EQ(ReadRegularFile(first), QByteArray("first"));
    EXPECT_EQ(ReadRegularFile(second), QByteArray("second"));
    EXPECT_FALSE(QFileInfo::exists(Path("Grabwire.cfg")));
    // A FIFO is renamed, never opened.
    MakeFifo(Path("fifo"));
    EXPECT_FALSE(MoveDamagedFileAside(Path("fifo")).isEmpty());
    EXPECT_TRUE(MoveDamagedFileAside(Path("missing")).isEmpty());
}

TEST_F(FileUtilsTest, RemoveStaleTemporaryFiles_Should_RemoveOnlyGeneratedNamesOfEarlierRuns)
{
    const QStringList generated{
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}.zip"),
        QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}.zip.tmp"),
        QStringLiteral("{7c9e6679-7425-40de-944b-e07fc1f90ae7}.png"),
        QStringLiteral("{7c9e6679-7425-40de-944b-e07fc1f90ae8}"),
    };
    const QStringList others{
        QStringLiteral("SendtTo.txt"),
        QStringLiteral("SendtTo.txt.lock"),
        QStringLiteral("ScreenShot.bmp"),
        QStringLiteral("{not-a-guid}.zip"),
        QStringLiteral("x{7c9e6679-7425-40de-944b-e07fc1f90ae7}.png"),
    };
    for (const QString& name : generated + others) {
        WriteBytes(FDir.path() + u'/' + name, "x");
    }
    // A folder of links to names that are not UTF-8 goes with what it holds, never what the
    // links point to.
    const QString links = FDir.path() + QStringLiteral("/{7c9e6679-7425-40de-944b-e07fc1f90ae9}");
    ASSERT_TRUE(QDir().mkpath(links));
    WriteBytes(Path("target.txt"), "kept");
    ASSERT_TRUE(QFile::link(Path("target.txt"), links + QStringLiteral("/link.txt")));
    const QDateTime cutoff = QDateTime::currentDateTime().addSecs(5);
    EXPECT_EQ(RemoveStaleTemporaryFiles(FDir.path(), cutoff), generated.size() + 1);
    QStringList left = QDir(FDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected = others;
    expected << QStringLiteral("target.txt");
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadRegularFile(Path("target.txt")), QByteArray("kept"));

    // What this run made after its start is not stale.
    WriteBytes(FDir.path() + u'/' + generated.first(), "new");
    EXPECT_EQ(RemoveStaleTemporaryFiles(FDir.path(), QDateTime::currentDateTime().addSecs(-5)), 0);
}

// A pattern told the program's temporary names before the scan did: each name is judged as the
// pattern judged it, but for the one change checked after the table.
TEST_F(FileUtilsTest, IsGeneratedTemporaryName_Should_JudgeEachNameAsThePattern)
{
    const QRegularExpression pattern(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\}(?:\\.[^/]*)?$"));
    const QString guid = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    const QStringList names{
        QString(),
        guid,
        QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"),
        QStringLiteral("{0f8FaD5b-D9cB-469f-A165-70867728950E}"),
        QStringLiteral("{00000000-0000-0000-0000-000000000000}"),
        guid + QStringLiteral(".zip"),
        guid + QStringLiteral(".zip.tmp"),
        guid + QStringLiteral("."),
        guid + QStringLiteral(".."),
        guid + QStringLiteral(".a b"),
        guid + QStringLiteral(".\u00fc\U0001F600"),
        guid + QStringLiteral(".png\n"),
        guid + QStringLiteral(".\n"),
        guid + QStringLiteral(".a\nb"),
        guid + QStringLiteral(".a/b"),
        guid + QStringLiteral("./"),
        guid + QStringLiteral(".zip/"),
        guid + QStringLiteral("/"),
        guid + QStringLiteral("zip"),
        guid + QStringLiteral(" .zip"),
        guid + QStringLiteral("\n.zip"),
        guid + QStringLiteral("\r"),
        guid + QStringLiteral("\n\n"),
        guid + QStringLiteral("}"),
        guid + QStringLiteral("-"),
        QStringLiteral("{") + guid,
        QStringLiteral("{{0f8fad5b-d9cb-469f-a165-70867728950e}}"),
        QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e"),
        QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e).zip"),
        QStringLiteral("x") + guid,
        QStringLiteral(" ") + guid,
        QStringLiteral("\n") + guid,
        QStringLiteral("{}"),
        QStringLiteral("{"),
        QStringLiteral("}"),
        QStringLiteral("."),
        // Each group a digit short or long, or not hexadecimal.
        QStringLiteral("{0f8fad5-d9cb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5bb-d9cb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9c-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cbb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469ff-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a16-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a1655-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950ee}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-708677289500e}"),
        QStringLiteral("{0f8fad5g-d9cb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950G}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-7086772895 e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-7086772895\uff10e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-7086772895\u0660e}"),
        // The dashes: one missing, one more, one moved, one of another kind.
        QStringLiteral("{0f8fad5bd9cb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a16570867728950e}"),
        QStringLiteral("{0f8fad5b--d9cb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e-}"),
        QStringLiteral("{0f8fad5-bd9cb-469f-a165-70867728950e}"),
        QStringLiteral("{0f8fad5b-d9cb-469f-a165-708677-28950e}"),
        QStringLiteral("{0f8fad5b_d9cb_469f_a165_70867728950e}"),
        QStringLiteral("{0f8fad5b\u2010d9cb-469f-a165-70867728950e}"),
    };
    for (const QString& name : names) {
        EXPECT_EQ(IsGeneratedTemporaryName(name), pattern.match(name).hasMatch())
            << std::unique_ptr<char[]>(QTest::toPrettyUnicode(name)).get();
    }

    // The one change: the pattern's "$" also matched before a last line break, so it took a
    // braced GUID with a line break after it. The program never names a file so.
    const QString lineBreak = guid + u'\n';
    EXPECT_TRUE(pattern.match(lineBreak).hasMatch());
    EXPECT_FALSE(IsGeneratedTemporaryName(lineBreak));
}

// A name the user's system holds in bytes that are not UTF-8 is still reached, under a readable
// name; everything else is the decoded name.
TEST_F(FileUtilsTest, ReachablePath_Should_LinkNamesThatAreNotUtf8)
{
    const QByteArray folder = QFile::encodeName(FDir.path());
    const QByteArray latin1 = folder + "/caf\xE9 menu.txt";
    {
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "menu", 4), 4);
        ::close(fd);
    }
    // Qt cannot name it, so the temporary folder could not remove it.
    const std::unique_ptr<const char, void (*)(const char*)> remover(
        latin1.constData(), [](const char* APath) { ::unlink(APath); });
    const QString aliases = Path("Temp");
    const QString reached = ReachablePath(latin1, aliases);
    EXPECT_TRUE(reached.startsWith(aliases + QStringLiteral("/{"))) << reached.toStdString();
    EXPECT_EQ(QFileInfo(reached).fileName(), QStringLiteral("caf\uFFFD menu.txt"));
    EXPECT_EQ(ReadRegularFile(reached), QByteArray("menu"));

    const QByteArray utf8 = folder + "/caf\xC3\xA9.txt";
    EXPECT_EQ(ReachablePath(utf8, aliases), FDir.path() + QStringLiteral("/café.txt"));
    // A missing name is left as it is, to be reported missing.
    EXPECT_EQ(ReachablePath(folder + "/gone\xE9", aliases),
              FDir.path() + QStringLiteral("/gone\uFFFD"));
}

TEST_F(FileUtilsTest, MakePrivateFolder_Should_GiveTheOwnerAloneAccessWhateverTheUmask)
{
    const TUmaskScope mask(0);
    ASSERT_TRUE(QDir().mkpath(Path("old")));
    ASSERT_EQ(ModeOf(Path("old")), 0777u);
    ASSERT_TRUE(MakePrivateFolder(Path("old")));
    EXPECT_EQ(ModeOf(Path("old")), 0700u);
    ASSERT_TRUE(MakePrivateFolder(Path("new/Temp")));
    EXPECT_EQ(ModeOf(Path("new/Temp")), 0700u);
}

TEST_F(FileUtilsTest, SaveBitmap_Should_WriteTemporaryPicturesForTheOwnerAlone)
{
    const TUmaskScope mask(0);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const int format : {ufPNG, ufJPEG, ufAuto}) {
        const QString file = SaveBitmap(picture, format, FDir.path() + u'/');
        EXPECT_EQ(ModeOf(file), 0600u) << format;
    }
}

TEST_F(FileUtilsTest, Log_Should_BeForTheOwnerAloneAlsoWhenAnOlderRunLeftItOpen)
{
    const TUmaskScope mask(0);
    {
        const IPtr<TVxLogger> logger = MakeIntf<TVxLogger>(
            FDir.path(), QStringLiteral("Fresh.log"), false, false, TVxLogger::MaxFileSizeLimit);
        EXPECT_EQ(ModeOf(logger->FileName()), 0600u);
    }
    WriteBytes(Path("Old.log"), "earlier\n");
    ASSERT_TRUE(QFile::setPermissions(Path("Old.log"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    const IPtr<TVxLogger> logger = MakeIntf<TVxLogger>(FDir.path(), QStringLiteral("Old.log"),
                                                       false, false, TVxLogger::MaxFileSizeLimit);
    EXPECT_EQ(ModeOf(logger->FileName()), 0600u);
}

struct TReadableCase {
    const char* Name;
    bool Readable;
};

TEST_F(FileUtilsTest, UnreadableReason_Should_NameWhatCannotBeSent)
{
    WriteBytes(Path("file.txt"), "x");
    ASSERT_TRUE(QDir().mkpath(Path("folder")));
    MakeFifo(Path("fifo"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Path("zero")));
    ASSERT_TRUE(QFile::link(Path("file.txt"), Path("link.txt")));
    for (const TReadableCase& item : {TReadableCase{"file.txt", true},
                                      {"folder", true},
                                      {"link.txt", true},
                                      {"fifo", false},
                                      {"zero", false},
                                      {"missing", false}}) {
        SCOPED_TRACE(item.Name);
        EXPECT_EQ(UnreadableReason(Path(item.Name)).isEmpty(), item.Readable);
    }
    EXPECT_EQ(UnreadableReason(Path("missing")), QStringLiteral("no such file or folder"));
}

// Only an ordinary user is refused what the permissions forbid.
TEST_F(FileUtilsTest, UnreadableReason_Should_NameAFileWithoutReadPermission)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads every file";
    }
    WriteBytes(Path("secret.txt"), "x");
    ASSERT_TRUE(QFile::setPermissions(Path("secret.txt"), QFileDevice::WriteOwner));
    EXPECT_TRUE(UnreadableReason(Path("secret.txt")).startsWith(QStringLiteral("the file cannot")));
}
