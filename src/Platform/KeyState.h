#pragma once

#include <Qt>

#include <optional>

namespace grabwire {

// The modifier keys held at this very moment, read from the keyboard and not from the event
// being handled, so a key pressed or released during a drag takes effect at the next step.
Qt::KeyboardModifiers CurrentModifiers();
bool IsShiftDown();
bool IsCtrlDown();
bool IsAltDown();

// Replaces the keyboard by a fixed modifier state while the object lives (tests, scripted
// input); the previous state comes back at its end. Main thread only.
class TKeyStateOverride {
public:
    explicit TKeyStateOverride(Qt::KeyboardModifiers AModifiers);
    ~TKeyStateOverride();
    TKeyStateOverride(const TKeyStateOverride&) = delete;
    TKeyStateOverride& operator=(const TKeyStateOverride&) = delete;

    void Set(Qt::KeyboardModifiers AModifiers);

private:
    std::optional<Qt::KeyboardModifiers> FPrevious;
};

} // namespace grabwire
