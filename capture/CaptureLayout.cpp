/*
 * Turns keys into actions and works out where the overlay's bar, magnifier and size pane go. The
 * functions keep no state: the rectangles and points passed in share one coordinate system, and
 * the same input gives the same layout for painting and for hit testing. LayoutActionBar builds a
 * TActionBar, which ActionAt and ButtonOf then search, pairing its rectangles by index with
 * ActionBarActions and SideBarActions. The placing code takes far edges as left plus width or top
 * plus height, one past what QRect::right() and bottom() return.
 */
#include "CaptureLayout.h"

#include <algorithm>
#include <climits>

namespace grabwire {

namespace {

// Shifts ARect into AArea where it fits (its top left stays in when it does not).
QRect KeptInside(QRect ARect, const QRect& AArea)
{
    // The largest left edge that still fits: an area starting at 0 and 1920 wide gives 1620 for a
    // rectangle 300 wide.
    const int right = AArea.left() + AArea.width() - ARect.width();
    const int bottom = AArea.top() + AArea.height() - ARect.height();
    // std::clamp needs a lower bound that is not above the upper one. A rectangle wider than the
    // area puts right below AArea.left(), and std::max then makes both bounds the left edge.
    ARect.moveTo(std::clamp(ARect.left(), AArea.left(), std::max(AArea.left(), right)),
                 std::clamp(ARect.top(), AArea.top(), std::max(AArea.top(), bottom)));
    return ARect;
}

} // namespace

TCaptureAction ActionForKey(int AKey, Qt::KeyboardModifiers AModifiers)
{
    // Shift and Alt are not looked at, so Ctrl+Shift+C copies as well.
    const bool ctrl = AModifiers.testFlag(Qt::ControlModifier);
    switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? TCaptureAction::caUpload : TCaptureAction::caEdit;
    case Qt::Key_C:
        return ctrl ? TCaptureAction::caCopy : TCaptureAction::caNone;
    case Qt::Key_S:
        return ctrl ? TCaptureAction::caSave : TCaptureAction::caNone;
    case Qt::Key_Escape:
        return TCaptureAction::caCancel;
    default:
        return TCaptureAction::caNone;
    }
}

QPoint NudgeForKey(int AKey)
{
    switch (AKey) {
    case Qt::Key_Left:
        return {-1, 0};
    case Qt::Key_Right:
        return {1, 0};
    case Qt::Key_Up:
        return {0, -1};
    case Qt::Key_Down:
        return {0, 1};
    default:
        return {0, 0};
    }
}

TCaptureAction TActionBar::ActionAt(const QPoint& APoint) const
{
    // The spacing around the buttons belongs to none of them and ends in caNone, as does a default
    // TActionBar, whose empty rectangles contain no point.
    for (size_t i = 0; i < Buttons.size(); ++i) {
        if (Buttons[i].contains(APoint)) {
            return ActionBarActions[i];
        }
    }
    for (size_t i = 0; i < SideButtons.size(); ++i) {
        if (SideButtons[i].contains(APoint)) {
            return SideBarActions[i];
        }
    }
    return TCaptureAction::caNone;
}

QRect TActionBar::ButtonOf(TCaptureAction AAction) const
{
    for (size_t i = 0; i < Buttons.size(); ++i) {
        if (ActionBarActions[i] == AAction) {
            return Buttons[i];
        }
    }
    for (size_t i = 0; i < SideButtons.size(); ++i) {
        if (SideBarActions[i] == AAction) {
            return SideButtons[i];
        }
    }
    return QRect();
}

QString KeyTextOf(TCaptureAction AAction)
{
    // These names have to follow ActionForKey by hand: a key changed there needs its text changed
    // here.
    switch (AAction) {
    case TCaptureAction::caEdit:
        return QStringLiteral("Enter");
    case TCaptureAction::caUpload:
        return QStringLiteral("Ctrl+Enter");
    case TCaptureAction::caCopy:
        return QStringLiteral("Ctrl+C");
    case TCaptureAction::caSave:
        return QStringLiteral("Ctrl+S");
    case TCaptureAction::caCancel:
        return QStringLiteral("Esc");
    case TCaptureAction::caNone:
        break;
    }
    return QString();
}

