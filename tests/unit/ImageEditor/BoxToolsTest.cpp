/*
 * Tests the editor tools that are drawn as a box: rectangle, ellipse, blur and crop. Objects go
 * through the same calls as in a mouse drag: a press point, a moving last point and a release.
 * Completed ones can then be reopened for a knot drag. Modifier keys are read through the shared
 * host, so a test holds them for a scope and can release them in the middle of a drag. Results are
 * checked as corner points, as hit regions in client coordinates, and as single pixels painted
 * onto a small image.
 */
#include "EditorTestHost.h"
#include "UI/ImageEditor/Tools.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <array>
#include <vector>

namespace grabwire {
namespace {

using test::MakeImage;
using test::THeldKeys;
using test::TTestHost;

constexpr Qt::KeyboardModifiers NoKeys = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
// Written with full alpha, since QImage::pixel returns the alpha too.
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor Black = 0xFF000000;

using TFour = std::array<TPoint, 4>;

// Copies the points into an array so that a whole shape compares at once. The order depends on the
// tool: a rectangle gives its corners clockwise from the top left, an ellipse its left, right, top
// and bottom midpoints.
TFour PointsOf(const TGraphicObj& AObject)
{
    const TPointList& list = AObject.PointList();
    EXPECT_EQ(list.Count(), 4);
    return {list[0], list[1], list[2], list[3]};
}

std::string Describe(const TFour& APoints)
{
    std::string text;
    for (const TPoint& p : APoints) {
        text += "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
    }
    return text;
}

// Boxes keep a pointer to FHost, so tool size, colour, scale and held keys set on it reach them.
// Set what a test needs before drawing.
class BoxToolsTest : public ::testing::Test {
protected:
    // A box drawn by a press at AFrom, one move and the release at ATo, with AKeys held.
    template <class T>
    std::unique_ptr<T> Draw(TPoint AFrom, TPoint ATo, Qt::KeyboardModifiers AKeys = NoKeys)
    {
        // Lives until Draw returns, so the keys are held for the press, the move and the release,
        // but no longer in the test body.
        THeldKeys keys(FHost, AKeys);
        auto box = std::make_unique<T>(&FHost);
        box->AddPoint(AFrom);
        box->SetLastPoint(ATo);
        box->AddPoint(ATo);
        box->AfterComplete();
        return box;
    }

    // A complete box ready for a knot drag, as the editor starts one.
    template <class T> std::unique_ptr<T> StartResize(TPoint AFrom, TPoint ATo, int32_t AKnot)
    {
        // Drawn with no keys held; a test adds the keys for the resize itself.
        auto box = Draw<T>(AFrom, ATo);
        box->SetCompleted(false);
        box->SetResizeKnot(AKnot);
        return box;
    }

