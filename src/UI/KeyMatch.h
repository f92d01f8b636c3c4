#pragma once

#include <QString>
#include <Qt>

namespace grabwire {

// The Windows virtual-key code of a Qt key: letters, digits, function keys, Enter and the other
// named keys; 0 for a key without one.
int VirtualKeyOfQtKey(int AKey);

// Whether a key press matches a window hotkey value (modifier flags x 256 + virtual-key code):
// every one of Shift (0x400), Ctrl (0x200) and Alt (0x100) that the value holds is held (others
// held as well do not matter), and the value's key is the pressed key's code or the typed
// character. A value of 0 or less matches nothing.
bool KeyMatchesHotKey(int AValue, int AQtKey, Qt::KeyboardModifiers AModifiers,
                      const QString& AText);

} // namespace grabwire
