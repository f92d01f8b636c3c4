#pragma once

#include <cstdint>

namespace grabwire {

// The key codes the editor and its text objects act on. Keys reach the editor as these codes
// (the window maps its key events to them), so the handling reads the same on every platform.
enum TEditorKey : uint16_t {
    vkBack = 8,
    vkReturn = 13,
    vkEscape = 27,
    vkPrior = 33,
    vkNext = 34,
    vkEnd = 35,
    vkHome = 36,
    vkLeft = 37,
    vkUp = 38,
    vkRight = 39,
    vkDown = 40,
    vkDelete = 46,
    vkA = 65,
    vkC = 67,
    vkV = 86,
    vkX = 88,
    vkZ = 90,
};

} // namespace grabwire
