/*
 * Implements the text balloon: a four-corner body, clockwise from the top-left, plus an anchor
 * point for the tail. AddPoint builds both from a click or a drag, while Resize and the Translate
 * methods change them afterwards. The outline is worked out afresh from the corners, the anchor
 * and the size whenever painting, bounds or hit region need it. FMoveAnchor decides whether the
 * anchor travels with the body or stays where it was put, and the bounds follow the same choice.
 */
#include "UI/ImageEditor/BalloonGeometry.h"
#include "UI/ImageEditor/TextTools.h"
#include "UI/ImageEditor/ToolParams.h"
#include "Utils/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace grabwire {

namespace {

TAlphaColor TextColorOn(TAlphaColor AColor)
{
    return IsDarkColor(AColor) ? 0xFFFFFFFF : 0xFF000000;
}

TBalloonCorners CornersOf(const TPointList& APoints)
{
    // Reads four points unchecked, so the list must already hold the whole body.
    return {APoints[0], APoints[1], APoints[2], APoints[3]};
}

TRect BoundsOf(const QPolygon& APolygon)
{
    const QRect r = APolygon.boundingRect();
    // For a QRect made from integer points, right() and bottom() are the largest coordinates
    // themselves: points from x 10 to x 50 give Right 50.
    return {r.left(), r.top(), r.right(), r.bottom()};
}

} // namespace

TGOTextBalloon::TGOTextBalloon(IEditorHost* AParent)
    : TGOText(AParent)
{
    // A new balloon moves together with its tail until the anchor is dragged outside the body.
    FMoveAnchor = true;
    FSelection.Clear(0);
}

void TGOTextBalloon::SetText(const QString& AValue)
{
    TGOText::SetText(AValue);
    TryResize();
}

void TGOTextBalloon::SetAnchorPoint(const TPoint& AValue)
{
    FAnchorPoint = AValue;
    // The region is built from the outline, tail included, so it no longer fits once the anchor
    // moves.
    DeleteRegion();
}

std::unique_ptr<TTextLayout> TGOTextBalloon::CreateLayout(const QRectF& R) const
{
    std::unique_ptr<TTextLayout> layout = TGOText::CreateLayout(R);
    // The text takes black or white by the darkness of the balloon's colour, which is itself used
    // for the body.
    layout->SetColor(QColor::fromRgba(TextColorOn(FColor)));
    return layout;
}

QRectF TGOTextBalloon::TextBody() const
{
    const int32_t off = Offset();
    const TRect box = Box();
    return QRectF(QPointF(box.Left + off, box.Top + off),
                  QPointF(box.Right - off, box.Bottom - off));
}

std::unique_ptr<TTextLayout> TGOTextBalloon::PaintLayout() const
{
    const QRectF body = TextBody();
    const TRect cut(int32_t(std::trunc(body.left())), int32_t(std::trunc(body.top())),
                    int32_t(std::trunc(body.right())), int32_t(std::trunc(body.bottom())));
    std::unique_ptr<TTextLayout> layout = CreateLayout(cut.ToRectF());
    layout->SetHorzAlign(laCenter);
    layout->SetVertAlign(laCenter);
    layout->SetMaxSize(body.size());
    return layout;
}

// Half the new width is the offset plus half the text width, rounded up: offset 10 and text 81
// wide give 50.5, so 51 to each side. It is at least one base line, which keeps the inner box that
// BalloonTail insets by half a base line from turning inside out. Only x changes; points 0 and 3
// are the left side, 1 and 2 the right.
void TGOTextBalloon::FitWidth(const QRectF& AInner, const QRectF& ATextRect)
{
    // The balloon grows symmetrically about its centre.
    const int32_t g
        = std::max(int32_t(std::ceil(Offset() + (ATextRect.right() - ATextRect.center().x()))),
                   BaseLine(FSize));
    const int32_t cx = int32_t(std::floor((AInner.left() + AInner.right()) / 2));
    FPointList.SetItem(0, TPoint(cx - g, FPointList[0].y()));
    FPointList.SetItem(3, TPoint(cx - g, FPointList[3].y()));
    FPointList.SetItem(1, TPoint(cx + g, FPointList[1].y()));
    FPointList.SetItem(2, TPoint(cx + g, FPointList[2].y()));
}

