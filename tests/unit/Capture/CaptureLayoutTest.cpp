/*
 * Checks the geometry and key mapping behind the capture overlay without opening a window. Each
 * test hands plain rectangles, points or key codes to free functions and compares the answer with
 * numbers worked out by hand. LayoutActionBar returns a TActionBar, whose ActionAt and ButtonOf
 * then translate between points, actions and button rectangles. The tests share no state, so they
 * can run in any order. Expected edges are computed from x + width and y + height, which lie one
 * pixel past QRect's right() and bottom().
 */
#include "CaptureLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace grabwire;

TEST(CaptureLayout, KeysMapToActions)
{
    struct TCase {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        TCaptureAction Action;
    };
    // Enter on the number pad arrives with KeypadModifier set, so comparing the modifiers for
    // equality with NoModifier or ControlModifier would miss it. Plain C and S must stay without
    // effect, while Escape cancels even with Shift held.
    const std::vector<TCase> cases{
        {Qt::Key_Return, Qt::NoModifier, TCaptureAction::caEdit},
        {Qt::Key_Enter, Qt::KeypadModifier, TCaptureAction::caEdit},
        {Qt::Key_Return, Qt::ControlModifier, TCaptureAction::caUpload},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, TCaptureAction::caUpload},
        {Qt::Key_C, Qt::ControlModifier, TCaptureAction::caCopy},
        {Qt::Key_C, Qt::NoModifier, TCaptureAction::caNone},
        {Qt::Key_S, Qt::ControlModifier, TCaptureAction::caSave},
        {Qt::Key_S, Qt::NoModifier, TCaptureAction::caNone},
        {Qt::Key_Escape, Qt::NoModifier, TCaptureAction::caCancel},
        {Qt::Key_Escape, Qt::ShiftModifier, TCaptureAction::caCancel},
        {Qt::Key_A, Qt::ControlModifier, TCaptureAction::caNone},
        {Qt::Key_Left, Qt::NoModifier, TCaptureAction::caNone},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ActionForKey(c.Key, c.Modifiers), c.Action) << c.Key;
    }
}

TEST(CaptureLayout, ArrowKeysGiveOnePixelSteps)
{
    EXPECT_EQ(NudgeForKey(Qt::Key_Left), QPoint(-1, 0));
    EXPECT_EQ(NudgeForKey(Qt::Key_Right), QPoint(1, 0));
    EXPECT_EQ(NudgeForKey(Qt::Key_Up), QPoint(0, -1));
    EXPECT_EQ(NudgeForKey(Qt::Key_Down), QPoint(0, 1));
    // A key that is no arrow gives the zero step, which cannot be mistaken for a move.
    EXPECT_EQ(NudgeForKey(Qt::Key_Space), QPoint(0, 0));
}

TEST(CaptureLayout, ActionBarSitsBelowAboveOrInsideTheSelection)
{
    const QRect screen(0, 0, 1000, 600);
    const QSize button(60, 24);
    // Three buttons need four gaps: one before each button and one after the last. With a spacing
    // of 4 that is 180 + 16.
    const int width = 3 * 60 + 4 * TActionBar::Spacing; // 196
    const int height = 24 + 2 * TActionBar::Spacing; // 32
    struct TCase {
        QRect Selection;
        QRect Bar;
    };
    // The bar keeps 6 pixels from the selection's edge. The second selection ends at y 590, and
    // 590 + 6 + 32 = 628 passes the screen's 600, so the bar moves up to 400 - 38 = 362. The third
    // would need 10 - 38 = -28 above, so it ends up inside at 595 - 38 = 557. In the last, right
    // alignment would give x = 50 - 196 = -146, which is clamped to 0.
    const std::vector<TCase> cases{
        // Room below: right-aligned under the selection.
        {QRect(100, 100, 300, 200), QRect(400 - width, 306, width, height)},
        // No room below: above.
        {QRect(100, 400, 300, 190), QRect(400 - width, 400 - 6 - height, width, height)},
        // Room on neither side: inside the bottom right corner.
        {QRect(100, 10, 300, 585), QRect(400 - width, 595 - 6 - height, width, height)},
        // Narrow selection at the left edge: the bar stays on the screen.
        {QRect(0, 100, 50, 50), QRect(0, 156, width, height)},
    };
    for (const TCase& c : cases) {
        const TActionBar bar = LayoutActionBar(c.Selection, screen, button);
        EXPECT_EQ(bar.Bar, c.Bar) << c.Selection.y();
        EXPECT_TRUE(screen.contains(bar.Bar));
    }
}

