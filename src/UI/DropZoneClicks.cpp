#include "UI/DropZoneClicks.h"

#include <utility>

namespace grabwire {

bool TDropZoneClicks::InCloseBox(const QPoint& AAt)
{
    return AAt.x() >= 44 && AAt.x() <= 50 && AAt.y() >= 3 && AAt.y() <= 9;
}

TDropZoneAction TDropZoneClicks::LeftPress(uint32_t ATick, const QPoint& AAt)
{
    // Unsigned difference: right across the wrap of the tick counter.
    FMoving = ATick - FLastLButtonUp > DoubleClickMs && !InCloseBox(AAt);
    FLastLButtonUp = ATick;
    return FMoving ? TDropZoneAction::Move : TDropZoneAction::None;
}

TDropZoneAction TDropZoneClicks::LeftRelease(uint32_t ATick, const QPoint& AAt)
{
    const bool moved = std::exchange(FMoving, false);
    // A press that may move the zone ends where the move would end, at its release: the next
    // press is timed from there, so a first press held a while still makes a double click.
    if (moved) {
        FLastLButtonUp = ATick;
    }
    if (InCloseBox(AAt)) {
        return TDropZoneAction::ToggleZone;
    }
    return !moved && ATick - FLastLButtonUp < DoubleClickMs ? TDropZoneAction::PublishScreen
                                                            : TDropZoneAction::None;
}

} // namespace grabwire
