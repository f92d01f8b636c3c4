/*
 * Drives the line, arrow, pen and marker tools as mouse input would and checks the point list, hit
 * region, bounds or painted pixels that result. Objects are built on a pointer to the test host,
 * so a test sets colour, size, zoom and image size there before it draws. Lines and arrows take
 * two points, pen and marker collect a point at each move. Shift is simulated by a scoped object
 * and snaps points to a horizontal, vertical or diagonal.
 */
#include "EditorTestHost.h"
#include "UI/ImageEditor/Tools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace grabwire {
namespace {

using test::MakeImage;
using test::THeldKeys;
using test::TTestHost;

constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor White = 0xFFFFFFFF;

// GoogleTest builds a new fixture for each test, so a size or zoom set on the host in one test
// does not reach the next.
class StrokeToolsTest : public ::testing::Test {
protected:
    // A stroke object drawn as the editor draws it: press, moves, release.
    template <class T>
    std::unique_ptr<T> Draw(std::initializer_list<TPoint> APoints, Qt::KeyboardModifiers AKeys = {})
    {
        // Stays in scope until the return, so the keys count as held from the press to the
        // release.
        THeldKeys keys(FHost, AKeys);
        auto object = std::make_unique<T>(&FHost);
        const bool freeHand = object->GraphicType() == gtPen || object->GraphicType() == gtMarker;
        const TPoint* p = APoints.begin();
        // Read without a check, so the list must hold at least one point.
        object->AddPoint(*p);
        for (++p; p != APoints.end(); ++p) {
            object->SetLastPoint(*p);
            if (freeHand) {
                object->AddPoint(*p);
            }
        }
        if (freeHand) {
            // The release adds no point of its own here, since the last move has already stored
            // it.
            object->DoComplete();
        } else {
            // For a two-point tool the release supplies the second point.
            object->AddPoint(*(APoints.end() - 1));
        }
        object->AfterComplete();
        return object;
    }

    TTestHost FHost;
};

// The longer axis wins while twice the shorter distance stays below it; from equality on, both
// axes move by the shorter distance. From (10, 10), (40, 22) is 30 and 12 away, and 24 < 30 gives
// (40, 10); (-20, -5) is 30 and 15 away, exactly on the limit, and gives (-5, -5).
TEST(SnapToAngle, PicksHorizontalVerticalOrDiagonal)
{
    const struct {
        TPoint V, Expected;
    } cases[] = {
        {{40, 22}, {40, 10}}, // mostly horizontal
        {{40, 28}, {28, 28}}, // 2 * 18 >= 30: diagonal of the shorter side
        {{22, 40}, {10, 40}}, // mostly vertical
        {{-20, -5}, {-5, -5}}, // diagonal up and left
        {{-20, 0}, {-20, 10}}, // horizontal to the left
        {{10, 10}, {10, 10}}, // no movement
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnapToAngle({10, 10}, c.V), c.Expected) << c.V.x() << "," << c.V.y();
    }
}

TEST_F(StrokeToolsTest, ShiftSnapsALineWhereverTheButtonComesUp)
{
    const struct {
        TPoint Cursor, End;
    } cases[] = {{{40, 22}, {40, 10}}, {{40, 28}, {28, 28}}, {{22, 40}, {10, 40}}};
    for (const auto& c : cases) {
        THeldKeys keys(FHost, Qt::ShiftModifier);
        TGOLine line(&FHost);
        line.AddPoint({10, 10});
        line.SetLastPoint(c.Cursor);
        EXPECT_EQ(line.LastPoint(), c.End);
        line.AddPoint(c.Cursor + TPoint(3, 1)); // the release lands a little off
        // The end snapped by the last move is kept. Snapping the release afresh would shift it:
        // (43, 23) would give (43, 10) instead of (40, 10), and (43, 29) would give (29, 29)
        // instead of (28, 28).
        EXPECT_EQ(line.PointList()[1], c.End);
    }
    EXPECT_EQ(Draw<TGOLine>({{10, 10}, {40, 22}})->PointList()[1], TPoint(40, 22));
}

