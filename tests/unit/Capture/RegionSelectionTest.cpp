#include "RegionSelection.h"

#include <gtest/gtest.h>

#include <vector>

// Readable rectangles in failure messages.
inline void PrintTo(const QRect& ARect, std::ostream* AStream)
{
    *AStream << "QRect(" << ARect.x() << "," << ARect.y() << " " << ARect.width() << "x"
             << ARect.height() << ")";
}

using namespace grabwire;

namespace {

const QRect Desktop(0, 0, 1000, 600);
const QList<QRect> Screens{QRect(0, 0, 500, 600), QRect(500, 0, 500, 600)};
// Top-most first: a small window over a large one.
const QList<QRect> Windows{QRect(120, 110, 80, 60), QRect(100, 100, 300, 200)};

TRegionSelection Selected(const QRect& ARect)
{
    TRegionSelection selection(Desktop, Screens, Windows);
    selection.Press(ARect.topLeft());
    selection.Move(ARect.topLeft() + QPoint(ARect.width(), ARect.height()));
    selection.Release(ARect.topLeft() + QPoint(ARect.width(), ARect.height()));
    return selection;
}

} // namespace

struct TDragCase {
    QPoint From;
    QPoint To;
    QRect Expected;
};

TEST(RegionSelection, DragSelectsTheRectangleBetweenPressAndRelease)
{
    const std::vector<TDragCase> cases{
        {{100, 100}, {300, 200}, QRect(100, 100, 200, 100)},
        {{300, 200}, {100, 100}, QRect(100, 100, 200, 100)}, // up and left
        {{300, 100}, {100, 200}, QRect(100, 100, 200, 100)}, // down and left
        {{900, 500}, {1200, 800}, QRect(900, 500, 100, 100)}, // beyond the desktop: clipped
        {{10, 10}, {-50, 20}, QRect(0, 10, 10, 10)},
        {{450, 0}, {550, 600}, QRect(450, 0, 100, 600)}, // across two screens
    };
    for (const TDragCase& c : cases) {
        TRegionSelection selection(Desktop, Screens, Windows);
        selection.Press(c.From);
        selection.Move((c.From + c.To) / 2);
        EXPECT_EQ(selection.State(), TSelectionState::ssDragging);
        selection.Move(c.To);
        selection.Release(c.To);
        EXPECT_EQ(selection.State(), TSelectionState::ssSelected);
        EXPECT_EQ(selection.Selection(), c.Expected) << c.From.x() << "," << c.From.y();
    }
}

struct TClickCase {
    QPoint At;
    QRect Expected;
};

TEST(RegionSelection, ClickWithoutDragSelectsTheWindowOrScreenUnderThePointer)
{
    const std::vector<TClickCase> cases{
        {{130, 120}, QRect(120, 110, 80, 60)}, // the top-most window wins
        {{350, 250}, QRect(100, 100, 300, 200)},
        {{50, 50}, QRect(0, 0, 500, 600)}, // no window: the screen
        {{700, 50}, QRect(500, 0, 500, 600)},
    };
    for (const TClickCase& c : cases) {
        TRegionSelection selection(Desktop, Screens, Windows);
        selection.Press(c.At);
        selection.Move(c.At + QPoint(TRegionSelection::ClickTolerance, -1)); // a shaky click
        selection.Release(c.At + QPoint(1, 1));
        EXPECT_EQ(selection.Selection(), c.Expected) << c.At.x() << "," << c.At.y();
    }
}

TEST(RegionSelection, WindowPartlyOffTheDesktopIsClipped)
{
    TRegionSelection selection(Desktop, Screens, {QRect(900, 500, 300, 300)});
    selection.Press({950, 550});
    selection.Release({950, 550});
    EXPECT_EQ(selection.Selection(), QRect(900, 500, 100, 100));
}

TEST(RegionSelection, DraggingInsideMovesTheSelectionAndKeepsItOnTheDesktop)
{
    TRegionSelection selection = Selected(QRect(100, 100, 200, 100));
    selection.Press({150, 150});
    EXPECT_EQ(selection.State(), TSelectionState::ssMoving);
    selection.Move({180, 140});
    EXPECT_EQ(selection.Selection(), QRect(130, 90, 200, 100));
    selection.Move({2000, 2000});
    selection.Release({2000, 2000});
    EXPECT_EQ(selection.Selection(), QRect(800, 500, 200, 100));
    EXPECT_EQ(selection.State(), TSelectionState::ssSelected);
}

struct TResizeCase {
    QPoint Grip;
    QPoint To;
    THitZone Zone;
    QRect Expected;
};

