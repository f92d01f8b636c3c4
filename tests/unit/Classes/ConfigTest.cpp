#include "Classes/Config.h"
#include "Classes/ServiceConfig.h"
#include "Platform/ScreenGeometry.h"
#include "TestEnvironment.h"
#include "Utils/DateTime.h"
#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"
#include "Utils/PasswordProtect.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace grabwire;
using namespace grabwire::test;

namespace {

QString Fixture(const char* AName)
{
    return QStringLiteral(GRABWIRE_FIXTURES_DIR "/config/") + QLatin1String(AName);
}

// Each test gets its own program data folder and a logger writing into it.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FRoot.path()));
        FLogger = MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                      TVxLogger::MaxFileSizeLimit);
        SetVxLogger(FLogger);
    }
    void TearDown() override
    {
        TObjectPersist::BeforeReplaceHook = nullptr;
        SetVxLogger({});
        qputenv("XDG_CONFIG_HOME", FSavedConfigHome);
    }

    QString CfgFile() const { return FRoot.path() + QStringLiteral("/Grabwire/Grabwire.cfg"); }
    QString LogText() const { return QString::fromUtf8(ReadAll(FLogger->FileName())); }
    void InstallFixture(const char* AName) const
    {
        QDir().mkpath(FRoot.path() + QStringLiteral("/Grabwire"));
        QFile::remove(CfgFile());
        ASSERT_TRUE(QFile::copy(Fixture(AName), CfgFile()));
        QFile::setPermissions(CfgFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    pugi::xml_node LoadSaved(pugi::xml_document& ADoc) const
    {
        const QByteArray data = ReadAll(CfgFile());
        EXPECT_TRUE(ADoc.load_buffer(data.constData(), data.size()));
        return ADoc.child("GrabwireConfig");
    }

    QTemporaryDir FRoot;
    QTemporaryDir FLogDir;
    QByteArray FSavedConfigHome;
    IPtr<TVxLogger> FLogger;
};

QString Attr(const pugi::xml_node& ANode, const char* AName)
{
    return QString::fromUtf8(ANode.attribute(AName).value());
}

// Every stored value away from its default.
void Fill(IConfig& AConfig)
{
    AConfig.SetLanguage(1049);
    AConfig.SetStartWithWindows(false);
    AConfig.SetShowDropBox(false);
    AConfig.SetInstantUpload(true);
    AConfig.SetSilentMode(true);
    AConfig.SetAutoCheckUpdates(false);
    AConfig.SetTrayClickAction(2);
    AConfig.SetPosXDropBox(120);
    AConfig.SetPosYDropBox(-30);
    AConfig.SetMenuHeight(420);
    for (int32_t i = 1; i <= 6; ++i) {
        AConfig.SetHotKey(i, 1000 + i);
    }
    AConfig.SetShowZoomTool(false);
    AConfig.SetShowSizePane(false);
    AConfig.SetWebCookie(QStringLiteral("session=abc; path=/"));
    AConfig.GetUploadServers()->Add(ustHTTP, QStringLiteral("Mine"), QStringLiteral("https://"),
                                    QStringLiteral("up.example.org/form"), QString(),
                                    QStringLiteral("web"), QStringLiteral("web-secret"), false);
    IPtr<IUploadServer> ftp = AConfig.GetUploadServers()->Add(
        ustFTP, QStringLiteral("Büro <FTP>"), QStringLiteral("http://files.example.org/"),
        QStringLiteral("ftp.example.org"), QStringLiteral("/pub/shots"), QStringLiteral("me"),
        QStringLiteral("ftp-secret"), true);
    ftp->SetChecked(true);
    AConfig.SetUploadQuality(6);
    AConfig.SetUploadFormat(2);
    AConfig.SetUploadFolders(QStringLiteral("Work\r\nHolidays"));
    AConfig.SetProxyActive(true);
    AConfig.SetProxyHost(QStringLiteral("proxy.local"));
    AConfig.SetProxyPort(3128);
    AConfig.SetProxyAuthorization(true);
    AConfig.SetProxyUser(QStringLiteral("puser"));
    AConfig.SetProxyPassword(QStringLiteral("proxy-secret"));
    AConfig.SetGRWUserActive(true);
    AConfig.SetGRWUser(QStringLiteral("Jürgen"));
    AConfig.SetGRWPassword(QStringLiteral("account-secret"));
    AConfig.SetLastServerIndex(2);
    AConfig.SetLastFolder(QStringLiteral("Holidays"));
    AConfig.SetLastColor(-11893016);
    AConfig.SetLastSize(3);
    AConfig.SetLastTool(4);
    AConfig.SetLastCheckUpdate(EncodeDateTime(2026, 12, 14, 7, 5));
    AConfig.SetLastExpire(1);
    AConfig.SetLastPackFiles(false);
    AConfig.SetToolState(4, 2, -11893016);
    AConfig.SetToolState(1, 3, 255);
}

void ExpectFilled(IConfig& AConfig)
{
    EXPECT_EQ(AConfig.GetLanguage(), 1049);
    EXPECT_FALSE(AConfig.GetStartWithWindows());
    EXPECT_FALSE(AConfig.GetShowDropBox());
    EXPECT_TRUE(AConfig.GetInstantUpload());
    EXPECT_TRUE(AConfig.GetSilentMode());
    EXPECT_FALSE(AConfig.GetAutoCheckUpdates());
    EXPECT_EQ(AConfig.GetTrayClickAction(), 2);
    EXPECT_EQ(AConfig.GetPosXDropBox(), 120);
    EXPECT_EQ(AConfig.GetPosYDropBox(), -30);
    EXPECT_EQ(AConfig.GetMenuHeight(), 420);
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(AConfig.GetHotKey(i), 1000 + i);
    }
    EXPECT_FALSE(AConfig.GetShowZoomTool());
    EXPECT_FALSE(AConfig.GetShowSizePane());
    EXPECT_EQ(AConfig.GetWebCookie(), QStringLiteral("session=abc; path=/"));
    IPtr<IUploadServerList> servers = AConfig.GetUploadServers();
    ASSERT_EQ(int32_t(servers->Count()), 2);
    IPtr<IUploadServer> web = servers->Items(0);
    EXPECT_EQ(web->GetKind(), ustHTTP);
    EXPECT_EQ(web->GetBaseURL(), QStringLiteral("https://"));
    EXPECT_EQ(web->GetPassword(), QStringLiteral("web-secret"));
    EXPECT_FALSE(web->GetChecked());
    IPtr<IUploadServer> ftp = servers->Items(1);
    EXPECT_EQ(ftp->GetKind(), ustFTP);
    EXPECT_EQ(ftp->GetName(), QStringLiteral("Büro <FTP>"));
    EXPECT_EQ(ftp->GetURL(), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(ftp->GetBaseURL(), QStringLiteral("http://files.example.org/"));
    EXPECT_EQ(ftp->GetPath(), QStringLiteral("/pub/shots"));
    EXPECT_EQ(ftp->GetUserName(), QStringLiteral("me"));
    EXPECT_EQ(ftp->GetPassword(), QStringLiteral("ftp-secret"));
    EXPECT_TRUE(ftp->GetPassive());
    EXPECT_TRUE(ftp->GetChecked());
    EXPECT_EQ(AConfig.GetUploadQuality(), 6);
    EXPECT_EQ(AConfig.GetUploadFormat(), 2);
    EXPECT_EQ(AConfig.GetUploadFolders(), QStringLiteral("Work\r\nHolidays"));
    EXPECT_TRUE(AConfig.GetProxyActive());
    EXPECT_EQ(AConfig.GetProxyHost(), QStringLiteral("proxy.local"));
    EXPECT_EQ(AConfig.GetProxyPort(), 3128);
    EXPECT_TRUE(AConfig.GetProxyAuthorization());
    EXPECT_EQ(AConfig.GetProxyUser(), QStringLiteral("puser"));
    EXPECT_EQ(AConfig.GetProxyPassword(), QStringLiteral("proxy-secret"));
    EXPECT_TRUE(AConfig.GetGRWUserActive());
    EXPECT_EQ(AConfig.GetGRWUser(), QStringLiteral("Jürgen"));
    EXPECT_EQ(AConfig.GetGRWPassword(), QStringLiteral("account-secret"));
    EXPECT_EQ(AConfig.GetLastServerIndex(), 2);
    EXPECT_EQ(AConfig.GetLastServer().get(), servers->Items(1).get());
    EXPECT_EQ(AConfig.GetLastFolder(), QStringLiteral("Holidays"));
    EXPECT_EQ(AConfig.GetLastColor(), -11893016);
    EXPECT_EQ(AConfig.GetLastSize(), 3);
    EXPECT_EQ(AConfig.GetLastTool(), 4);
    EXPECT_EQ(AConfig.GetLastCheckUpdate(), EncodeDateTime(2026, 12, 14, 7, 5));
    EXPECT_EQ(AConfig.GetLastExpire(), 1);
    EXPECT_FALSE(AConfig.GetLastPackFiles());
    int32_t size = 0;
    int32_t color = 0;
    AConfig.GetToolState(4, size, color);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(color, -11893016);
    AConfig.GetToolState(1, size, color);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(color, 255);
}

} // namespace

