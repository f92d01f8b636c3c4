/*
 * Tests the upload history: new entries go to the front, adding one writes the XML file in the
 * History folder, and Load reads it back. The fixture gives each of its tests fresh folders for
 * data and log and loads an empty history before the test body runs. Several tests then open a
 * second TUploadHistory on the same folder, so that they check what reached the disk and not what
 * the first object still has in memory. Others put a prepared, damaged or special file in place
 * and call Load on it. A separate table covers how the code templates of an upload response are
 * split.
 */
#include "Classes/UploadHistory.h"
#include "Classes/UploadRequest.h"
#include "TestEnvironment.h"
#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace grabwire;

namespace {

class UploadHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the history is created, so messages from the first Load are already
        // caught.
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
        FHistory = MakeIntf<TUploadHistory>(FDir.path() + u'/');
        FHistory->Load();
    }
    // Runs before the fixture's members are destroyed, so the logger is taken out while its folder
    // still exists.
    void TearDown() override { SetVxLogger({}); }

    QString Folder() const { return FDir.path() + QStringLiteral("/History/"); }
    QString FileName() const { return Folder() + QStringLiteral("UploadHistory.xml"); }
    // The content is no real picture, as the tests only ask whether the file exists. QFile creates
    // the file but no folder, so History has to be there already.
    void Touch(const QString& AName) const
    {
        QFile file(Folder() + AName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    QString Log() const
    {
        // The logger is given the name "Test.log" and appends another ".log" to it.
        return QString::fromUtf8(test::ReadAll(FLogDir.filePath(QStringLiteral("Test.log.log"))));
    }

    QTemporaryDir FDir;
    QTemporaryDir FLogDir;
    IPtr<TUploadHistory> FHistory;
};

TEST_F(UploadHistoryTest, Add_Should_PutTheEntryFirst_AndWriteTheFileInItsFormat)
{
    // Has no seconds on purpose: the file stores "2026-03-04 05:06", so seconds would be lost and
    // the comparison after reading would fail.
    const TDateTime moment = EncodeDateTime(2026, 3, 4, 5, 6);
    FHistory->Add(moment, QStringLiteral("http://h/f/1"), QStringLiteral("<a>"),
                  QStringLiteral("[url]"), QStringLiteral("blog"), QStringLiteral("im"),
                  QStringLiteral("wiki"), QStringLiteral("{1}.png"), QStringLiteral("qr"),
                  QStringLiteral("Bild ä.png"), 1234567890123);
    // TDateTime counts in days, so this entry is one day younger than the first.
    FHistory->AddUpload(moment + 1, QStringLiteral("http://h/f/2"), QStringLiteral("_Arch.png"), {},
                        QStringLiteral("b.zip"), 7);
    ASSERT_EQ(int32_t(FHistory->Count()), 2);
    EXPECT_EQ(FHistory->Items(0)->GetURL(), QStringLiteral("http://h/f/2"));
    EXPECT_EQ(FHistory->Items(0)->GetCodeHTML(), QString());

    const QString text = QString::fromUtf8(test::ReadAll(FileName()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<History Version=\"1\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Items Count=\"2\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<HistoryItem Version=\"1\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<DateTime>2026-03-04 05:06</DateTime>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Size>1234567890123</Size>")));
    // The order in the file is the order in memory, with the newest entry first.
    EXPECT_LT(text.indexOf(QStringLiteral("http://h/f/2")),
              text.indexOf(QStringLiteral("http://h/f/1")));

    IPtr<TUploadHistory> read = MakeIntf<TUploadHistory>(FDir.path() + u'/');
    read->Load();
    ASSERT_EQ(int32_t(read->Count()), 2);
    // The entry added first is now at index 1, because the second one was put in front of it.
    const IPtr<IUploadHistoryRec> rec = read->Items(1);
    EXPECT_EQ(rec->GetURL(), QStringLiteral("http://h/f/1"));
    EXPECT_EQ(rec->GetCodeHTML(), QStringLiteral("<a>"));
    EXPECT_EQ(rec->GetCodeForum(), QStringLiteral("[url]"));
    EXPECT_EQ(rec->GetCodeBlog(), QStringLiteral("blog"));
    EXPECT_EQ(rec->GetCodeIM(), QStringLiteral("im"));
    EXPECT_EQ(rec->GetCodeWiki(), QStringLiteral("wiki"));
    EXPECT_EQ(rec->GetThumb(), QStringLiteral("{1}.png"));
    EXPECT_EQ(rec->GetQRCode(), QStringLiteral("qr"));
    EXPECT_EQ(rec->GetOrigName(), QStringLiteral("Bild ä.png"));
    // Well beyond 32 bits, so the size has to stay a 64-bit value all the way through the file.
    EXPECT_EQ(rec->GetSize(), 1234567890123);
    EXPECT_DOUBLE_EQ(rec->GetDateTime(), moment);
}

