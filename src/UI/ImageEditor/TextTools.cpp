/*
 * Places, fits and paints a text box typed directly on the picture, and blinks its caret. AddPoint
 * turns two points into four corners; after that, a change of text, size index or corner measures
 * the text through CreateLayout and moves the corners to suit. FAutoWidth steers this, deciding
 * whether the layout wraps and whether the box takes its width from the text. DoPaint lays the
 * text out afresh and hands it to PaintText, which reads the selection, the caret position and the
 * timer's tag. Selecting the object starts the blink; deselecting it stops the blink and drops the
 * typing steps.
 */
#include "UI/ImageEditor/TextTools.h"

#include "UI/ImageEditor/ToolParams.h"
#include "Utils/Logger.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace grabwire {

namespace {

// The fill behind selected characters.
constexpr TAlphaColor SelectionColor = 0xFFBA55D3;

// Snaps a caret coordinate to an even pixel: up for x and the bottom, down for the top, so the
// 2-pixel caret covers whole pixels.
int32_t EvenUp(qreal AValue)
{
    const int32_t v = int32_t(std::trunc(AValue));
    // An odd value gains one: 7.9 is cut to 7 and gives 8, while 8.3 gives 8.
    return v + (v % 2);
}

int32_t EvenDown(qreal AValue)
{
    const int32_t v = int32_t(std::trunc(AValue));
    return v - (v % 2);
}

} // namespace

// TCaretTimer

TCaretTimer::TCaretTimer(std::function<void()> AOnTick)
    : FOnTick(std::move(AOnTick))
{
}

// Defined here because the header only declares QTimer, and unique_ptr needs the full type to
// delete it.
TCaretTimer::~TCaretTimer() = default;

void TCaretTimer::SetEnabled(bool AValue)
{
    if (AValue && !FTimer) {
        FTimer = std::make_unique<QTimer>();
        FTimer->setInterval(BlinkInterval);
        FTimer->callOnTimeout([this] { Tick(); });
    }
    // Switching off a caret that never blinked must not create a timer.
    if (!FTimer) {
        return;
    }
    if (AValue) {
        FTimer->start();
    } else {
        FTimer->stop();
    }
}

bool TCaretTimer::Enabled() const
{
    return FTimer && FTimer->isActive();
}

void TCaretTimer::Tick()
{
    // The tag starts at -1, so the first tick, 500 ms after enabling, is what makes the caret
    // visible.
    FTag = -FTag;
    if (FOnTick) {
        FOnTick();
    }
}

// TGOText

TGOText::TGOText(IEditorHost* AParent)
    : TGraphicObj(AParent)
    , FCaretTmr([this] {
        // A failed repaint only loses one blink.
        try {
            if (FParent) {
                FParent->Invalidate();
            }
        } catch (...) {
        }
    })
{
}

TGOText::~TGOText() = default;

int32_t TGOText::Offset() const
{
    return TextOffset(FSize);
}

TRect TGOText::Box() const
{
    // Needs the four corners, so CreateRegion and DoPaint check the point count before calling
    // this.
    return TRect(FPointList[0], FPointList[2]).Normalized();
}

void TGOText::SetBox(const TRect& ABox)
{
    const TRect r = ABox.Normalized();
    const TPoint corners[4]
        = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    // Existing points are overwritten and missing ones appended, so this serves both a box with
    // one point so far and a complete one.
    for (int32_t i = 0; i < 4; ++i) {
        if (i < FPointList.Count()) {
            FPointList.SetItem(i, corners[i]);
        } else {
            FPointList.AddItem(corners[i]);
        }
    }
}

void TGOText::SetSelected(bool AValue)
{
    TGraphicObj::SetSelected(AValue);
    FCaretTmr.SetEnabled(AValue);
    // PaintText draws the highlight without looking at FSelected, so the selection has to go when
    // the object is deselected.
    if (!AValue && !FSelection.IsEmpty()) {
        FSelection.Clear(FCaretPos);
    }
    if (!AValue) {
        FTypingSteps.clear();
    }
}

void TGOText::SetSize(uint8_t AValue)
{
    TGraphicObj::SetSize(AValue);
    TryResize();
}

void TGOText::SetText(const QString& AValue)
{
    FText = AValue;
    KeepCaretInText();
    TryResize();
}

void TGOText::KeepCaretInText()
{
    const int32_t length = int32_t(FText.size());
    FCaretPos = std::clamp(FCaretPos, 0, length);
    FSelection.SelStart = std::clamp(FSelection.SelStart, 0, length);
    // SelStart is clamped first because it is the lower bound here. With 3 characters left, a
    // selection of 5 to 8 becomes 3 to 3, and 2 to 8 becomes 2 to 3.
    FSelection.SelEnd = std::clamp(FSelection.SelEnd, FSelection.SelStart, length);
}

