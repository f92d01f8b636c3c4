#pragma once

namespace grabwire {

// Applies the program's style book (the resource "STYLE_Grabwire") to every window of the
// application. False when the resource is missing; the windows then keep the toolkit's look.
bool LoadStyleBook();

} // namespace grabwire