// Seen from the fixed end (0, 0), the cursor (30, 12) is mostly horizontal, as 2 * 12 < 30, so the
// snap gives (30, 0).
TEST_F(StrokeToolsTest, ShiftSnapsADraggedEndToTheOtherEnd)
{
    const struct {
        bool Dragging;
        Qt::KeyboardModifiers Keys;
        TPoint Expected;
    } cases[] = {
        {true, Qt::ShiftModifier, {30, 0}},
        {true, Qt::NoModifier, {30, 12}},
        {false, Qt::ShiftModifier, {30, 12}}, // only a drag snaps
    };
    for (const auto& c : cases) {
        auto line = Draw<TGOLine>({{0, 0}, {30, 5}});
        line->SetCompleted(!c.Dragging);
        line->SetResizeKnot(1);
        // Created after Draw, so Shift affects the resize and not the drawing.
        THeldKeys keys(FHost, c.Keys);
        line->Resize({30, 12});
        EXPECT_EQ(line->PointList()[1], c.Expected);
        EXPECT_EQ(line->PointList()[0], TPoint(0, 0));
    }
}

// The band follows the slope instead of filling the bounding box, and reaches past both ends. On
// the rising line (55, 60) is about 3.5 pixels from the axis and hits, (70, 60) is about 14 away
// and misses.
TEST_F(StrokeToolsTest, LineBandRegionFollowsTheSegment)
{
    FHost.ToolSize = 3; // 20 pixels wide: a band of 10 on each side
    const struct {
        const char* Name;
        TPoint From, To;
        std::vector<TPoint> Hits, Misses;
    } cases[] = {
        {"horizontal",
         {20, 50},
         {120, 50},
         {{70, 41}, {70, 58}, {12, 50}, {128, 50}},
         {{70, 38}, {70, 62}, {5, 50}, {135, 50}}},
        {"rising",
         {20, 90},
         {80, 30},
         {{50, 60}, {55, 60}, {22, 92}, {80, 28}},
         {{30, 30}, {80, 90}, {70, 60}}},
        {"falling",
         {20, 30},
         {80, 90},
         {{50, 60}, {22, 28}, {80, 92}},
         {{20, 90}, {80, 30}, {70, 40}}},
        {"vertical downwards",
         {100, 10},
         {100, 80},
         {{100, 3}, {100, 45}, {100, 87}, {93, 45}},
         {{100, 93}, {115, 45}, {85, 45}}},
        {"vertical upwards",
         {100, 80},
         {100, 10},
         {{100, 3}, {100, 45}, {100, 87}, {107, 45}},
         {{100, 93}, {115, 45}, {85, 45}}},
    };
    for (const auto& c : cases) {
        auto line = Draw<TGOLine>({c.From, c.To});
        const QRegion* region = line->Region();
        ASSERT_NE(region, nullptr) << c.Name;
        for (const TPoint& p : c.Hits) {
            EXPECT_TRUE(region->contains(p)) << c.Name << " " << p.x() << "," << p.y();
        }
        for (const TPoint& p : c.Misses) {
            EXPECT_FALSE(region->contains(p)) << c.Name << " " << p.x() << "," << p.y();
        }
    }
}

TEST_F(StrokeToolsTest, LineBandGrowsWithTheZoomAndWaitsForCompletion)
{
    FHost.Scale = 2.0f;
    TGOLine line(&FHost);
    line.AddPoint({10, 20});
    EXPECT_EQ(line.Region(), nullptr);
    line.AddPoint({60, 20});
    // Client points: (20, 40) to (120, 40), band half-width Trunc(1 * 2) = 2.
    ASSERT_NE(line.Region(), nullptr);
    // The axis is client row 40: row 41 is 1 away and inside, row 44 is 4 away and outside.
    EXPECT_TRUE(line.Region()->contains(TPoint(70, 41)));
    EXPECT_FALSE(line.Region()->contains(TPoint(70, 44)));
}

