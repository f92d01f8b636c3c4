#pragma once

#include <optional>

namespace grabwire {

// The width of the whole desktop across all monitors, and the primary monitor's height, in
// pixels. Without a display (no GUI application, no screen, or asked from a thread other than the
// GUI thread, where Qt's screens may not be touched) there is nothing to measure: nullopt.
std::optional<int> VirtualScreenWidth();
std::optional<int> PrimaryScreenHeight();

} // namespace grabwire
