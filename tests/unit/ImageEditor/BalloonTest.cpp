/*
 * Tests the speech balloon of the image editor at two levels. The geometry functions are called
 * directly with a fixed body: one works out from the anchor where the tail leaves the body, and
 * the other builds the polygon from that result. The balloon object is then driven as the editor
 * would do it, with a press, a move and a release, followed by knot drags, moves, scaling and
 * cropping. Two states decide most results: whether the width still follows the text, and whether
 * the anchor travels with the body or stays pinned to its place in the image.
 */
#include "EditorTestHost.h"
#include "UI/ImageEditor/BalloonGeometry.h"
#include "UI/ImageEditor/Tools.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace grabwire {
namespace {

using test::MakeImage;
using test::TTestHost;

// A body 100 wide and 60 high, its corners given clockwise from the top left.
const TBalloonCorners Body{TPoint(100, 100), TPoint(200, 100), TPoint(200, 160), TPoint(100, 160)};

class BalloonTest : public ::testing::Test {
protected:
    // The image size matters to the tests that push a box or an anchor against an edge.
    void SetUp() override { FHost.ImageSize = {400, 300}; }

    // A balloon drawn by a press at AFrom and the release at ATo.
    std::unique_ptr<TGOTextBalloon> Draw(TPoint AFrom, TPoint ATo)
    {
        // The balloon is given a plain pointer to the host. FHost is a fixture member and so
        // outlives the balloons made in a test.
        auto balloon = std::make_unique<TGOTextBalloon>(&FHost);
        balloon->AddPoint(AFrom);
        balloon->SetLastPoint(ATo);
        balloon->AddPoint(ATo);
        balloon->AfterComplete();
        return balloon;
    }

    // Corners 0 and 2 are the top left and the bottom right, so they span the body without the
    // anchor.
    static TRect BoxOf(const TGraphicObj& AObject)
    {
        return TRect(AObject.PointList()[0], AObject.PointList()[2]);
    }