TEST(RegionSelection, DraggingAnEdgeOrCornerResizes)
{
    const QRect start(100, 100, 200, 100); // right edge at 300, bottom edge at 200
    const std::vector<TResizeCase> cases{
        {{300, 150}, {350, 150}, THitZone::hzRight, QRect(100, 100, 250, 100)},
        {{100, 150}, {50, 170}, THitZone::hzLeft, QRect(50, 100, 250, 100)},
        {{200, 100}, {200, 80}, THitZone::hzTop, QRect(100, 80, 200, 120)},
        {{200, 200}, {200, 260}, THitZone::hzBottom, QRect(100, 100, 200, 160)},
        {{300, 200}, {310, 220}, THitZone::hzBottomRight, QRect(100, 100, 210, 120)},
        {{100, 100}, {90, 95}, THitZone::hzTopLeft, QRect(90, 95, 210, 105)},
        {{300, 100}, {320, 90}, THitZone::hzTopRight, QRect(100, 90, 220, 110)},
        {{100, 200}, {90, 210}, THitZone::hzBottomLeft, QRect(90, 100, 210, 110)},
        // Beyond the opposite edge: the selection turns over.
        {{300, 150}, {60, 150}, THitZone::hzRight, QRect(60, 100, 40, 100)},
        // Onto the opposite edge: one pixel remains.
        {{300, 150}, {100, 150}, THitZone::hzRight, QRect(100, 100, 1, 100)},
    };
    for (const TResizeCase& c : cases) {
        TRegionSelection selection = Selected(start);
        EXPECT_EQ(selection.HitTest(c.Grip), c.Zone) << c.Grip.x() << "," << c.Grip.y();
        selection.Press(c.Grip);
        EXPECT_EQ(selection.State(), TSelectionState::ssResizing);
        selection.Move(c.To);
        selection.Release(c.To);
        EXPECT_EQ(selection.Selection(), c.Expected) << c.Grip.x() << "," << c.Grip.y();
    }
}

TEST(RegionSelection, HitTestZones)
{
    const TRegionSelection selection = Selected(QRect(100, 100, 200, 100));
    const std::vector<std::pair<QPoint, THitZone>> cases{
        {{200, 150}, THitZone::hzInside},      {{96, 150}, THitZone::hzLeft},
        {{304, 150}, THitZone::hzRight},       {{200, 97}, THitZone::hzTop},
        {{200, 204}, THitZone::hzBottom},      {{102, 103}, THitZone::hzTopLeft},
        {{299, 199}, THitZone::hzBottomRight}, {{90, 150}, THitZone::hzNone},
        {{500, 500}, THitZone::hzNone},
    };
    for (const auto& [point, zone] : cases) {
        EXPECT_EQ(selection.HitTest(point), zone) << point.x() << "," << point.y();
    }
    // Nothing selected: nothing to hit.
    EXPECT_EQ(TRegionSelection(Desktop, Screens, Windows).HitTest({200, 150}), THitZone::hzNone);
}

TEST(RegionSelection, PressOutsideStartsANewSelection)
{
    TRegionSelection selection = Selected(QRect(100, 100, 200, 100));
    selection.Press({600, 400});
    EXPECT_EQ(selection.State(), TSelectionState::ssDragging);
    EXPECT_FALSE(selection.HasSelection());
    selection.Move({700, 450});
    selection.Release({700, 450});
    EXPECT_EQ(selection.Selection(), QRect(600, 400, 100, 50));
}

struct TNudgeCase {
    QRect Start;
    QPoint Step;
    bool Resize;
    QRect Expected;
};

TEST(RegionSelection, ArrowKeysMoveAndShiftArrowsResize)
{
    const std::vector<TNudgeCase> cases{
        {QRect(100, 100, 200, 100), {1, 0}, false, QRect(101, 100, 200, 100)},
        {QRect(100, 100, 200, 100), {0, -1}, false, QRect(100, 99, 200, 100)},
        {QRect(0, 0, 200, 100), {-1, -1}, false, QRect(0, 0, 200, 100)}, // at the edge
        {QRect(800, 500, 200, 100), {1, 1}, false, QRect(800, 500, 200, 100)},
        {QRect(100, 100, 200, 100), {1, 0}, true, QRect(100, 100, 201, 100)},
        {QRect(100, 100, 200, 100), {0, -1}, true, QRect(100, 100, 200, 99)},
        {QRect(100, 100, 5, 1), {0, -1}, true, QRect(100, 100, 5, 1)}, // never below a pixel
        {QRect(800, 500, 200, 100), {1, 0}, true, QRect(800, 500, 200, 100)}, // desktop edge
    };
    for (const TNudgeCase& c : cases) {
        TRegionSelection selection = Selected(c.Start);
        selection.Nudge(c.Step.x(), c.Step.y(), c.Resize);
        EXPECT_EQ(selection.Selection(), c.Expected);
    }
}

TEST(RegionSelection, NudgeWithoutSelectionAndClearDoNothingElse)
{
    TRegionSelection selection(Desktop, Screens, Windows);
    selection.Nudge(1, 1, false);
    EXPECT_FALSE(selection.HasSelection());
    selection = Selected(QRect(10, 10, 20, 20));
    selection.Clear();
    EXPECT_EQ(selection.State(), TSelectionState::ssNone);
    EXPECT_TRUE(selection.Selection().isEmpty());
}
