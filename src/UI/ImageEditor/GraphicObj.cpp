/*
 * Implements the point list and the behaviour shared by drawing objects: collecting points until
 * MaxPointCount() is reached, painting, hit testing, moving and scaling. Points stay in bitmap
 * coordinates, while knots and hit regions are tested in client coordinates obtained through the
 * editor. The hit region is cached in FRegion, so code that changes what it was built from has to
 * call DeleteRegion. Painting prepares the canvas, lets the derived class draw, and adds knots
 * last for a selected, completed object.
 */
#include "UI/ImageEditor/GraphicObj.h"

#include "UI/ImageEditor/ToolParams.h"
#include "Utils/Format.h"
#include "Utils/Logger.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace grabwire {

// TPointList

TPoint TPointList::GetItem(int32_t AIndex) const
{
    return Valid(AIndex) ? FItems[AIndex] : TPoint();
}

void TPointList::SetItem(int32_t AIndex, const TPoint& AValue)
{
    if (Valid(AIndex)) {
        FItems[AIndex] = AValue;
    }
}

int32_t TPointList::AddItem(const TPoint& AValue)
{
    FItems.push_back(AValue);
    return Count() - 1;
}

// Clamps the index instead of ignoring a bad one: in a list of three points, -1 inserts at the
// front and 9 appends.
void TPointList::InsertItem(int32_t AIndex, const TPoint& AValue)
{
    FItems.insert(FItems.begin() + std::clamp(AIndex, 0, Count()), AValue);
}

void TPointList::RemoveItem(int32_t AIndex)
{
    if (Valid(AIndex)) {
        FItems.erase(FItems.begin() + AIndex);
    }
}

// TGraphicObj

TGraphicObj::TGraphicObj(IEditorHost* AParent)
    : FParent(AParent)
{
    // Without an editor the object keeps the defaults, colour 0 and size 1.
    if (FParent) {
        FColor = FParent->GetToolColor();
        FSize = FParent->GetToolSize();
    }
}

TGraphicObj::~TGraphicObj() = default;

void TGraphicObj::SetLastPoint(const TPoint& AValue)
{
    FLastPoint = AValue;
}

void TGraphicObj::SetSelected(bool AValue)
{
    FSelected = AValue;
}

void TGraphicObj::SetSize(uint8_t AValue)
{
    if (AValue != FSize) {
        FSize = AValue;
        DeleteRegion();
    }
}

void TGraphicObj::SetText(const QString& AValue)
{
    FText = AValue;
}

// Right and Bottom hold the largest coordinates themselves, not one past them: points (2, 8) and
// (10, 3) give left 2, top 3, right 10, bottom 8.
TRect TGraphicObj::GetBoundsRect() const
{
    if (FPointList.Count() == 0) {
        return {};
    }
    TRect r(FPointList[0], FPointList[0]);
    for (const TPoint& p : FPointList) {
        r.Left = std::min(r.Left, p.x());
        r.Top = std::min(r.Top, p.y());
        r.Right = std::max(r.Right, p.x());
        r.Bottom = std::max(r.Bottom, p.y());
    }
    return r;
}

void TGraphicObj::PrepareCanvas(TBitmapCanvas& ABitmap)
{
    const QColor color = QColor::fromRgba(FColor);
    ABitmap.Fill = color;
    ABitmap.Stroke.Join = Qt::MiterJoin;
    ABitmap.Stroke.Color = color;
    ABitmap.Stroke.Dash = Qt::SolidLine;
    ABitmap.Stroke.Thickness = LineWidth(FSize);
    ABitmap.Font.setPixelSize(TextFontSize(FSize));
    ABitmap.Font.setFamily(CanvasFontFamily);
}

void TGraphicObj::Assign(const TGraphicObj& ASource)
{
    DeleteRegion();
    FParent = ASource.FParent;
    FLastPoint = ASource.FLastPoint;
    FMovePoint = ASource.FMovePoint;
    FResizeKnot = ASource.FResizeKnot;
    FPointList.Assign(ASource.FPointList);
    FSize = ASource.FSize;
    FColor = ASource.FColor;
    FText = ASource.FText;
    FSelected = ASource.FSelected;
}

