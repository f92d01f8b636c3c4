// The old generation's settings "Grabwire.conf" (an INI file), taken over on a first start into
// fresh settings, which are then saved as the program saves them at its end.

#include "Classes/Config.h"
#include "Classes/LegacySettingsImport.h"
#include "FuzzSupport.h"

#include <QFile>

using namespace grabwire;
using namespace grabwire::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    const QString dataFolder = RunFolder() + QStringLiteral("/XDG_CONFIG_HOME/Grabwire/");
    EmptyFolder(dataFolder);
    // A new name each time: Qt keeps the INI files it read by name and time.
    static int run = 0;
    const QString legacyFile = RunFolder() + QStringLiteral("/Legacy/%1/Grabwire.conf").arg(++run);
    WriteFile(legacyFile, Bytes(AData, ASize));

    const IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();
    config->Load();
    const TLegacyImportResult result = ImportLegacySettings(*config, legacyFile);
    if (!result.Imported) {
        Fail("the old settings were not taken over", legacyFile);
    }
    (void)config->GetGRWPassword();
    (void)config->GetProxyPassword();
    Expect([&] { config->Save(); });
    EmptyFolder(RunFolder() + QStringLiteral("/Legacy"));
    return 0;
}
