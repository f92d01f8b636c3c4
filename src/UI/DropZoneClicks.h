#pragma once

#include <QPoint>

#include <cstdint>

namespace grabwire {

// What a mouse button on the drop zone asks for.
enum class TDropZoneAction {
    None,
    Move, // the press may move the zone (when the pointer moves before the release)
    ToggleZone, // the close box: the zone hides (the tray icon stays)
    PublishScreen, // a quick double click: a region capture
    ShowMenu,
};

// The drop zone's reading of left-button presses and releases: a press may move the zone unless
// it comes within 250 ms of the release of a press that might (or of the last press otherwise)
// or lies on the close box; a release on the close box toggles the zone, and a release within
// 250 ms of the last press publishes a screen region, unless that press may move the zone: so a
// single click or a drag moves the zone and a quick double click publishes. (Where the system's
// move loop takes the release of a moving press the same comes out; here the window starts the
// move only when the pointer moves, and the release of such a press is passed over.) Times are
// millisecond ticks that may wrap around.
class TDropZoneClicks {
public:
    static constexpr uint32_t DoubleClickMs = 250;

    // The close box in client coordinates: X 44 to 50, Y 3 to 9, bounds included.
    static bool InCloseBox(const QPoint& AAt);

    TDropZoneAction LeftPress(uint32_t ATick, const QPoint& AAt);
    TDropZoneAction LeftRelease(uint32_t ATick, const QPoint& AAt);
    static TDropZoneAction RightRelease() { return TDropZoneAction::ShowMenu; }

private:
    uint32_t FLastLButtonUp = 0;
    bool FMoving = false;
};

} // namespace grabwire
