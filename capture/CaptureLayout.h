#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <array>

namespace grabwire {

// What the user asked the overlay to do.
enum class TCaptureAction { caNone, caEdit, caUpload, caCopy, caCancel, caSave };

// The keys of the overlay: Enter edits, Ctrl+Enter uploads, Ctrl+C copies, Ctrl+S saves to a
// file, Esc cancels.
TCaptureAction ActionForKey(int AKey, Qt::KeyboardModifiers AModifiers);

// The arrow keys: the step they nudge by ((0, 0) for other keys); Shift resizes instead of moving.
QPoint NudgeForKey(int AKey);

// The small bar at the selection with its three buttons, in the order edit, upload, copy, and
// beside it a second group of two: save to a file and cancel.
struct TActionBar {
    static constexpr int Spacing = 4;
    static constexpr int Gap = 6; // between the selection and the bar
    static constexpr int GroupGap = 8; // between the two groups
    QRect Bar;
    std::array<QRect, 3> Buttons;
    QRect Side;
    std::array<QRect, 2> SideButtons;

    TCaptureAction ActionAt(const QPoint& APoint) const;
    // The button of AAction; empty when the bar has none.
    QRect ButtonOf(TCaptureAction AAction) const;
};

// The three actions in the bar's order.
inline constexpr std::array<TCaptureAction, 3> ActionBarActions
    = {TCaptureAction::caEdit, TCaptureAction::caUpload, TCaptureAction::caCopy};
// The two actions of the side group, in its order.
inline constexpr std::array<TCaptureAction, 2> SideBarActions
    = {TCaptureAction::caSave, TCaptureAction::caCancel};

// The key that runs AAction, as the overlay's tooltips name it ("Ctrl+C"); empty for caNone.
QString KeyTextOf(TCaptureAction AAction);

// Places the bar right-aligned under the selection; above it when there is no room below on
// AScreen; inside its bottom right corner when there is room on neither side. The bar always
// stays on AScreen. AButton: the size of one button.
// ASideButton: the size of one button of the side group (AButton's when empty).
TActionBar LayoutActionBar(const QRect& ASelection, const QRect& AScreen, const QSize& AButton,
                           const QSize& ASideButton = QSize());

// The magnifier: ASize square, below and right of the pointer, flipped to the other side of the
// pointer where it would leave AScreen.
QRect MagnifierRect(const QPoint& ACursor, const QRect& AScreen, int ASize);

// The pane with the selection's size: just above the selection's top left corner, or inside it
// when there is no room above.
QRect SizePaneRect(const QRect& ASelection, const QSize& AText, const QRect& AScreen);

// The screen that holds APoint, the nearest one otherwise; ABounds when there are no screens.
QRect ScreenAt(const QList<QRect>& AScreens, const QPoint& APoint, const QRect& ABounds);

} // namespace grabwire
