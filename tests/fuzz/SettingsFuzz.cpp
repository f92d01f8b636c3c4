// The settings file "Grabwire.cfg" as the program reads it at start: loaded, every value read
// the way the windows read it, saved again. What a save writes must load back to the same
// content, or the user's settings would drift from run to run.

#include "Classes/Config.h"
#include "FuzzSupport.h"
#include "Utils/Utils.h"

#include <QFile>

using namespace grabwire;
using namespace grabwire::fuzz;

namespace {

QString DataFolder()
{
    return RunFolder() + QStringLiteral("/XDG_CONFIG_HOME/Grabwire/");
}

QString SettingsFile()
{
    return DataFolder() + QStringLiteral("Grabwire.cfg");
}

void ReadEveryValue(IConfig& AConfig)
{
    for (int32_t i = 0; i < 6; ++i) {
        (void)HotKeyToStr(AConfig.GetHotKey(i));
    }
    for (int32_t tool = -1; tool < 12; ++tool) {
        int32_t size = 0;
        int32_t color = 0;
        AConfig.GetToolState(tool, size, color);
    }
    (void)DateTimeToXMLStr(AConfig.GetLastCheckUpdate());
    (void)AConfig.GetUploadFolders().split(u'\t');
    (void)AConfig.GetProxyPassword();
    (void)AConfig.GetGRWUser();
    (void)AConfig.GetGRWPassword();
    if (const IPtr<IUploadServer> last = AConfig.GetLastServer()) {
        (void)last->GetName();
        (void)last->GetPassword();
    }
    const IPtr<IUploadServerList> servers = AConfig.GetUploadServers();
    for (int32_t i = 0; i < servers->Count(); ++i) {
        const IPtr<IUploadServer> server = servers->Items(i);
        (void)server->GetKind();
        (void)server->GetBaseURL();
        (void)server->GetUserName();
        (void)server->GetPassword();
    }
}

// Loads the file in place and saves it again on a clean folder; returns what the save wrote,
// or nothing when the save kept away from it (a file that could not be read).
QByteArray LoadAndSave(bool AReadValues)
{
    const IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->Load();
    if (AReadValues) {
        ReadEveryValue(*config);
    }
    QFile::remove(SettingsFile());
    Expect([&] { config->Save(); });
    return QFile::exists(SettingsFile()) ? ReadFile(SettingsFile()) : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    EmptyFolder(DataFolder());
    WriteFile(SettingsFile(), Bytes(AData, ASize));
    const QByteArray saved = LoadAndSave(true);
    if (!saved.isEmpty()) {
        EmptyFolder(DataFolder());
        WriteFile(SettingsFile(), saved);
        const QByteArray again = LoadAndSave(false);
        if (again != saved) {
            Fail("the saved settings do not load back to the same content",
                 QString::fromUtf8(saved) + QStringLiteral("\n--- saved again:\n")
                     + QString::fromUtf8(again));
        }
    }
    return 0;
}
