/*
 * Draws the line, arrow, pen and marker strokes of the image editor and collects their points
 * while the user drags. The line and the arrow keep two points and measure Shift snapping from the
 * opposite end, while the pen and the marker gather a list and let Shift swing its last segment.
 * Bounds and regions are derived from those same points, so code that changes a point directly
 * also has to see to the region. Painting reads the first point or the bounds and does not alter
 * the point list.
 */
#include "UI/ImageEditor/StrokeTools.h"

#include "UI/ImageEditor/ToolParams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace grabwire {

// The diagonal wins once the shorter distance is at least half the longer one, and its length is
// the shorter distance. An offset of (10, 6) gives 12 >= 10 and becomes (6, 6); (10, 4) gives 8 <
// 10 and becomes (10, 0). If both points are equal the anchor itself comes back.
TPoint SnapToAngle(const TPoint& AAnchor, const TPoint& AV)
{
    const int32_t dx = AV.x() - AAnchor.x();
    const int32_t dy = AV.y() - AAnchor.y();
    const int32_t c = std::abs(dx);
    const int32_t d = std::abs(dy);
    const int32_t m = std::min(c, d);
    const int32_t big = std::max(c, d);
    if (2.0 * m >= double(big)) {
        return AAnchor + TPoint(dx >= 0 ? m : -m, dy >= 0 ? m : -m);
    }
    if (c < d) {
        return TPoint(AAnchor.x(), AV.y());
    }
    return TPoint(AV.x(), AAnchor.y());
}

// TGOLine

void TGOLine::SetLastPoint(const TPoint& AValue)
{
    if (!FCompleted && FPointList.Count() >= 1 && IsShiftDown()) {
        FLastPoint = SnapToAngle(FPointList[0], AValue);
    } else {
        FLastPoint = AValue;
    }
}

void TGOLine::AddPoint(const TPoint& AP)
{
    // A Shift-drawn line ends where the snapped cursor was, wherever the button came up.
    if (!FCompleted && FPointList.Count() == 1 && IsShiftDown()) {
        TGraphicObj::AddPoint(FLastPoint);
    } else {
        TGraphicObj::AddPoint(AP);
    }
}

void TGOLine::Resize(const TPoint& ANewPoint)
{
    // The end that is not dragged serves as the anchor: dragging knot 0 snaps around point 1 and
    // the other way round.
    if (!FCompleted && FPointList.Count() == 2 && (FResizeKnot == 0 || FResizeKnot == 1)
        && IsShiftDown()) {
        FPointList.SetItem(FResizeKnot, SnapToAngle(FPointList[1 - FResizeKnot], ANewPoint));
        // This path bypasses the base Resize, so the region made from the old points has to be
        // dropped here.
        DeleteRegion();
    } else {
        TGraphicObj::Resize(ANewPoint);
    }
}

std::optional<QRegion> TGOLine::CreateRegion()
{
    if (!FCompleted || FPointList.Count() != 2) {
        return std::nullopt;
    }
    return LineRegion(FPointList[0], FPointList[1], LineWidth(FSize));
}

TPoint TGOLine::EndPoint() const
{
    return FPointList.Count() >= 2 ? FPointList[1] : FLastPoint;
}

// Point 0 is read without a check, so the object must have its first point before it is painted.
void TGOLine::DoPaint(TBitmapCanvas& ABitmap)
{
    ABitmap.DrawLine(FPointList[0], EndPoint(), 1.0);
}

// TGOArrow

void TGOArrow::DoPaint(TBitmapCanvas& ABitmap)
{
    constexpr double degree = std::numbers::pi / 180.0;
    const TPointF a = FPointList[0];
    const TPointF b = EndPoint();
    const double theta = std::atan2(b.y() - a.y(), b.x() - a.x());
    const double r = ArrowHeadSize(FSize);
    // The shaft is cut back by a little less than the head's size, and by at least 3. A head size
    // of 20 with slot 2 would give 20 - 4 - 3 = 13.
    double shortening = r - 4 - double(SizeSlot(FSize) + 1);
    if (shortening <= 3) {
        shortening = 3;
    }
    // The shaft ends inside the head, so its square end never pokes out beside the tip.
    if (std::hypot(b.x() - a.x(), b.y() - a.y()) > std::cos(30 * degree) * r) {
        ABitmap.DrawLine(a, b - shortening * TPointF(std::cos(theta), std::sin(theta)), 1.0);
    }
    // Both back corners lie at distance r from the tip and 60 degrees apart, which makes all three
    // sides r long. When both ends coincide theta is 0 and the head points right.
    const auto corner = [&](double AAngle) {
        return b + r * TPointF(std::cos(theta + AAngle), std::sin(theta + AAngle));
    };
    FArrowPoints = {b, corner(150 * degree), corner(210 * degree)};
    ABitmap.FillPolygon(QPolygonF({FArrowPoints[0], FArrowPoints[1], FArrowPoints[2]}), 1.0);
}

// The source may be another kind of object; only an arrow has head points to hand over, and the
// next DoPaint computes them afresh anyway.
void TGOArrow::Assign(const TGraphicObj& ASource)
{
    TGOLine::Assign(ASource);
    if (const auto* arrow = dynamic_cast<const TGOArrow*>(&ASource)) {
        FArrowPoints = arrow->FArrowPoints;
    }
}

// TGOPen