TEST_F(ConfigTest, FirstStart_Should_GiveTheDefaults)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->Load();
    EXPECT_EQ(config->GetLanguage(), 1033);
    EXPECT_EQ(config->GetMenuHeight(), 500);
    EXPECT_EQ(config->GetLastExpire(), 3);
    EXPECT_EQ(config->GetLastColor(), -2750456);
    const int32_t hotkeys[] = {2113, 3137, 2369, 2392, 580, 525};
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(config->GetHotKey(i), hotkeys[i - 1]) << i;
    }
    EXPECT_TRUE(config->GetStartWithWindows());
    EXPECT_TRUE(config->GetShowDropBox());
    EXPECT_FALSE(config->GetInstantUpload());
    EXPECT_TRUE(config->GetAutoCheckUpdates());
    EXPECT_TRUE(config->GetShowZoomTool());
    EXPECT_EQ(config->GetUploadQuality(), 8);
    EXPECT_EQ(config->GetProxyPort(), 0);
    EXPECT_EQ(config->GetLastSize(), 1);
    EXPECT_EQ(config->GetLastTool(), 1);
    EXPECT_TRUE(config->GetLastPackFiles());
    EXPECT_EQ(config->GetLastCheckUpdate(), 0.0);
    EXPECT_EQ(config->GetFileName(), CfgFile());
    EXPECT_EQ(config->GetPathTemp(), FRoot.path() + QStringLiteral("/Grabwire/Temp/"));
    EXPECT_TRUE(QDir(config->GetPathTemp()).exists());
    EXPECT_FALSE(QFile::exists(CfgFile()));
}