    TTestHost FHost;
};

TEST_F(BalloonTest, TailMeetsTheBodyWhereTheAnchorLies)
{
    // Position is 0 for an anchor inside and otherwise runs clockwise from the left edge: 1 left,
    // 2 top left, 3 above, and so on to 8 at the bottom left. Odd numbers are edges and even ones
    // are corners.
    const struct {
        const char* Name;
        TPoint Anchor;
        int32_t Position;
    } cases[] = {
        {"inside the inner box", {150, 130}, 0},
        {"inside the body, near its edge", {150, 103}, 0},
        {"above", {150, 40}, 3},
        {"right", {300, 130}, 5},
        {"below", {150, 250}, 7},
        {"left", {0, 130}, 1},
        {"beyond the top-right corner", {322, 38}, 4},
        {"beyond the bottom-right corner", {322, 222}, 6},
        {"beyond the bottom-left corner", {-22, 222}, 8},
        {"beyond the top-left corner", {-22, 38}, 2},
    };
    for (const auto& c : cases) {
        const TBalloonTail tail = BalloonTail(Body, c.Anchor, 15);
        EXPECT_EQ(tail.Position, c.Position) << c.Name;
        const QPolygon outline = BalloonOutline(Body, tail, c.Anchor);
        const bool onEdge = c.Position % 2 == 1;
        // Four bevelled corners of three points make 12. A tail on an edge adds its two ends and
        // the tip, giving 15. A tail at a corner keeps the count at 12, so it replaces bevel
        // points there.
        EXPECT_EQ(outline.size(), onEdge ? 15 : 12) << c.Name;
        EXPECT_EQ(outline.contains(c.Anchor), c.Position != 0) << c.Name;
        if (c.Position != 0) {
            // The tail's base is about the base line wide where it leaves the body.
            const double base = std::hypot(tail.P1.x() - tail.P2.x(), tail.P1.y() - tail.P2.y());
            // The bounds are roughly half and twice the base line of 15 passed above.
            EXPECT_GT(base, 7) << c.Name;
            EXPECT_LT(base, 30) << c.Name;
        }
    }
}

TEST_F(BalloonTest, OutlineBevelsEveryCornerClockwise)
{
    // Each corner becomes three points: (100, 100) turns into (100, 102), (101, 101) and (102,
    // 100). The comparison covers the order and the starting point too, so the outline has to
    // begin at the top left.
    const QPolygon outline = BalloonOutline(Body, TBalloonTail{}, {150, 130});
    const QPolygon expected({{100, 102},
                             {101, 101},
                             {102, 100},
                             {198, 100},
                             {199, 101},
                             {200, 102},
                             {200, 158},
                             {199, 159},
                             {198, 160},
                             {102, 160},
                             {101, 159},
                             {100, 158}});
    EXPECT_EQ(outline, expected);

    const TBalloonTail top = BalloonTail(Body, {150, 40}, 15);
    const QPolygon withTail = BalloonOutline(Body, top, {150, 40});
    // Points 0 to 2 are the top-left bevel, so a tail on the top edge comes next, at 3 to 5.
    EXPECT_EQ(withTail[3], top.P1);
    EXPECT_EQ(withTail[4], TPoint(150, 40));
    EXPECT_EQ(withTail[5], top.P2);
    EXPECT_LT(top.P1.x(), top.P2.x()); // clockwise: the left end first
}

TEST_F(BalloonTest, AnAnchorInsideIsLogged)
{
    QTemporaryDir folder;
    auto logger = MakeIntf<TVxLogger>(folder.path(), QStringLiteral("Balloon"), true, false,
                                      TVxLogger::MaxFileSizeLimit);
    SetVxLogger(logger);
    // Called only for the line it logs; the anchor is inside the body.
    BalloonTail(Body, {150, 130}, 15);
    // Takes the logger out of global use. The local pointer still holds it, so its file name can
    // be read afterwards.
    SetVxLogger(nullptr);
    QFile log(logger->FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("GetAnchorPointPosition: Inside"));
}

TEST_F(BalloonTest, TextIsWhiteOnDarkAndBlackOnLightColours)
{
    // The plain sum of red, green and blue decides, without alpha: up to 500 the text is white,
    // from 501 it is black. 0xFFFFF500 gives 255 + 245 + 0 = 500.
    const struct {
        TAlphaColor Color;
        TAlphaColor Text;
    } cases[] = {
        {PickerRed, 0xFFFFFFFF}, // 214 + 8 + 8 = 230
        {PickerGray, 0xFF000000}, // 765
        {0xFFFFF500, 0xFFFFFFFF}, // 500
        {0xFFFFF600, 0xFF000000}, // 501
        {PickerYellow, 0xFFFFFFFF}, // 375
    };
    for (const auto& c : cases) {
        TGOTextBalloon balloon(&FHost);
        balloon.SetColor(c.Color);
        EXPECT_EQ(balloon.CreateLayout(QRectF(0, 0, 50, 20))->Color().rgba(), c.Text)
            << std::hex << c.Color;
        TGONumber number(&FHost);
        number.SetColor(c.Color);
        EXPECT_EQ(number.CreateNumberLayout(QRectF(0, 0, 50, 20))->Color().rgba(), c.Text)
            << std::hex << c.Color;
        // Plain text has no filled body behind it, so it keeps the chosen colour itself.
        TGOText text(&FHost);
        text.SetColor(c.Color);
        EXPECT_EQ(text.CreateLayout(QRectF(0, 0, 50, 20))->Color().rgba(), c.Color);
    }
}

TEST_F(BalloonTest, ClickPlacesTheStandardBoxBelowAndKeepsItInTheImage)
{
    FHost.ImageSize = {500, 300};
    // The standard box is 100 wide, centred on the release point and then pushed into the image.
    // Released at 473 it would span 423 to 523, so it moves to 399 to 499 with its centre at 449.
    const struct {
        int32_t X;
        int32_t Centre;
    } cases[] = {
        {470, 449}, // 30 from the right edge: x range 399 to 499
        {30, 50}, // near the left edge: 0 to 100
        {250, 253}, // below the release point, 3 pixels right of the press
    };
    for (const auto& c : cases) {
        // A move of 3 by 2 pixels still counts as a click.
        auto balloon = Draw({c.X, 100}, {c.X + 3, 102});
        const TRect box = BoxOf(*balloon);
        EXPECT_TRUE(balloon->AutoWidth());
        EXPECT_EQ(balloon->AnchorPoint(), TPoint(c.X, 100)) << c.X;
        // 20 pixels below the release at y = 102.
        EXPECT_EQ(box.Top, 122) << c.X;
        EXPECT_EQ((box.Left + box.Right) / 2, c.Centre) << c.X;
        EXPECT_GE(box.Width(), 2 * BaseLine(1)) << c.X;
        EXPECT_LT(box.Width(), 100) << c.X; // fitted to the empty text
        TPoint p1;
        TPoint p2;
        // The same numbering as BalloonTail: 3 is an anchor above the body.
        EXPECT_EQ(balloon->GetAnchorPointPosition(p1, p2), 3) << c.X;
    }
}

TEST_F(BalloonTest, ClickedBalloonGrowsSymmetricallyWithItsText)
{
    auto balloon = Draw({200, 50}, {200, 50});
    const TRect empty = BoxOf(*balloon);
    QChar key;
    for (const QChar c : QStringLiteral("a longer line")) {
        uint16_t code = 0;
        key = c;
        balloon->KeyDown(code, key, Qt::NoModifier);
    }
    const TRect typed = BoxOf(*balloon);
    EXPECT_GT(typed.Width(), empty.Width() + 40);
    // The sum is twice the centre, so comparing sums avoids the rounding of a division.
    EXPECT_EQ(typed.Left + typed.Right, empty.Left + empty.Right);
    EXPECT_EQ(typed.Top, empty.Top);
}

TEST_F(BalloonTest, DraggedBalloonGetsItsAnchorAboveTheTopEdge)
{
    auto balloon = Draw({100, 100}, {200, 180});
    EXPECT_EQ(BoxOf(*balloon), TRect(100, 100, 200, 180));
    EXPECT_FALSE(balloon->AutoWidth());
    // Centred over the box and 20 above its top edge: 100 - 20 = 80.
    EXPECT_EQ(balloon->AnchorPoint(), TPoint(150, 80));
    EXPECT_TRUE(balloon->MoveAnchor());

    // 10 - 20 would lie above the image, so the anchor is held at row 0.
    EXPECT_EQ(Draw({100, 10}, {200, 90})->AnchorPoint(), TPoint(150, 0));
}

TEST_F(BalloonTest, BodyIsFilledTranslucentAndTheTailIsPartOfTheHitArea)
{
    auto balloon = Draw({100, 100}, {200, 160});
    balloon->SetAnchorPoint({150, 40});
    QImage image = MakeImage(400, 300);
    balloon->Paint(image);
    const QColor fill = image.pixelColor(105, 105);
    EXPECT_NEAR(fill.red(), 218, 2); // 0.9 * 214 + 0.1 * 255
    // The same mix for green and blue: 0.9 * 8 + 0.1 * 255 = 32.7.
    EXPECT_NEAR(fill.green(), 33, 2);
    EXPECT_NEAR(fill.blue(), 33, 2);
    EXPECT_EQ(image.pixel(100, 100), 0xFFFFFFFFu); // the bevelled corner
    EXPECT_NE(image.pixel(150, 50), 0xFFFFFFFFu); // the tail

    const QRegion* region = balloon->Region();
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(region->contains(QPoint(150, 45)));
    EXPECT_FALSE(region->contains(QPoint(120, 45)));
    EXPECT_TRUE(region->contains(QPoint(150, 130)));

    // Knots 0 to 3 are the corners and 4 is the anchor. A point 5 pixels off in both directions
    // still hits; one on the tail between the knots gives -1.
    EXPECT_EQ(balloon->PtNearKnot({145, 35}), 4);
    EXPECT_EQ(balloon->PtNearKnot({100, 100}), 0);
    EXPECT_EQ(balloon->PtNearKnot({150, 70}), -1);
    EXPECT_EQ(balloon->BoundsRect().Top, 40);
}

TEST_F(BalloonTest, AnchorKnotPinsOutsideAndSnapsOntoTheBodyInside)
{
    auto balloon = Draw({100, 100}, {200, 160});
    // A knot drag needs an object that is not complete, with the knot chosen before the first
    // Resize.
    balloon->SetCompleted(false);
    balloon->SetResizeKnot(4);
    balloon->Resize({300, 20});
    EXPECT_EQ(balloon->AnchorPoint(), TPoint(300, 20));
    EXPECT_FALSE(balloon->MoveAnchor());
    EXPECT_EQ(balloon->BoundsRect(), TRect(100, 100, 200, 160)); // a pinned tail is not counted

    balloon->Resize({140, 120});
    // The cursor is nearest to the top edge, but the old anchor (300, 20) decides. Of the points
    // straight out from the cursor, (200, 120) is about 141 away from it and (140, 100) about 179.
    EXPECT_EQ(balloon->AnchorPoint(), TPoint(200, 120)); // nearest to where the anchor was
    EXPECT_TRUE(balloon->MoveAnchor());
}

TEST_F(BalloonTest, MovingLeavesAPinnedAnchorAndStaysInTheImage)
{
    auto balloon = Draw({100, 100}, {200, 160});
    balloon->SetCompleted(false);
    balloon->SetResizeKnot(4);
    balloon->Resize({300, 130});
    ASSERT_FALSE(balloon->MoveAnchor());

    // Moved over its own anchor: at the end of the drag the anchor goes onto the nearest edge.
    balloon->SetMovePoint({150, 130});
    // The shift is the new point minus the move point, here 150 to the right.
    balloon->Translate(TPoint(300, 130));
    EXPECT_EQ(BoxOf(*balloon), TRect(250, 100, 350, 160));
    EXPECT_EQ(balloon->AnchorPoint(), TPoint(300, 130));
    // The anchor is still inside the body up to here; it is DoComplete that puts it on an edge,
    // not Translate.
    balloon->DoComplete();
    EXPECT_TRUE(balloon->Completed());
    EXPECT_EQ(balloon->AnchorPoint(), TPoint(250, 130));

    // Held inside the image; an attached anchor moves along.
    auto attached = Draw({100, 100}, {200, 160});
    attached->SetMovePoint({150, 130});
    // Asks for a shift of -650, but the left edge can only go from 100 to 0, so box, anchor and
    // move point all shift by -100.
    attached->Translate(TPoint(-500, 130));
    EXPECT_EQ(attached->BoundsRect().Left, 0);
    EXPECT_EQ(attached->AnchorPoint(), TPoint(50, 80));
    EXPECT_EQ(attached->MovePoint(), TPoint(50, 130)); // by the shift it really made
}

TEST_F(BalloonTest, ResizeKeepsAMinimumBodyAndScalingTakesTheAnchorAlong)
{
    auto balloon = Draw({100, 100}, {200, 160});
    balloon->SetCompleted(false);
    balloon->SetResizeKnot(2);
    balloon->Resize({105, 170}); // closer to the opposite corner than twice the offset
    // Only the width of 5 is too small, yet the whole step is dropped, height included.
    EXPECT_EQ(BoxOf(*balloon), TRect(100, 100, 200, 160));
    balloon->Resize({250, 190});
    EXPECT_EQ(BoxOf(*balloon), TRect(100, 100, 250, 190));

    balloon->Translate(0.5);
    EXPECT_EQ(BoxOf(*balloon), TRect(50, 50, 125, 95));
    // Half of (150, 80), so the resize before had left the anchor where it was.
    EXPECT_EQ(balloon->AnchorPoint(), TPoint(75, 40));

    // Subtracting (20, 20) gives (30, 30)-(105, 75), which is cut to the 80 by 60 size of the
    // part.
    balloon->Translate(TRect(20, 20, 100, 80)); // re-based into a part of the image, clamped
    EXPECT_EQ(BoxOf(*balloon), TRect(30, 30, 80, 60));
    EXPECT_EQ(balloon->AnchorPoint(), TPoint(55, 20));
}

} // namespace
} // namespace grabwire
