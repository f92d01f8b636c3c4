/*
 * Checks how old settings from a hand-written ini file are taken over into a configuration object.
 * Each test gets a fresh folder through XDG_CONFIG_HOME, writes the old file there, calls
 * ImportLegacySettings and looks at the returned flags, the configuration and the log. One table
 * covers how single values are read and what replaces bad ones, another covers readings that end
 * early; the other tests cover when nothing is imported and what a later Save puts on disk. The
 * environment variable and the logger belong to the whole process, so the fixture sets them before
 * the configuration is created and resets them afterwards.
 */
#include "Classes/Config.h"
#include "Classes/LegacySettingsImport.h"
#include "Classes/ServiceConfig.h"
#include "TestEnvironment.h"
#include "TestNames.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <functional>

using namespace grabwire;
using namespace grabwire::test;

namespace {

// The three integer values without which the reading stops early.
const char* const kRequired = "HideGlass=1\nLeft=10\nTop=20\n";

// AValues with each of the three integer values that it does not give itself.
QByteArray WithRequired(const QByteArray& AValues)
{
    // The appended lines stand alone only if AValues is empty or ends with a newline. Left=123 and
    // Top=45 get just HideGlass=1 added, at the end. Missing values thus land after account and
    // proxy lines, and the import still takes those, so its order of reading does not follow the
    // order in the file.
    QByteArray all = AValues;
    for (const QByteArray& line : QByteArray(kRequired).split('\n')) {
        // The key keeps its equals sign, so that a longer name with the same beginning does not
        // count as given. kRequired ends with a newline, so split yields a last empty piece;
        // indexOf gives -1 there, the key becomes empty and the next test skips it.
        const QByteArray key = line.left(line.indexOf('=') + 1);
        if (!key.isEmpty() && !AValues.startsWith(key) && !AValues.contains("\n" + key)) {
            all += line + '\n';
        }
    }
    return all;
}

// Each test has its own configuration folder, where the old settings file is written by hand,
// and a logger of its own.
class LegacyImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // The folder is redirected before the configuration object exists, so that Load looks in
        // the test's folder and not at the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FRoot.path()));
        FLogger = MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                      TVxLogger::MaxFileSizeLimit);
        SetVxLogger(FLogger);
        FConfig = MakeIntf<TGrabwireConfig>();
        FConfig->Load();
    }
    void TearDown() override
    {
        // The configuration is released first, while the logger and the redirected folder are
        // still in place; in the other order, anything it did on its way out would meet the user's
        // real folder or no logger.
        FConfig = {};
        SetVxLogger({});
        qputenv("XDG_CONFIG_HOME", FSavedConfigHome);
    }

    QString LegacyFile() const { return FRoot.path() + QStringLiteral("/Grabwire.conf"); }
    QString CfgFile() const { return FRoot.path() + QStringLiteral("/Grabwire/Grabwire.cfg"); }
    QString LogText() const { return QString::fromUtf8(ReadAll(FLogger->FileName())); }

    void WriteLegacy(const QByteArray& AValues) const
    {
        // QSettings keeps keys without a group under [General], which is why the values go there.
        // WriteOnly drops earlier content, and the file is closed as the function ends, before the
        // import reads it. A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
        QFile file(LegacyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + AValues);
    }

    QTemporaryDir FRoot;
    QTemporaryDir FLogDir;
    QByteArray FSavedConfigHome;
    IPtr<TVxLogger> FLogger;
    IPtr<TGrabwireConfig> FConfig;
};

TEST_F(LegacyImportTest, FileName_Should_BeTheUsersQSettingsFileOfTheOrganisation)
{
    // The other tests lean on this: they write to LegacyFile, so if the import looked elsewhere,
    // those that expect nothing to be taken over would pass for the wrong reason.
    EXPECT_EQ(LegacySettingsFileName(), LegacyFile());
}

