#include "Utils/Localizer.h"

#include "Utils/Format.h"
#include "Utils/Logger.h"

#include <mutex>

namespace grabwire {

namespace {

std::mutex GStrLibLock;
IPtr<ILocalizer> GStrLibLocalizer;

} // namespace

// --- StrLib -------------------------------------------------------------------------------

void SetStrLibLocalizer(IPtr<ILocalizer> ALocalizer)
{
    std::lock_guard lock(GStrLibLock);
    GStrLibLocalizer = std::move(ALocalizer);
}

QString StrLib(int AStrID)
{
    try {
        IPtr<ILocalizer> localizer;
        {
            std::lock_guard lock(GStrLibLock);
            localizer = GStrLibLocalizer;
        }
        return localizer ? localizer->Text(AStrID) : QString();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" StrLib "));
        return {};
    }
}

QString StrLibFormat(int AStrID, const QVariantList& AArgs)
{
    try {
        return Format(StrLib(AStrID), AArgs);
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" StrLibFormat "));
        return {};
    }
}

} // namespace grabwire
