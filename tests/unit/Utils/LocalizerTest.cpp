/*
 * Runs the language-file reader, and the text functions built on it, over small files written
 * afresh for each fixture test and at the end over the shipped files. A TLocalizer is made for a
 * folder and gives its language list; texts stay empty until SetLocaleID picks a language.
 * StrLibTest also installs a localizer and a logger for the free functions to work with, and
 * clears them after each test. Ids are hexadecimal in the files but decimal in the tests, so 016B
 * is 363; likewise locale 0409 is 1033.
 */
#include "TestEnvironment.h"
#include "Utils/Exceptions.h"
#include "Classes/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <unistd.h>

using namespace grabwire;

namespace {

class LocalizerTest : public ::testing::Test {
protected:
    // Writes raw bytes, so byte order marks and line endings reach the reader unchanged.
    void Write(const QString& AName, const QByteArray& AContent)
    {
        QFile file(FDir.filePath(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
    }
    // The letters in front fix the order by name, on which the first-file-wins rule depends: a-
    // and d- both claim 0409, and a- must win.
    void SetUp() override
    {
        Write(QStringLiteral("a-english.lng"),
              "LocaleID=0409\r\nName=English\r\n016B=two_words#$Dthird\r\n0042=_bytes\r\n"
              "0043=0.0_\"KB\"\r\n0044=0.00_\"MB\"\r\n0045=0.00_\"GB\"\r\n"
              "0100=Upload_%s_to_%s\r\n");
        // Differs from the English file in byte order mark, key case and line endings, none of
        // which may matter to the reader.
        Write(QStringLiteral("b-german.lng"),
              "\xEF\xBB\xBF"
              "localeid=0407\nname=Deutsch\n016b=zwei_W\xC3\xB6rter\n");
        // Without a Name the file is not listed, which also makes 0419 the unlisted locale of the
        // tests below.
        Write(QStringLiteral("c-nameless.lng"), "LocaleID=0419\n016B=x\n");
        Write(QStringLiteral("d-second-english.lng"), "LocaleID=0409\nName=Other English\n");
        Write(QStringLiteral("notes.txt"), "LocaleID=0410\nName=Italiano\n");
    }

    QTemporaryDir FDir;
};

TEST_F(LocalizerTest, Languages_Should_ListFilesWithLocaleAndName_FirstFileOfALocaleWinning)
{
    const auto localizer = MakeIntf<TLocalizer>(FDir.path());
    const IPtr<ILanguageList> languages = localizer->Languages();
    // Five files give two languages: the nameless one, the second 0409 and the .txt file drop out.
    ASSERT_EQ(int32_t(languages->Count()), 2);
    EXPECT_EQ(languages->Items(0)->LocaleID(), 0x0409);
    EXPECT_EQ(languages->Items(0)->Name(), QStringLiteral("English"));
    EXPECT_EQ(languages->Items(1)->Name(), QStringLiteral("Deutsch"));
    EXPECT_TRUE(languages->Exists(0x0407));
    EXPECT_FALSE(languages->Exists(0x0419));

    // Refreshing never duplicates.
    languages->RefreshList();
    EXPECT_EQ(int32_t(languages->Count()), 2);
    // For a locale already listed AddItem hands back the existing item, here English, and the new
    // values are dropped.
    EXPECT_EQ(languages->AddItem(0x0409, QStringLiteral("x"), QStringLiteral("y"))->Name(),
              QStringLiteral("English"));
}

// The name filter "*.lng" chose the language files before the extension was compared (a name
// filter is blind to case): each name here is listed exactly where the filter lists it.
TEST(LanguageList, RefreshList_Should_ListTheFilesTheNameFilterListed)
{
    const QTemporaryDir folder;
    const QStringList names{
        QStringLiteral("a.lng"),
        QStringLiteral("X.LNG"),
        QStringLiteral("c.Lng"),
        QStringLiteral("d.lnG"),
        QStringLiteral("notes.lng.txt"),
        QStringLiteral("e.lng.bak"),
        QStringLiteral("f.lng~"),
        QStringLiteral("g.lngx"),
        QStringLiteral("h.ln"),
        QStringLiteral("ilng"),
        QStringLiteral("lng"),
        QStringLiteral("j.lng "),
        QStringLiteral("k .lng"),
        QStringLiteral("l.lng\n"),
        QStringLiteral("line\nbreak.lng"),
        QStringLiteral("m..lng"),
        QStringLiteral("\u00fc.LNG"),
        QStringLiteral("n.\u0142ng"),
        QStringLiteral(".lng"),
        QStringLiteral(".hidden.lng"),
        QStringLiteral("target.txt"),
    };
    // Gives the 21 names locales of their own, 0501 to 0515. With a shared locale the first file
    // would win, and the others would go missing for a reason other than their names.
    int32_t locale = 0x0500;
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(QStringLiteral("LocaleID=%1\nName=%2\n")
                       .arg(++locale, 4, 16, QLatin1Char('0'))
                       .arg(name)
                       .toUtf8());
    }
    // A link is a file of the name it has; a folder is none.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("target.txt")),
                            folder.filePath(QStringLiteral("link.lng"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.lng")));

    const QStringList filtered
        = QDir(folder.path()).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    // Makes sure the reference itself is blind to case; otherwise both lists could agree while
    // leaving out X.LNG.
    ASSERT_TRUE(filtered.contains(QStringLiteral("X.LNG")));
    const IPtr<ILanguageList> languages = MakeIntf<TLocalizer>(folder.path())->Languages();
    QStringList listed;
    for (int32_t i = 0; i < int32_t(languages->Count()); ++i) {
        listed << QFileInfo(languages->Items(i)->FileName()).fileName();
    }
    // Equality of string lists includes order, so the language list must also follow QDir::Name.
    EXPECT_EQ(listed, filtered);
}

TEST_F(LocalizerTest, Text_Should_TurnUnderscoresIntoBlanksAndTheEscapeIntoALineBreak)
{
    const auto localizer = MakeIntf<TLocalizer>(FDir.path());
    EXPECT_EQ(localizer->Text(363), QString()); // no language set yet
    EXPECT_EQ(localizer->GetLocaleID(), 0);
    localizer->SetLocaleID(1033);
    EXPECT_EQ(localizer->Text(363), QStringLiteral("two words\r\nthird"));
    // GetString already turns underscores into blanks; replacing the escape is what Text adds.
    EXPECT_EQ(localizer->GetString(363), QStringLiteral("two words#$Dthird"));
    EXPECT_EQ(localizer->Text(999), QString());
    EXPECT_EQ(localizer->LanguageName(), QStringLiteral("English"));
}

TEST_F(LocalizerTest, SetLocaleID_Should_FallBackTo1033_AndKeepTheRequestedId)
{
    const auto localizer = MakeIntf<TLocalizer>(FDir.path());
    // 1049 is 0x0419, which is unlisted here, so the texts come from 1033 while GetLocaleID still
    // reports 1049.
    localizer->SetLocaleID(1049);
    EXPECT_EQ(localizer->GetLocaleID(), 1049);
    EXPECT_EQ(localizer->Text(363), QStringLiteral("two words\r\nthird"));

    localizer->SetLocaleID(0x0407);
    EXPECT_EQ(localizer->Text(363), QStringLiteral("zwei Wörter"));
}

TEST_F(LocalizerTest, TextIn_Should_ReadAnotherLanguage_AndBeEmptyForUnlistedOnes)
{
    const auto localizer = MakeIntf<TLocalizer>(FDir.path());
    localizer->SetLocaleID(1033);
    EXPECT_EQ(localizer->TextIn(363, 0x0407), QStringLiteral("zwei Wörter"));
    EXPECT_EQ(localizer->TextIn(363, 1033), QStringLiteral("two words\r\nthird"));
    // Unlike SetLocaleID, TextIn does not fall back to 1033: an unlisted locale gives an empty
    // text.
    EXPECT_EQ(localizer->TextIn(363, 0x0419), QString());
}

TEST_F(LocalizerTest, Create_Should_Fail_When_TheFolderIsMissing)
{
    // Caught by hand because the message is checked as well as the type; FAIL is reached if the
    // constructor returns normally.
    try {
        MakeIntf<TLocalizer>(FDir.filePath(QStringLiteral("missing")));
        FAIL() << "no error";
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Localization files not found"));
    }
}

class StrLibTest : public LocalizerTest {
protected:
    void SetUp() override
    {
        // The language files must exist before the localizer below reads the folder.
        LocalizerTest::SetUp();
        auto localizer = MakeIntf<TLocalizer>(FDir.path());
        localizer->SetLocaleID(1033);
        SetStrLibLocalizer(localizer);
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
    }
    // Both objects are shared beyond this fixture, so left in place they would reach later tests.
    // They are cleared here, before the fixture's folders are deleted.
    void TearDown() override
    {
        SetStrLibLocalizer({});
        SetVxLogger({});
    }
    // The logger is given the name Test.log and writes to Test.log.log, hence the doubled
    // extension.
    QString Log() const
    {
        return QString::fromUtf8(test::ReadAll(FLogDir.filePath(QStringLiteral("Test.log.log"))));
    }
    QTemporaryDir FLogDir;
};

TEST_F(StrLibTest, StrLibFormat_Should_FillTheText_OrGiveEmptyTextAndALogLine)
{
    EXPECT_EQ(StrLibFormat(256, {QStringLiteral("a.png"), QStringLiteral("Grabwire")}),
              QStringLiteral("Upload a.png to Grabwire"));
    // One argument for two %s: the error does not reach the caller, who gets an empty text, and it
    // shows up in the log instead.
    EXPECT_EQ(StrLibFormat(256, {QStringLiteral("a.png")}), QString());
    EXPECT_TRUE(Log().contains(QStringLiteral("EXCEPTION \"EConvertError\" StrLibFormat : ")));
}

TEST_F(StrLibTest, SizeToStr_Should_UseTheLanguagesUnitsAndPatterns)
{
    EXPECT_EQ(SizeToStr(999), QStringLiteral("999 bytes"));
    EXPECT_EQ(SizeToStr(1024), QStringLiteral("1.0 KB"));
    // 1023999 / 1024 is 999.999, which one decimal rounds up to 1000.0; the value stays in KB all
    // the same.
    EXPECT_EQ(SizeToStr(1023999), QStringLiteral("1000.0 KB"));
    EXPECT_EQ(SizeToStr(1048576 * 5 / 2), QStringLiteral("2.50 MB"));
    // The LL is needed: 3 * 1073741824 is 3221225472, too large for a 32-bit int.
    EXPECT_EQ(SizeToStr(1073741824LL * 3), QStringLiteral("3.00 GB"));
    SetStrLibLocalizer({});
    // The unit texts come from the localizer, so without one the bare number remains.
    EXPECT_EQ(SizeToStr(999), QStringLiteral("999"));
}

// While it lives, the process acts as a user who is not the files' owner ("nobody"), when it
// runs as root: the file mode alone does not keep root from reading a file. The saved user id
// stays root's, so the destructor can switch back.
class TUnprivilegedScope {
public:
    // For an ordinary user the first half is false and setresuid is not called. FSwitched also
    // stays false when the switch fails, so the destructor undoes just what was done.
    TUnprivilegedScope()
        : FSwitched(::geteuid() == 0 && ::setresuid(kNobody, kNobody, 0) == 0)
    {
    }
    ~TUnprivilegedScope()
    {
        if (FSwitched && ::setresuid(0, 0, 0) != 0) {
            std::abort(); // the rest of the run would not be root's
        }
    }
    // A copy's destructor would switch back to root while the first scope is still meant to hold.
    TUnprivilegedScope(const TUnprivilegedScope&) = delete;
    TUnprivilegedScope& operator=(const TUnprivilegedScope&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool FSwitched;
};

TEST_F(StrLibTest, RefreshList_Should_LogAndSkipAFileItCannotRead)
{
    // No other .lng file claims 0410, so finding that locale in the list would mean that this file
    // was read.
    Write(QStringLiteral("0-locked.lng"), "LocaleID=0410\nName=Italiano\n");
    const QString locked = FDir.filePath(QStringLiteral("0-locked.lng"));
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    // QTemporaryDir makes its folder for the owner alone. Mode 0755 lets the other user enter and
    // list it, so the locked file is the one thing out of reach.
    ASSERT_TRUE(QFile::setPermissions(FDir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::ExeOther));
    // Declared outside the block so that it outlives the switch of user; the files are read in the
    // constructor, which must run inside the block.
    IPtr<TLocalizer> localizer;
    {
        const TUnprivilegedScope unprivileged;
        // Checks the premise under the switched user. If it fails, the return still runs the
        // scope's destructor and root is restored.
        ASSERT_FALSE(QFileInfo(locked).isReadable()) << "the test cannot make the file unreadable";
        localizer = MakeIntf<TLocalizer>(FDir.path());
    }
    const IPtr<ILanguageList> languages = localizer->Languages();
    EXPECT_EQ(int32_t(languages->Count()), 2);
    EXPECT_FALSE(languages->Exists(0x0410));
    EXPECT_TRUE(Log().contains(QStringLiteral("EXCEPTION \"EInOutError\" TLanguageList.DoRefresh : "
                                              "Cannot open \"")
                               + locked));
}

} // namespace

namespace {

// The shipped language files, as the program finds them next to itself.
TEST(ShippedLanguages, EveryStringId_Should_HaveATextInEveryShippedLanguage)
{
    const auto localizer = MakeIntf<TLocalizer>();
    const IPtr<ILanguageList> languages = localizer->Languages();
    // Both must be listed, or SetLocaleID(1049) would fall back to 1033 and the loop below would
    // check the same texts twice.
    ASSERT_TRUE(languages->Exists(1033));
    ASSERT_TRUE(languages->Exists(1049));

    QFile table(QStringLiteral(GRABWIRE_LANGUAGE_TABLE));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    QList<int> ids;
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#')) {
            // The first field of a line is the id in decimal. toInt gives 0 for anything that is
            // no number, and the loop would then look up id 0.
            ids.append(line.split(' ').first().toInt());
        }
    }
    // An empty or misread table would otherwise let the loops pass without checking anything.
    ASSERT_GT(ids.size(), 100);
    for (const int locale : {1033, 1049}) {
        localizer->SetLocaleID(locale);
        for (const int id : ids) {
            EXPECT_FALSE(localizer->Text(id).isEmpty()) << "id " << id << " locale " << locale;
        }
    }
}

} // namespace