TEST_F(ConfigTest, SaveAndLoad_Should_KeepEveryValue)
{
    {
        IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
        Fill(*config);
        config->Save();
        ExpectFilled(*config); // saving leaves the live values as they were
    }
    IPtr<TGrabwireConfig> read = MakeIntf<TGrabwireConfig>();
    read->Load();
    ExpectFilled(*read);
    EXPECT_EQ(read->GetReadVersion(), 2);
}

TEST_F(ConfigTest, SavedFile_Should_HaveTheStoredLayout)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    Fill(*config);
    config->Save();

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(CfgFile()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const QString text = QString::fromUtf8(ReadAll(CfgFile()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    for (const char* secret :
         {"proxy-secret", "ftp-secret", "web-secret", "account-secret", "Jürgen"}) {
        EXPECT_FALSE(text.contains(QString::fromUtf8(secret))) << secret;
    }

    pugi::xml_document doc;
    const pugi::xml_node root = LoadSaved(doc);
    ASSERT_TRUE(root);
    EXPECT_EQ(Attr(root, "Version"), QStringLiteral("2"));
    const pugi::xml_node last = root.child("LastSelected");
    EXPECT_EQ(Attr(last, "Server"), QStringLiteral("2"));
    EXPECT_EQ(Attr(last, "Folder"), QStringLiteral("Holidays"));
    EXPECT_EQ(Attr(last, "Color"), QStringLiteral("-11893016"));
    EXPECT_EQ(Attr(last, "Size"), QStringLiteral("3"));
    EXPECT_EQ(Attr(last, "Tool"), QStringLiteral("4"));
    EXPECT_EQ(Attr(last, "Expire"), QStringLiteral("1"));
    EXPECT_EQ(Attr(last, "PackFiles"), QStringLiteral("False"));
    EXPECT_STREQ(last.child("ToolStates").text().get(), "4=2|-11893016~1=3|255");
    const pugi::xml_node general = root.child("General");
    EXPECT_EQ(Attr(general, "LastCheckUpdate"), QStringLiteral("2026-12-14 07:05"));
    EXPECT_EQ(Attr(general, "Language"), QStringLiteral("1049"));
    EXPECT_EQ(Attr(general, "StartWithWindows"), QStringLiteral("False"));
    EXPECT_EQ(Attr(general, "TrayClickAction"), QStringLiteral("2"));
    EXPECT_EQ(Attr(root.child("Screen"), "MenuHeight"), QStringLiteral("420"));
    EXPECT_EQ(Attr(root.child("HotKeys"), "Value6"), QStringLiteral("1006"));
    EXPECT_EQ(Attr(root.child("Capture"), "ShowSizePane"), QStringLiteral("False"));
    const pugi::xml_node upload = root.child("Upload");
    EXPECT_EQ(Attr(upload, "Cookie"), QStringLiteral("session=abc; path=/"));
    EXPECT_EQ(Attr(upload, "ImageQuality"), QStringLiteral("6"));
    EXPECT_EQ(Attr(upload, "ImageFormat"), QStringLiteral("2"));
    EXPECT_TRUE(upload.child("Folders"));
    const pugi::xml_node servers = upload.child("UploadServers");
    EXPECT_EQ(Attr(servers, "Version"), QStringLiteral("1"));
    const pugi::xml_node items = servers.child("Items");
    EXPECT_EQ(Attr(items, "Count"), QStringLiteral("2"));
    const pugi::xml_node ftp = items.child("Server").next_sibling("Server");
    EXPECT_EQ(Attr(ftp, "Version"), QStringLiteral("1"));
    EXPECT_EQ(Attr(ftp, "Kind"), QStringLiteral("ustFTP"));
    EXPECT_EQ(Attr(ftp, "Name"), QStringLiteral("Büro <FTP>"));
    EXPECT_EQ(Attr(ftp, "URL"), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(Attr(ftp, "BaseURL"), QStringLiteral("http://files.example.org/"));
    EXPECT_EQ(Attr(ftp, "Path"), QStringLiteral("/pub/shots"));
    EXPECT_EQ(Attr(ftp, "UserName"), QStringLiteral("me"));
    EXPECT_EQ(Attr(ftp, "Password"), ProtectPassword(QStringLiteral("ftp-secret")));
    EXPECT_EQ(Attr(ftp, "Passive"), QStringLiteral("True"));
    EXPECT_EQ(Attr(ftp, "Checked"), QStringLiteral("True"));
    const pugi::xml_node proxy = root.child("Proxy");
    EXPECT_EQ(Attr(proxy, "Active"), QStringLiteral("True"));
    EXPECT_EQ(Attr(proxy, "Host"), QStringLiteral("proxy.local"));
    EXPECT_EQ(Attr(proxy, "Port"), QStringLiteral("3128"));
    EXPECT_EQ(Attr(proxy, "Authorization"), QStringLiteral("True"));
    EXPECT_EQ(Attr(proxy, "User"), QStringLiteral("puser"));
    EXPECT_EQ(Attr(proxy, "Password"), ProtectPassword(QStringLiteral("proxy-secret")));
    const pugi::xml_node account = root.child("GrabwireUser");
    EXPECT_EQ(Attr(account, "Active"), QStringLiteral("True"));
    EXPECT_EQ(Attr(account, "User"), QStringLiteral("4AC3BC7267656E")); // "Jürgen" in UTF-8
    EXPECT_EQ(Attr(account, "Password"),
              ProtectPassword(HexEncode(QStringLiteral("account-secret"))));
    // the built-in entries are never stored
    EXPECT_FALSE(text.contains(QStringLiteral("Grabwire FTP")));
}

TEST_F(ConfigTest, SaveWithoutAccount_Should_StoreAndKeepEmptyCredentials)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetGRWUser(QStringLiteral("someone"));
    config->SetGRWPassword(QStringLiteral("pw"));
    config->SetGRWUserActive(false);
    config->Save();
    EXPECT_EQ(config->GetGRWUser(), QString());
    EXPECT_EQ(config->GetGRWPassword(), QString());
    pugi::xml_document doc;
    const pugi::xml_node account = LoadSaved(doc).child("GrabwireUser");
    ASSERT_TRUE(account.attribute("User"));
    ASSERT_TRUE(account.attribute("Password"));
    EXPECT_EQ(Attr(account, "User"), QString());
    EXPECT_EQ(Attr(account, "Password"), QString());
    EXPECT_EQ(Attr(account, "Active"), QStringLiteral("False"));
}

TEST_F(ConfigTest, VersionOneFile_Should_KeepAccountValuesUndecoded)
{
    InstallFixture("version1.cfg");
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->Load();
    EXPECT_EQ(config->GetReadVersion(), 1);
    EXPECT_TRUE(config->GetGRWUserActive());
    EXPECT_EQ(config->GetGRWUser(), QStringLiteral("olduser"));
    EXPECT_EQ(config->GetGRWPassword(), QStringLiteral("oldpass"));
    EXPECT_EQ(config->GetUploadServers()->GrabwireHTTPServer()->GetUserName(),
              QStringLiteral("olduser"));
    EXPECT_EQ(config->GetProxyPassword(), QStringLiteral("proxy-pass"));
    EXPECT_EQ(config->GetLanguage(), 1049);
    EXPECT_EQ(config->GetHotKey4Value(), 400);
    ASSERT_EQ(int32_t(config->GetUploadServers()->Count()), 1);
    EXPECT_EQ(config->GetUploadServers()->Items(0)->GetPassword(), QStringLiteral("ftp-pass"));
    EXPECT_EQ(config->GetLastServer()->GetName(), QStringLiteral("Home"));
    // a section the old file lacks keeps its defaults
    EXPECT_TRUE(config->GetShowZoomTool());
    EXPECT_EQ(config->GetMenuHeight(), 500);

    // saving writes version 2 with the account values hex-encoded, and reads back the same
    config->Save();
    IPtr<TGrabwireConfig> again = MakeIntf<TGrabwireConfig>();
    again->Load();
    EXPECT_EQ(again->GetReadVersion(), 2);
    EXPECT_EQ(again->GetGRWUser(), QStringLiteral("olduser"));
    EXPECT_EQ(again->GetGRWPassword(), QStringLiteral("oldpass"));
}

TEST_F(ConfigTest, VersionTwoFile_Should_HexDecodeAccountValues)
{
    InstallFixture("version2-account.cfg");
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->Load();
    EXPECT_EQ(config->GetGRWUser(), QStringLiteral("newuser"));
    EXPECT_EQ(config->GetGRWPassword(), QStringLiteral("newpass"));
    EXPECT_EQ(config->GetUploadServers()->GrabwireHTTPServer()->GetPassword(),
              QStringLiteral("newpass"));
}

// The text inside the account password's protected form is hexadecimal, which a pattern checked
// before the scan did. Where the pattern took the text it is decoded; anywhere else the log tells
// of the password and its form is kept as it was read.
TEST_F(ConfigTest, AccountPassword_Should_BeDecodedExactlyWhereThePatternTookItsText)
{
    const QRegularExpression pattern(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
    const QString told = QStringLiteral("the account password");
    QDir().mkpath(FRoot.path() + QStringLiteral("/Grabwire"));
    // Loads a file whose account password holds AInside: whether it was decoded. The password is
    // then what AInside decodes to, otherwise empty.
    const auto decoded = [&](const QString& AInside) {
        {
            QFile file(CfgFile());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<GrabwireConfig Version=\"2\">\n  <GrabwireUser "
                                      "Active=\"True\" User=\"6E657775736572\" Password=\"%1\"/>\n"
                                      "</GrabwireConfig>\n")
                           .arg(ProtectPassword(AInside))
                           .toUtf8());
        }
        const qsizetype toldBefore = LogText().count(told);
        IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
        config->Load();
        EXPECT_EQ(config->GetGRWUser(), QStringLiteral("newuser"));
        const bool result = LogText().count(told) == toldBefore;
        EXPECT_EQ(config->GetGRWPassword(), result ? HexDecode(AInside) : QString());
        return result;
    };
    const QStringList insides{
        QString(),
        QStringLiteral("6E657770617373"),
        QStringLiteral("6e657770617373"),
        QStringLiteral("6E657770617373a"),
        QStringLiteral("0123456789abcdefABCDEF"),
        QStringLiteral("aB"),
        QStringLiteral("a"),
        QStringLiteral("abc"),
        QStringLiteral("abcd"),
        QStringLiteral("0g"),
        QStringLiteral("g0"),
        QStringLiteral("zz"),
        QStringLiteral("0x41"),
        QStringLiteral("-1"),
        QStringLiteral(" ab"),
        QStringLiteral("ab "),
        QStringLiteral("a b"),
        QStringLiteral("\tab"),
        QStringLiteral("ab\r"),
        QStringLiteral("ab\r\n"),
        QStringLiteral("\r\n"),
        QStringLiteral("ab\n\n"),
        QStringLiteral("\nab"),
        QStringLiteral("a\n"),
        QStringLiteral("ab\ncd"),
        QStringLiteral("\uff10\uff10"),
        QStringLiteral("\u0661\u0662"),
        QStringLiteral("\u00e9\u00e9"),
        QStringLiteral("account-secret"),
    };
    for (const QString& inside : insides) {
        EXPECT_EQ(decoded(inside), pattern.match(inside).hasMatch())
            << std::unique_ptr<char[]>(QTest::toPrettyUnicode(inside)).get();
    }

    // The one change: the pattern's "$" also matched before a last line break, so it took a
    // text that ends in one. The program writes the text without, so such a form is not its own.
    for (const QString& inside : {QStringLiteral("\n"), QStringLiteral("6E657770617373\n")}) {
        EXPECT_TRUE(pattern.match(inside).hasMatch());
        EXPECT_FALSE(decoded(inside));
    }
}

// Protection values that differ from this installation's in one way, as a Service.ini or the
// environment would change them.
struct TSchemeCase {
    const char* Name;
    std::function<void(TProtectionScheme&)> Change;
    bool Decodes;
};

class OtherProtectionValues : public ConfigTest,
                              public ::testing::WithParamInterface<TSchemeCase> { };

TEST_P(OtherProtectionValues, StoredPasswords_Should_BeToldOnceAndKeptAsStored_When_TheyDoNotDecode)
{
    TProtectionScheme scheme = ServiceConfig().Protection;
    GetParam().Change(scheme);
    const QString proxy = ProtectPassword(QStringLiteral("proxy-secret-1234"), scheme);
    const QString account = ProtectPassword(HexEncode(QStringLiteral("account-secret")), scheme);
    const QString server = ProtectPassword(QStringLiteral("ftp-secret-5678"), scheme);
    QDir().mkpath(FRoot.path() + QStringLiteral("/Grabwire"));
    {
        QFile file(CfgFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GrabwireConfig Version=\"2\">\n"
                "  <Upload><UploadServers Version=\"1\"><Items Count=\"1\">"
                "<Server Version=\"1\" Kind=\"ustFTP\" Name=\"Home\" URL=\"ftp.example.org\" "
                "BaseURL=\"\" Path=\"/\" UserName=\"me\" Password=\"%1\" Passive=\"True\" "
                "Checked=\"True\"/></Items></UploadServers></Upload>\n"
                "  <Proxy Active=\"True\" Host=\"p\" Port=\"1\" Authorization=\"True\" "
                "User=\"u\" Password=\"%2\"/>\n"
                "  <GrabwireUser Active=\"True\" User=\"6E657775736572\" Password=\"%3\"/>\n"
                "</GrabwireConfig>\n")
                .arg(server, proxy, account)
                .toUtf8());
    }
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->Load();
    const IPtr<IUploadServer> home = config->GetUploadServers()->Items(0);
    const QString told = QStringLiteral("cannot be decoded with the current protection values");
    if (GetParam().Decodes) {
        EXPECT_EQ(config->GetProxyPassword(), QStringLiteral("proxy-secret-1234"));
        EXPECT_EQ(config->GetGRWPassword(), QStringLiteral("account-secret"));
        EXPECT_EQ(home->GetPassword(), QStringLiteral("ftp-secret-5678"));
        EXPECT_FALSE(LogText().contains(told));
        return;
    }
    // Empty, never garbage: the service refuses an empty account password plainly.
    EXPECT_EQ(config->GetProxyPassword(), QString());
    EXPECT_EQ(config->GetGRWPassword(), QString());
    EXPECT_EQ(config->GetUploadServers()->GrabwireHTTPServer()->GetPassword(), QString());
    EXPECT_EQ(home->GetPassword(), QString());
    EXPECT_EQ(config->GetGRWUser(), QStringLiteral("newuser"));
    const QString log = LogText();
    EXPECT_EQ(log.count(told), 1) << log.toStdString();
    for (const char* name :
         {"the proxy password", "the account password", "the password of server \"Home\""}) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(name))) << name;
    }

    // Saved as they were read, not as the garbage they decoded to.
    config->Save();
    {
        pugi::xml_document doc;
        const pugi::xml_node root = LoadSaved(doc);
        EXPECT_EQ(Attr(root.child("Proxy"), "Password"), proxy);
        EXPECT_EQ(Attr(root.child("GrabwireUser"), "Password"), account);
        EXPECT_EQ(Attr(root.child("Upload").child("UploadServers").child("Items").child("Server"),
                       "Password"),
                  server);
    }
    // A password the user sets anew is stored with the current values.
    config->SetProxyPassword(QStringLiteral("new-proxy"));
    config->Save();
    {
        pugi::xml_document doc;
        EXPECT_EQ(Attr(LoadSaved(doc).child("Proxy"), "Password"),
                  ProtectPassword(QStringLiteral("new-proxy")));
    }
    IPtr<TGrabwireConfig> again = MakeIntf<TGrabwireConfig>();
    again->Load();
    EXPECT_EQ(again->GetProxyPassword(), QStringLiteral("new-proxy"));
    EXPECT_EQ(LogText().count(told), 2); // once more for the second load: account and server
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OtherProtectionValues,
    ::testing::Values(TSchemeCase{"Same", [](TProtectionScheme&) {}, true},
                      TSchemeCase{"OtherKey",
                                  [](TProtectionScheme& AScheme) { AScheme.Key = 4711; }, false},
                      TSchemeCase{"OtherMultiplierAndAddend",
                                  [](TProtectionScheme& AScheme) {
                                      AScheme.Multiplier = 12345;
                                      AScheme.Addend = 999;
                                  },
                                  false},
                      TSchemeCase{"OtherAlphabet",
                                  [](TProtectionScheme& AScheme) {
                                      std::reverse(AScheme.Alphabet.begin(),
                                                   AScheme.Alphabet.end());
                                  },
                                  false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ConfigTest, MissingAttribute_Should_GiveEmptyButMissingSectionTheDefault)
{
    InstallFixture("partial.cfg");
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetShowDropBox(false);
    config->Load();
    EXPECT_FALSE(config->GetStartWithWindows());
    EXPECT_EQ(config->GetLanguage(), 0); // "General" is there without "Language"
    EXPECT_FALSE(config->GetShowDropBox()); // a Boolean keeps its value
    EXPECT_EQ(config->GetMenuHeight(), 0); // "Screen" is there, empty
    EXPECT_EQ(config->GetHotKey1Value(), 2113); // no "HotKeys": defaults
    EXPECT_EQ(config->GetLastExpire(), 3);
    EXPECT_EQ(config->GetUploadQuality(), 8);
}

class DamagedConfigCases : public ConfigTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(DamagedConfigCases, DamagedFile_Should_BeKeptAsideAndNeverWrittenOver)
{
    const QString source = QStringLiteral(GRABWIRE_FIXTURES_DIR "/") + QLatin1String(GetParam());
    QDir().mkpath(FRoot.path() + QStringLiteral("/Grabwire"));
    ASSERT_TRUE(QFile::copy(source, CfgFile()));
    const QByteArray original = ReadAll(CfgFile());
    {
        IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
        EXPECT_NO_THROW(config->Load());
        EXPECT_EQ(config->GetLastExpire(), 3);
        EXPECT_EQ(config->GetHotKey1Value(), 2113);
        EXPECT_EQ(config->GetLanguage(), 1033);
        EXPECT_EQ(config->GetUploadServers()->Count(), 0);
        const QString aside = config->DamagedFileAside();
        EXPECT_TRUE(aside.startsWith(CfgFile() + QStringLiteral(".bad-"))) << aside.toStdString();
        EXPECT_TRUE(LogText().contains(QStringLiteral(" TGrabwireConfig.Load ")))
            << LogText().toStdString();
        EXPECT_TRUE(LogText().contains(aside)) << LogText().toStdString();
        // The destructor saves: the defaults go to a new file, the damaged one stays as it was.
    }
    const QStringList kept = QDir(FRoot.path() + QStringLiteral("/Grabwire"))
                                 .entryList({QStringLiteral("Grabwire.cfg.bad-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadAll(FRoot.path() + QStringLiteral("/Grabwire/") + kept.first()), original);
    pugi::xml_document doc;
    EXPECT_TRUE(LoadSaved(doc));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedConfigCases,
                         ::testing::Values("config/truncated.cfg", "persistence/binary.xml",
                                           "persistence/empty.xml", "persistence/sample.xml"),
                         [](const auto& AInfo) {
                             std::string name = AInfo.param;
                             name = name.substr(name.find('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

// A FIFO would block the start for good and a device would be read without end.
TEST_F(ConfigTest, SpecialFileInItsPlace_Should_BeSetAsideWithoutBlockingOrReading)
{
    QDir().mkpath(FRoot.path() + QStringLiteral("/Grabwire"));
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "/dev/zero");
        if (fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(CfgFile()).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), CfgFile()));
        }
        {
            IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
            config->Load();
            const QFileInfo aside(config->DamagedFileAside());
            EXPECT_TRUE(fifo ? !aside.isFile() && aside.exists() : aside.isSymLink());
            EXPECT_EQ(config->GetHotKey1Value(), 2113);
            config->Save();
            EXPECT_TRUE(QFileInfo(CfgFile()).isFile());
        }
        QFile::remove(CfgFile());
    }
}

TEST_F(ConfigTest, FailureBeforeReplace_Should_LeaveThePreviousFile)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetMenuHeight(321);
    config->Save();
    const QByteArray before = ReadAll(CfgFile());

    config->SetMenuHeight(654);
    config->SetGRWUserActive(true);
    config->SetGRWUser(QStringLiteral("user"));
    TObjectPersist::BeforeReplaceHook
        = [](const QString&) { throw EInOutError(QStringLiteral("simulated end of the process")); };
    EXPECT_THROW(config->Save(), EInOutError);
    TObjectPersist::BeforeReplaceHook = nullptr;

    EXPECT_EQ(ReadAll(CfgFile()), before);
    EXPECT_EQ(QDir(FRoot.path() + QStringLiteral("/Grabwire")).entryList(QDir::Files),
              QStringList{QStringLiteral("Grabwire.cfg")});
    EXPECT_EQ(config->GetGRWUser(), QStringLiteral("user")); // the live value is untouched
}

TEST_F(ConfigTest, ProcessKilledDuringSave_Should_LeaveThePreviousFile)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetMenuHeight(321);
    config->Save();
    const QByteArray before = ReadAll(CfgFile());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        config->SetMenuHeight(999);
        TObjectPersist::BeforeReplaceHook = [](const QString&) { ::kill(::getpid(), SIGKILL); };
        config->Save();
        ::_exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(CfgFile()), before);

    IPtr<TGrabwireConfig> read = MakeIntf<TGrabwireConfig>();
    read->Load();
    EXPECT_EQ(read->GetMenuHeight(), 321);
}