// One value of the old settings and where it lands. Prepare gives the settings the value opposite
// to the expected one first, so that each case shows the import's own effect.
struct TValueCase {
    const char* Name;
    const char* Values;
    // May be empty, written as nullptr in the table, so the test checks it before the call;
    // calling an empty std::function throws.
    std::function<void(IConfig&)> Prepare;
    std::function<void(IConfig&)> Check;
};

void PrintTo(const TValueCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

QString Protected(const char* APassword)
{
    return ProtectPassword(QString::fromUtf8(APassword));
}

// Switches are true only for the text "on", in any case: "yes" or a missing value gives false.
// Numbers that cannot be used fall back, each to its own value: 3 for DefaultExpire (week, 9 or
// missing), 0 for ImageFormat (png, -1) and 8080 for ProxyPort (http, 70000 or missing). HideGlass
// counts as zero or not zero, so 7 turns the zoom tool on.
const TValueCase kValueCases[] = {
    {"InstantModeOn", "InstantMode=on\n", [](IConfig& C) { C.SetInstantUpload(false); },
     [](IConfig& C) { EXPECT_TRUE(C.GetInstantUpload()); }},
    {"InstantModeUpperCase", "InstantMode=ON\n", [](IConfig& C) { C.SetInstantUpload(false); },
     [](IConfig& C) { EXPECT_TRUE(C.GetInstantUpload()); }},
    {"InstantModeOtherText", "InstantMode=yes\n", [](IConfig& C) { C.SetInstantUpload(true); },
     [](IConfig& C) { EXPECT_FALSE(C.GetInstantUpload()); }},
    {"InstantModeMissing", "", [](IConfig& C) { C.SetInstantUpload(true); },
     [](IConfig& C) { EXPECT_FALSE(C.GetInstantUpload()); }},
    {"SilentModeMixedCase", "SilentMode=oN\n", [](IConfig& C) { C.SetSilentMode(false); },
     [](IConfig& C) { EXPECT_TRUE(C.GetSilentMode()); }},
    {"SilentModeOff", "SilentMode=off\n", [](IConfig& C) { C.SetSilentMode(true); },
     [](IConfig& C) { EXPECT_FALSE(C.GetSilentMode()); }},
    {"ValueNamesInAnyCase", "instantmode=On\nSILENTMODE=on\n",
     [](IConfig& C) {
         C.SetInstantUpload(false);
         C.SetSilentMode(false);
     },
     [](IConfig& C) {
         EXPECT_TRUE(C.GetInstantUpload());
         EXPECT_TRUE(C.GetSilentMode());
     }},
    {"HideGlassZero", "HideGlass=0\n", [](IConfig& C) { C.SetShowZoomTool(true); },
     [](IConfig& C) { EXPECT_FALSE(C.GetShowZoomTool()); }},
    {"HideGlassNonZero", "HideGlass=7\n", [](IConfig& C) { C.SetShowZoomTool(false); },
     [](IConfig& C) { EXPECT_TRUE(C.GetShowZoomTool()); }},
    {"LeftAndTop", "Left=123\nTop=45\n", nullptr,
     [](IConfig& C) {
         EXPECT_EQ(C.GetPosXDropBox(), 123);
         EXPECT_EQ(C.GetPosYDropBox(), 45);
     }},
    {"DefaultExpire", "DefaultExpire=1\n", nullptr,
     [](IConfig& C) { EXPECT_EQ(C.GetLastExpire(), 1); }},
    {"DefaultExpireNotANumber", "DefaultExpire=week\n", [](IConfig& C) { C.SetLastExpire(0); },
     [](IConfig& C) { EXPECT_EQ(C.GetLastExpire(), 3); }},
    {"DefaultExpireMissing", "", [](IConfig& C) { C.SetLastExpire(0); },
     [](IConfig& C) { EXPECT_EQ(C.GetLastExpire(), 3); }},
    {"DefaultExpireNoChoice", "DefaultExpire=9\n", [](IConfig& C) { C.SetLastExpire(0); },
     [](IConfig& C) { EXPECT_EQ(C.GetLastExpire(), 3); }},
    {"ImageFormat", "ImageFormat=2\n", nullptr,
     [](IConfig& C) { EXPECT_EQ(C.GetUploadFormat(), 2); }},
    {"ImageFormatNotANumber", "ImageFormat=png\n", [](IConfig& C) { C.SetUploadFormat(1); },
     [](IConfig& C) { EXPECT_EQ(C.GetUploadFormat(), 0); }},
    {"ImageFormatNoChoice", "ImageFormat=-1\n", [](IConfig& C) { C.SetUploadFormat(1); },
     [](IConfig& C) { EXPECT_EQ(C.GetUploadFormat(), 0); }},
    {"AccountWithBothMarkers", nullptr, nullptr,
     [](IConfig& C) {
         EXPECT_TRUE(C.GetGRWUserActive());
         EXPECT_EQ(C.GetGRWUser(), QStringLiteral("alice"));
         EXPECT_EQ(C.GetGRWPassword(), QStringLiteral("s3cret pass"));
     }},
    {"AccountMarkersInAnyCase", nullptr, nullptr,
     [](IConfig& C) { EXPECT_EQ(C.GetGRWPassword(), QStringLiteral("Pw,with;signs")); }},
    {"AccountWithoutMarkers", nullptr, nullptr,
     [](IConfig& C) { EXPECT_EQ(C.GetGRWPassword(), QStringLiteral("plain")); }},
    {"NoUserNameNoAccount", "svcUserName=\nsvcPassword=abc\n", nullptr,
     [](IConfig& C) {
         EXPECT_FALSE(C.GetGRWUserActive());
         EXPECT_TRUE(C.GetGRWPassword().isEmpty());
     }},
    {"ProxyWithAuthorization",
     "Proxy=On\nProxyAuthorize=oN\nProxyHost=proxy.example\nProxyPort=3128\n"
     "ProxyUsername=bob\nProxyPassword=hunter2\n",
     nullptr,
     [](IConfig& C) {
         // Unlike the account password, the proxy password stands in the old file as plain text
         // and is taken over as it is.
         EXPECT_TRUE(C.GetProxyActive());
         EXPECT_TRUE(C.GetProxyAuthorization());
         EXPECT_EQ(C.GetProxyHost(), QStringLiteral("proxy.example"));
         EXPECT_EQ(C.GetProxyPort(), 3128);
         EXPECT_EQ(C.GetProxyUser(), QStringLiteral("bob"));
         EXPECT_EQ(C.GetProxyPassword(), QStringLiteral("hunter2"));
     }},
    {"ProxyPortNotANumber", "Proxy=on\nProxyPort=http\n", [](IConfig& C) { C.SetProxyPort(1); },
     [](IConfig& C) { EXPECT_EQ(C.GetProxyPort(), 8080); }},
    {"ProxyPortMissing", "Proxy=on\n", [](IConfig& C) { C.SetProxyPort(1); },
     [](IConfig& C) { EXPECT_EQ(C.GetProxyPort(), 8080); }},
    {"ProxyPortOutOfRange", "Proxy=on\nProxyPort=70000\n", [](IConfig& C) { C.SetProxyPort(1); },
     [](IConfig& C) { EXPECT_EQ(C.GetProxyPort(), 8080); }},
    {"ProxyWithoutAuthorizationKeepsUser",
     "Proxy=on\nProxyAuthorize=off\nProxyUsername=bob\nProxyPassword=hunter2\n",
     [](IConfig& C) {
         // Both differ from what the old file says: authorization must go off, and "kept" must
         // survive although the file names bob.
         C.SetProxyAuthorization(true);
         C.SetProxyUser(QStringLiteral("kept"));
     },
     [](IConfig& C) {
         EXPECT_TRUE(C.GetProxyActive());
         EXPECT_FALSE(C.GetProxyAuthorization());
         EXPECT_EQ(C.GetProxyUser(), QStringLiteral("kept"));
         EXPECT_TRUE(C.GetProxyPassword().isEmpty());
     }},
    {"ProxyOff", "Proxy=off\nProxyHost=proxy.example\nProxyPort=3128\n", nullptr,
     [](IConfig& C) {
         // With the proxy off, the host and port lines are ignored: the port reads 0, neither the
         // 3128 of the file nor the 8080 that replaces a bad port of an active proxy.
         EXPECT_FALSE(C.GetProxyActive());
         EXPECT_TRUE(C.GetProxyHost().isEmpty());
         EXPECT_EQ(C.GetProxyPort(), 0);
     }},
};

// The account cases need protected forms, made with this installation's scheme.
QByteArray ValuesOf(const TValueCase& ACase)
{
    // Values is a plain const char* and cannot hold a text put together at run time, so the
    // account cases leave it null and are recognised by name. Renaming one of them without
    // changing its branch here loses its text.
    const QString name = QLatin1String(ACase.Name);
    if (name == QLatin1String("AccountWithBothMarkers")) {
        return "svcUserName=alice\nsvcPassword=\"" + Protected("s3cret pass").toUtf8()
            + "::grabwire::enc64\"\n";
    }
    if (name == QLatin1String("AccountMarkersInAnyCase")) {
        return "svcUserName=alice\nsvcPassword=\"" + Protected("Pw,with;signs").toUtf8()
            + "::GrabWire::ENC64\"\n";
    }
    if (name == QLatin1String("AccountWithoutMarkers")) {
        return "svcUserName=alice\nsvcPassword=\"" + Protected("plain").toUtf8() + "\"\n";
    }
    return ACase.Values;
}

class LegacyValueCases : public LegacyImportTest,
                         public ::testing::WithParamInterface<TValueCase> { };

TEST_P(LegacyValueCases, Import_Should_TakeTheValueOver)
{
    const TValueCase& param = GetParam();
    WriteLegacy(WithRequired(ValuesOf(param)));
    if (param.Prepare) {
        param.Prepare(*FConfig);
    }

    const TLegacyImportResult result = ImportLegacySettings(*FConfig);

    EXPECT_TRUE(result.Imported);
    EXPECT_FALSE(result.Failed) << LogText().toStdString();
    param.Check(*FConfig);
    // A settings file on disk keeps a later import from running, so when it is written is left to
    // the caller's Save.
    EXPECT_FALSE(QFile::exists(CfgFile())) << "the import itself never saves";
}

INSTANTIATE_TEST_SUITE_P(Table, LegacyValueCases, ::testing::ValuesIn(kValueCases), TCaseName());

TEST_F(LegacyImportTest, Result_Should_GiveTheDropZonePositionTakenOver)
{
    WriteLegacy("HideGlass=1\nLeft=-30\nTop=40\n");
    const TLegacyImportResult result = ImportLegacySettings(*FConfig);
    ASSERT_TRUE(result.DropBoxPos.has_value());
    EXPECT_EQ(*result.DropBoxPos, QPoint(-30, 40));
    EXPECT_EQ(FConfig->GetPosXDropBox(), -30);
}

// A missing or unreadable integer value ends the reading where it stands: what came before it
// stays, nothing after it is taken, and the error is logged.
struct TEarlyStopCase {
    const char* Name;
    const char* Values;
    bool ZoomToolTaken;
    const char* Message;
};

void PrintTo(const TEarlyStopCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class LegacyEarlyStopCases : public LegacyImportTest,
                             public ::testing::WithParamInterface<TEarlyStopCase> { };

TEST_P(LegacyEarlyStopCases, Import_Should_StopEarlyAndLogIt)
{
    const TEarlyStopCase& param = GetParam();
    // The same lines surround the integers in each case: the two switches before them must arrive,
    // the rest must not. DefaultExpire=1 and ImageFormat=2 differ from the 3 and 0 expected below,
    // so they would show up if the reading went on.
    WriteLegacy(QByteArray("InstantMode=on\nSilentMode=on\n") + param.Values
                + "DefaultExpire=1\nImageFormat=2\nsvcUserName=alice\n"
                  "Proxy=on\nProxyHost=proxy.example\n");
    // HideGlass is 0 wherever it can be read, so starting from true tells a taken value from an
    // untouched one.
    FConfig->SetShowZoomTool(true);

    const TLegacyImportResult result = ImportLegacySettings(*FConfig);

    // An early stop sets both flags: something was taken over, yet the reading did not finish. A
    // caller that looks at Imported alone misses the error.
    EXPECT_TRUE(result.Imported);
    EXPECT_TRUE(result.Failed);
    EXPECT_FALSE(result.DropBoxPos.has_value());
    EXPECT_TRUE(FConfig->GetInstantUpload());
    EXPECT_TRUE(FConfig->GetSilentMode());
    EXPECT_EQ(FConfig->GetShowZoomTool(), !param.ZoomToolTaken);
    // The position is taken as a pair or not at all: in TopNotANumber the line Left=1 is readable,
    // yet X stays 0 because Top=1.5 ends the reading.
    EXPECT_EQ(FConfig->GetPosXDropBox(), 0);
    EXPECT_EQ(FConfig->GetLastExpire(), 3);
    EXPECT_EQ(FConfig->GetUploadFormat(), 0);
    EXPECT_FALSE(FConfig->GetGRWUserActive());
    EXPECT_FALSE(FConfig->GetProxyActive());
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral(" Read old config "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String(param.Message))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, LegacyEarlyStopCases,
    ::testing::Values(TEarlyStopCase{"HideGlassMissing", "", false,
                                     "The old settings have no integer value \"HideGlass\""},
                      TEarlyStopCase{"HideGlassNotANumber", "HideGlass=yes\nLeft=1\nTop=2\n", false,
                                     "The old settings value \"HideGlass\" is not an integer"},
                      TEarlyStopCase{"LeftMissing", "HideGlass=0\nTop=2\n", true,
                                     "The old settings have no integer value \"Left\""},
                      TEarlyStopCase{"TopNotANumber", "HideGlass=0\nLeft=1\nTop=1.5\n", true,
                                     "The old settings value \"Top\" is not an integer"}),
    TCaseName());

TEST_F(LegacyImportTest, ExistingSettingsFile_Should_LeaveTheOldSettingsUnread)
{
    FConfig->Save();
    ASSERT_TRUE(QFile::exists(CfgFile()));
    // Old settings that could not even be read: reading them would log an error.
    ASSERT_TRUE(QDir().mkpath(LegacyFile()));

    const TLegacyImportResult result = ImportLegacySettings(*FConfig);
    EXPECT_FALSE(result.Imported);
    EXPECT_FALSE(result.Failed);
    EXPECT_FALSE(LogText().contains(QStringLiteral("old settings"))) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("Read old config"))) << LogText().toStdString();

    // And readable ones are not taken over either.
    ASSERT_TRUE(QDir().rmdir(LegacyFile()));
    // The directory had to go first, as no file can be opened for writing in its place. With
    // kRequired included these settings are complete, so only the existing settings file can keep
    // them from being taken.
    WriteLegacy(QByteArray("InstantMode=on\n") + kRequired);
    EXPECT_FALSE(ImportLegacySettings(*FConfig).Imported);
    EXPECT_FALSE(FConfig->GetInstantUpload());
}