// The head is 100 - 90.47 = 9.53 deep and 2 * 5.5 = 11 wide at its base, which fits equal sides:
// 11 * sqrt(3) / 2 = 9.526.
TEST_F(StrokeToolsTest, ArrowHeadIsAnEquilateralTriangleAtTheTip)
{
    auto arrow = Draw<TGOArrow>({{0, 0}, {100, 0}});
    QImage image = MakeImage(110, 20);
    arrow->Paint(image);
    const auto& head = arrow->ArrowPoints();
    const TPointF expected[] = {{100, 0}, {90.47, 5.5}, {90.47, -5.5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(head[i].x(), expected[i].x(), 0.005) << i;
        EXPECT_NEAR(head[i].y(), expected[i].y(), 0.005) << i;
    }
}

TEST_F(StrokeToolsTest, ArrowShaftEndsInsideTheHead)
{
    FHost.ToolColor = Black;
    auto arrow = Draw<TGOArrow>({{0, 20}, {100, 20}});
    QImage image = MakeImage(110, 40);
    arrow->Paint(image);
    // The 2-pixel shaft covers rows 19 and 20 exactly, up to where the head begins.
    for (int x = 0; x < 90; ++x) {
        ASSERT_EQ(image.pixel(x, 18), White) << x;
        ASSERT_EQ(image.pixel(x, 19), Black) << x;
        ASSERT_EQ(image.pixel(x, 20), Black) << x;
        ASSERT_EQ(image.pixel(x, 21), White) << x;
    }
    // At the centre of column 92 the head reaches 7.5 * tan(30 degrees) = 4.3 above the axis,
    // enough for row 16 at 3.5. At column 95 it reaches 2.6, short of row 14 at 5.5.
    EXPECT_EQ(image.pixel(92, 16), Black); // inside the head, beyond the shaft's band
    EXPECT_EQ(image.pixel(95, 14), White); // outside the head's flank
    EXPECT_EQ(image.pixel(101, 20), White);
    // Near the tip only the narrow head covers row 19: the shaft stopped 6 pixels short.
    EXPECT_NE(image.pixel(99, 19), Black);
}

TEST_F(StrokeToolsTest, PenCompletesByItselfAt4096Points)
{
    TGOPen pen(&FHost);
    int completions = 0;
    pen.SetOnComplete([&](TGraphicObj*) { ++completions; });
    for (int i = 0; i < 5000; ++i) {
        // The 904 points after the limit are ignored. Rows of 200 let a stored point be worked out
        // from its index: 4095 gives (95, 20).
        pen.AddPoint({i % 200, i / 200});
    }
    EXPECT_EQ(pen.PointList().Count(), 4096);
    EXPECT_TRUE(pen.Completed());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pen.PointList()[4095], TPoint(4095 % 200, 4095 / 200));
}

TEST_F(StrokeToolsTest, PenCompletesAtTheReleaseWithoutAddingAPoint)
{
    TGOPen pen(&FHost);
    int completions = 0;
    pen.SetOnComplete([&](TGraphicObj*) { ++completions; });
    pen.AddPoint({0, 0});
    pen.AddPoint({10, 0});
    // Only moves the tracked cursor, so (50, 50) must not turn up in the list.
    pen.SetLastPoint({50, 50});
    pen.DoComplete();
    EXPECT_TRUE(pen.Completed());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pen.PointList().Count(), 2);
    EXPECT_TRUE(pen.AfterComplete());
    // -1 means no knot, even at the stroke's own first point.
    EXPECT_EQ(pen.PtNearKnot({0, 0}), -1);
}