void TGOText::Assign(const TGraphicObj& ASource)
{
    TGraphicObj::Assign(ASource);
    if (const auto* text = dynamic_cast<const TGOText*>(&ASource)) {
        FAutoWidth = text->FAutoWidth;
        // The caret goes with the text it stands in: a restored shorter text must not leave it
        // behind its end.
        FCaretPos = text->FCaretPos;
        FSelection = text->FSelection;
    }
    KeepCaretInText();
}

std::unique_ptr<TTextLayout> TGOText::CreateLayout(const QRectF& R) const
{
    auto layout = std::make_unique<TTextLayout>(FText, LayoutFont(FSize), QColor::fromRgba(FColor));
    layout->SetTopLeft(R.topLeft());
    // An auto-width text gets 9999 as a width it should not reach. The height is left open in both
    // cases, since the box is fitted to the text and not the reverse.
    layout->SetMaxSize(FAutoWidth ? QSizeF(9999, 9999) : QSizeF(R.width(), 9999));
    layout->SetWordWrap(!FAutoWidth);
    return layout;
}

std::unique_ptr<TTextLayout> TGOText::PaintLayout() const
{
    const int32_t off = Offset();
    const TPoint p0 = FPointList[0];
    const TPoint p2 = FPointList[2];
    // The bottom is not inset because CreateLayout takes only the top-left corner and the width
    // from this rectangle.
    return CreateLayout(TRect(p0.x() + off, p0.y() + off, p2.x() - off, p2.y()).ToRectF());
}

void TGOText::AddPoint(const TPoint& AP)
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
        // Both distances must exceed twice the offset to count as a drag. At size index 1 that is
        // 10 pixels, so 11 by 11 is a drag, but 30 by 8 is a click.
        if (std::abs(AP.x() - p0.x()) > a && std::abs(AP.y() - p0.y()) > a) {
            SetDraggedBox(AP);
            FAutoWidth = false;
        } else {
            SetBox(TRect(AP.x() - off, AP.y() - off, AP.x() + off, AP.y() + off));
            FLastPoint = AP;
            // Must be set before TryResize, which then measures without wrapping and stretches the
            // small square around the click to the text.
            FAutoWidth = true;
            TryResize();
        }
    }
    // SetBox has filled in four points by now, so the second point always reaches the required
    // count of two.
    FCompleted = FPointList.Count() >= MaxPointCount();
    if (FCompleted) {
        RaiseOnComplete();
    }
}

void TGOText::SetDraggedBox(const TPoint& AP)
{
    const int32_t a = 2 * Offset();
    const int32_t fs = TextFontSize(FSize);
    TRect r = TRect(FPointList[0], AP).Normalized();
    // Grows one pixel on both sides per round, which keeps the centre. At size index 1 the limit
    // is 13 + 10 = 23, so a width of 12 ends at 24.
    while (fs + a >= r.Width()) {
        --r.Left;
        ++r.Right;
    }
    while (fs + a >= r.Height()) {
        --r.Top;
        ++r.Bottom;
    }
    SetBox(r);
    FLastPoint = AP;
}

