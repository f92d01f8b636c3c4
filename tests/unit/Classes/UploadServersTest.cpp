/*
 * Checks that the list of upload servers survives the trip between memory and the XML settings
 * file. The fixture points XDG_CONFIG_HOME at a temporary folder, so the settings file a test
 * loads and saves lives there. A test fills that file either by adding servers and saving or by
 * putting ready-made XML in place, and then loads it with a fresh config object. Results are
 * looked at from two sides: through the server interface, and through the raw attributes parsed
 * from the file, which show how a value is stored and not just that it reads back.
 */
#include "Classes/Config.h"
#include "Classes/ServiceConfig.h"
#include "TestEnvironment.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <map>

using namespace grabwire;

namespace {

// The attributes of every "Server" element of a settings file, in file order.
std::vector<std::map<std::string, std::string>> ServerAttributes(const QString& AFileName)
{
    const QByteArray data = test::ReadAll(AFileName);
    pugi::xml_document doc;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(doc.load_buffer(data.constData(), data.size()));
    std::vector<std::map<std::string, std::string>> servers;
    // In pugixml a missing element gives a null node, and its children are an empty range, so a
    // file without this path yields an empty vector.
    for (const pugi::xml_node server : doc.child("GrabwireConfig")
                                           .child("Upload")
                                           .child("UploadServers")
                                           .child("Items")
                                           .children("Server")) {
        auto& attributes = servers.emplace_back();
        for (const pugi::xml_attribute attribute : server.attributes()) {
            attributes[attribute.name()] = attribute.value();
        }
    }
    return servers;
}

class UploadServersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable belongs to the whole process, so the old value is kept for TearDown to put
        // back.
        FSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Has to come before a test calls Loaded(), or the config would not look in the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FRoot.path()));
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
    }
    void TearDown() override
    {
        // Drops the shared logger while FLogDir still exists; the folder is removed later, with
        // the fixture.
        SetVxLogger({});
        qputenv("XDG_CONFIG_HOME", FSavedConfigHome);
    }
    QString CfgFile() const { return FRoot.path() + QStringLiteral("/Grabwire/Grabwire.cfg"); }
    // Puts AContent in place as the settings file, replacing what was there. Call it before
    // Loaded().
    void Install(const QByteArray& AContent) const
    {
        // Opening a QFile for writing does not create missing folders, so the folder has to be
        // made first.
        QDir().mkpath(FRoot.path() + QStringLiteral("/Grabwire"));
        QFile file(CfgFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AContent);
    }
    // Gives a config newly read from disk. Two calls share no object, so what the second one shows
    // must have come through the file.
    static IPtr<TGrabwireConfig> Loaded()
    {
        IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
        config->Load();
        return config;
    }

    // GoogleTest builds a new fixture for each test, so a test starts with an empty folder and no
    // settings file.
    QTemporaryDir FRoot;
    QTemporaryDir FLogDir;
    QByteArray FSavedConfigHome;
};