int32_t TGOTextBalloon::GetAnchorPointPosition(TPoint& AP1, TPoint& AP2) const
{
    // With an unfinished body the result is 0 and both output points are left untouched.
    if (FPointList.Count() < 4) {
        return 0;
    }
    const TBalloonTail tail = BalloonTail(CornersOf(FPointList), FAnchorPoint, BaseLine(FSize));
    AP1 = tail.P1;
    AP2 = tail.P2;
    return tail.Position;
}

QPolygon TGOTextBalloon::GetOutline() const
{
    if (FPointList.Count() < 4) {
        return {};
    }
    const TBalloonCorners body = CornersOf(FPointList);
    return BalloonOutline(body, BalloonTail(body, FAnchorPoint, BaseLine(FSize)), FAnchorPoint);
}

void TGOTextBalloon::SnapAnchorOntoBody(const TPoint& AFrom, const TPoint& ARef)
{
    FAnchorPoint = SnapOntoBody(CornersOf(FPointList), AFrom, ARef);
}

bool TGOTextBalloon::AnchorInsideBody(const TPoint& APoint) const
{
    // The comparisons are strict, so a point on an edge counts as outside. An anchor that was
    // snapped onto the body therefore does not count as inside any more.
    const TRect box = Box();
    return APoint.x() > box.Left && APoint.x() < box.Right && APoint.y() > box.Top
        && APoint.y() < box.Bottom;
}

void TGOTextBalloon::Assign(const TGraphicObj& ASource)
{
    TGOText::Assign(ASource);
    if (const auto* balloon = dynamic_cast<const TGOTextBalloon*>(&ASource)) {
        FAnchorPoint = balloon->FAnchorPoint;
        // Whether the anchor is pinned belongs to the tail as much as the anchor does.
        FMoveAnchor = balloon->FMoveAnchor;
    }
}

// The first call stores the starting point, the second makes the body and the anchor, and a later
// one only settles the anchor. A completed balloon takes no more points.
void TGOTextBalloon::AddPoint(const TPoint& AP)
{
    if (FCompleted) {
        return;
    }
    const int32_t count = FPointList.Count();
    if (count == 0) {
        FPointList.AddItem(AP);
        FLastPoint = AP;
    } else if (count == 1) {
        const int32_t off = Offset();
        const int32_t a = 2 * off;
        const TPoint p0 = FPointList[0];
        // One short side is enough to count as a click, because twice the offset is what TextBody
        // takes away. With offset 10, a drag of 200 by 15 is a click.
        if (std::abs(AP.x() - p0.x()) < a || std::abs(AP.y() - p0.y()) < a) {
            // A click: a balloon of the standard size below the click, its tail pointing at it.
            const int32_t w = ImageSize().width();
            const int32_t half = BalloonClickWidth / 2;
            TRect r(AP.x() - half, AP.y() + BalloonAnchorOffset, AP.x() + half,
                    AP.y() + BalloonAnchorOffset + BalloonClickHeight);
            // With an image 800 wide and a click width of 200, a click at x 750 would span 650 to
            // 850 and is moved back to 599 to 799.
            if (AP.x() + half > w) {
                r.Left = w - BalloonClickWidth - 1;
                r.Right = w - 1;
            } else if (AP.x() - half < 0) {
                r.Left = 0;
                r.Right = BalloonClickWidth;
            }
            // The anchor takes the first point, while the box hangs below the second.
            FAnchorPoint = p0;
            SetBox(r);
            FLastPoint = AP;
            FAutoWidth = true;
            TryResize();
        } else {
            SetDraggedBox(AP);
            const TRect r = Box();
            // The anchor sits above the middle of the box but not above the image: with an anchor
            // offset of 40 and a box top of 25 it lands at y 0.
            FAnchorPoint = TPoint(r.Left + r.Width() / 2, std::max(r.Top - BalloonAnchorOffset, 0));
            FAutoWidth = false;
        }
    } else {
        // The end of a drag: an anchor left inside the body goes onto its nearest edge.
        TPoint p1;
        TPoint p2;
        if (GetAnchorPointPosition(p1, p2) == 0) {
            SnapAnchorOntoBody(FAnchorPoint, FAnchorPoint);
        }
    }
    DeleteRegion();
    // Completion is judged last, so that RaiseOnComplete runs with the body and anchor of this
    // call in place.
    FCompleted = FPointList.Count() >= MaxPointCount();
    if (FCompleted) {
        RaiseOnComplete();
    }
}

