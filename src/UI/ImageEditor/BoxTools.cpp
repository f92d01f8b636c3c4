/*
 * Implements the tools that are drawn by spanning a box: rectangle, ellipse, blur and crop. The
 * first point starts the box, moves shape its opposite corner, and the second point replaces the
 * pair by four stored points, which are corners for a rectangle and edge midpoints for an ellipse.
 * Rectangle resizing starts from the box saved at completion, ellipse resizing from the current
 * points. Painting uses image coordinates, whereas the hit regions are converted to client
 * coordinates.
 */
#include "UI/ImageEditor/BoxTools.h"

#include "UI/ImageEditor/GaussianBlur.h"
#include "UI/ImageEditor/ToolParams.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace grabwire {

namespace {

QRect RectBetween(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
    return TRect(ALeft, ATop, ARight, ABottom).ToQRect();
}

TRect Scaled(const TRect& ARect, double AScale)
{
    // Each edge is rounded on its own, so the scaled width can differ by a pixel from the rounded
    // product of width and scale.
    return {RoundHalfEven(ARect.Left * AScale), RoundHalfEven(ARect.Top * AScale),
            RoundHalfEven(ARect.Right * AScale), RoundHalfEven(ARect.Bottom * AScale)};
}

} // namespace

// TGORectangle

void TGORectangle::SetLastPoint(const TPoint& AValue)
{
    // The modifiers are read on each call, so pressing or releasing a key in mid-drag takes effect
    // at the next move.
    FFilled = IsCtrlDown();
    const bool alt = IsAltDown();
    // When Alt goes down, the starting point becomes the centre. It is kept in FCenterPoint
    // because centred drawing overwrites point 0; releasing Alt puts it back as the corner.
    if (!FCentric && alt) {
        FCenterPoint = FPointList[0];
        FCentric = true;
    } else if (FCentric && !alt) {
        FPointList.SetItem(0, FCenterPoint);
        FCentric = false;
    }
    const TPoint anchor = FCentric ? FCenterPoint : FPointList[0];
    const bool square = IsShiftDown() && FPointList.Count() >= 1;
    int32_t a = 0;
    int32_t b = 0;
    if (square) {
        const double dx = anchor.x() - AValue.x();
        const double dy = anchor.y() - AValue.y();
        // The side of a square whose diagonal is the distance to the cursor. Offsets of 30 and 40
        // give sqrt(2500 / 2) = 35.36, so 35. When centred, this is half the side instead.
        a = b = RoundHalfEven(std::sqrt((dx * dx + dy * dy) / 2));
    } else if (FCentric) {
        a = std::abs(anchor.y() - AValue.y());
        b = std::abs(anchor.x() - AValue.x());
    }
    // Both ends lie at equal distances from the centre, b across and a down: centre (100, 100)
    // with b 30 and a 20 gives (70, 80) and (130, 120).
    if (FCentric) {
        FPointList.SetItem(0, TPoint(anchor.x() - b, anchor.y() - a));
        FLastPoint = TPoint(anchor.x() + b, anchor.y() + a);
    } else if (square) {
        // The computed size has no sign, so the side of the anchor on which the cursor lies
        // decides the direction on each axis.
        FLastPoint = TPoint(AValue.x() < anchor.x() ? anchor.x() - b : anchor.x() + b,
                            AValue.y() < anchor.y() ? anchor.y() - a : anchor.y() + a);
    } else {
        FLastPoint = AValue;
    }
}

