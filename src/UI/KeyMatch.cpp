#include "UI/KeyMatch.h"

#include <array>
#include <utility>

namespace grabwire {

namespace {

constexpr std::array<std::pair<int, int>, 19> kNamedKeys{{
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Pause, 0x13},  {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},   {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},  {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
    {Qt::Key_SysReq, 0x2C},
}};

} // namespace

int VirtualKeyOfQtKey(int AKey)
{
    if ((AKey >= Qt::Key_A && AKey <= Qt::Key_Z) || (AKey >= Qt::Key_0 && AKey <= Qt::Key_9)) {
        return AKey; // the same codes
    }
    if (AKey >= Qt::Key_F1 && AKey <= Qt::Key_F24) {
        return 0x70 + (AKey - Qt::Key_F1);
    }
    for (const auto& [key, code] : kNamedKeys) {
        if (key == AKey) {
            return code;
        }
    }
    return 0;
}

bool KeyMatchesHotKey(int AValue, int AQtKey, Qt::KeyboardModifiers AModifiers,
                      const QString& AText)
{
    if (AValue <= 0) {
        return false;
    }
    const struct {
        int Flag;
        Qt::KeyboardModifier Modifier;
    } modifiers[]
        = {{0x400, Qt::ShiftModifier}, {0x200, Qt::ControlModifier}, {0x100, Qt::AltModifier}};
    for (const auto& m : modifiers) {
        if ((AValue & m.Flag) != 0 && !AModifiers.testFlag(m.Modifier)) {
            return false;
        }
    }
    const int key = AValue & 0xff;
    return key == VirtualKeyOfQtKey(AQtKey) || (!AText.isEmpty() && key == AText.at(0).unicode());
}

} // namespace grabwire