// Coinciding points count as empty however many there are, but (5, 5) and (5, 9) do not, although
// they span no width.
bool TGraphicObj::EmptyArea() const
{
    if (FPointList.Count() < 2) {
        return true;
    }
    const TPoint first = FPointList[0];
    return std::all_of(FPointList.begin(), FPointList.end(),
                       [&](const TPoint& p) { return p == first; });
}

// Tests a square around each knot in client coordinates, so the capture distance does not change
// with the zoom. The left and top edges belong to the square, the right and bottom ones do not.
// Where squares overlap, the knot with the lowest index wins.
int32_t TGraphicObj::PtNearKnot(const TPoint& APt) const
{
    for (int32_t i = 0; i < FPointList.Count(); ++i) {
        const TPoint knot = ToClient(FPointList[i], true);
        if (APt.x() >= knot.x() - KnotCaptureDistance && APt.x() < knot.x() + KnotCaptureDistance
            && APt.y() >= knot.y() - KnotCaptureDistance
            && APt.y() < knot.y() + KnotCaptureDistance) {
            return i;
        }
    }
    return -1;
}

void TGraphicObj::DeleteRegion()
{
    FRegion.reset();
}

// The pointer refers to the cached region and is valid only until DeleteRegion. An absent region
// is not remembered, so CreateRegion runs again on the next call.
const QRegion* TGraphicObj::Region()
{
    if (!FRegion) {
        FRegion = CreateRegion();
    }
    return FRegion ? &*FRegion : nullptr;
}

void TGraphicObj::AddPoint(const TPoint& AP)
{
    // Keeps further points from raising OnComplete again, since UpdateCompleted raises it on each
    // call that finds the list full.
    if (FCompleted) {
        return;
    }
    if (FPointList.Count() < MaxPointCount()) {
        FPointList.AddItem(AP);
        FLastPoint = AP;
    }
    UpdateCompleted();
}

void TGraphicObj::UpdateCompleted()
{
    FCompleted = FPointList.Count() >= MaxPointCount();
    if (FCompleted) {
        RaiseOnComplete();
    }
}

void TGraphicObj::RaiseOnComplete()
{
    if (FOnComplete) {
        FOnComplete(this);
    }
}

// Recomputes the flag like UpdateCompleted, but without raising OnComplete.
bool TGraphicObj::AfterComplete()
{
    FCompleted = FPointList.Count() >= MaxPointCount();
    return true;
}

// Adds the last known point as if it had been placed. With a maximum of two points and one
// present, this completes the object; if more are still missing, it stays incomplete.
void TGraphicObj::DoComplete()
{
    if (!FCompleted) {
        AddPoint(FLastPoint);
    }
}

// With no knot chosen the index is -1, which SetItem ignores.
void TGraphicObj::Resize(const TPoint& ANewPoint)
{
    FPointList.SetItem(FResizeKnot, ANewPoint);
}

void TGraphicObj::Translate(double AScale)
{
    DeleteRegion();
    for (TPoint& p : FPointList) {
        p = TPoint(RoundHalfEven(p.x() * AScale), RoundHalfEven(p.y() * AScale));
    }
}

void TGraphicObj::Translate(const TPoint& ACursor)
{
    const TPoint d = ACursor - FMovePoint;
    for (TPoint& p : FPointList) {
        p += d;
    }
    // Moves the reference point along, so that the next call shifts only by the further travel.
    // Grabbed at (10, 10), a cursor at (13, 14) shifts by (3, 4), and one at (15, 14) then by (2,
    // 0).
    FMovePoint += d;
    DeleteRegion();
}

void TGraphicObj::Translate(const TRect& ARect)
{
    DeleteRegion();
    for (TPoint& p : FPointList) {
        // Makes points relative to ARect's corner and pulls outside ones to its edge: with Left 20
        // and a width of 100, x = 15, 50 and 130 become 0, 30 and 100. The inner max keeps the
        // upper bound from falling below 0, for which std::clamp is undefined.
        p = TPoint(std::clamp(p.x() - ARect.Left, 0, std::max(ARect.Width(), 0)),
                   std::clamp(p.y() - ARect.Top, 0, std::max(ARect.Height(), 0)));
    }
}

void TGraphicObj::Paint(QPainter& /*ACanvas*/)
{
}