void TGORectangle::AddPoint(const TPoint& AP)
{
    if (FCompleted) {
        return;
    }
    if (FPointList.Count() == 0) {
        FCentric = IsAltDown();
        FCenterPoint = AP;
        FPointList.AddItem(AP);
    } else if (FPointList.Count() == 1) {
        // The moves have already brought the cursor, shaped by the modifiers, to the corner.
        const TRect r = TRect(FPointList[0], FLastPoint).Normalized();
        // The corners are stored clockwise from the top-left whichever way the box was drawn.
        // Resize relies on this order for its knot numbers.
        FPointList.SetItem(0, TPoint(r.Left, r.Top));
        FPointList.AddItem(TPoint(r.Right, r.Top));
        FPointList.AddItem(TPoint(r.Right, r.Bottom));
        FPointList.AddItem(TPoint(r.Left, r.Bottom));
    }
    // Must follow the branches above, since SetLastPoint reads point 0 of the list.
    SetLastPoint(AP);
    UpdateCompleted();
}

bool TGORectangle::AfterComplete()
{
    if (FCompleted) {
        // The reference for the next resize: its box and its fill. Point 2 is the corner opposite
        // point 0.
        FOrigRect = TRect(FPointList[0], FPointList[2]);
        FInvertFilled = FFilled;
    }
    return TGraphicObj::AfterComplete();
}

void TGORectangle::Assign(const TGraphicObj& ASource)
{
    TGraphicObj::Assign(ASource);
    if (const auto* box = dynamic_cast<const TGORectangle*>(&ASource)) {
        FFilled = box->FFilled;
        // A restored copy must resize from its own box, not from the one this object had.
        FOrigRect = box->FOrigRect;
        FInvertFilled = box->FInvertFilled;
        FCenterPoint = box->FCenterPoint;
        FCentric = box->FCentric;
    }
}

void TGORectangle::UpdateFillForResize()
{
    // Ctrl flips the fill the box had at completion, and without Ctrl that fill comes back. A
    // filled box turns hollow while Ctrl is held, a hollow one filled.
    FFilled = FInvertFilled ? !IsCtrlDown() : IsCtrlDown();
}

// Every call works from FOrigRect and not from the points of the previous call, so rounding does
// not build up during a drag, and pressing or releasing Shift or Alt reshapes the box from its
// original state.
void TGORectangle::Resize(const TPoint& ANewPoint)
{
    if (FPointList.Count() != 4) {
        return;
    }
    UpdateFillForResize();
    const int32_t k = FResizeKnot;
    const TRect o = FOrigRect;
    const int32_t l = o.Left;
    const int32_t t = o.Top;
    const int32_t r = o.Right;
    const int32_t b = o.Bottom;
    // For each knot, the indexes into edges of its vertical and horizontal side: knot 2 has {2,
    // 3}, the right and bottom edges.
    static constexpr std::array<std::array<int, 2>, 4> corners{{{0, 1}, {2, 1}, {2, 3}, {0, 3}}};
    if (k < 0 || k > 3) {
        return;
    }
    const std::array<int32_t, 4> edges{l, t, r, b};
    const int32_t f = edges[corners[k][0]];
    const int32_t e = edges[corners[k][1]];
    const int32_t dx = ANewPoint.x() - f;
    int32_t dy = ANewPoint.y() - e;
    const int32_t w = o.Width();
    const int32_t h = o.Height();
    // A flat box has no proportions to keep; it then resizes freely.
    if (IsShiftDown() && w != 0 && h != 0) {
        // Shift derives the height change from the width change. In a 200 by 100 box a dx of 20
        // gives a dy of 10. At the top-right and bottom-left knots the sign turns, because growing
        // to the right there means going up, and growing to the left means going down.
        dy = RoundHalfEven(dx / (double(w) / double(h)));
        if (k == 1 || k == 3) {
            dy = -dy;
        }
    }
    std::array<TPoint, 4> p{FPointList[0], FPointList[1], FPointList[2], FPointList[3]};
    // Uses e + dy instead of the cursor's y, because Shift may have replaced dy.
    p[k] = TPoint(ANewPoint.x(), e + dy);
    const bool alt = IsAltDown();
    // Without Alt the opposite corner stays at its place in the original box; with Alt the
    // opposite sides move by the mirrored amount, keeping the centre.
    switch (k) {
    // Traced with Alt for a box from (0, 0) to (100, 50) whose top-left knot moves by (10, 5): the
    // corners become (10, 5), (90, 5), (90, 45) and (10, 45). Without Alt, the right and bottom
    // sides stay at 100 and 50.
    case 0:
        p[1] = TPoint(r, t + dy);
        p[2] = TPoint(r, b);
        p[3] = TPoint(l + dx, b);
        if (alt) {
            p[1] = TPoint(r - dx, p[1].y());
            p[2] = TPoint(r - dx, b - dy);
            p[3] = TPoint(p[3].x(), b - dy);
        }
        break;
    case 1:
        p[0] = TPoint(l, t + dy);
        p[2] = TPoint(r + dx, b);
        p[3] = TPoint(l, b);
        if (alt) {
            p[0] = TPoint(l - dx, p[0].y());
            p[2] = TPoint(p[2].x(), b - dy);
            p[3] = TPoint(l - dx, b - dy);
        }
        break;
    case 2:
        p[0] = TPoint(l, t);
        p[1] = TPoint(r + dx, t);
        p[3] = TPoint(l, b + dy);
        if (alt) {
            p[0] = TPoint(l - dx, t - dy);
            p[1] = TPoint(p[1].x(), t - dy);
            p[3] = TPoint(l - dx, p[3].y());
        }
        break;
    case 3:
        p[0] = TPoint(l + dx, t);
        p[1] = TPoint(r, t);
        p[2] = TPoint(r, b + dy);
        if (alt) {
            p[0] = TPoint(p[0].x(), t - dy);
            p[1] = TPoint(r - dx, t - dy);
            p[2] = TPoint(r - dx, p[2].y());
        }
        break;
    default:
        break;
    }
    // A corner dragged past the opposite one is stored as it is, without reordering; BoxRect and
    // CreateRegion normalize when they read the points.
    for (int32_t i = 0; i < 4; ++i) {
        FPointList.SetItem(i, p[i]);
    }
    DeleteRegion();
}