TEST(CaptureLayout, ActionBarButtonsAreEditUploadCopy)
{
    const TActionBar bar
        = LayoutActionBar(QRect(100, 100, 300, 200), QRect(0, 0, 1000, 600), QSize(60, 24));
    // Buttons and ActionBarActions run in parallel: the same index must mean the same action in
    // both.
    for (size_t i = 0; i < bar.Buttons.size(); ++i) {
        EXPECT_TRUE(bar.Bar.contains(bar.Buttons[i]));
        EXPECT_EQ(bar.ActionAt(bar.Buttons[i].center()), ActionBarActions[i]);
    }
    // The loop above would pass for any order the two arrays agree on, so the order itself is
    // pinned here.
    EXPECT_EQ(ActionBarActions[0], TCaptureAction::caEdit);
    EXPECT_EQ(ActionBarActions[1], TCaptureAction::caUpload);
    EXPECT_EQ(ActionBarActions[2], TCaptureAction::caCopy);
    // The spacing between buttons belongs to none.
    EXPECT_EQ(bar.ActionAt(bar.Buttons[0].topRight() + QPoint(2, 0)), TCaptureAction::caNone);
    EXPECT_EQ(bar.ActionAt(QPoint(0, 0)), TCaptureAction::caNone);
}

TEST(CaptureLayout, SaveAndCancelSitBesideTheBarOnTheScreen)
{
    const QRect screen(0, 0, 1000, 600);
    const QSize button(60, 24);
    const int side = 2 * 60 + 3 * TActionBar::Spacing; // 132
    struct TCase {
        const char* Name;
        QRect Selection;
        int SideLeft;
    };
    // In the first case the bar spans x 404 to 600, and the side group ends GroupGap before 404.
    // In the second the bar is clamped to x 0, which leaves nothing on its left, so the side group
    // starts GroupGap after 196.
    const std::vector<TCase> cases{
        {"room on the left", QRect(300, 100, 300, 200),
         600 - (3 * 60 + 4 * TActionBar::Spacing) - TActionBar::GroupGap - side},
        {"no room on the left: right of the bar", QRect(0, 100, 50, 50),
         3 * 60 + 4 * TActionBar::Spacing + TActionBar::GroupGap},
    };
    for (const TCase& c : cases) {
        const TActionBar bar = LayoutActionBar(c.Selection, screen, button);
        EXPECT_EQ(bar.Side, QRect(c.SideLeft, bar.Bar.top(), side, bar.Bar.height())) << c.Name;
        EXPECT_TRUE(screen.contains(bar.Side)) << c.Name;
        EXPECT_FALSE(bar.Side.intersects(bar.Bar)) << c.Name;
        EXPECT_TRUE(screen.contains(bar.Side)) << c.Name;
        for (size_t i = 0; i < bar.SideButtons.size(); ++i) {
            EXPECT_TRUE(bar.Side.contains(bar.SideButtons[i])) << c.Name;
            EXPECT_EQ(bar.ActionAt(bar.SideButtons[i].center()), SideBarActions[i]) << c.Name;
            // ButtonOf is the inverse of ActionAt: action to rectangle instead of point to action.
            EXPECT_EQ(bar.ButtonOf(SideBarActions[i]), bar.SideButtons[i]) << c.Name;
        }
    }
    // A screen too narrow for both groups side by side: the side group gets a row of its own.
    const QRect narrow(0, 0, 300, 600);
    // The bar spans x 84 to 280 here. The 84 pixels to its left and the 20 to its right are both
    // less than the 132 the side group needs.
    const TActionBar bar = LayoutActionBar(QRect(20, 100, 260, 100), narrow, button);
    EXPECT_EQ(bar.Side.top(), bar.Bar.top() + bar.Bar.height() + TActionBar::Spacing);
    EXPECT_FALSE(bar.Side.intersects(bar.Bar));
    EXPECT_TRUE(narrow.contains(bar.Side));
    EXPECT_EQ(SideBarActions[0], TCaptureAction::caSave);
    EXPECT_EQ(SideBarActions[1], TCaptureAction::caCancel);
}