// With Shift a new point replaces the last one instead of following it, so the snapped segment
// stretches with the cursor and the count stays at 2.
TEST_F(StrokeToolsTest, ShiftMakesThePensLastSegmentSnap)
{
    TGOPen pen(&FHost);
    pen.AddPoint({0, 0});
    pen.AddPoint({10, 0});
    THeldKeys keys(FHost, Qt::ShiftModifier);
    pen.AddPoint({20, 3});
    EXPECT_EQ(pen.PointList().Count(), 2);
    EXPECT_EQ(pen.PointList()[1], TPoint(20, 0));
}

TEST_F(StrokeToolsTest, PenStrokeHasRoundJoins)
{
    FHost.ToolColor = Black;
    FHost.ToolSize = 3; // 20 pixels wide
    auto pen = Draw<TGOPen>({{20, 60}, {60, 20}, {100, 60}});
    QImage image = MakeImage(120, 80);
    pen->Paint(image);
    // The apex is rounded with radius 10: covered 9 pixels above it, bare 13 above it (a mitre
    // would reach 14 pixels up, a bevel only 7).
    EXPECT_EQ(image.pixel(60, 11), Black);
    EXPECT_EQ(image.pixel(60, 7), White);
    for (int i = 2; i <= 38; ++i) {
        ASSERT_EQ(image.pixel(20 + i, 60 - i), Black) << i; // continuous along the stroke
        ASSERT_EQ(image.pixel(60 + i, 20 + i), Black) << i;
    }
}

TEST_F(StrokeToolsTest, PenRegionCoversTheStrokeAtEveryZoom)
{
    // The bounds' pixels in client coordinates, grown by 4: at zoom 10 a flat stroke on row 20
    // covers client rows 200..209, and its region runs from 196 to 213.
    for (const int scale : {1, 3, 10}) {
        FHost.Scale = float(scale);
        auto pen = Draw<TGOPen>({{10, 20}, {30, 20}, {50, 20}});
        const QRegion* region = pen->Region();
        ASSERT_NE(region, nullptr);
        const int top = 20 * scale;
        const int bottom = 21 * scale; // just past the stroke's row
        EXPECT_TRUE(region->contains(TPoint(30 * scale, top))) << scale;
        EXPECT_TRUE(region->contains(TPoint(30 * scale, bottom - 1))) << scale;
        EXPECT_TRUE(region->contains(TPoint(10 * scale - 4, top - 4))) << scale;
        EXPECT_TRUE(region->contains(TPoint(51 * scale + 3, bottom + 3))) << scale;
        EXPECT_FALSE(region->contains(TPoint(30 * scale, bottom + 4))) << scale;
        EXPECT_FALSE(region->contains(TPoint(30 * scale, top - 5))) << scale;
        EXPECT_FALSE(region->contains(TPoint(10 * scale - 5, top))) << scale;
    }
}

// The frame inverts what lies under it, so it is compared with an unselected painting of the same
// stroke; the half-transparent marker has no fixed colour to test against.
TEST_F(StrokeToolsTest, SelectedStrokesShowADashedFrameAroundTheirBounds)
{
    FHost.ToolColor = PickerBlue;
    FHost.ImageSize = {24, 16};
    std::unique_ptr<TGraphicObj> strokes[]
        = {Draw<TGOPen>({{2, 2}, {11, 7}, {20, 12}}), Draw<TGOMarker>({{2, 6}, {20, 6}})};
    for (auto& stroke : strokes) {
        const TRect bounds = stroke->BoundsRect();
        QImage plain = MakeImage(24, 16);
        stroke->Paint(plain);
        stroke->SetSelected(true);
        QImage selected = MakeImage(24, 16);
        stroke->Paint(selected);
        // Column 9 lies in the second "on" run of the dash on the top and bottom edges.
        EXPECT_EQ(selected.pixel(9, bounds.Top), InvertColor(plain.pixel(9, bounds.Top)))
            << stroke->ClassName();
        EXPECT_EQ(selected.pixel(9, bounds.Bottom), InvertColor(plain.pixel(9, bounds.Bottom)))
            << stroke->ClassName();
        EXPECT_EQ(selected.pixel(5, bounds.Top), plain.pixel(5, bounds.Top)) << stroke->ClassName();
    }
}