void TGOTextBalloon::Resize(const TPoint& ANewPoint)
{
    if (FPointList.Count() < 4) {
        return;
    }
    const int32_t k = FResizeKnot;
    const int32_t b = 2 * Offset();
    const TPoint p0 = FPointList[0];
    const TPoint p2 = FPointList[2];
    // A corner may not come closer to the opposite side than twice the offset. With sides at 100
    // and 300 and offset 10, the left knots stop at x 280. A move that breaks the limit on one
    // axis is dropped whole.
    if (((k == 0 || k == 1) && ANewPoint.y() > p2.y() - b)
        || ((k == 2 || k == 3) && ANewPoint.y() < p0.y() + b)
        || ((k == 0 || k == 3) && ANewPoint.x() > p2.x() - b)
        || ((k == 1 || k == 2) && ANewPoint.x() < p0.x() + b)) {
        return;
    }
    // Knot 4 is the anchor. Outside the body it stays where it is dropped, and later moves of the
    // body leave it there.
    if (k == 4) {
        DeleteRegion();
        if (!AnchorInsideBody(ANewPoint)) {
            FAnchorPoint = ANewPoint;
            FMoveAnchor = false;
        } else {
            // The edge is chosen by the old anchor and the place along it by the new point, so the
            // tail stays on the side it was nearest to. From then on it moves with the body.
            SnapAnchorOntoBody(FAnchorPoint, ANewPoint);
            FMoveAnchor = true;
        }
        return;
    }
    if (k < 0 || k > 3) {
        return;
    }
    TGOText::Resize(ANewPoint);
    // The resized body may have grown over the anchor, which would leave the balloon without a
    // tail.
    if (AnchorInsideBody(FAnchorPoint)) {
        SnapAnchorOntoBody(FAnchorPoint, FAnchorPoint);
        FMoveAnchor = true;
    }
}

void TGOTextBalloon::Translate(double AScale)
{
    TGOText::Translate(AScale);
    FAnchorPoint = TPoint(RoundHalfEven(FAnchorPoint.x() * AScale),
                          RoundHalfEven(FAnchorPoint.y() * AScale));
}

void TGOTextBalloon::Translate(const TPoint& ACursor)
{
    DeleteRegion();
    if (FPointList.Count() < 4) {
        TGOText::Translate(ACursor);
        return;
    }
    // The tail counts towards the limits only when it moves too; a pinned anchor may lie anywhere
    // while the body alone is held inside.
    const TRect start = FMoveAnchor ? BoundsOf(GetOutline()) : Box();
    const TPoint d = ACursor - FMovePoint;
    TRect r(start.TopLeft() + d, start.BottomRight() + d);
    const QSize image = ImageSize();
    const auto shift = [&r](int32_t dx, int32_t dy) {
        r = TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
    };
    // Held inside the image; the later checks win when the shape is larger than the image.
    if (r.Left < 0) {
        shift(-r.Left, 0);
    }
    if (r.Top < 0) {
        shift(0, -r.Top);
    }
    if (r.Right > image.width() - 1) {
        shift(image.width() - 1 - r.Right, 0);
    }
    if (r.Bottom > image.height() - 1) {
        shift(0, image.height() - 1 - r.Bottom);
    }
    // The step actually made, after the limits. A box at Left 5 dragged by -20 moves by -5.
    const TPoint moved = r.TopLeft() - start.TopLeft();
    for (TPoint& p : FPointList) {
        p += moved;
    }
    // Advancing by the limited step instead of the cursor's keeps the grip: after overshooting an
    // edge, the cursor must come back the same distance before the shape moves again.
    FMovePoint += moved;
    if (FMoveAnchor) {
        FAnchorPoint += moved;
    }
}