void TGORectangle::Translate(double AScale)
{
    TGraphicObj::Translate(AScale);
    // The resize reference has to be scaled with the points, or the next resize would jump back to
    // the old size.
    FOrigRect = Scaled(FOrigRect, AScale);
}

void TGORectangle::Translate(const TPoint& ACursor)
{
    const TPoint d = ACursor - FMovePoint;
    TGraphicObj::Translate(ACursor);
    FCenterPoint += d;
    // A complete box moved by the keyboard keeps its resize reference with it; during a drag
    // the reference stays behind as the frame of where the box was.
    if (FCompleted) {
        FOrigRect = TRect(FOrigRect.TopLeft() + d, FOrigRect.BottomRight() + d);
    }
}

void TGORectangle::Translate(const TRect& ARect)
{
    TGraphicObj::Translate(ARect);
    // Moves a coordinate to the new origin and holds it inside the new area. With an origin of 100
    // and a limit of 250, 50 becomes 0 and 400 becomes 250. The max keeps the clamp's bounds in
    // order.
    const auto rebase = [&](int32_t AValue, int32_t AOrigin, int32_t ALimit) {
        return std::clamp(AValue - AOrigin, 0, std::max(ALimit, 0));
    };
    FOrigRect = {rebase(FOrigRect.Left, ARect.Left, ARect.Width()),
                 rebase(FOrigRect.Top, ARect.Top, ARect.Height()),
                 rebase(FOrigRect.Right, ARect.Left, ARect.Width()),
                 rebase(FOrigRect.Bottom, ARect.Top, ARect.Height())};
}

TRect TGORectangle::BoxRect() const
{
    // While the box is being drawn only point 0 exists, and FLastPoint stands for the opposite
    // corner.
    const TPoint corner = FPointList.Count() >= 4 ? FPointList[2] : FLastPoint;
    return TRect(FPointList[0], corner).Normalized();
}