TEST_F(ConfigTest, LastServer_Should_FallBackToTheServiceOutsideTheUserServers)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    IPtr<IUploadServerList> servers = config->GetUploadServers();
    servers->Add(ustFTP, QStringLiteral("one"), {}, {}, {}, {}, {}, true);
    servers->Add(ustFTP, QStringLiteral("two"), {}, {}, {}, {}, {}, true);
    const struct {
        int32_t Index;
        const char* Name;
    } cases[] = {{0, "Grabwire"}, {1, "one"}, {2, "two"}, {3, "Grabwire"}, {-1, "Grabwire"}};
    for (const auto& c : cases) {
        config->SetLastServerIndex(c.Index);
        EXPECT_EQ(config->GetLastServer()->GetName(), QString::fromUtf8(c.Name)) << c.Index;
    }
}

TEST_F(ConfigTest, HotKeyIndexOutsideOneToSix_Should_BeRefused)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    EXPECT_EQ(config->GetHotKey(7), -1);
    EXPECT_EQ(config->GetHotKey(0), -1);
    config->SetHotKey(0, 5);
    config->SetHotKey(7, 5);
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_NE(config->GetHotKey(i), 5);
    }
    config->SetHotKey(6, 100);
    EXPECT_EQ(config->GetHotKey6Value(), 100);
}