void TGraphicObj::Paint(QImage& ABitmap)
{
    TBitmapCanvas canvas(ABitmap);
    PrepareCanvas(canvas);
    if (FPointList.Count() > 0) {
        try {
            DoPaint(canvas);
        } catch (const std::exception& E) {
            VxLogException(E, QStringLiteral(" TGraphicObj(%s).Paint.DoPaint "),
                           {QString::fromLatin1(ClassName())});
        }
    }
    // Knots have their own try block, so they are still drawn after DoPaint throws a standard
    // exception. They come last because PaintKnot replaces the canvas's fill and stroke.
    if (FSelected && FCompleted) {
        try {
            PaintKnots(canvas);
        } catch (const std::exception& E) {
            VxLogException(E, QStringLiteral(" TGraphicObj(%s).Paint.PaintKnots "),
                           {QString::fromLatin1(ClassName())});
        }
    }
}

void TGraphicObj::PaintKnot(int32_t X, int32_t Y, TBitmapCanvas& ABitmap)
{
    const QRectF square(X - KnotPaintHalfSize, Y - KnotPaintHalfSize, 2 * KnotPaintHalfSize,
                        2 * KnotPaintHalfSize);
    ABitmap.Fill = QColor::fromRgba(0xFFFFFFFF);
    ABitmap.FillRect(square, 1.0);
    ABitmap.Stroke = TCanvasStroke{QColor::fromRgba(0xFF000000), 2.0, Qt::MiterJoin, Qt::FlatCap,
                                   Qt::SolidLine};
    ABitmap.DrawRect(square, 1.0);
}

void TGraphicObj::PaintKnots(TBitmapCanvas& ABitmap)
{
    for (const TPoint& p : FPointList) {
        PaintKnot(p.x(), p.y(), ABitmap);
    }
}

// Joins the squares of half-width h around both end points into a hexagon, leaving out the two
// corners that face inwards. A width of 5 at scale 1.5 gives 5 / 2 = 2, then h = 3.
QRegion TGraphicObj::LineRegion(const TPoint& P1, const TPoint& P2, int32_t AWidth) const
{
    const int32_t halfWidth = AWidth / 2; // whole image pixels, then zoomed
    const int32_t h = int32_t(std::trunc(halfWidth * double(Scale())));
    TPoint l = ToClient(P1, true);
    TPoint r = ToClient(P2, true);
    double s = 0;
    if (r.x() != l.x()) {
        // Client y grows downwards, so a positive slope means a line rising to the right. Swapping
        // the ends below does not change its sign.
        s = double(l.y() - r.y()) / double(r.x() - l.x());
    } else {
        // A vertical segment has no slope; the band is built as for a steep line running
        // upwards from its left point, so the point order must make it run upwards.
        s = l.y() >= r.y() ? 100 : -100;
    }
    if (l.x() > r.x()) {
        std::swap(l, r);
    }
    QPolygon polygon;
    if (s >= 0) {
        polygon << TPoint(l.x() - h, l.y() - h) << TPoint(l.x() - h, l.y() + h)
                << TPoint(l.x() + h, l.y() + h) << TPoint(r.x() + h, r.y() + h)
                << TPoint(r.x() + h, r.y() - h) << TPoint(r.x() - h, r.y() - h);
    } else {
        polygon << TPoint(l.x() - h, l.y() + h) << TPoint(l.x() - h, l.y() - h)
                << TPoint(l.x() + h, l.y() - h) << TPoint(r.x() + h, r.y() - h)
                << TPoint(r.x() + h, r.y() + h) << TPoint(r.x() - h, r.y() + h);
    }
    return QRegion(polygon, Qt::WindingFill);
}

float TGraphicObj::Scale() const
{
    return FParent ? FParent->GetScale() : 1.0f;
}

TPoint TGraphicObj::ToClient(const TPoint& APoint, bool ADoFloor) const
{
    if (FParent) {
        return FParent->BitmapToClient(APoint, ADoFloor);
    }
    // Without an editor the scale is 1, and the unfloored form gives the pixel's far corner: (4,
    // 4) becomes (5, 5).
    return ADoFloor ? APoint : APoint + TPoint(1, 1);
}

QSize TGraphicObj::ImageSize() const
{
    // A default QSize is -1 by -1, not zero, so callers can tell it by isValid().
    return FParent ? FParent->GetImageSize() : QSize();
}

Qt::KeyboardModifiers TGraphicObj::Modifiers() const
{
    return FParent ? FParent->GetModifiers() : Qt::KeyboardModifiers();
}

} // namespace grabwire
