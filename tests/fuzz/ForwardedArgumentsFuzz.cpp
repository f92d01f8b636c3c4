// The forwarded-arguments file "SendtTo.txt" as the running instance takes it: read and
// removed, split into lines, the lines sorted into files, sign-in keys and the commands of the
// command line. Lines written by another instance must come back as they were written.

#include "FuzzSupport.h"
#include "Logic/ForwardedArguments.h"
#include "Platform/SendToFile.h"

using namespace grabwire;
using namespace grabwire::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    Prepare();
    const QString file = SendToFileName(RunFolder() + QStringLiteral("/SendTo-temp/"));
    WriteFile(file, Bytes(AData, ASize));
    const QStringList lines = TakeForwardedArguments(file);
    (void)ClassifyForwardedArguments(lines);

    AppendForwardedArguments(file, lines);
    const QStringList again = TakeForwardedArguments(file);
    if (again != lines) {
        Fail("forwarded lines do not come back as they were written",
             lines.join(QStringLiteral("|")) + QStringLiteral("\n--- read back:\n")
                 + again.join(QStringLiteral("|")));
    }
    return 0;
}