TEST(CaptureLayout, EveryActionNamesItsKey)
{
    // These texts have to match the keys that ActionForKey accepts; the two are tested apart, so a
    // changed shortcut needs both tables updated.
    EXPECT_EQ(KeyTextOf(TCaptureAction::caEdit), QStringLiteral("Enter"));
    EXPECT_EQ(KeyTextOf(TCaptureAction::caUpload), QStringLiteral("Ctrl+Enter"));
    EXPECT_EQ(KeyTextOf(TCaptureAction::caCopy), QStringLiteral("Ctrl+C"));
    EXPECT_EQ(KeyTextOf(TCaptureAction::caSave), QStringLiteral("Ctrl+S"));
    EXPECT_EQ(KeyTextOf(TCaptureAction::caCancel), QStringLiteral("Esc"));
    EXPECT_TRUE(KeyTextOf(TCaptureAction::caNone).isEmpty());
}

TEST(CaptureLayout, MagnifierFlipsAtTheScreenEdges)
{
    const QRect screen(0, 0, 1000, 600);
    // The magnifier sits 24 pixels right of and below the pointer, and each axis flips on its own.
    // At x 950 the right edge would be 950 + 24 + 120 = 1094, past 1000, so the left edge becomes
    // 950 - 144 = 806 while y stays at 124.
    EXPECT_EQ(MagnifierRect({100, 100}, screen, 120), QRect(124, 124, 120, 120));
    EXPECT_EQ(MagnifierRect({950, 100}, screen, 120), QRect(950 - 24 - 120, 124, 120, 120));
    EXPECT_EQ(MagnifierRect({100, 590}, screen, 120), QRect(124, 590 - 24 - 120, 120, 120));
    // On a second screen, relative to that screen.
    EXPECT_EQ(MagnifierRect({1990, 10}, QRect(1000, 0, 1000, 600), 120),
              QRect(1990 - 24 - 120, 34, 120, 120));
}

TEST(CaptureLayout, SizePaneAboveTheSelectionOrInsideAtTheTop)
{
    const QRect screen(0, 0, 1000, 600);
    // The pane keeps 4 pixels from the selection: 100 - 20 - 4 = 76. With the selection at y 5
    // that would be -19, so the pane goes inside, 4 pixels in from the corner. At x 980 it is
    // pushed left to 1000 - 80 = 920.
    EXPECT_EQ(SizePaneRect(QRect(100, 100, 50, 50), QSize(80, 20), screen), QRect(100, 76, 80, 20));
    EXPECT_EQ(SizePaneRect(QRect(100, 5, 50, 50), QSize(80, 20), screen), QRect(104, 9, 80, 20));
    EXPECT_EQ(SizePaneRect(QRect(980, 100, 20, 20), QSize(80, 20), screen), QRect(920, 76, 80, 20));
}

TEST(CaptureLayout, ScreenAtPicksTheScreenOrTheNearestOne)
{
    const QList<QRect> screens{QRect(0, 0, 1000, 600), QRect(1000, 0, 800, 400)};
    const QRect bounds(0, 0, 1800, 600);
    EXPECT_EQ(ScreenAt(screens, {10, 10}, bounds), screens[0]);
    EXPECT_EQ(ScreenAt(screens, {1500, 10}, bounds), screens[1]);
    EXPECT_EQ(ScreenAt(screens, {1500, 500}, bounds), screens[1]); // below the smaller screen
    // With no screens listed there is no nearest one, and the given bounds are returned instead.
    EXPECT_EQ(ScreenAt({}, {10, 10}, bounds), bounds);
}
