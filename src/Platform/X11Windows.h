#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

namespace grabwire {

// The top-level windows of the X display, read through the X server and the window manager's
// EWMH/ICCCM properties. Without an X display (another Qt platform, no GUI application) every
// query answers "nothing". Main thread only.

// The frames (window-manager decoration included) of the viewable top-level windows, top-most
// first, in the desktop's logical (device-independent) coordinates.
QList<QRect> VisibleWindowFrames();

// The window's rectangle on screen with its outer frame, in logical coordinates, and its title
// (_NET_WM_NAME, else WM_NAME; cut at the first NUL). False when there is no X display or the
// window does not exist.
bool WindowFrameAndTitle(uint32_t AWindow, QRect& AFrame, QString& ATitle);

// A rectangle in the X server's pixels mapped to Qt's logical coordinates: each screen keeps its
// origin and scales its extent by its device pixel ratio.
QRect NativeToLogical(const QRect& ANative);

} // namespace grabwire