TActionBar LayoutActionBar(const QRect& ASelection, const QRect& AScreen, const QSize& AButton,
                           const QSize& ASideButton)
{
    const QSize sideButton = ASideButton.isEmpty() ? AButton : ASideButton;
    const int count = static_cast<int>(ActionBarActions.size());
    // One spacing before each button and one after the last: three buttons of 80 x 32 make a bar 3
    // * 80 + 4 * 4 = 256 wide and 32 + 2 * 4 = 40 high.
    const QSize size(count * AButton.width() + (count + 1) * TActionBar::Spacing,
                     AButton.height() + 2 * TActionBar::Spacing);
    // For that bar and a 400 x 300 selection at (100, 100), left is 244, below is 406 and above is
    // 54.
    const int left = ASelection.left() + ASelection.width() - size.width();
    const int below = ASelection.top() + ASelection.height() + TActionBar::Gap;
    const int above = ASelection.top() - TActionBar::Gap - size.height();
    const int screenBottom = AScreen.top() + AScreen.height();
    int top;
    if (below + size.height() <= screenBottom) {
        top = below;
    } else if (above >= AScreen.top()) {
        top = above;
    } else {
        top = ASelection.top() + ASelection.height() - TActionBar::Gap - size.height();
    }
    TActionBar bar;
    // The buttons are placed from bar.Bar, not from left and top, so they follow a bar that was
    // shifted back onto the screen.
    bar.Bar = KeptInside(QRect(QPoint(left, top), size), AScreen);
    for (int i = 0; i < count; ++i) {
        bar.Buttons[static_cast<size_t>(i)]
            = QRect(QPoint(bar.Bar.left() + TActionBar::Spacing
                               + i * (AButton.width() + TActionBar::Spacing),
                           bar.Bar.top() + TActionBar::Spacing),
                    AButton);
    }
    const int sideCount = static_cast<int>(SideBarActions.size());
    // The group borrows the bar's height so that both line up; two buttons 32 wide need 2 * 32 + 3
    // * 4 = 76.
    const QSize side(sideCount * sideButton.width() + (sideCount + 1) * TActionBar::Spacing,
                     size.height());
    // Left of the bar, else right of it, else (a narrow screen) on a row of its own under the bar,
    // or above it when the bar is at the screen's bottom.
    QPoint sidePlace(bar.Bar.left() - TActionBar::GroupGap - side.width(), bar.Bar.top());
    const int screenRight = AScreen.left() + AScreen.width();
    if (sidePlace.x() < AScreen.left()) {
        sidePlace.setX(bar.Bar.left() + bar.Bar.width() + TActionBar::GroupGap);
        if (sidePlace.x() + side.width() > screenRight) {
            sidePlace.setX(bar.Bar.left() + bar.Bar.width() - side.width());
            const int under = bar.Bar.top() + bar.Bar.height() + TActionBar::Spacing;
            sidePlace.setY(under + side.height() <= screenBottom
                               ? under
                               : bar.Bar.top() - TActionBar::Spacing - side.height());
        }
    }
    bar.Side = KeptInside(QRect(sidePlace, side), AScreen);
    for (int i = 0; i < sideCount; ++i) {
        bar.SideButtons[static_cast<size_t>(i)]
            = QRect(QPoint(bar.Side.left() + TActionBar::Spacing
                               + i * (sideButton.width() + TActionBar::Spacing),
                           bar.Side.top() + TActionBar::Spacing),
                    sideButton);
    }
    return bar;
}

QRect MagnifierRect(const QPoint& ACursor, const QRect& AScreen, int ASize)
{
    constexpr int Offset = 24;
    const int screenRight = AScreen.left() + AScreen.width();
    const int screenBottom = AScreen.top() + AScreen.height();
    int left = ACursor.x() + Offset;
    int top = ACursor.y() + Offset;
    // Each axis flips by itself. With ASize 120, a pointer at x 1850 on a screen 1920 wide would
    // end at 1994, so left becomes 1850 - 24 - 120 = 1706.
    if (left + ASize > screenRight) {
        left = ACursor.x() - Offset - ASize;
    }
    if (top + ASize > screenBottom) {
        top = ACursor.y() - Offset - ASize;
    }
    return KeptInside(QRect(left, top, ASize, ASize), AScreen);
}

QRect SizePaneRect(const QRect& ASelection, const QSize& AText, const QRect& AScreen)
{
    constexpr int Gap = 4;
    QRect pane(QPoint(ASelection.left(), ASelection.top() - Gap - AText.height()), AText);
    // A selection top of 10 and a text height of 24 give 10 - 4 - 24 = -18, above a screen that
    // starts at 0, so the pane moves inside to top 14.
    if (pane.top() < AScreen.top()) {
        pane.moveTop(ASelection.top() + Gap);
        pane.moveLeft(ASelection.left() + Gap);
    }
    return KeptInside(pane, AScreen);
}

QRect ScreenAt(const QList<QRect>& AScreens, const QPoint& APoint, const QRect& ABounds)
{
    const QRect* nearest = nullptr;
    long long best = LLONG_MAX;
    for (const QRect& screen : AScreens) {
        if (screen.contains(APoint)) {
            return screen;
        }
        // The gap to the screen along one axis, 0 while the point lies within its span: x 1929
        // beside a screen whose last column is 1919 gives 10.
        const int dx = std::max({screen.left() - APoint.x(), 0, APoint.x() - screen.right()});
        const int dy = std::max({screen.top() - APoint.y(), 0, APoint.y() - screen.bottom()});
        // The squared distance is enough for comparing; 1LL widens the product before it can
        // overflow an int.
        const long long distance = 1LL * dx * dx + 1LL * dy * dy;
        // On a tie the earlier screen in the list stays.
        if (distance < best) {
            best = distance;
            nearest = &screen;
        }
    }
    return nearest ? *nearest : ABounds;
}

} // namespace grabwire