void TGOText::TryResize()
{
    try {
        DeleteRegion();
        if (FPointList.Count() < 4) {
            return;
        }
        const int32_t off = Offset();
        const TPoint p0 = FPointList[0];
        const TPoint p2 = FPointList[2];
        // The extra 2 pixels on each side make the measured width 4 less than the one PaintLayout
        // wraps at, so a fixed-width text is measured with no less wrapping than it is painted
        // with.
        const QRectF inner(QPointF(p0.x() + off + 2, p0.y() + off),
                           QPointF(p2.x() - off - 2, p2.y() - off));
        const QRectF textRect = CreateLayout(inner)->TextRect();
        // A fixed-width box is left alone while its text fits, so deleting text does not shrink
        // it.
        if (FAutoWidth || inner.bottom() < textRect.bottom()) {
            const int32_t bottom = int32_t(std::trunc(textRect.bottom() + off));
            FPointList.SetItem(2, TPoint(FPointList[2].x(), bottom));
            FPointList.SetItem(3, TPoint(FPointList[3].x(), bottom));
        }
        if (FAutoWidth) {
            FitWidth(inner, textRect);
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TGOTextSimple.TryResize"));
    }
}

void TGOText::FitWidth(const QRectF& /*AInner*/, const QRectF& ATextRect)
{
    // The left edge stays put. With the box at x 100, offset 5 and a text 40 wide, measuring
    // starts at 107 and ends at 147, so the right edge goes to 152.
    const int32_t right = int32_t(std::trunc(Offset() + ATextRect.right()));
    FPointList.SetItem(1, TPoint(right, FPointList[1].y()));
    FPointList.SetItem(2, TPoint(right, FPointList[2].y()));
}

void TGOText::Resize(const TPoint& ANewPoint)
{
    DeleteRegion();
    if (FPointList.Count() < 4) {
        return;
    }
    const TPoint p0 = FPointList[0];
    const TPoint p2 = FPointList[2];
    TRect v;
    // The knots are numbered like the corners, and the corner opposite the dragged one stays
    // fixed. Normalizing afterwards allows a drag past that corner.
    switch (FResizeKnot) {
    case 0:
        v = TRect(ANewPoint, p2);
        break;
    case 1:
        v = TRect(p0.x(), ANewPoint.y(), ANewPoint.x(), p2.y());
        break;
    case 2:
        v = TRect(p0, ANewPoint);
        break;
    case 3:
        v = TRect(ANewPoint.x(), p0.y(), p2.x(), ANewPoint.y());
        break;
    default:
        return;
    }
    v = v.Normalized();
    const TRect current = TRect(p0, p2).Normalized();
    // Keeps some wrap width between the offsets: at size index 1 the minimum of 15 leaves 5 pixels
    // for the text.
    v.Right = std::max(v.Right, v.Left + BaseLine(FSize));
    // From now on the text wraps at the box width, so the new box is measured wrapped: measuring
    // an auto-width text unwrapped would let the box become shorter than its wrapped text.
    FAutoWidth = false;
    const int32_t off = Offset();
    const QRectF inner(QPointF(v.Left + off, v.Top + off), QPointF(v.Right - off, v.Bottom - off));
    const QRectF textRect = CreateLayout(inner)->TextRect();
    // The box may not become shorter than its text, as the fitting of the box measures it.
    if (v.Bottom < int32_t(std::trunc(textRect.bottom() + off))) {
        v = current;
    }
    SetBox(v);
}

std::optional<QRegion> TGOText::CreateRegion()
{
    if (FPointList.Count() < 4) {
        return std::nullopt;
    }
    const TRect box = Box();
    const TPoint p1 = ToClient(box.TopLeft(), true);
    const TPoint p2 = ToClient(box.BottomRight(), false);
    // The margin is added after the conversion, so it is 4 client pixels at any scale.
    return QRegion(TRect(p1.x() - 4, p1.y() - 4, p2.x() + 4, p2.y() + 4).ToQRect());
}

void TGOText::DoPaint(TBitmapCanvas& ABitmap)
{
    try {
        if (FPointList.Count() < 4) {
            const TPoint corner = FPointList.Count() >= 2 ? FPointList[1] : FLastPoint;
            // Until the box is complete there are no corners to lay text out in, so only the frame
            // is drawn.
            DrawSelectionRect(ABitmap.Bitmap(), TRect(FPointList[0], corner).Normalized());
            return;
        }
        if (FSelected) {
            DrawSelectionRect(ABitmap.Bitmap(), Box());
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" DrawSelection "));
        // A failed frame does not keep the text from being painted, but PaintLayout reads point 2
        // and so needs the complete box.
        if (FPointList.Count() < 4) {
            return;
        }
    }
    PaintText(ABitmap, *PaintLayout());
}

void TGOText::PaintText(TBitmapCanvas& ABitmap, TTextLayout& ALayout) const
{
    QPainter& painter = ABitmap.Painter();
    // The highlight is painted before the text, which would otherwise be covered by it.
    if (!FSelection.IsEmpty()) {
        painter.save();
        painter.setOpacity(1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(SelectionColor));
        for (const QRectF& r : ALayout.RangeRects(FSelection.SelStart, FSelection.SelEnd)) {
            painter.drawRect(r);
        }
        painter.restore();
    }
    ALayout.Render(painter);
    if (FSelected && FCaretTmr.Tag() >= 0) {
        if (const std::optional<QRectF> r = ALayout.CharRect(FCaretPos)) {
            const int32_t x = EvenUp(r->left());
            painter.save();
            painter.setOpacity(1.0);
            // The flat cap ends the line exactly at the snapped top and bottom; a square cap would
            // add a pixel at each end.
            painter.setPen(QPen(ALayout.Color(), 2.0, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(x, EvenDown(r->top())), QPointF(x, EvenUp(r->bottom())));
            painter.restore();
        }
    }
}

} // namespace grabwire
