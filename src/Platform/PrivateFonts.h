#pragma once

#include <QString>

#include <functional>

namespace grabwire {

// Registers the built-in font resource ":/FNT_" + AName as a private font of the process; its
// family then also answers to "GRW_" + AName. Gives the font's handle, or -1 when the resource
// is missing, is not a font, or there is no GUI application to hold fonts. The font stays
// registered until the process ends.
int LoadPrivateFont(const QString& AName);

// The program's fonts are loaded when the first window that shows text is made, not at the
// start: a start that shows only the tray icon and the drop zone never starts the font
// machinery. The engine says how they are loaded; EnsureProgramFonts runs that once (main
// thread), and does nothing without a loader.
void SetProgramFontsLoader(std::function<void()> ALoader);
void EnsureProgramFonts();

} // namespace grabwire
