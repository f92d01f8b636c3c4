#pragma once

#include <QList>
#include <QRect>
#include <QSet>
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

// A window the window manager manages, as the choice of the last active window sees it.
struct TClientWindow {
    uint32_t Id = 0;
    // Mapped and viewable (not minimized).
    bool Shown = false;
    // An application's own window (normal or dialog), not a panel, dock or the desktop.
    bool Normal = false;
};

// The window the user worked in last that is not one of AOwn: the active window (0: none)
// unless it is ours, else the top-most shown normal window of AStacked (top-most first) that is
// not ours; 0 when there is none.
uint32_t LastForeignWindow(uint32_t AActive, const QList<TClientWindow>& AStacked,
                           const QSet<uint32_t>& AOwn);

// LastForeignWindow on the X display: the window manager's active window and its stacking list
// (_NET_ACTIVE_WINDOW, _NET_CLIENT_LIST_STACKING). 0 without an X display.
uint32_t LastForeignActiveWindow(const QSet<uint32_t>& AOwn);

// A rectangle in the X server's pixels mapped to Qt's logical coordinates: each screen keeps its
// origin and scales its extent by its device pixel ratio.
QRect NativeToLogical(const QRect& ANative);

} // namespace grabwire