void TGORectangle::DoPaint(TBitmapCanvas& ABitmap)
{
    const QRectF box = BoxRect().ToRectF();
    ABitmap.DrawRect(box, 1.0);
    if (FFilled) {
        ABitmap.FillRect(box, 1.0);
    }
    // Four points without completion means an existing box is being changed; the frame shows its
    // reference box.
    if (FPointList.Count() == 4 && !FCompleted) {
        DrawSelectionRect(ABitmap.Bitmap(), FOrigRect.Normalized());
    }
}

std::optional<QRegion> TGORectangle::CreateRegion()
{
    if (FPointList.Count() < 4) {
        return std::nullopt;
    }
    // Half the line width in client pixels, cut to a whole number: width 5 at scale 1.5 gives
    // 3.75, so 3.
    const int32_t hw = int32_t(std::trunc(LineWidth(FSize) / 2.0 * Scale()));
    const TRect box = TRect(FPointList[0], FPointList[2]).Normalized();
    const TPoint p1 = ToClient(box.TopLeft(), true);
    const TPoint p2 = ToClient(box.BottomRight(), false);
    QRegion region(RectBetween(p1.x() - hw, p1.y() - hw, p2.x() + hw, p2.y() + hw));
    if (hw < p2.x() - p1.x() && hw < p2.y() - p1.y() && !FFilled) {
        // The outer rectangle covers the line's outer half. Removing the inner one leaves a frame,
        // so a hollow box is hit on its line and not in its middle, while a filled box keeps the
        // whole area.
        region = region.xored(RectBetween(p1.x() + hw, p1.y() + hw, p2.x() - hw, p2.y() - hw));
    }
    return region;
}

// TGOEllipse

void TGOEllipse::AddPoint(const TPoint& AP)
{
    if (FCompleted) {
        return;
    }
    if (FPointList.Count() == 0) {
        FCentric = IsAltDown();
        FCenterPoint = AP;
        FPointList.AddItem(AP);
    } else if (FPointList.Count() == 1) {
        const TRect r = TRect(FPointList[0], FLastPoint).Normalized();
        const int32_t midX = (r.Left + r.Right) / 2;
        const int32_t midY = (r.Top + r.Bottom) / 2;
        // The stored points are the left, right, top and bottom midpoints, in that order. A box
        // from (10, 20) to (50, 40) gives (10, 30), (50, 30), (30, 20) and (30, 40).
        FPointList.SetItem(0, TPoint(r.Left, midY));
        FPointList.AddItem(TPoint(r.Right, midY));
        FPointList.AddItem(TPoint(midX, r.Top));
        FPointList.AddItem(TPoint(midX, r.Bottom));
    }
    FLastPoint = AP;
    UpdateCompleted();
}

TRect TGOEllipse::GetEllipseRect() const
{
    if (FPointList.Count() < 4) {
        return {};
    }
    // Each midpoint supplies the one coordinate that lies on its own side. The result is not
    // normalized: a midpoint dragged past its opposite gives a negative width or height.
    return {FPointList[0].x(), FPointList[2].y(), FPointList[1].x(), FPointList[3].y()};
}

void TGOEllipse::DoPaint(TBitmapCanvas& ABitmap)
{
    const TRect e = FPointList.Count() < 4 ? TRect(FPointList[0], FLastPoint).Normalized()
                                           : GetEllipseRect().Normalized();
    ABitmap.DrawEllipse(e.ToRectF(), 1.0);
    if (FFilled) {
        ABitmap.FillEllipse(e.ToRectF(), 1.0);
    }
}

