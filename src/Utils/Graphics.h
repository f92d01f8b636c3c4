#pragma once

#include "Utils/Exceptions.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cstdint>

namespace grabwire {

// A colour as $AARRGGBB, not premultiplied.
using TAlphaColor = uint32_t;
// Integer and real points: bitmap or client coordinates, as the caller says.
using TPoint = QPoint;
using TPointF = QPointF;

// An integer rectangle that contains its left and top edges but not its right and bottom edges.
// QRect counts its right and bottom edges in, which is why the editor keeps its own type.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
        : Left(ALeft)
        , Top(ATop)
        , Right(ARight)
        , Bottom(ABottom)
    {
    }
    TRect(const TPoint& ATopLeft, const TPoint& ABottomRight)
        : TRect(ATopLeft.x(), ATopLeft.y(), ABottomRight.x(), ABottomRight.y())
    {
    }

    constexpr int32_t Width() const { return Right - Left; }
    constexpr int32_t Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    // Left <= Right and Top <= Bottom, swapping where reversed.
    constexpr TRect Normalized() const
    {
        return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
                std::max(Top, Bottom)};
    }
    QRectF ToRectF() const { return QRectF(Left, Top, Width(), Height()); }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }

    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

GRABWIRE_DECLARE_EXCEPTION(EGraphicsError, Exception)

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int32_t RoundHalfEven(double AValue);

// The inverse of a colour, made opaque.
constexpr TAlphaColor InvertColor(TAlphaColor AColor)
{
    return ~AColor | 0xFF000000u;
}

// Dashed frames and guide lines, drawn by inverting pixels 4 on / 4 off counted from the
// bitmap's origin, so that they stay visible on any picture. The frame includes its right and
// bottom columns; pixels outside the bitmap are skipped.
void DrawSelectionRect(QImage& ABitmap, const TRect& R);
void DrawSelectionLineH(QImage& ABitmap, int32_t X1, int32_t X2, int32_t Y);
void DrawSelectionLineV(QImage& ABitmap, int32_t Y1, int32_t Y2, int32_t X);

// The crossing point of the segments A1-A2 and B1-B2, ends included. Raises EGraphicsError with
// "Parallel lines" or "Don't intersect" when there is none.
TPoint LineIntersection(const TPoint& A1, const TPoint& A2, const TPoint& B1, const TPoint& B2);

} // namespace grabwire