TEST_F(UploadHistoryTest, TheEntryPastTheLimit_Should_LeaveWithItsThumbnail_SharedIconsStay)
{
    // The oldest entry has its own thumbnail, the second oldest a shared icon.
    Touch(QStringLiteral("{oldest}.png"));
    Touch(QStringLiteral("_Group.png"));
    // A full history, written as the program writes it: newest first, u0 the oldest.
    QByteArray items;
    // AddUpload would write the file once for every entry; building the text here takes a single
    // write. Only the last two entries name a thumbnail.
    for (int i = MaxHistoryCount - 1; i >= 0; --i) {
        const char* thumb = i == 0 ? "{oldest}.png" : i == 1 ? "_Group.png" : "";
        items += QStringLiteral("<HistoryItem Version=\"1\"><URL>u%1</URL><Thumb>%2</Thumb>"
                                "</HistoryItem>")
                     .arg(i)
                     .arg(QLatin1String(thumb))
                     .toUtf8();
    }
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Load goes by the elements it finds, so the number in Count does not decide how many entries
    // are read.
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<History Version=\"1\"><Items Count=\"1000\">"
        + items + "</Items></History>");
    file.close();
    FHistory->Load();
    ASSERT_EQ(int32_t(FHistory->Count()), MaxHistoryCount);
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("{oldest}.png")));

    // One more than the limit, so u0 drops off the end and takes {oldest}.png with it. The last
    // entry is then u1.
    FHistory->AddUpload(5000, QStringLiteral("newest"), {}, {}, {}, 0);
    EXPECT_EQ(int32_t(FHistory->Count()), MaxHistoryCount);
    EXPECT_EQ(FHistory->Items(0)->GetURL(), QStringLiteral("newest"));
    EXPECT_EQ(FHistory->Items(MaxHistoryCount - 1)->GetURL(), QStringLiteral("u1"));
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("{oldest}.png")));

    // Now u1 drops off. It refers to _Group.png, an icon that other entries may use as well, so
    // that file has to stay.
    FHistory->AddUpload(5001, QStringLiteral("newer still"), {}, {}, {}, 0);
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("_Group.png")));

    IPtr<TUploadHistory> read = MakeIntf<TUploadHistory>(FDir.path() + u'/');
    read->Load();
    EXPECT_EQ(int32_t(read->Count()), MaxHistoryCount);
    EXPECT_EQ(read->Items(0)->GetURL(), QStringLiteral("newer still"));
}

TEST_F(UploadHistoryTest, Delete_Should_IgnoreIndexesOutside_AndNeverLeaveTheHistoryFolder)
{
    const QString outside = FDir.path() + QStringLiteral("/keep.png");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Seen from the History folder, this thumbnail name leads to the file created one level above
    // it.
    FHistory->AddUpload(1, QStringLiteral("a"), QStringLiteral("../keep.png"), {}, {}, 0);
    FHistory->AddUpload(2, QStringLiteral("b"), QString(), {}, {}, 0);
    // With two entries the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside.
    // Both calls are ignored without an exception.
    FHistory->Delete(-1);
    FHistory->Delete(2);
    EXPECT_EQ(int32_t(FHistory->Count()), 2);
    // The first call removes "b", the newest entry. That moves "a" to index 0, so the second call
    // is the one that meets the thumbnail name pointing out of the folder.
    FHistory->Delete(0);
    FHistory->Delete(0);
    EXPECT_EQ(int32_t(FHistory->Count()), 0);
    EXPECT_TRUE(QFile::exists(outside));
}

struct TTemplateCase {
    const char* Name;
    QString Templates;
    QString Blog, Forum, IM, Wiki;
};

class CodeTemplates : public ::testing::TestWithParam<TTemplateCase> { };