TEST_F(UploadServersTest, FtpFtpsAndSftpServers_Should_RoundTripThroughTheSettingsFile)
{
    const QString pin = QStringLiteral(
        "C3:47:C7:AC:C7:2A:F9:6B:6E:A3:40:B1:DF:C1:C5:F4:F4:4B:87:51:AA:B3:3D:B3:A5:C9:A7:A9:DD:"
        "02:44:79");
    {
        // Nothing is installed here, so this config starts with no servers; the count of three
        // below relies on that. The block releases the first config before the second is loaded.
        const IPtr<TGrabwireConfig> config = Loaded();
        const IPtr<IUploadServerList> servers = config->GetUploadServers();
        // The fourth argument is what GetURL returns after the reload, and the last one is the
        // passive flag.
        servers->Add(ustFTP, QStringLiteral("Plain"), QStringLiteral("http://a.example/"),
                     QStringLiteral("a.example"), QStringLiteral("/up"), QStringLiteral("u1"),
                     QStringLiteral("p1"), true);
        // Add returns the new server, so a value that is not among its arguments can be set on it
        // directly.
        servers
            ->Add(ustFTPS, QStringLiteral("Tls"), QStringLiteral("https://b.example/"),
                  QStringLiteral("b.example:990"), QStringLiteral("pub"), QStringLiteral("u2"),
                  QStringLiteral("p2"), false)
            ->SetTrustedCertificate(pin);
        const IPtr<IUploadServer> sftp
            = servers->Add(ustSFTP, QStringLiteral("Ssh"), QStringLiteral("https://c.example/~me"),
                           QStringLiteral("c.example:2222"), QStringLiteral("public_html/shots"),
                           QStringLiteral("me"), QString(), false);
        sftp->SetKeyFile(QStringLiteral("/home/me/.ssh/id_ed25519"));
        sftp->SetKeyPassphrase(QStringLiteral("open sesame"));
        config->Save();
    }
    const QByteArray file = test::ReadAll(CfgFile());
    // Searches the raw bytes, so the passphrase may not turn up in plain text under any attribute.
    EXPECT_FALSE(file.contains("open sesame"));
    const auto stored = ServerAttributes(CfgFile());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].at("Kind"), "ustFTP");
    EXPECT_EQ(stored[1].at("Kind"), "ustFTPS");
    EXPECT_EQ(stored[2].at("Kind"), "ustSFTP");
    // Works only as long as ProtectPassword gives the same result for the same text, since it is
    // called again here to build the expected value.
    EXPECT_EQ(stored[2].at("KeyPassphrase"),
              ProtectPassword(QStringLiteral("open sesame")).toStdString());
    // at() throws for a missing key, so the attribute must be written even when empty, and an
    // empty passphrase must stay empty in the file.
    EXPECT_EQ(stored[0].at("KeyPassphrase"), "");

    const IPtr<TGrabwireConfig> config = Loaded();
    const IPtr<IUploadServerList> servers = config->GetUploadServers();
    ASSERT_EQ(int32_t(servers->Count()), 3);
    // One row per server, in the order they were added. A null QString equals an empty one, so a
    // server without a pin passes with either.
    const struct {
        TUploadServerType Kind;
        const char* Name;
        const char* URL;
        const char* Path;
        const char* Password;
        bool Passive;
        const char* KeyFile;
        const char* Passphrase;
        QString Pin;
    } expected[] = {
        {ustFTP, "Plain", "a.example", "/up", "p1", true, "", "", QString()},
        {ustFTPS, "Tls", "b.example:990", "pub", "p2", false, "", "", pin},
        {ustSFTP, "Ssh", "c.example:2222", "public_html/shots", "", false,
         "/home/me/.ssh/id_ed25519", "open sesame", QString()},
    };
    for (int i = 0; i < 3; ++i) {
        const IPtr<IUploadServer> server = servers->Items(i);
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(server->GetKind(), expected[i].Kind);
        EXPECT_EQ(server->GetName(), QLatin1String(expected[i].Name));
        EXPECT_EQ(server->GetURL(), QLatin1String(expected[i].URL));
        EXPECT_EQ(server->GetPath(), QLatin1String(expected[i].Path));
        EXPECT_EQ(server->GetPassword(), QLatin1String(expected[i].Password));
        EXPECT_EQ(server->GetPassive(), expected[i].Passive);
        EXPECT_EQ(server->GetKeyFile(), QLatin1String(expected[i].KeyFile));
        EXPECT_EQ(server->GetKeyPassphrase(), QLatin1String(expected[i].Passphrase));
        EXPECT_EQ(server->GetTrustedCertificate(), expected[i].Pin);
    }
}

