#pragma once

#include <QString>

namespace grabwire {

// Registers the built-in font resource ":/FNT_" + AName as a private font of the process; its
// family then also answers to "GRW_" + AName. Gives the font's handle, or -1 when the resource
// is missing, is not a font, or there is no GUI application to hold fonts. The font stays
// registered until the process ends.
int LoadPrivateFont(const QString& AName);

} // namespace grabwire
