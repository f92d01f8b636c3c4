#pragma once

#include "Utils/Graphics.h"

#include <QPolygon>

#include <array>
#include <cstdint>

namespace grabwire {

// A balloon body's corners: top-left, top-right, bottom-right, bottom-left.
using TBalloonCorners = std::array<TPoint, 4>;

// Where a balloon's tail meets its body, and the two ends of the tail's base there.
struct TBalloonTail {
    // 0 no tail (the anchor lies inside), 1 left edge, 2 top-left corner, 3 top edge, 4 top-right
    // corner, 5 right edge, 6 bottom-right corner, 7 bottom edge, 8 bottom-left corner.
    int32_t Position = 0;
    TPoint P1;
    TPoint P2;
};

// The tail from the body ABody towards AAnchor, about ABaseLine wide where it meets the body.
TBalloonTail BalloonTail(const TBalloonCorners& ABody, const TPoint& AAnchor, int32_t ABaseLine);

// The balloon's polygon, clockwise on screen: every corner bevelled by three points, and the
// tail (P1, anchor, P2) between the corners of its edge or in place of its corner.
QPolygon BalloonOutline(const TBalloonCorners& ABody, const TBalloonTail& ATail,
                        const TPoint& AAnchor);

// ARef moved onto one edge line of the body (one coordinate changes): the edge whose projection
// of ARef lies nearest to AFrom; ties fall to the later of top, right, bottom, left.
TPoint SnapOntoBody(const TBalloonCorners& ABody, const TPoint& AFrom, const TPoint& ARef);

} // namespace grabwire