std::optional<QRegion> TGOEllipse::CreateRegion()
{
    if (FPointList.Count() < 4) {
        return std::nullopt;
    }
    const TRect e = GetEllipseRect().Normalized();
    const TPoint p1 = ToClient(e.TopLeft(), true);
    const TPoint p2 = ToClient(e.BottomRight(), true);
    const int32_t halfWidth = LineWidth(FSize) / 2; // whole image pixels, then zoomed
    // Halving before zooming can give less than the rectangle's region does: line width 5 at scale
    // 2 gives 4 here and 5 there.
    const int32_t hw = int32_t(std::trunc(Scale() * float(halfWidth)));
    QRegion region(RectBetween(p1.x() - hw, p1.y() - hw, p2.x() + hw, p2.y() + hw),
                   QRegion::Ellipse);
    // The hole is cut only where something is left of it after taking the line from both sides; a
    // thinner ellipse is hit over its whole area.
    if (2 * hw < p2.x() - p1.x() && 2 * hw < p2.y() - p1.y() && !FFilled) {
        region = region.xored(QRegion(
            RectBetween(p1.x() + hw, p1.y() + hw, p2.x() - hw, p2.y() - hw), QRegion::Ellipse));
    }
    return region;
}

// Works in steps from the current midpoints, so dx and dy are the distance since the last call.
// The ratio q is also taken anew each time. A flat ellipse has no usable ratio: q becomes 1, which
// keeps the division below valid, and Shift is ignored.
void TGOEllipse::Resize(const TPoint& ANewPoint)
{
    if (FPointList.Count() != 4) {
        return;
    }
    UpdateFillForResize();
    const TRect e = GetEllipseRect();
    const bool proportional = e.Width() != 0 && e.Height() != 0;
    const double q = proportional ? double(e.Height()) / double(e.Width()) : 1.0;
    const bool shift = IsShiftDown() && proportional;
    const bool alt = IsAltDown();
    std::array<TPoint, 4> p{FPointList[0], FPointList[1], FPointList[2], FPointList[3]};
    // Keeps the top and bottom midpoints halfway between left and right after a width change; the
    // next helper does the same for the other pair.
    const auto centreVertical = [&] {
        const int32_t midX = (p[0].x() + p[1].x()) / 2;
        p[2].setX(midX);
        p[3].setX(midX);
    };
    const auto centreHorizontal = [&] {
        const int32_t midY = (p[2].y() + p[3].y()) / 2;
        p[0].setY(midY);
        p[1].setY(midY);
    };
    switch (FResizeKnot) {
    case 0:
    case 1: {
        // Left or right midpoint: the width changes; Shift follows with the height.
        const int32_t k = FResizeKnot;
        const int32_t dx = ANewPoint.x() - p[k].x();
        p[k].setX(ANewPoint.x());
        const int32_t dh = RoundHalfEven(q * dx);
        // For an ellipse 200 by 100, q is 0.5. Moving the left midpoint by 20 moves the top by 10,
        // leaving 180 by 90. With Alt as well, the right and bottom sides mirror this, and it
        // becomes 160 by 80.
        if (shift) {
            p[k == 0 ? 2 : 3].ry() += dh;
        }
        if (alt) {
            p[1 - k].rx() -= dx;
        }
        if (alt && shift) {
            p[k == 0 ? 3 : 2].ry() -= dh;
        }
        centreVertical();
        if (shift) {
            centreHorizontal();
        }
        break;
    }
    case 2:
    case 3: {
        // Top or bottom midpoint: the height changes; Shift follows with the width.
        const int32_t k = FResizeKnot;
        const int32_t dy = ANewPoint.y() - p[k].y();
        p[k].setY(ANewPoint.y());
        // The inverse of the case above: with q 0.5, a height change of 10 means a width change of
        // 20.
        const int32_t dw = RoundHalfEven(dy / q);
        if (shift) {
            p[k == 2 ? 0 : 1].rx() += dw;
        }
        if (alt) {
            p[k == 2 ? 3 : 2].ry() -= dy;
        }
        if (alt && shift) {
            p[k == 2 ? 1 : 0].rx() -= dw;
        }
        centreHorizontal();
        if (shift) {
            centreVertical();
        }
        break;
    }
    default:
        // Any other knot leaves the points and the region as they were.
        return;
    }
    for (int32_t i = 0; i < 4; ++i) {
        FPointList.SetItem(i, p[i]);
    }
    DeleteRegion();
}

