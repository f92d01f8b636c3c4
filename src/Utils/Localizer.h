#pragma once

#include "Intf/Localizer.h"

#include <QString>
#include <QVariantList>

namespace grabwire {

// The localizer StrLib and StrLibFormat read from; the engine sets it for the run.
void SetStrLibLocalizer(IPtr<ILocalizer> ALocalizer);

// A visible text by its numeric string id in the current language; empty on any error (which is
// logged), and empty while no localizer is set.
QString StrLib(int AStrID);
// The text of AStrID filled with AArgs; empty (and logged) when it does not fit them.
QString StrLibFormat(int AStrID, const QVariantList& AArgs);

} // namespace grabwire
