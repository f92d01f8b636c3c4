#include "RegionSelection.h"

#include <algorithm>
#include <cstdlib>

namespace grabwire {

namespace {

// The rectangle between two corner points, the second one exclusive.
QRect Spanned(int ALeft, int ATop, int ARight, int ABottom)
{
    return QRect(QPoint(std::min(ALeft, ARight), std::min(ATop, ABottom)),
                 QSize(std::abs(ARight - ALeft), std::abs(ABottom - ATop)));
}

} // namespace

TRegionSelection::TRegionSelection(const QRect& ABounds, QList<QRect> AScreens,
                                   QList<QRect> AWindows)
    : FBounds(ABounds)
    , FScreens(std::move(AScreens))
    , FWindows(std::move(AWindows))
{
}

QRect TRegionSelection::Clamped(const QRect& ARect) const
{
    return ARect & FBounds;
}

void TRegionSelection::Press(const QPoint& APoint)
{
    FPressPoint = APoint;
    FMovedBeyondClick = false;
    if (FState == TSelectionState::ssSelected) {
        const THitZone zone = HitTest(APoint);
        if (zone == THitZone::hzInside) {
            FState = TSelectionState::ssMoving;
            FStartSelection = FSelection;
            return;
        }
        if (zone != THitZone::hzNone) {
            FState = TSelectionState::ssResizing;
            FGrip = zone;
            FStartSelection = FSelection;
            return;
        }
    }
    FState = TSelectionState::ssDragging;
    FSelection = QRect();
}

void TRegionSelection::Move(const QPoint& APoint)
{
    switch (FState) {
    case TSelectionState::ssDragging:
        if (std::abs(APoint.x() - FPressPoint.x()) > ClickTolerance
            || std::abs(APoint.y() - FPressPoint.y()) > ClickTolerance) {
            FMovedBeyondClick = true;
        }
        if (FMovedBeyondClick) {
            DragTo(APoint);
        }
        break;
    case TSelectionState::ssMoving: {
        const QPoint delta = APoint - FPressPoint;
        QRect moved = FStartSelection.translated(delta);
        const int maxLeft = FBounds.left() + FBounds.width() - moved.width();
        const int maxTop = FBounds.top() + FBounds.height() - moved.height();
        moved.moveTo(std::clamp(moved.left(), FBounds.left(), std::max(FBounds.left(), maxLeft)),
                     std::clamp(moved.top(), FBounds.top(), std::max(FBounds.top(), maxTop)));
        FSelection = Clamped(moved);
        break;
    }
    case TSelectionState::ssResizing:
        ResizeTo(APoint);
        break;
    case TSelectionState::ssNone:
    case TSelectionState::ssSelected:
        break;
    }
}

void TRegionSelection::Release(const QPoint& APoint)
{
    switch (FState) {
    case TSelectionState::ssDragging:
        Move(APoint);
        if (!FMovedBeyondClick) {
            FSelection = AreaAt(FPressPoint);
        }
        FState = FSelection.isEmpty() ? TSelectionState::ssNone : TSelectionState::ssSelected;
        break;
    case TSelectionState::ssMoving:
    case TSelectionState::ssResizing:
        Move(APoint);
        FState = TSelectionState::ssSelected;
        FGrip = THitZone::hzNone;
        break;
    case TSelectionState::ssNone:
    case TSelectionState::ssSelected:
        break;
    }
}

void TRegionSelection::Clear()
{
    FState = TSelectionState::ssNone;
    FSelection = QRect();
    FGrip = THitZone::hzNone;
}

void TRegionSelection::Nudge(int ADX, int ADY, bool AResize)
{
    if (FState != TSelectionState::ssSelected || FSelection.isEmpty()) {
        return;
    }
    if (AResize) {
        const int maxWidth = FBounds.left() + FBounds.width() - FSelection.left();
        const int maxHeight = FBounds.top() + FBounds.height() - FSelection.top();
        FSelection.setSize(QSize(std::clamp(FSelection.width() + ADX, 1, maxWidth),
                                 std::clamp(FSelection.height() + ADY, 1, maxHeight)));
        return;
    }
    const int maxLeft = FBounds.left() + FBounds.width() - FSelection.width();
    const int maxTop = FBounds.top() + FBounds.height() - FSelection.height();
    FSelection.moveTo(std::clamp(FSelection.left() + ADX, FBounds.left(), maxLeft),
                      std::clamp(FSelection.top() + ADY, FBounds.top(), maxTop));
}

void TRegionSelection::DragTo(const QPoint& APoint)
{
    FSelection = Clamped(Spanned(FPressPoint.x(), FPressPoint.y(), APoint.x(), APoint.y()));
}

void TRegionSelection::ResizeTo(const QPoint& APoint)
{
    const QRect& s = FStartSelection;
    int left = s.left();
    int top = s.top();
    int right = s.left() + s.width();
    int bottom = s.top() + s.height();
    switch (FGrip) {
    case THitZone::hzLeft:
        left = APoint.x();
        break;
    case THitZone::hzRight:
        right = APoint.x();
        break;
    case THitZone::hzTop:
        top = APoint.y();
        break;
    case THitZone::hzBottom:
        bottom = APoint.y();
        break;
    case THitZone::hzTopLeft:
        left = APoint.x();
        top = APoint.y();
        break;
    case THitZone::hzTopRight:
        right = APoint.x();
        top = APoint.y();
        break;
    case THitZone::hzBottomLeft:
        left = APoint.x();
        bottom = APoint.y();
        break;
    case THitZone::hzBottomRight:
        right = APoint.x();
        bottom = APoint.y();
        break;
    case THitZone::hzNone:
    case THitZone::hzInside:
        break;
    }
    QRect resized = Spanned(left, top, right, bottom);
    // An edge dragged onto the opposite one leaves a one-pixel line, never nothing.
    resized.setWidth(std::max(resized.width(), 1));
    resized.setHeight(std::max(resized.height(), 1));
    FSelection = Clamped(resized);
}

THitZone TRegionSelection::HitTest(const QPoint& APoint) const
{
    if (!HasSelection()) {
        return THitZone::hzNone;
    }
    const int left = FSelection.left();
    const int top = FSelection.top();
    const int right = left + FSelection.width();
    const int bottom = top + FSelection.height();
    const int x = APoint.x();
    const int y = APoint.y();
    if (x < left - EdgeGrip || x > right + EdgeGrip || y < top - EdgeGrip
        || y > bottom + EdgeGrip) {
        return THitZone::hzNone;
    }
    // A selection too small to have an inside apart from its edges is moved, not resized.
    if (FSelection.width() <= 2 * EdgeGrip || FSelection.height() <= 2 * EdgeGrip) {
        if (FSelection.contains(APoint)) {
            return THitZone::hzInside;
        }
    }
    const bool nearLeft = std::abs(x - left) <= EdgeGrip;
    const bool nearRight = std::abs(x - right) <= EdgeGrip;
    const bool nearTop = std::abs(y - top) <= EdgeGrip;
    const bool nearBottom = std::abs(y - bottom) <= EdgeGrip;
    if (nearTop && nearLeft) {
        return THitZone::hzTopLeft;
    }
    if (nearTop && nearRight) {
        return THitZone::hzTopRight;
    }
    if (nearBottom && nearLeft) {
        return THitZone::hzBottomLeft;
    }
    if (nearBottom && nearRight) {
        return THitZone::hzBottomRight;
    }
    if (nearLeft) {
        return THitZone::hzLeft;
    }
    if (nearRight) {
        return THitZone::hzRight;
    }
    if (nearTop) {
        return THitZone::hzTop;
    }
    if (nearBottom) {
        return THitZone::hzBottom;
    }
    return FSelection.contains(APoint) ? THitZone::hzInside : THitZone::hzNone;
}

QRect TRegionSelection::AreaAt(const QPoint& APoint) const
{
    for (const QList<QRect>* areas : {&FWindows, &FScreens}) {
        for (const QRect& area : *areas) {
            const QRect clipped = Clamped(area);
            if (area.contains(APoint) && !clipped.isEmpty()) {
                return clipped;
            }
        }
    }
    return FBounds;
}

} // namespace grabwire