TEST_F(ConfigTest, ToolStates_Should_FallBackToLastSizeAndColour)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetLastSize(3);
    config->SetLastColor(77);
    int32_t size = 0;
    int32_t color = 0;
    config->SetToolState(4, 2, -11893016);
    config->GetToolState(4, size, color);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(color, -11893016);
    config->GetToolState(9, size, color);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(color, 77);

    config->SetToolState(4, 1, 5);
    EXPECT_EQ(config->GetLastToolStatesStr(), QStringLiteral("4=1|5"));
    config->SetLastToolStatesStr(QStringLiteral("5=x|y~\"6=2|12\"~7=3|$FF"));
    config->GetToolState(5, size, color);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(color, 77);
    config->GetToolState(6, size, color);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(color, 12);
    config->GetToolState(7, size, color);
    EXPECT_EQ(color, 255);
}

TEST_F(ConfigTest, LastCheckUpdateText_Should_ReadAsZeroWhenItDoesNotParse)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetLastCheckUpdateStr(QStringLiteral("2024-03-05 14:07"));
    EXPECT_EQ(config->GetLastCheckUpdate(), EncodeDateTime(2024, 3, 5, 14, 7));
    EXPECT_EQ(config->GetLastCheckUpdateStr(), QStringLiteral("2024-03-05 14:07"));
    config->SetLastCheckUpdateStr(QStringLiteral("yesterday"));
    EXPECT_EQ(config->GetLastCheckUpdate(), 0.0);
}

