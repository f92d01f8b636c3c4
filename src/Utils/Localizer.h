#pragma once

#include <QString>
#include <QVariantList>

namespace grabwire {

// A visible text by its numeric string id in the current language; empty on any error, and
// empty while no localizer exists.
QString StrLib(int AStrID);
// The text of AStrID filled with AArgs; empty when it does not fit them.
QString StrLibFormat(int AStrID, const QVariantList& AArgs);

} // namespace grabwire