TEST_P(CodeTemplates, AddResponse_Should_SplitTheUnescapedCodes)
{
    QTemporaryDir dir;
    IPtr<TUploadHistory> history = MakeIntf<TUploadHistory>(dir.path() + u'/');
    history->Load();
    // The element text as the service sends it, its escapes still in it.
    IPtr<TUploadResponse> withTemplates = MakeIntf<TUploadResponse>();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("xml");
    root.append_child("code").text().set("abc");
    root.append_child("url").text().set("http://h/f/abc");
    // pugixml keeps the given text in the tree as it is, so "&lt;" arrives as four characters and
    // has to be turned into "<" while the response is added.
    root.append_child("codeTemplates").text().set(GetParam().Templates.toUtf8().constData());
    TObjectPersist::FromXMLDoc(withTemplates.get(), &doc);

    const IPtr<IUploadHistoryRec> rec = history->AddResponse(
        IPtr<IUploadResponse>(withTemplates.get()), QStringLiteral("_Other.png"), 3,
        QStringLiteral("qr"), QStringLiteral("n.txt"), 5);
    EXPECT_EQ(rec->GetURL(), QStringLiteral("http://h/f/abc"));
    // The HTML code comes from the code element of the response and not from a template.
    EXPECT_EQ(rec->GetCodeHTML(), QStringLiteral("abc"));
    EXPECT_EQ(rec->GetCodeBlog(), GetParam().Blog);
    EXPECT_EQ(rec->GetCodeForum(), GetParam().Forum);
    EXPECT_EQ(rec->GetCodeIM(), GetParam().IM);
    EXPECT_EQ(rec->GetCodeWiki(), GetParam().Wiki);
    EXPECT_EQ(rec->GetQRCode(), QStringLiteral("qr"));
    EXPECT_EQ(rec->GetSize(), 5);
}

// Entries are separated by a tab and a line break, and in each one the code follows the two bars.
// They are handed out by position, as Blog, Forum, IM and Wiki, whatever name stands before the
// bars. When there are fewer than four, the last one serves the remaining places: "B" and "F"
// alone give Forum, IM and Wiki the same "y". Text without bars is itself the code and fills all
// four.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeTemplates,
    ::testing::Values(
        TTemplateCase{
            "ThreeEntriesWithLineBreaks",
            QStringLiteral("Blog||&lt;b&gt;one&lt;/b&gt;\t\nForum||[b]two[/b]\t\nIM||three"),
            QStringLiteral("<b>one</b>"), QStringLiteral("[b]two[/b]"), QStringLiteral("three"),
            QStringLiteral("three")},
        TTemplateCase{"NoBarsNoTabs", QStringLiteral("just text"), QStringLiteral("just text"),
                      QStringLiteral("just text"), QStringLiteral("just text"),
                      QStringLiteral("just text")},
        TTemplateCase{"EscapesInAnyCase", QStringLiteral("B||&LT;a href=&QuOt;x&quot;&Gt;\t\nF||y"),
                      QStringLiteral("<a href=\"x\">"), QStringLiteral("y"), QStringLiteral("y"),
                      QStringLiteral("y")},
        TTemplateCase{"FourEntries", QStringLiteral("Blog||1\t\nForum||2\t\nIM||3\t\nWiki||4"),
                      QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4")}),
    [](const ::testing::TestParamInfo<TTemplateCase>& AInfo) { return AInfo.param.Name; });

TEST_F(UploadHistoryTest, Load_Should_ReadTheItemsThere_WhateverCountSays_AndBadDatesAsZero)
{
    QDir().mkpath(Folder());
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Count says 5 while three items follow, the second has a date that can't be parsed, and the
    // third has neither date nor size.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<History Version=\"1\"><Items "
               "Count=\"5\">"
               "<HistoryItem Version=\"1\"><URL>a</URL><DateTime>2025-01-02 03:04</DateTime>"
               "</HistoryItem>"
               "<HistoryItem Version=\"1\"><URL>b</URL><DateTime>yesterday</DateTime>"
               "<Size>12</Size></HistoryItem>"
               "<HistoryItem Version=\"1\"><URL>c</URL></HistoryItem>"
               "</Items></History>");
    file.close();
    FHistory->Load();
    ASSERT_EQ(int32_t(FHistory->Count()), 3);
    EXPECT_EQ(FHistory->Items(0)->GetURL(), QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(FHistory->Items(0)->GetDateTime(), EncodeDateTime(2025, 1, 2, 3, 4));
    // An unreadable date becomes 0 without costing the entry: its size, which follows the date in
    // the file, is still read.
    EXPECT_DOUBLE_EQ(FHistory->Items(1)->GetDateTime(), 0);
    EXPECT_EQ(FHistory->Items(1)->GetSize(), 12);
    EXPECT_EQ(FHistory->Items(2)->GetURL(), QStringLiteral("c"));
}

TEST_F(UploadHistoryTest, ACorruptFile_Should_BeKeptAside_AndTheHistoryGoOn)
{
    // Breaks off inside a closing tag, so it is not well-formed XML.
    const QByteArray damaged = "<?xml version=\"1.0\"?><History><Items><HistoryItem><URL>a</U";
    // Three ways to be unusable: broken XML, sound XML with the wrong root element, and an empty
    // file.
    for (const QByteArray& content : {damaged, QByteArray("<Other/>"), QByteArray()}) {
        // Each round starts with an empty folder, so a file set aside in the round before can't be
        // counted again.
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        IPtr<TUploadHistory> history = MakeIntf<TUploadHistory>(FDir.path() + u'/');
        history->Load();
        EXPECT_EQ(int32_t(history->Count()), 0);
        const QStringList aside
            = QDir(Folder()).entryList({QStringLiteral("UploadHistory.xml.bad-*")});
        ASSERT_EQ(aside.size(), 1) << content.toStdString();
        // The file set aside must be the damaged one byte for byte, so that nothing in it is lost.
        EXPECT_EQ(test::ReadAll(Folder() + aside.first()), content);

        // Setting the file aside leaves its name free, and the next entry writes a proper file
        // that loads again.
        history->AddUpload(1, QStringLiteral("after"), {}, {}, {}, 0);
        IPtr<TUploadHistory> read = MakeIntf<TUploadHistory>(FDir.path() + u'/');
        read->Load();
        ASSERT_EQ(int32_t(read->Count()), 1);
        EXPECT_EQ(read->Items(0)->GetURL(), QStringLiteral("after"));
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("TUploadHistory.Load")));
}