void TGOPen::AddPoint(const TPoint& AP)
{
    const int32_t count = FPointList.Count();
    // Shift replaces the last point instead of appending, so the final segment swings around the
    // point before it. That needs two stored points, or count - 2 would be no valid index.
    if (!FCompleted && count < MaxPenPoints && count > 1 && IsShiftDown()) {
        FPointList.SetItem(count - 1, SnapToAngle(FPointList[count - 2], AP));
        return;
    }
    TGraphicObj::AddPoint(AP);
}

void TGOPen::DoComplete()
{
    FCompleted = true;
    RaiseOnComplete();
}

void TGOPen::PrepareCanvas(TBitmapCanvas& ABitmap)
{
    // The base settings come first, because the lines below override some of them.
    TGraphicObj::PrepareCanvas(ABitmap);
    ABitmap.Stroke.Join = Qt::RoundJoin;
    ABitmap.Stroke.Dash = Qt::SolidLine;
    ABitmap.Stroke.Color = QColor::fromRgba(FColor);
}

void TGOPen::DoPaint(TBitmapCanvas& ABitmap)
{
    QPolygonF stroke;
    stroke.reserve(FPointList.Count());
    for (const TPoint& p : FPointList) {
        stroke << TPointF(p);
    }
    ABitmap.DrawPolyline(stroke, 1.0);
    // A pen stroke offers no knots to grab, so this frame is what it paints to show that it is
    // selected.
    if (FSelected) {
        DrawSelectionRect(ABitmap.Bitmap(), BoundsRect());
    }
}

std::optional<QRegion> TGOPen::CreateRegion()
{
    // Lower form for the top-left and upper form for the bottom-right corner, so the box covers
    // the stroke's pixels at every zoom.
    const TRect bounds = BoundsRect();
    // The margin of 4 is added after the conversion to client coordinates, so it does not scale
    // with the zoom.
    const TPoint topLeft = ToClient(bounds.TopLeft(), true) - TPoint(4, 4);
    const TPoint bottomRight = ToClient(bounds.BottomRight(), false) + TPoint(4, 4);
    return QRegion(TRect(topLeft, bottomRight).ToQRect());
}

// TGOMarker

void TGOMarker::AddPoint(const TPoint& AP)
{
    if (FCompleted) {
        return;
    }
    const int32_t count = FPointList.Count();
    if (count < MaxPenPoints) {
        if (count < 2) {
            FPointList.AddItem(AP);
            FLastPoint = AP;
        } else if (std::abs(AP.x() - FPointList[count - 1].x()) > 1) {
            // The nib is vertical: movement along a column alone adds nothing.
            if (IsShiftDown()) {
                FPointList.SetItem(count - 1, SnapToAngle(FPointList[count - 2], AP));
            } else {
                FPointList.AddItem(AP);
                FLastPoint = AP;
            }
        }
    }
    UpdateCompleted();
}

TRect TGOMarker::GetBoundsRect() const
{
    if (FPointList.Count() == 0) {
        return {};
    }
    // The points run along the middle of the nib, so the box grows by half its height up and down.
    // DoPaint sizes its scratch image by this box, and the limits at the picture's top and bottom
    // keep that image small.
    const int32_t h = MarkerHalfHeight(FSize);
    TRect r = TGraphicObj::GetBoundsRect();
    r.Top = std::max(r.Top - h, 0);
    r.Bottom = r.Bottom + h;
    if (FParent) {
        r.Bottom = std::min(r.Bottom, ImageSize().height());
    }
    return r;
}

void TGOMarker::PrepareCanvas(TBitmapCanvas& ABitmap)
{
    TGOPen::PrepareCanvas(ABitmap);
    ABitmap.Stroke.Join = Qt::MiterJoin;
    ABitmap.Stroke.Thickness = 2 * MarkerHalfHeight(FSize);
}

// Each segment becomes a parallelogram reaching h above and below its two points: with h = 10, a
// segment along y = 50 fills 40 to 60. Opaque fills that overlap in the scratch image stay equally
// opaque, and the 0.5 is applied once when the whole image is drawn. Painting the segments
// straight onto ABitmap at half opacity would darken each overlap.
void TGOMarker::DoPaint(TBitmapCanvas& ABitmap)
{
    const TRect r = BoundsRect();
    if (r.Width() > 0 && r.Height() > 0) {
        QImage scratch(r.Width(), r.Height(), QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        {
            TBitmapCanvas band(scratch);
            PrepareCanvas(band);
            band.Stroke.Cap = Qt::FlatCap;
            band.Stroke.Join = Qt::MiterJoin;
            band.Stroke.Thickness = 1;
            const int32_t h = MarkerHalfHeight(FSize);
            // The scratch image starts at the box's corner, so the points are shifted by it before
            // filling.
            const TPointF origin(r.Left, r.Top);
            for (int32_t i = 1; i < FPointList.Count(); ++i) {
                const TPointF a = TPointF(FPointList[i - 1]) - origin;
                const TPointF b = TPointF(FPointList[i]) - origin;
                band.FillPolygon(QPolygonF({TPointF(a.x(), a.y() - h), TPointF(b.x(), b.y() - h),
                                            TPointF(b.x(), b.y() + h), TPointF(a.x(), a.y() + h)}),
                                 1.0);
            }
        }
        ABitmap.DrawBitmap(scratch, r.ToRectF(), 0.5, false);
    }
    if (FSelected) {
        DrawSelectionRect(ABitmap.Bitmap(), BoundsRect());
    }
}

std::optional<QRegion> TGOMarker::CreateRegion()
{
    return TGOPen::CreateRegion();
}

} // namespace grabwire