TEST_F(ConfigTest, DropZonePosition_Should_StayOnTheDesktop)
{
    EXPECT_EQ(TGrabwireConfig::ClampToScreen(100000, 1920), 1866);
    EXPECT_EQ(TGrabwireConfig::ClampToScreen(100, 1920), 100);
    EXPECT_EQ(TGrabwireConfig::ClampToScreen(100000, std::nullopt), 100000);

    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    const std::optional<int> width = VirtualScreenWidth();
    const std::optional<int> height = PrimaryScreenHeight();
    ASSERT_TRUE(width && height); // the tests run with a (virtual) screen
    config->SetPosXDropBox(100000);
    config->SetPosYDropBox(100000);
    EXPECT_EQ(config->GetPosXDropBox(), *width - 54);
    EXPECT_EQ(config->GetPosYDropBox(), *height - 54);

    // off the GUI thread there is no screen to ask: the value is kept
    std::thread([&] { config->SetPosXDropBox(100000); }).join();
    EXPECT_EQ(config->GetPosXDropBox(), 100000);
}

TEST_F(ConfigTest, ServiceEntry_Should_CarryTheAccountOnlyWhileItIsActive)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    IPtr<IUploadServer> http = config->GetUploadServers()->GrabwireHTTPServer();
    const QString guest = ServiceConfig().Guest;
    EXPECT_EQ(http->GetUserName(), guest); // after the defaults
    EXPECT_EQ(http->GetPassword(), guest);
    config->SetGRWUser(QStringLiteral("u"));
    config->SetGRWPassword(QStringLiteral("p"));
    EXPECT_EQ(http->GetUserName(), guest);
    config->SetGRWUserActive(true);
    EXPECT_EQ(http->GetUserName(), QStringLiteral("u"));
    EXPECT_EQ(http->GetPassword(), QStringLiteral("p"));
    config->SetGRWPassword(QStringLiteral("p2"));
    EXPECT_EQ(http->GetPassword(), QStringLiteral("p2"));
    config->SetGRWUserActive(false);
    EXPECT_EQ(http->GetUserName(), guest);
    EXPECT_EQ(http->GetPassword(), guest);
    config->Save(); // clears the account values
    EXPECT_EQ(http->GetUserName(), guest);
    EXPECT_EQ(http->GetPassword(), guest);
}