// TGOBlur

void TGOBlur::DoPaint(TBitmapCanvas& ABitmap)
{
    const TRect box = BoxRect();
    if (!FCompleted) {
        // The blur is computed once the box is settled; until then only its frame shows.
        DrawSelectionRect(ABitmap.Bitmap(), box);
        return;
    }
    // The box may reach beyond the picture. The clipping must come before the pixel address below
    // is computed, which has to lie inside the image.
    const QRect area = box.ToQRect() & QRect(0, 0, ABitmap.Width(), ABitmap.Height());
    if (area.isEmpty()) {
        return;
    }
    // Bitmap() also closes the canvas's painter, so the pixels can be changed directly.
    QImage& target = ABitmap.Bitmap();
    if (target.format() == QImage::Format_ARGB32_Premultiplied) {
        // Blurred where it lies: a view of the box's pixels inside the target.
        QImage view(target.scanLine(area.top()) + qsizetype(area.left()) * 4, area.width(),
                    area.height(), target.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
        GaussianBlur(view, BlurSigma);
        return;
    }
    // In other formats the area is blurred as a copy and painted back.
    QImage scratch = target.copy(area);
    GaussianBlur(scratch, BlurSigma);
    QPainter& painter = ABitmap.Painter();
    // The painter belongs to the canvas and is used again, so the replacing mode must not stay set
    // after this drawing.
    painter.save();
    // Replace, not blend: where the picture is translucent the sharp pixels must not show
    // through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1.0);
    painter.drawImage(area.topLeft(), scratch);
    painter.restore();
}

std::optional<QRegion> TGOBlur::CreateRegion()
{
    if (FPointList.Count() < 4) {
        return std::nullopt;
    }
    const TRect box = TRect(FPointList[0], FPointList[2]).Normalized();
    const TPoint p1 = ToClient(box.TopLeft(), true);
    const TPoint p2 = ToClient(box.BottomRight(), true);
    // The blur has no outline, so its whole box is the hit area and no line width is added.
    return QRegion(RectBetween(p1.x(), p1.y(), p2.x(), p2.y()));
}

// TGOCrop

void TGOCrop::DoPaint(TBitmapCanvas& ABitmap)
{
    const TRect r = BoxRect();
    const int32_t w = ABitmap.Width();
    const int32_t h = ABitmap.Height();
    ABitmap.Fill = QColor::fromRgba(0xFF000000);
    // The top and bottom bands span the full width, the side bands only the height of the box.
    // They do not overlap, so no part is darkened twice. In a 100 by 80 image with a box from (20,
    // 10) to (70, 50), the side bands run from y 10 to 50.
    for (const TRect& band : {TRect(0, 0, w, r.Top), TRect(0, r.Top, r.Left, r.Bottom),
                              TRect(r.Right, r.Top, w, r.Bottom), TRect(0, r.Bottom, w, h)}) {
        // A box that touches the picture's border leaves no band on that side.
        if (!band.IsEmpty()) {
            ABitmap.FillRect(band.ToRectF(), 0.5);
        }
    }
    // Fetched after the bands are filled: this closes the painter, and the border lines then go
    // over the darkened picture. They run across the whole image, not just along the box.
    QImage& bitmap = ABitmap.Bitmap();
    DrawSelectionLineH(bitmap, 0, w, r.Top);
    DrawSelectionLineH(bitmap, 0, w, r.Bottom);
    DrawSelectionLineV(bitmap, 0, h, r.Left);
    DrawSelectionLineV(bitmap, 0, h, r.Right);
}

} // namespace grabwire