// A point that hardly moves sideways would add a segment of almost no width. The distance counts
// from the last stored point: 11 - 10 = 1 is too little, 13 - 10 = 3 is enough.
TEST_F(StrokeToolsTest, MarkerTakesOnlyPointsThatMoveSideways)
{
    TGOMarker marker(&FHost);
    marker.AddPoint({10, 10});
    marker.AddPoint({10, 30}); // the first two are taken as they come
    marker.AddPoint({11, 40}); // one pixel sideways: ignored
    EXPECT_EQ(marker.PointList().Count(), 2);
    marker.AddPoint({13, 40});
    EXPECT_EQ(marker.PointList().Count(), 3);
    THeldKeys keys(FHost, Qt::ShiftModifier);
    marker.AddPoint({40, 34}); // replaces the last point by its snap to (10, 30)
    EXPECT_EQ(marker.PointList().Count(), 3);
    // Seen from (10, 30), the cursor is 30 and 4 away, so it snaps to row 30; seen from the
    // replaced (13, 40) it would have landed on row 40.
    EXPECT_EQ(marker.PointList()[2], TPoint(40, 30));
}

TEST_F(StrokeToolsTest, MarkerBandIsClippedAtRowZero)
{
    FHost.ToolColor = Black;
    FHost.ImageSize = {40, 30};
    // Around row 3 the band would run from 3 - 8 = -5 to 3 + 8 = 11; right and bottom are
    // exclusive.
    auto marker = Draw<TGOMarker>({{5, 3}, {15, 3}, {25, 3}});
    EXPECT_EQ(marker->BoundsRect(), TRect(5, 0, 25, 11)); // half-height 8, top clipped
    QImage image = MakeImage(40, 30);
    marker->Paint(image);
    const QRgb band = image.pixel(5, 0);
    EXPECT_NEAR(qRed(band), 128, 2); // black at half opacity over white
    // Testing every pixel against one band colour also shows that the joint at column 15 is
    // neither darker nor bare.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inBand = x >= 5 && x < 25 && y < 11;
            ASSERT_EQ(image.pixel(x, y), inBand ? band : White) << x << "," << y;
        }
    }
}

// The stroke runs right to column 30 and back to 10, passing column 20 twice and column 7 once.
// Opacity has to apply to the stroke as a whole, as segments blended one by one would darken the
// overlap.
TEST_F(StrokeToolsTest, MarkerCrossingItselfIsNotDarker)
{
    FHost.ToolColor = Black;
    auto marker = Draw<TGOMarker>({{5, 20}, {30, 20}, {10, 22}});
    QImage image = MakeImage(40, 40);
    marker->Paint(image);
    EXPECT_EQ(image.pixel(20, 20), image.pixel(7, 20)); // covered twice and once
    EXPECT_NE(image.pixel(20, 20), White);
}

TEST_F(StrokeToolsTest, MarkerBoundsStopAtTheImageBottom)
{
    FHost.ImageSize = {40, 30};
    FHost.ToolSize = 2; // half-height 16
    auto marker = Draw<TGOMarker>({{5, 20}, {25, 25}});
    // The top comes from the higher point, 20 - 16 = 4; the lower one gives 25 + 16 = 41, cut to
    // the image height of 30.
    EXPECT_EQ(marker->BoundsRect(), TRect(5, 4, 25, 30));
}

// The third point is dropped for lack of sideways movement, and the two that remain share column
// 10, so the band has no width.
TEST_F(StrokeToolsTest, MarkerDrawnStraightDownPaintsNothing)
{
    auto marker = Draw<TGOMarker>({{10, 5}, {10, 20}, {10, 25}});
    EXPECT_EQ(marker->PointList().Count(), 2);
    QImage image = MakeImage(30, 30);
    const QImage before = image;
    marker->Paint(image);
    EXPECT_EQ(image, before);
}

} // namespace
} // namespace grabwire
