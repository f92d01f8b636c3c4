#include "Utils/Localizer.h"

namespace grabwire {

// No language files are read yet: every text is empty, which every caller handles.
QString StrLib(int /*AStrID*/)
{
    return {};
}

QString StrLibFormat(int /*AStrID*/, const QVariantList& /*AArgs*/)
{
    return {};
}

} // namespace grabwire