// A FIFO would block the start for good, a device would be read until memory runs out.
TEST_F(UploadHistoryTest, ASpecialFileInItsPlace_Should_BeSetAsideUnread)
{
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "/dev/zero");
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        if (fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(FileName()).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), FileName()));
        }
        IPtr<TUploadHistory> history = MakeIntf<TUploadHistory>(FDir.path() + u'/');
        // Must come back without reading the file. Otherwise the test itself would hang on the
        // FIFO, which has no writer.
        history->Load();
        EXPECT_EQ(int32_t(history->Count()), 0);
        // QDir leaves FIFOs and devices out of its lists unless QDir::System is given.
        EXPECT_EQ(QDir(Folder())
                      .entryList({QStringLiteral("UploadHistory.xml.bad-*")},
                                 QDir::AllEntries | QDir::System)
                      .size(),
                  1);
        history->AddUpload(1, QStringLiteral("after"), {}, {}, {}, 0);
        // isFile follows links and is false for a FIFO as well as for /dev/zero, so it only holds
        // once a regular file has taken their place.
        EXPECT_TRUE(QFileInfo(FileName()).isFile());
    }
}

TEST_F(UploadHistoryTest, Save_Should_ReplaceTheFileAtomically_LeavingTheOldOneOnFailure)
{
    FHistory->AddUpload(1, QStringLiteral("first"), {}, {}, {}, 0);
    const QByteArray before = test::ReadAll(FileName());
    // Throwing from the hook stops the save at its last step, just before the new file would
    // replace the old one. The hook is static and shared by the whole process, so it is cleared
    // again below.
    TObjectPersist::BeforeReplaceHook
        = [](const QString&) { throw EInOutError(QStringLiteral("stopped before the rename")); };
    // The exception is not swallowed but reaches the caller of AddUpload.
    EXPECT_THROW(FHistory->AddUpload(2, QStringLiteral("second"), {}, {}, {}, 0), EInOutError);
    TObjectPersist::BeforeReplaceHook = nullptr;
    EXPECT_EQ(test::ReadAll(FileName()), before);
    // A count of one means that no half-finished file stays behind next to the history.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 1);
}

} // namespace
