/*
 * Exercises the file through which one process hands its arguments to another.
 * AppendForwardedArguments adds lines to it, TakeForwardedArguments returns them and deletes the
 * file, and ClassifyForwardedArguments sorts such lines into files and login keys. Each fixture
 * test works in a temporary folder of its own, so no lines leak between tests. The race test runs
 * several writers against one reader and then checks the complete harvest.
 */
#include "Logic/ForwardedArguments.h"
#include "Platform/SendToFile.h"
#include "TestEnvironment.h"
#include "Utils/Exceptions.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace grabwire;

namespace {

class SendToFileTest : public ::testing::Test {
protected:
    // Must stay declared before FFile, whose initializer reads this folder's path.
    QTemporaryDir FDir;
    QString FFile = SendToFileName(FDir.path() + u'/');
};

TEST_F(SendToFileTest, Writers_Should_AppendLinesEndedByCrLf_AndTheReaderTakeAndDeleteThem)
{
    EXPECT_TRUE(FFile.endsWith(QStringLiteral("/SendtTo.txt")));
    AppendForwardedArguments(FFile, {QStringLiteral("/tmp/a b.png"), QStringLiteral("ünï")});
    AppendForwardedArguments(FFile, {QStringLiteral("second")});
    // The text is stored as UTF-8: ü becomes C3 BC and ï becomes C3 AF.
    EXPECT_EQ(test::ReadAll(FFile), QByteArray("/tmp/a b.png\r\n\xC3\xBCn\xC3\xAF\r\nsecond\r\n"));

    EXPECT_EQ(TakeForwardedArguments(FFile),
              QStringList({QStringLiteral("/tmp/a b.png"), QStringLiteral("ünï"),
                           QStringLiteral("second")}));
    EXPECT_FALSE(QFile::exists(FFile));
    // A missing file is the normal idle state and gives an empty list, not an exception.
    EXPECT_TRUE(TakeForwardedArguments(FFile).isEmpty());
}

TEST_F(SendToFileTest, Append_Should_RaiseInOutError_When_TheFolderIsMissing)
{
    const QString missing = FDir.path() + QStringLiteral("/no/SendtTo.txt");
    EXPECT_THROW(AppendForwardedArguments(missing, QStringList(QStringLiteral("x"))), EInOutError);
}

// Another program's FIFO in the file's place blocks neither side, and is cleared so that the
// next arguments come through.
TEST_F(SendToFileTest, AFifoInTheFilesPlace_Should_BlockNeitherWriterNorReader)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(FFile).constData(), 0600), 0);
    EXPECT_THROW(AppendForwardedArguments(FFile, QStringList(QStringLiteral("x"))), EInOutError);
    EXPECT_TRUE(TakeForwardedArguments(FFile).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(FFile));
    AppendForwardedArguments(FFile, QStringList(QStringLiteral("after")));
    EXPECT_EQ(TakeForwardedArguments(FFile), QStringList(QStringLiteral("after")));
}

// Writers that start in quick succession while the reader takes the file: every argument arrives
// exactly once.
TEST_F(SendToFileTest, Arguments_Should_NeverBeLost_When_WritersAndTheReaderRace)
{
    constexpr int kWriters = 6;
    constexpr int kBatches = 40;
    std::atomic<bool> writing{true};
    QStringList taken;
    std::thread reader([&] {
        while (writing) {
            taken += TakeForwardedArguments(FFile);
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, w] {
            for (int b = 0; b < kBatches; ++b) {
                AppendForwardedArguments(FFile,
                                         {QStringLiteral("w%1 b%2 first").arg(w).arg(b),
                                          QStringLiteral("w%1 b%2 second").arg(w).arg(b)});
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    // Cleared only after the writers are joined, so nothing is appended after the final take
    // below. That take collects what arrived after the reader's last pass, and it may touch the
    // list because the reader has been joined by then.
    writing = false;
    reader.join();
    taken += TakeForwardedArguments(FFile);

    // 6 writers x 40 batches x 2 lines = 480. The count rules out losses, and the set of equal
    // size rules out duplicates.
    EXPECT_EQ(taken.size(), kWriters * kBatches * 2);
    EXPECT_EQ(QSet<QString>(taken.begin(), taken.end()).size(), taken.size());
    // The two lines of one writer's call stay together and in order.
    for (qsizetype i = 0; i + 1 < taken.size(); i += 2) {
        ASSERT_TRUE(taken[i].endsWith(QStringLiteral(" first")));
        // chopped(6) removes " first", so "w0 b3 first" must be followed by "w0 b3 second".
        EXPECT_EQ(taken[i + 1], taken[i].chopped(6) + QStringLiteral(" second"));
    }
}

TEST(ForwardedArguments, Classify_Should_SplitFilesLoginReturnsAndUnknownLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    // Only the file's existence matters here, so it stays empty.
    QFile(file).open(QIODevice::WriteOnly);
    const QString padded = QStringLiteral("  ") + dir.path() + QStringLiteral("  ");

    const TForwardedRequest request = ClassifyForwardedArguments(
        {file, padded, QStringLiteral("grabwire://app/login?x=1&key=abc123"),
         QStringLiteral("https://example.org//app"), dir.filePath(QStringLiteral("gone.png")),
         QString()});
    // The padded folder counts as existing in spite of its spaces, and is passed on with them.
    EXPECT_EQ(request.Files, QStringList({file, padded}));
    // A key parameter is cut out of its address, while an address without one is kept whole. The
    // missing picture and the empty line end up in neither list.
    EXPECT_EQ(request.LoginKeys,
              QStringList({QStringLiteral("abc123"), QStringLiteral("https://example.org//app")}));
}

} // namespace