    TTestHost FHost;
};

TEST_F(BoxToolsTest, RectangleCornersDoNotDependOnTheDrawingDirection)
{
    const TFour expected{TPoint(10, 10), TPoint(40, 10), TPoint(40, 30), TPoint(10, 30)};
    EXPECT_EQ(PointsOf(*Draw<TGORectangle>({10, 10}, {40, 30})), expected);
    EXPECT_EQ(PointsOf(*Draw<TGORectangle>({40, 30}, {10, 10})), expected);
    EXPECT_EQ(PointsOf(*Draw<TGORectangle>({40, 10}, {10, 30})), expected);
    // A press and release on the same pixel still makes a box, but an empty one.
    auto click = Draw<TGORectangle>({7, 7}, {7, 7});
    EXPECT_TRUE(click->EmptyArea());
    EXPECT_EQ(click->OrigRect(), TRect(7, 7, 7, 7));
}

TEST_F(BoxToolsTest, ShiftDrawsASquareInTheCursorsQuadrant)
{
    // The square whose diagonal runs to the cursor: side Round(sqrt((900 + 1600) / 2)) = 35.
    EXPECT_EQ(PointsOf(*Draw<TGORectangle>({0, 0}, {30, 40}, Shift)),
              (TFour{TPoint(0, 0), TPoint(35, 0), TPoint(35, 35), TPoint(0, 35)}));
    // Dragged left and down, so the same side of 35 runs from x = 100 back to 65 and from y = 100
    // on to 135.
    EXPECT_EQ(PointsOf(*Draw<TGORectangle>({100, 100}, {70, 140}, Shift)),
              (TFour{TPoint(65, 100), TPoint(100, 100), TPoint(100, 135), TPoint(65, 135)}));
}

TEST_F(BoxToolsTest, AltGrowsTheBoxFromItsCentre)
{
    // The press point is the centre. The cursor is 10 and 5 away from it, so the box reaches that
    // far to both sides.
    EXPECT_EQ(PointsOf(*Draw<TGORectangle>({50, 50}, {60, 45}, Alt)),
              (TFour{TPoint(40, 45), TPoint(60, 45), TPoint(60, 55), TPoint(40, 55)}));
    // With Shift as well: a square of side 2 * Round(sqrt((100 + 25) / 2)) = 16 around it.
    EXPECT_EQ(PointsOf(*Draw<TGORectangle>({50, 50}, {60, 45}, Alt | Shift)),
              (TFour{TPoint(42, 42), TPoint(58, 42), TPoint(58, 58), TPoint(42, 58)}));
}

TEST_F(BoxToolsTest, AltReleasedDuringTheDragSnapsBackToTheFirstCorner)
{
    // Built by hand and not with Draw, because Alt has to be released between two moves.
    TGORectangle box(&FHost);
    box.AddPoint({10, 10});
    {
        THeldKeys keys(FHost, Alt);
        box.SetLastPoint({30, 20}); // the press point becomes the centre
        // The cursor mirrored through the press point: 2 * 10 - 30 = -10 and 2 * 10 - 20 = 0.
        EXPECT_EQ(box.PointList()[0], TPoint(-10, 0));
        EXPECT_EQ(box.LastPoint(), TPoint(30, 20));
    }
    // The same cursor without Alt. The first corner returns to (10, 10), so the press point has to
    // be kept apart from the point list that Alt changes.
    box.SetLastPoint({30, 20});
    box.AddPoint({30, 20});
    EXPECT_EQ(PointsOf(box),
              (TFour{TPoint(10, 10), TPoint(30, 10), TPoint(30, 20), TPoint(10, 20)}));
}

TEST_F(BoxToolsTest, CtrlFillsTheBox)
{
    FHost.ToolColor = Black;
    auto filled = Draw<TGORectangle>({4, 4}, {16, 12}, Ctrl);
    auto outlined = Draw<TGORectangle>({4, 4}, {16, 12});
    EXPECT_TRUE(filled->Filled());
    EXPECT_FALSE(outlined->Filled());
    QImage image = MakeImage(20, 16);
    filled->Paint(image);
    EXPECT_EQ(image.pixel(10, 8), Black);
    // The fill does not reach beyond the outline, which starts at column 3.
    EXPECT_EQ(image.pixel(2, 8), White);
    QImage frame = MakeImage(20, 16);
    outlined->Paint(frame);
    EXPECT_EQ(frame.pixel(10, 8), White);
    EXPECT_EQ(frame.pixel(3, 8), Black); // the 2-pixel outline straddles column 4
    EXPECT_EQ(frame.pixel(4, 8), Black);
    EXPECT_EQ(frame.pixel(5, 8), White);
}

// One step of a knot drag: the knot, the keys held, the cursor position and the four points
// expected, in the order of the tool's own point list.
struct TResizeCase {
    int32_t Knot;
    Qt::KeyboardModifiers Keys;
    TPoint NewPoint;
    TFour Expected;
};

// Alt mirrors the change: moving the left edge from 10 to 4 also moves the right one from 50 to
// 56. Shift takes the new width and derives the height from the old proportions, so a width of 46
// gives 46 * 20 / 40 = 23 and a top of 40 - 23 = 17. With Shift the cursor's height is ignored: at
// (65, 0) the box still grows downwards.
TEST_F(BoxToolsTest, RectangleResizesFromItsBoxAtTheStartOfTheDrag)
{
    // The box (10, 20)-(50, 40): 40 wide, 20 high.
    const TResizeCase cases[] = {
        {0, NoKeys, {4, 10}, {TPoint(4, 10), TPoint(50, 10), TPoint(50, 40), TPoint(4, 40)}},
        {0, Alt, {4, 10}, {TPoint(4, 10), TPoint(56, 10), TPoint(56, 50), TPoint(4, 50)}},
        {0, Shift, {4, 10}, {TPoint(4, 17), TPoint(50, 17), TPoint(50, 40), TPoint(4, 40)}},
        {0, Alt | Shift, {4, 10}, {TPoint(4, 17), TPoint(56, 17), TPoint(56, 43), TPoint(4, 43)}},
        {1, NoKeys, {56, 10}, {TPoint(10, 10), TPoint(56, 10), TPoint(56, 40), TPoint(10, 40)}},
        {1, Alt, {56, 10}, {TPoint(4, 10), TPoint(56, 10), TPoint(56, 50), TPoint(4, 50)}},
        {1, Shift, {56, 10}, {TPoint(10, 17), TPoint(56, 17), TPoint(56, 40), TPoint(10, 40)}},
        {1, Alt | Shift, {56, 10}, {TPoint(4, 17), TPoint(56, 17), TPoint(56, 43), TPoint(4, 43)}},
        {2, NoKeys, {60, 46}, {TPoint(10, 20), TPoint(60, 20), TPoint(60, 46), TPoint(10, 46)}},
        {2, Alt, {60, 46}, {TPoint(0, 14), TPoint(60, 14), TPoint(60, 46), TPoint(0, 46)}},
        {2, Shift, {60, 46}, {TPoint(10, 20), TPoint(60, 20), TPoint(60, 45), TPoint(10, 45)}},
        {2, Alt | Shift, {60, 46}, {TPoint(0, 15), TPoint(60, 15), TPoint(60, 45), TPoint(0, 45)}},
        {2, Shift, {65, 0}, {TPoint(10, 20), TPoint(65, 20), TPoint(65, 48), TPoint(10, 48)}},
        {3, NoKeys, {4, 50}, {TPoint(4, 20), TPoint(50, 20), TPoint(50, 50), TPoint(4, 50)}},
        {3, Alt, {4, 50}, {TPoint(4, 10), TPoint(56, 10), TPoint(56, 50), TPoint(4, 50)}},
        {3, Shift, {4, 50}, {TPoint(4, 20), TPoint(50, 20), TPoint(50, 43), TPoint(4, 43)}},
        {3, Alt | Shift, {4, 50}, {TPoint(4, 17), TPoint(56, 17), TPoint(56, 43), TPoint(4, 43)}},
    };
    for (const TResizeCase& c : cases) {
        // A new box for each case, because Resize changes the box it works on.
        auto box = StartResize<TGORectangle>({10, 20}, {50, 40}, c.Knot);
        THeldKeys keys(FHost, c.Keys);
        // If Resize worked from the last result and not from the box at the start, this detour
        // would show in the final points.
        box->Resize({c.NewPoint.x() + 30, c.NewPoint.y() - 30}); // an earlier step of the drag
        box->Resize(c.NewPoint);
        EXPECT_EQ(PointsOf(*box), c.Expected)
            << "knot " << c.Knot << " keys " << c.Keys.toInt() << ": " << Describe(PointsOf(*box));
    }
}

TEST_F(BoxToolsTest, AltReleasedDuringAResizeReturnsToAPlainResize)
{
    for (int32_t knot = 0; knot < 4; ++knot) {
        // The same cursor positions as in the plain cases of the resize table, one for each
        // corner.
        const TPoint target = knot == 0 ? TPoint(4, 10)
            : knot == 1                 ? TPoint(56, 10)
            : knot == 2                 ? TPoint(60, 46)
                                        : TPoint(4, 50);
        // The reference is a box that never saw Alt, so the test holds whatever the exact result
        // of a plain resize is.
        auto plain = StartResize<TGORectangle>({10, 20}, {50, 40}, knot);
        plain->Resize(target);
        auto toggled = StartResize<TGORectangle>({10, 20}, {50, 40}, knot);
        {
            THeldKeys keys(FHost, Alt);
            toggled->Resize(target);
        }
        // The cursor has not moved, only the key was released. That alone has to undo the mirrored
        // side.
        toggled->Resize(target);
        EXPECT_EQ(PointsOf(*toggled), PointsOf(*plain)) << "knot " << knot;
    }
}

TEST_F(BoxToolsTest, CtrlTogglesTheFillDuringAResize)
{
    // Filled from the start. Ctrl is released when Draw returns, so from here on the box itself
    // remembers the fill.
    auto box = Draw<TGORectangle>({10, 10}, {40, 30}, Ctrl);
    box->SetCompleted(false);
    box->SetResizeKnot(2);
    {
        THeldKeys keys(FHost, Ctrl);
        // Ctrl inverts the fill the box had when the drag began. The next Resize without Ctrl
        // brings it back, so it does not flip again with each move.
        box->Resize({45, 35});
        EXPECT_FALSE(box->Filled());
    }
    box->Resize({45, 35});
    EXPECT_TRUE(box->Filled());
}

TEST_F(BoxToolsTest, ProportionalResizeOfAFlatBoxStaysOnTheDrag)
{
    // With no height there is no proportion to keep. Applying a ratio of 0 would hold the corner
    // at y = 20; it follows the cursor to (60, 30) instead.
    auto box = StartResize<TGORectangle>({10, 20}, {50, 20}, 2);
    THeldKeys keys(FHost, Shift);
    box->Resize({60, 30});
    EXPECT_EQ(box->PointList()[2], TPoint(60, 30));
}

TEST_F(BoxToolsTest, DraggedRectangleShowsWhereItWas)
{
    // Not black, so that a black pixel can only come from the dashed frame.
    FHost.ToolColor = 0xFF4A86E8;
    auto box = StartResize<TGORectangle>({4, 4}, {12, 10}, 2);
    box->Resize({20, 14});
    QImage image = MakeImage(24, 18);
    box->Paint(image);
    EXPECT_EQ(image.pixel(12, 8), Black); // the dashed frame of the old box, inside the new
    EXPECT_EQ(image.pixel(12, 6), White); // a gap of its dash
    EXPECT_EQ(image.pixel(8, 10), Black);
    // Until the drag is completed the old box stays as the reference; after it OrigRect is the new
    // one.
    box->DoComplete();
    EXPECT_TRUE(box->AfterComplete());
    EXPECT_EQ(box->OrigRect(), TRect(4, 4, 20, 14));
}

TEST_F(BoxToolsTest, MovedOrScaledBoxResizesFromItsNewPlace)
{
    auto box = Draw<TGORectangle>({10, 20}, {50, 40});
    // A move point of (0, 0) makes the next Translate a plain shift by its argument.
    box->SetMovePoint({0, 0});
    box->Translate(TPoint(5, 5)); // a keyboard nudge of a complete box
    box->Translate(2.0);
    // The shift gives (15, 25)-(55, 45), and doubling that gives this box.
    EXPECT_EQ(box->OrigRect(), TRect(30, 50, 110, 90));
    box->SetCompleted(false);
    box->SetResizeKnot(2);
    // The cursor is put on the corner where it already is, so the box must not change. A reference
    // left behind by the move or the scaling would show up here.
    box->Resize({110, 90});
    EXPECT_EQ(PointsOf(*box),
              (TFour{TPoint(30, 50), TPoint(110, 50), TPoint(110, 90), TPoint(30, 90)}));
    box->DoComplete();
    box->Translate(TRect(20, 40, 100, 100)); // a crop: the reference is re-based with the box
    // Subtracting (20, 40) gives (10, 10)-(90, 50), and the right edge is cut to the crop's width
    // of 80.
    EXPECT_EQ(box->OrigRect(), TRect(10, 10, 80, 50));
}

TEST_F(BoxToolsTest, EllipsePointsAreTheEdgeMidpoints)
{
    // Drawn from the bottom right to the top left, so the points have to be put in order first.
    auto ellipse = Draw<TGOEllipse>({50, 41}, {10, 20});
    // The middle of 20 and 41 is 30.5, which is cut to 30.
    EXPECT_EQ(PointsOf(*ellipse),
              (TFour{TPoint(10, 30), TPoint(50, 30), TPoint(30, 20), TPoint(30, 41)}));
    // The odd height comes back exactly, because top and bottom are read from their own points and
    // not from the rounded middle.
    EXPECT_EQ(ellipse->GetEllipseRect(), TRect(10, 20, 50, 41));
    // An ellipse without points gives an empty rectangle.
    EXPECT_EQ(TGOEllipse(&FHost).GetEllipseRect(), TRect());
}

TEST_F(BoxToolsTest, EllipseIsPaintedInsideItsBox)
{
    FHost.ToolColor = Black;
    auto filled = Draw<TGOEllipse>({4, 4}, {36, 24}, Ctrl);
    QImage image = MakeImage(40, 28);
    filled->Paint(image);
    EXPECT_EQ(image.pixel(20, 14), Black); // centre
    EXPECT_EQ(image.pixel(5, 14), Black); // near the left midpoint
    // Measured from the centre (20, 14) with half axes 16 and 10: (14 / 16)² + (8 / 10)² is about
    // 1.41, and more than 1 is outside.
    EXPECT_EQ(image.pixel(6, 6), White); // the box's corner lies outside the curve
    EXPECT_EQ(image.pixel(38, 14), White); // beyond the outline
    auto ring = Draw<TGOEllipse>({4, 4}, {36, 24});
    QImage outline = MakeImage(40, 28);
    ring->Paint(outline);
    EXPECT_EQ(outline.pixel(20, 14), White); // not filled
    EXPECT_EQ(outline.pixel(20, 4), Black); // the 2-pixel outline at the top midpoint
}

// A midpoint knot uses one coordinate of the cursor, so the 99 and 0 in the table have no effect.
// With Shift the other side follows the proportion: a width of 46 gives a height of 23. The left
// knot then keeps the bottom edge and the right knot the top edge. From the bottom knot a height
// of 26 gives a width of 52, to the right of the fixed left edge.
TEST_F(BoxToolsTest, EllipseResizesIncrementallyKeepingItsMidpointsCentred)
{
    // The ellipse in (10, 20)-(50, 40): height / width = 0.5.
    const TResizeCase cases[] = {
        {0, NoKeys, {4, 99}, {TPoint(4, 30), TPoint(50, 30), TPoint(27, 20), TPoint(27, 40)}},
        {0, Shift, {4, 99}, {TPoint(4, 28), TPoint(50, 28), TPoint(27, 17), TPoint(27, 40)}},
        {0, Alt, {4, 99}, {TPoint(4, 30), TPoint(56, 30), TPoint(30, 20), TPoint(30, 40)}},
        {0, Alt | Shift, {4, 99}, {TPoint(4, 30), TPoint(56, 30), TPoint(30, 17), TPoint(30, 43)}},
        {1, Shift, {56, 0}, {TPoint(10, 31), TPoint(56, 31), TPoint(33, 20), TPoint(33, 43)}},
        {2, Alt, {0, 14}, {TPoint(10, 30), TPoint(50, 30), TPoint(30, 14), TPoint(30, 46)}},
        {3, NoKeys, {99, 46}, {TPoint(10, 33), TPoint(50, 33), TPoint(30, 20), TPoint(30, 46)}},
        {3, Shift, {99, 46}, {TPoint(10, 33), TPoint(62, 33), TPoint(36, 20), TPoint(36, 46)}},
        {3, Alt, {99, 46}, {TPoint(10, 30), TPoint(50, 30), TPoint(30, 14), TPoint(30, 46)}},
        {3,
         Alt | Shift,
         {99, 46},
         {TPoint(-2, 30), TPoint(62, 30), TPoint(30, 14), TPoint(30, 46)}},
    };
    for (const TResizeCase& c : cases) {
        auto ellipse = StartResize<TGOEllipse>({10, 20}, {50, 40}, c.Knot);
        THeldKeys keys(FHost, c.Keys);
        ellipse->Resize(c.NewPoint);
        EXPECT_EQ(PointsOf(*ellipse), c.Expected) << "knot " << c.Knot << " keys " << c.Keys.toInt()
                                                  << ": " << Describe(PointsOf(*ellipse));
    }
    // Each move continues from the points the last one left.
    auto ellipse = StartResize<TGOEllipse>({10, 20}, {50, 40}, 1);
    ellipse->Resize({60, 0});
    ellipse->Resize({70, 0});
    EXPECT_EQ(ellipse->PointList()[1], TPoint(70, 30));
    // The top midpoint is centred again: (10 + 70) / 2 = 40.
    EXPECT_EQ(ellipse->PointList()[2], TPoint(40, 20));
}

TEST_F(BoxToolsTest, RectangleRegionIsItsOutlineUnlessFilled)
{
    FHost.ToolSize = 3; // half-width 10
    auto frame = Draw<TGORectangle>({20, 20}, {80, 60});
    ASSERT_NE(frame->Region(), nullptr);
    // The band reaches 10 pixels to both sides of the outline: 10 to 30 around the left edge at
    // 20, and 70 to 90 around the right edge at 80. These points are all outside the drawn box,
    // yet they hit.
    for (const TPoint p : {TPoint(15, 40), TPoint(50, 12), TPoint(89, 40), TPoint(50, 69)}) {
        EXPECT_TRUE(frame->Region()->contains(p)) << p.x() << "," << p.y();
    }
    // The inside of the box, then one point beyond the band on the left and one below.
    for (const TPoint p : {TPoint(50, 40), TPoint(5, 40), TPoint(50, 75)}) {
        EXPECT_FALSE(frame->Region()->contains(p)) << p.x() << "," << p.y();
    }
    auto filled = Draw<TGORectangle>({20, 20}, {80, 60}, Ctrl);
    EXPECT_TRUE(filled->Region()->contains(TPoint(50, 40)));
    auto thin = Draw<TGORectangle>({20, 20}, {30, 25}); // narrower than the band: no hole
    EXPECT_TRUE(thin->Region()->contains(TPoint(25, 22)));
}

TEST_F(BoxToolsTest, EllipseRegionIsItsRingUnlessFilled)
{
    FHost.ToolSize = 3;
    // Regions are in client coordinates, so the scale enlarges the box and the band alike.
    FHost.Scale = 2.0f; // half-width Trunc(2 * 10) = 20
    auto ring = Draw<TGOEllipse>({20, 20}, {80, 60});
    ASSERT_NE(ring->Region(), nullptr);
    // Client box (40, 40)-(160, 120).
    EXPECT_TRUE(ring->Region()->contains(TPoint(100, 30)));
    EXPECT_TRUE(ring->Region()->contains(TPoint(30, 80)));
    EXPECT_FALSE(ring->Region()->contains(TPoint(100, 80)));
    // The outer curve has half axes 80 and 60 around (100, 80). This point gives (70 / 80)² + (50
    // / 60)², about 1.46, so it misses although it is within the band's bounding box.
    EXPECT_FALSE(ring->Region()->contains(TPoint(30, 30))); // outside the curve at the corner
    auto filled = Draw<TGOEllipse>({20, 20}, {80, 60}, Ctrl);
    EXPECT_TRUE(filled->Region()->contains(TPoint(100, 80)));
}

TEST_F(BoxToolsTest, BlurIsHitAnywhereInside)
{
    FHost.ToolSize = 3;
    auto blur = Draw<TGOBlur>({20, 20}, {80, 60});
    EXPECT_TRUE(blur->Region()->contains(TPoint(50, 40)));
    // A rectangle of this size and tool size is hit here; the blur has no band around its edge.
    EXPECT_FALSE(blur->Region()->contains(TPoint(15, 40)));
    // Without points there is no region at all, so callers have to expect null.
    EXPECT_EQ(TGOBlur(&FHost).Region(), nullptr);
}

// High-frequency energy of a rectangle: the squared differences of neighbouring grey levels.
double DetailEnergy(const QImage& AImage, const QRect& ARect)
{
    double energy = 0;
    // QRect's bottom and right are the last row and column inside. Stopping before them keeps the
    // neighbours read below within the rectangle.
    for (int y = ARect.top(); y < ARect.bottom(); ++y) {
        for (int x = ARect.left(); x < ARect.right(); ++x) {
            const int g = qGray(AImage.pixel(x, y));
            const int right = qGray(AImage.pixel(x + 1, y));
            const int below = qGray(AImage.pixel(x, y + 1));
            energy += double(g - right) * (g - right) + double(g - below) * (g - below);
        }
    }
    return energy;
}

QImage RenderText(const QStringList& ALines, int APixelSize)
{
    QImage image = MakeImage(320, 90);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(APixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < ALines.size(); ++i) {
        // Baselines are 20 pixels apart, starting at 24, so two lines fit into the 90 rows.
        painter.drawText(QPoint(12, 24 + 20 * i), ALines[i]);
    }
    return image;
}

TEST_F(BoxToolsTest, BlurMakesScreenTextUnreadableAndLeavesTheRestAlone)
{
    // Set to the size of the images made by RenderText.
    FHost.ImageSize = {320, 90};
    const QRect box(8, 8, 300, 70);
    for (const int pixelSize : {9, 12, 16}) {
        const QImage original = RenderText({QStringLiteral("Password: hunter2 (do not share)"),
                                            QStringLiteral("Account 4929 1234 5678 9012")},
                                           pixelSize);
        // The same layout with other digits and another word, so that the two blurred results can
        // be compared pixel by pixel.
        const QImage other = RenderText({QStringLiteral("Password: letmein (do not share)"),
                                         QStringLiteral("Account 5105 8765 4321 0098")},
                                        pixelSize);
        // bottomRight() is the last pixel inside, while the tool's box ends one past it, hence the
        // added (1, 1).
        auto blur = Draw<TGOBlur>(box.topLeft(), box.bottomRight() + TPoint(1, 1));
        // QImage shares its data until one copy is written to, so painting leaves the originals as
        // they were for the comparisons.
        QImage image = original;
        QImage otherImage = other;
        blur->Paint(image);
        blur->Paint(otherImage);

        const double before = DetailEnergy(original, box);
        // Without this an empty picture would meet the limits below without proving anything.
        ASSERT_GT(before, 1e5) << "the text did not render";
        EXPECT_LT(DetailEnergy(image, box), before * 0.01) << pixelSize;

        // Two different secrets blur to nearly the same grey: nothing tells them apart.
        int biggestDifference = 0;
        int textDifference = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                // The largest grey difference of the sharp texts. It has to be high, or the small
                // difference after blurring would mean nothing.
                textDifference
                    = std::max(textDifference,
                               std::abs(qGray(original.pixel(x, y)) - qGray(other.pixel(x, y))));
                biggestDifference
                    = std::max(biggestDifference,
                               std::abs(qGray(image.pixel(x, y)) - qGray(otherImage.pixel(x, y))));
            }
        }
        EXPECT_GT(textDifference, 200);
        EXPECT_LT(biggestDifference, 40) << pixelSize;

        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Beyond the box the pixels have to be identical, not merely close.
                if (!box.contains(x, y)) {
                    ASSERT_EQ(image.pixel(x, y), original.pixel(x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(BoxToolsTest, BlurGivesTheSameResultInEveryPixelFormat)
{
    FHost.ImageSize = {320, 90};
    const QImage text = RenderText({QStringLiteral("Same in every format")}, 12);
    auto blur = Draw<TGOBlur>({10, 5}, {200, 40});
    QImage reference = text;
    blur->Paint(reference);
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32}) {
        // The same object paints each format, so only the pixel layout differs.
        QImage image = text.convertToFormat(format);
        blur->Paint(image);
        // Paint has to work in the image it was given and may not swap it for one in another
        // format.
        EXPECT_EQ(image.format(), format);
        // QImage compares the format too, so the result is converted before the comparison.
        EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), reference) << format;
    }
}

TEST_F(BoxToolsTest, BlurShowsOnlyItsFrameUntilComplete)
{
    TGOBlur blur(&FHost);
    blur.AddPoint({2, 2});
    // There is no second AddPoint, so the box stays unfinished and is painted as a preview.
    blur.SetLastPoint({10, 8});
    QImage image = MakeImage(20, 12);
    blur.Paint(image);
    EXPECT_EQ(image.pixel(3, 2), Black); // the dashed frame from the press to the cursor
    EXPECT_EQ(image.pixel(10, 3), Black);
    EXPECT_EQ(image.pixel(0, 0), White);
}

TEST_F(BoxToolsTest, BlurThinnerThanAPixelPaintsNothing)
{
    QImage image = MakeImage(20, 12);
    // A dark pixel right on the line of the zero-width box; on a plain white image a stray blur
    // would go unnoticed.
    image.setPixel(5, 5, Black);
    const QImage before = image;
    auto blur = Draw<TGOBlur>({5, 2}, {5, 10});
    blur->Paint(image);
    EXPECT_EQ(image, before);
}

// Paints a crop while it is still being dragged, which is when the veil and the guide lines show.
class CropTest : public BoxToolsTest {
protected:
    QImage PaintCrop(TPoint AFrom, TPoint ACursor)
    {
        // Has to match the size of the image painted below, since the guide lines run across the
        // whole picture.
        FHost.ImageSize = {28, 20};
        TGOCrop crop(&FHost);
        crop.AddPoint(AFrom);
        crop.SetLastPoint(ACursor);
        QImage image = MakeImage(28, 20);
        crop.Paint(image);
        return image;
    }
};

TEST_F(CropTest, VeilsTheOutsideAndDrawsGuideLinesAcrossThePicture)
{
    const QImage image = PaintCrop({8, 8}, {20, 16});
    const QRgb veil = image.pixel(2, 2);
    // Half-transparent black over white: 255 / 2 is about 128. The exact value is then taken from
    // the image, so the cases below can compare without a tolerance.
    EXPECT_NEAR(qRed(veil), 128, 2);
    EXPECT_EQ(qAlpha(veil), 255);
    // Guide lines invert what lies under them, so over the veil they show the inverted veil and
    // over the white box they show black.
    const QRgb veilInverted = InvertColor(veil);
    // The dash is 4 pixels on and 4 off, counted from the edge of the image: 0 to 3 on, 4 to 7
    // off, 8 to 11 on, 12 to 15 off. Column 20 and row 16 lie just past the box, so they are
    // veiled.
    const struct {
        TPoint At;
        QRgb Expected;
    } cases[] = {
        {{12, 12}, White}, // inside the box
        {{25, 18}, veil}, // the band below and to the right
        {{8, 8}, White}, // corner: on in both guide lines, inverted twice
        {{9, 8}, Black}, // top guide line over the box
        {{12, 8}, White}, // a gap of the dash (x 12..15)
        {{0, 8}, veilInverted}, // top guide line over the veil, left of the box
        {{8, 1}, veilInverted}, // left guide line above the box
        {{8, 4}, veil}, // a gap of the dash (y 4..7)
        {{9, 16}, veilInverted}, // bottom guide line: the row of the box's bottom edge is veiled
        {{20, 9}, veilInverted}, // right guide line
        {{20, 12}, veil}, // its gap
        {{7, 12}, veil}, // the band left of the box
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image.pixel(c.At), c.Expected) << c.At.x() << "," << c.At.y();
    }
}

TEST_F(CropTest, GuideLinesAtTheImageEdgeUseTheLastRowAndColumn)
{
    // The box ends at (28, 20), one past the last column and row. Lines drawn there would fall
    // outside the image, so they move in by one.
    const QImage image = PaintCrop({8, 8}, {28, 20});
    EXPECT_EQ(image.pixel(9, 19), Black); // bottom guide line on the last row
    EXPECT_EQ(image.pixel(27, 9), Black); // right guide line on the last column
    EXPECT_EQ(image.pixel(20, 12), White); // inside
}

} // namespace
} // namespace grabwire