TEST_F(ConfigTest, UnicodeAccountAndLongPassword_Should_SurviveTheFile)
{
    const QString password = QString(300, u'ж') + QStringLiteral("\U0001F600");
    {
        IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
        config->SetGRWUserActive(true);
        config->SetGRWUser(QStringLiteral("Пользователь"));
        config->SetGRWPassword(password);
        config->SetProxyPassword(password);
        config->Save();
    }
    IPtr<TGrabwireConfig> read = MakeIntf<TGrabwireConfig>();
    read->Load();
    EXPECT_EQ(read->GetGRWUser(), QStringLiteral("Пользователь"));
    EXPECT_EQ(read->GetGRWPassword(), password);
    EXPECT_EQ(read->GetProxyPassword(), password);
}

TEST_F(ConfigTest, OtherThreads_Should_NeverSeeStoredFormsDuringSave)
{
    IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->SetGRWUserActive(true);
    config->SetGRWUser(QStringLiteral("reader"));
    config->SetGRWPassword(QStringLiteral("secret"));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done) {
            if (config->GetGRWUser() != QStringLiteral("reader")
                || config->GetGRWPassword() != QStringLiteral("secret")) {
                ++wrong;
            }
        }
    });
    for (int i = 0; i < 50; ++i) {
        config->Save();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST(UploadServerList, AServerTakenFromTheList_Should_OutliveItsDeletion)
{
    const IPtr<TUploadServerList> list = MakeIntf<TUploadServerList>(TServiceConfig::Defaults());
    list->Add(ustFTP, QStringLiteral("Mine"), {}, QStringLiteral("host"), {}, {}, {}, true);
    IPtr<IUploadServer> held = list->Items(0);
    list->Delete(0);
    list->Add(ustFTP, QStringLiteral("Other"), {}, {}, {}, {}, {}, true);
    list->Clear();
    EXPECT_EQ(held->GetName(), QStringLiteral("Mine"));
    EXPECT_EQ(held->GetURL(), QStringLiteral("host"));
}

TEST(UploadServerList, ItsEntries_Should_OutliveTheList)
{
    IPtr<IUploadServer> service;
    IPtr<IUploadServer> own;
    {
        const IPtr<TUploadServerList> list
            = MakeIntf<TUploadServerList>(TServiceConfig::Defaults());
        service = list->GrabwireHTTPServer();
        own = list->Add(ustFTP, QStringLiteral("Mine"), {}, {}, {}, {}, {}, true);
    }
    EXPECT_EQ(service->GetKind(), ustHTTP);
    EXPECT_EQ(own->GetName(), QStringLiteral("Mine"));
}

TEST(UploadServerList, FreshList_Should_HoldOnlyTheBuiltInEntries)
{
    TServiceConfig service = TServiceConfig::Defaults();
    service.Host = QStringLiteral("svc.example:8080");
    service.FtpUser = QStringLiteral("anonymous@svc.example:8080");
    service.FtpPassword = QStringLiteral("uploadftp");
    IPtr<TUploadServerList> list = MakeIntf<TUploadServerList>(service);
    EXPECT_EQ(int32_t(list->Count()), 0);
    IPtr<IUploadServer> http = list->GrabwireHTTPServer();
    EXPECT_EQ(http->GetKind(), ustHTTP);
    EXPECT_EQ(http->GetName(), QStringLiteral("Grabwire"));
    EXPECT_EQ(http->GetBaseURL(), QStringLiteral("http://"));
    EXPECT_EQ(http->GetURL(), QStringLiteral("svc.example:8080/upload/"));
    EXPECT_TRUE(http->GetChecked());
    IPtr<IUploadServer> ftp = list->GrabwireFTPServer();
    EXPECT_EQ(ftp->GetKind(), ustFTP);
    EXPECT_EQ(ftp->GetName(), QStringLiteral("Grabwire FTP"));
    EXPECT_EQ(ftp->GetURL(), QStringLiteral("svc.example:8080"));
    EXPECT_EQ(ftp->GetPath(), QStringLiteral("/incoming/"));
    EXPECT_EQ(ftp->GetUserName(), QStringLiteral("anonymous@svc.example:8080"));
    EXPECT_EQ(ftp->GetPassword(), QStringLiteral("uploadftp"));
    EXPECT_TRUE(ftp->GetPassive());
    EXPECT_TRUE(ftp->GetChecked());

    list->Add(ustFTP, QStringLiteral("x"), {}, {}, {}, {}, {}, false);
    EXPECT_FALSE(list->Items(0)->GetChecked());
    list->Clear();
    EXPECT_EQ(int32_t(list->Count()), 0);
    EXPECT_EQ(list->GrabwireHTTPServer()->GetName(), QStringLiteral("Grabwire"));
    EXPECT_THROW(list->Delete(0), EArgumentOutOfRangeException);
    EXPECT_THROW(list->Items(-1), EArgumentOutOfRangeException);
}
