// The installation's "Service.ini": its values read over the built-in ones, then the password
// scheme it gives used both ways. A password stored with a scheme must read back unchanged.

#include "Classes/ServiceConfig.h"
#include "FuzzSupport.h"

using namespace grabwire;
using namespace grabwire::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    // A new name each time: Qt keeps the INI files it read by name and time.
    static int run = 0;
    const QString file = RunFolder() + QStringLiteral("/Installation/%1/Service.ini").arg(++run);
    WriteFile(file, Bytes(AData, ASize));
    const TServiceConfig config = TServiceConfig::Read(file);
    EmptyFolder(RunFolder() + QStringLiteral("/Installation"));
    if (!TServiceConfig::ValidAlphabet(config.Protection.Alphabet)) {
        Fail("an invalid alphabet was taken", config.Protection.Alphabet);
    }
    for (const QString& password :
         {QStringLiteral("secret"), QString(), QStringLiteral("pässwörd ключ"), config.Host}) {
        const QString stored = ProtectPassword(password, config.Protection);
        const std::optional<QString> read = TryUnprotectPassword(stored, config.Protection);
        if (UnprotectPassword(stored, config.Protection) != password
            || (read && *read != password)) {
            Fail("a stored password does not read back",
                 password + QStringLiteral(" -> ") + stored);
        }
    }
    return 0;
}
