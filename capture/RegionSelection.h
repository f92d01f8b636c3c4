#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace grabwire {

// Where a point lies relative to the selection: outside, inside, or on one of its edges or
// corners (which resize it).
enum class THitZone {
    hzNone,
    hzInside,
    hzLeft,
    hzTop,
    hzRight,
    hzBottom,
    hzTopLeft,
    hzTopRight,
    hzBottomLeft,
    hzBottomRight
};

enum class TSelectionState {
    ssNone, // nothing selected yet
    ssDragging, // the button is down and a new selection is being drawn
    ssSelected, // a selection is there, the button is up
    ssMoving, // the selection is dragged as a whole
    ssResizing // an edge or corner of the selection is dragged
};

// The selection of the capture overlay, driven by the mouse and the arrow keys; all in the
// desktop's logical coordinates. A drag selects the rectangle between the press and the current
// point (the pixel under the press is in, the one under the pointer is not); a click without a
// drag selects the window under the pointer, or the screen when no window is there. The
// selection never leaves the bounds.
class TRegionSelection {
public:
    // A press and release closer than this (in either direction) is a click.
    static constexpr int ClickTolerance = 3;
    // How far from an edge a point still grabs that edge.
    static constexpr int EdgeGrip = 5;

    // ABounds: the whole desktop; AScreens: the screens; AWindows: the windows' frames, top-most
    // first.
    TRegionSelection(const QRect& ABounds, QList<QRect> AScreens, QList<QRect> AWindows);

    TSelectionState State() const { return FState; }
    bool HasSelection() const { return !FSelection.isEmpty() && FState != TSelectionState::ssNone; }
    // The selection, normalised and inside the bounds; empty when there is none.
    QRect Selection() const { return HasSelection() ? FSelection : QRect(); }

    void Press(const QPoint& APoint);
    void Move(const QPoint& APoint);
    void Release(const QPoint& APoint);
    // Drops the selection.
    void Clear();
    // Arrow keys: moves the selection by (ADX, ADY), or with AResize grows or shrinks its width
    // and height by them (never below one pixel).
    void Nudge(int ADX, int ADY, bool AResize);

    THitZone HitTest(const QPoint& APoint) const;
    // The window frame under APoint (clipped to the bounds), else the screen, else the bounds.
    QRect AreaAt(const QPoint& APoint) const;

private:
    QRect Clamped(const QRect& ARect) const;
    void DragTo(const QPoint& APoint);
    void ResizeTo(const QPoint& APoint);

    QRect FBounds;
    QList<QRect> FScreens;
    QList<QRect> FWindows;
    TSelectionState FState = TSelectionState::ssNone;
    QRect FSelection;
    QPoint FPressPoint;
    bool FMovedBeyondClick = false;
    QRect FStartSelection; // the selection when a move or resize began
    THitZone FGrip = THitZone::hzNone;
};

} // namespace grabwire