TEST_F(UploadServersTest, AFileOfThePreviousVersion_Should_LoadUnchanged_AndKeepItsValuesWhenSaved)
{
    // Works on a copy, so the Save below does not change the fixture itself.
    Install(test::ReadAll(QStringLiteral(GRABWIRE_FIXTURES_DIR "/config/previous-servers.cfg")));
    // Taken before loading, because Save overwrites the file.
    const auto before = ServerAttributes(CfgFile());
    {
        const IPtr<TGrabwireConfig> config = Loaded();
        const IPtr<IUploadServerList> servers = config->GetUploadServers();
        ASSERT_EQ(int32_t(servers->Count()), 2);
        const IPtr<IUploadServer> home = servers->Items(0);
        EXPECT_EQ(home->GetKind(), ustFTP);
        EXPECT_EQ(home->GetName(), QStringLiteral("Home"));
        EXPECT_EQ(home->GetURL(), QStringLiteral("ftp.example.org"));
        EXPECT_EQ(home->GetBaseURL(), QStringLiteral("http://example.org/shots"));
        EXPECT_EQ(home->GetPath(), QStringLiteral("/incoming/"));
        EXPECT_EQ(home->GetUserName(), QStringLiteral("me"));
        // The expected password is worked out from the protected text. If that cannot be read, the
        // expectation becomes "?" and no empty optional is touched.
        EXPECT_EQ(home->GetPassword(),
                  TryUnprotectPassword(QStringLiteral("fa37euW3_dcBDbfUhIY")).value_or(u"?"_qs));
        EXPECT_TRUE(home->GetPassive());
        EXPECT_TRUE(home->GetChecked());
        const IPtr<IUploadServer> office = servers->Items(1);
        EXPECT_EQ(office->GetKind(), ustFTP);
        EXPECT_EQ(office->GetURL(), QStringLiteral("10.0.0.7:2121"));
        EXPECT_FALSE(office->GetPassive());
        EXPECT_FALSE(office->GetChecked());
        for (const IPtr<IUploadServer>& server : {home, office}) {
            EXPECT_TRUE(server->GetKeyFile().isEmpty());
            EXPECT_TRUE(server->GetKeyPassphrase().isEmpty());
            EXPECT_TRUE(server->GetTrustedCertificate().isEmpty());
        }
        // Compares addresses: the last server has to be the very object in the list, not an equal
        // copy.
        EXPECT_EQ(config->GetLastServer().get(), office.get());
        config->Save();
    }
    // Every value the old file held is written back as it was; the new values are empty.
    const auto after = ServerAttributes(CfgFile());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Walks the old attributes only, so added ones do not count as differences, while a
        // dropped one makes at() throw.
        for (const auto& [name, value] : before[i]) {
            EXPECT_EQ(after[i].at(name), value) << name;
        }
        for (const char* added : {"KeyFile", "KeyPassphrase", "TrustedCertificate"}) {
            EXPECT_EQ(after[i].at(added), "") << added;
        }
    }
}

TEST_F(UploadServersTest, AnUnknownKind_Should_FallBackAsThePersistenceRulesSay)
{
    // A kind name this version does not know reads as a text that does not convert: the
    // declared default (empty) keeps the value of the freshly made server.
    Install("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GrabwireConfig Version=\"2\"><Upload>"
            "<UploadServers Version=\"1\"><Items Count=\"2\">"
            "<Server Version=\"1\" Kind=\"ustWebDAV\" Name=\"Future\" URL=\"dav.example\"/>"
            "<Server Version=\"1\" Kind=\"ustsftp\" Name=\"Lower\" URL=\"s.example\"/>"
            "</Items></UploadServers></Upload></GrabwireConfig>\n");
    const IPtr<TGrabwireConfig> config = Loaded();
    const IPtr<IUploadServerList> servers = config->GetUploadServers();
    ASSERT_EQ(int32_t(servers->Count()), 2);
    // Compared with a new server and not with a named kind, so the test follows the default if
    // that changes.
    EXPECT_EQ(servers->Items(0)->GetKind(), MakeIntf<TUploadServer>()->GetKind());
    // The unknown kind costs the server neither its place in the list nor its other values.
    EXPECT_EQ(servers->Items(0)->GetName(), QStringLiteral("Future"));
    // Names are compared ignoring case.
    EXPECT_EQ(servers->Items(1)->GetKind(), ustSFTP);
}

} // namespace