TEST_F(LegacyImportTest, MissingOldSettings_Should_ImportNothingQuietly)
{
    const TLegacyImportResult result = ImportLegacySettings(*FConfig);
    EXPECT_FALSE(result.Imported);
    EXPECT_FALSE(result.Failed);
    EXPECT_FALSE(LogText().contains(QStringLiteral("old settings"))) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("Read old config"))) << LogText().toStdString();
}

TEST_F(LegacyImportTest, UnreadableOldSettings_Should_BeLoggedAndChangeNothing)
{
    // A directory in place of the file makes the path exist but impossible to read as a file. This
    // also works when the tests run as root, where removed read permission would not.
    ASSERT_TRUE(QDir().mkpath(LegacyFile()));
    const TLegacyImportResult result = ImportLegacySettings(*FConfig);
    EXPECT_TRUE(result.Failed);
    EXPECT_FALSE(FConfig->GetInstantUpload());
    EXPECT_TRUE(LogText().contains(QStringLiteral(" Read old config "))) << LogText().toStdString();
}

// The values reach the settings file with the next save, every password there in protected form
// only; neither password is ever logged.
TEST_F(LegacyImportTest, NextSave_Should_StoreTheValuesWithProtectedPasswords)
{
    const QByteArray proxyPassword = "Proxy-Clear-Pw";
    const QByteArray accountPassword = "Account-Clear-Pw";
    WriteLegacy("InstantMode=on\nSilentMode=on\nHideGlass=0\nLeft=12\nTop=34\nDefaultExpire=0\n"
                "ImageFormat=1\nsvcUserName=alice\nsvcPassword=\""
                + Protected(accountPassword.constData()).toUtf8()
                + "::grabwire::enc64\"\nProxy=on\nProxyAuthorize=on\nProxyHost=proxy.example\n"
                  "ProxyPort=3128\nProxyUsername=bob\nProxyPassword="
                + proxyPassword + "\n");

    ASSERT_TRUE(ImportLegacySettings(*FConfig).Imported);
    FConfig->Save();

    const QByteArray saved = ReadAll(CfgFile());
    EXPECT_FALSE(saved.contains(proxyPassword)) << saved.toStdString();
    EXPECT_FALSE(saved.contains(accountPassword)) << saved.toStdString();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(saved.constData(), saved.size()));
    const pugi::xml_node proxy = doc.child("GrabwireConfig").child("Proxy");
    // Comparing with a newly protected text works because the protection has no random part: the
    // same password gives the same stored form.
    EXPECT_EQ(QString::fromUtf8(proxy.attribute("Password").value()),
              ProtectPassword(QString::fromUtf8(proxyPassword)));
    const QString log = LogText();
    EXPECT_FALSE(log.contains(QString::fromUtf8(proxyPassword))) << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromUtf8(accountPassword))) << log.toStdString();

    // A second object loads everything from disk, so the checks below show what Save wrote and not
    // what FConfig still holds in memory.
    IPtr<TGrabwireConfig> read = MakeIntf<TGrabwireConfig>();
    read->Load();
    EXPECT_TRUE(read->GetInstantUpload());
    EXPECT_TRUE(read->GetSilentMode());
    EXPECT_FALSE(read->GetShowZoomTool());
    EXPECT_EQ(read->GetPosXDropBox(), 12);
    EXPECT_EQ(read->GetPosYDropBox(), 34);
    EXPECT_EQ(read->GetLastExpire(), 0);
    EXPECT_EQ(read->GetUploadFormat(), 1);
    EXPECT_TRUE(read->GetGRWUserActive());
    EXPECT_EQ(read->GetGRWUser(), QStringLiteral("alice"));
    EXPECT_EQ(read->GetGRWPassword(), QString::fromUtf8(accountPassword));
    EXPECT_TRUE(read->GetProxyActive());
    EXPECT_TRUE(read->GetProxyAuthorization());
    EXPECT_EQ(read->GetProxyHost(), QStringLiteral("proxy.example"));
    EXPECT_EQ(read->GetProxyPort(), 3128);
    EXPECT_EQ(read->GetProxyUser(), QStringLiteral("bob"));
    EXPECT_EQ(read->GetProxyPassword(), QString::fromUtf8(proxyPassword));

    // Once the settings file exists, the old settings are never taken over again.
    read->SetInstantUpload(false);
    // The old file still says InstantMode=on, so a second import would turn the switch back on and
    // show itself in the last check.
    EXPECT_FALSE(ImportLegacySettings(*read).Imported);
    EXPECT_FALSE(read->GetInstantUpload());
}

} // namespace