void TGOTextBalloon::Translate(const TRect& ARect)
{
    TGOText::Translate(ARect);
    // The anchor is rebased to the new rectangle and held in it: x 500 with Left 100 and width 300
    // becomes 400, then 300. The inner max keeps the upper bound from falling below 0, which
    // std::clamp does not allow.
    FAnchorPoint = TPoint(std::clamp(FAnchorPoint.x() - ARect.Left, 0, std::max(ARect.Width(), 0)),
                          std::clamp(FAnchorPoint.y() - ARect.Top, 0, std::max(ARect.Height(), 0)));
}

TRect TGOTextBalloon::GetBoundsRect() const
{
    if (FPointList.Count() == 0) {
        return {};
    }
    if (FPointList.Count() < 4) {
        return TGOText::GetBoundsRect();
    }
    return FMoveAnchor ? BoundsOf(GetOutline()) : Box();
}

// Corners are tried first, so a corner wins where the anchor's knot overlaps it. The knot is
// converted to client coordinates to match APt. Its capture square is half open: a distance of 5
// reaches from -5 to +4.
int32_t TGOTextBalloon::PtNearKnot(const TPoint& APt) const
{
    const int32_t corner = TGOText::PtNearKnot(APt);
    if (corner >= 0) {
        return corner;
    }
    const TPoint knot = ToClient(FAnchorPoint, true);
    if (APt.x() >= knot.x() - KnotCaptureDistance && APt.x() < knot.x() + KnotCaptureDistance
        && APt.y() >= knot.y() - KnotCaptureDistance && APt.y() < knot.y() + KnotCaptureDistance) {
        return 4;
    }
    return -1;
}

void TGOTextBalloon::PaintKnots(TBitmapCanvas& ABitmap)
{
    TGOText::PaintKnots(ABitmap);
    PaintKnot(FAnchorPoint.x(), FAnchorPoint.y(), ABitmap);
}

void TGOTextBalloon::PrepareCanvas(TBitmapCanvas& ABitmap)
{
    TGOText::PrepareCanvas(ABitmap);
    ABitmap.Stroke.Join = Qt::RoundJoin;
    ABitmap.Stroke.Dash = Qt::SolidLine;
    ABitmap.Stroke.Thickness = 1;
    // Opposite to the text colour: black for a dark balloon, white for a light one.
    ABitmap.Stroke.Color = QColor::fromRgba(IsDarkColor(FColor) ? 0xFF000000 : 0xFFFFFFFF);
}

void TGOTextBalloon::DoPaint(TBitmapCanvas& ABitmap)
{
    if (FPointList.Count() < 4) {
        // Until the body exists only a frame from the first to the last point is shown. An
        // exception while drawing it is logged and goes no further.
        try {
            DrawSelectionRect(ABitmap.Bitmap(), TRect(FPointList[0], FLastPoint).Normalized());
        } catch (const std::exception& E) {
            VxLogException(E, QStringLiteral(" DrawSelection "));
        }
        return;
    }
    // The body and tail are filled as one polygon, so their translucent areas do not add up where
    // they meet; the text goes on top.
    ABitmap.FillPolygon(QPolygonF(GetOutline()), BalloonOpacity);
    PaintText(ABitmap, *PaintLayout());
}

std::optional<QRegion> TGOTextBalloon::CreateRegion()
{
    if (FPointList.Count() < 4) {
        return std::nullopt;
    }
    QPolygon polygon;
    for (const TPoint& p : GetOutline()) {
        // Converting each point, not the finished region, makes the hit area follow the zoomed
        // outline.
        polygon << ToClient(p, true);
    }
    return QRegion(polygon, Qt::OddEvenFill);
}

} // namespace grabwire
