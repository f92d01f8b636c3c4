/*
 * Checks numbered markers and pasted pictures. A marker is a circle around its press point plus a
 * tail to an anchor, which is either attached to the circle and moves with it, or pinned to a spot
 * of the picture. The marker tests follow the change between these two states through drawing,
 * knot drags, moves and scaling. A marker needs its number before its points are judged, since the
 * digits decide the circle's size and the circle decides whether a move has left it.
 */
#include "EditorTestHost.h"
#include "UI/ImageEditor/Tools.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace grabwire {
namespace {

using test::MakeImage;
using test::TTestHost;

constexpr QRgb White = 0xFFFFFFFF;

class NumberImageTest : public ::testing::Test {
protected:
    void SetUp() override { FHost.ImageSize = {300, 200}; }

    std::unique_ptr<TGONumber> Marker(TPoint APress, std::initializer_list<TPoint> AMoves,
                                      TPoint ARelease)
    {
        auto marker = std::make_unique<TGONumber>(&FHost);
        marker->SetNumber(1); // numbered as soon as it is created
        marker->AddPoint(APress);
        for (const TPoint& move : AMoves) {
            marker->SetLastPoint(move);
        }
        marker->AddPoint(ARelease);
        marker->AfterComplete();
        return marker;
    }

    // Creates a marker as the editor does: numbered while in progress, then added to the list.
    TGONumber* AddMarker(TPoint AAt)
    {
        auto marker = std::make_unique<TGONumber>(&FHost);
        // Passing the marker numbers it as the next one although it is not in the list yet.
        ReAssignNumbers(FList, marker.get());
        marker->AddPoint(AAt);
        marker->AddPoint(AAt);
        marker->AfterComplete();
        TGONumber* added = marker.get();
        FList.Add(std::move(marker));
        ReAssignNumbers(FList);
        return added;
    }

    // The right and bottom edges of ABox count as inside here, and the image has to start out
    // white.
    static bool OnlyInside(const QImage& AImage, const TRect& ABox)
    {
        for (int y = 0; y < AImage.height(); ++y) {
            for (int x = 0; x < AImage.width(); ++x) {
                const bool inside
                    = x >= ABox.Left && x <= ABox.Right && y >= ABox.Top && y <= ABox.Bottom;
                if (!inside && AImage.pixel(x, y) != White) {
                    return false;
                }
            }
        }
        return true;
    }

    TTestHost FHost;
    TGraphicObjectList FList;
};

TEST_F(NumberImageTest, MarkersAreNumberedInCreationOrderAndCloseUp)
{
    TGONumber* first = AddMarker({20, 20});
    TGONumber* second = AddMarker({60, 20});
    TGONumber* third = AddMarker({100, 20});
    EXPECT_EQ(first->Number(), 1);
    EXPECT_EQ(second->Number(), 2);
    EXPECT_EQ(third->Number(), 3);

    // A fourth one shows its number while it is being drawn.
    TGONumber fourth(&FHost);
    ReAssignNumbers(FList, &fourth);
    EXPECT_EQ(fourth.Number(), 4);

    FList.Remove(second);
    ReAssignNumbers(FList);
    EXPECT_EQ(first->Number(), 1);
    EXPECT_EQ(third->Number(), 2);

    // A copy carries the placeholder and becomes the last.
    auto copy = CloneGraphicObj(*first);
    // Number 1 is not copied, so the copy has a usable number only after the list is renumbered:
    // 3, behind first and third.
    EXPECT_EQ(static_cast<TGONumber&>(*copy).Number(), TGONumber::PlaceholderNumber);
    TGONumber* duplicate = static_cast<TGONumber*>(copy.get());
    FList.Add(std::move(copy));
    ReAssignNumbers(FList);
    EXPECT_EQ(duplicate->Number(), 3);
    EXPECT_EQ(first->Number(), 1);
}

TEST_F(NumberImageTest, CircleGrowsWithTheDigits)
{
    const auto circle = [&](uint8_t ASize, int32_t ANumber) {
        FHost.ToolSize = ASize;
        TGONumber marker(&FHost);
        marker.SetNumber(ANumber);
        marker.AddPoint({100, 100});
        return marker.GetEllipseRect();
    };
    EXPECT_GT(circle(3, 10).Width(), circle(3, 9).Width());
    EXPECT_GT(circle(1, 100).Width(), circle(1, 9).Width());
    const TRect nine = circle(1, 9);
    EXPECT_EQ(nine.Width(), nine.Height());
    EXPECT_EQ(nine.Left + nine.Right, 200); // centred on the point
    EXPECT_GT(circle(3, 9).Width(), nine.Width() + 20);
}

TEST_F(NumberImageTest, ReleaseOnThePressPointGivesNoVisibleTail)
{
    auto marker = Marker({100, 100}, {}, {100, 100});
    EXPECT_TRUE(marker->Completed());
    EXPECT_TRUE(marker->Selected());
    const TRect circle = marker->GetEllipseRect();
    // An attached tail ends on the circle itself, here at its bottom, so nothing sticks out.
    EXPECT_EQ(marker->AnchorPoint(), TPoint(100, circle.Bottom));
    EXPECT_TRUE(marker->MoveAnchor());
    EXPECT_FALSE(marker->EmptyArea());

    marker->SetSelected(false);
    QImage image = MakeImage(300, 200);
    marker->Paint(image);
    // The 1-pixel outline straddles the circle's edge.
    EXPECT_TRUE(OnlyInside(
        image, TRect(circle.Left - 1, circle.Top - 1, circle.Right + 1, circle.Bottom + 1)));
    EXPECT_EQ(image.pixel(100, 100 - circle.Height() / 2 + 3), PickerRed);
}

TEST_F(NumberImageTest, DraggingOutOfTheCirclePinsTheTail)
{
    TGONumber marker(&FHost);
    marker.SetNumber(1);
    marker.AddPoint({100, 100});
    marker.SetLastPoint({103, 101}); // still inside the circle
    // No second point yet: the anchor is stored as a point only once a move leaves the circle.
    EXPECT_EQ(marker.PointList().Count(), 1);
    marker.SetLastPoint({150, 130});
    EXPECT_EQ(marker.PointList().Count(), 2);
    EXPECT_EQ(marker.AnchorPoint(), TPoint(150, 130));
    EXPECT_FALSE(marker.MoveAnchor());
    marker.SetLastPoint({170, 160}); // the tail follows the cursor
    EXPECT_EQ(marker.AnchorPoint(), TPoint(170, 160));
    // While drawing, a return to the circle does not attach the tail again, unlike a knot drag
    // that ends there.
    marker.SetLastPoint({102, 102}); // back inside: the tail stays where it was
    EXPECT_EQ(marker.AnchorPoint(), TPoint(170, 160));
    marker.AddPoint({102, 102});
    EXPECT_TRUE(marker.Completed());
    EXPECT_EQ(marker.AnchorPoint(), TPoint(170, 160));

    QImage image = MakeImage(300, 200);
    marker.Paint(image);
    // On the line from (100, 100) to (170, 160), x = 155 gives y = 100 + 55 * 60 / 70, about 147.
    EXPECT_NE(image.pixel(155, 147), White); // on the tail, near its tip
    EXPECT_EQ(image.pixel(185, 150), White);
}

TEST_F(NumberImageTest, AnchorKnotAndMovesKeepThePinnedTailApart)
{
    auto marker = Marker({100, 100}, {}, {100, 100});
    const TRect circle = marker->GetEllipseRect();
    marker->SetCompleted(false);
    marker->SetResizeKnot(0);
    marker->Resize({200, 60});
    EXPECT_EQ(marker->AnchorPoint(), TPoint(200, 60));
    EXPECT_FALSE(marker->MoveAnchor());
    // A knot dropped inside the circle attaches the tail again, at the top, and MoveAnchor turns
    // true.
    marker->Resize({101, 99});
    EXPECT_EQ(marker->AnchorPoint(), TPoint(100, circle.Top));
    EXPECT_TRUE(marker->MoveAnchor());

    marker->Resize({200, 60});
    marker->SetMovePoint({100, 100});
    marker->Translate(TPoint(120, 100)); // a pinned anchor stays
    EXPECT_EQ(marker->PointList()[0], TPoint(120, 100));
    EXPECT_EQ(marker->AnchorPoint(), TPoint(200, 60));
    // Translate measures from the point of the previous call, not from SetMovePoint: the step is
    // (80, -40), which takes the centre from (120, 100) to (200, 60).
    marker->Translate(TPoint(200, 60)); // moved onto its anchor: it attaches at the top
    EXPECT_EQ(marker->AnchorPoint(), TPoint(200, marker->GetEllipseRect().Top));

    marker->Resize({50, 40});
    // Scaling multiplies both points: (200, 60) becomes (400, 120) and (50, 40) becomes (100, 80).
    marker->Translate(2.0); // a pinned tail points at the same spot of the resized picture
    EXPECT_EQ(marker->AnchorPoint(), TPoint(100, 80));
    EXPECT_EQ(marker->PointList()[0], TPoint(400, 120));
    // Moving into a rectangle subtracts its top left corner, (50, 50), from both points; unlike a
    // drag, this moves a pinned anchor too.
    marker->Translate(TRect(50, 50, 450, 250));
    EXPECT_EQ(marker->PointList()[0], TPoint(350, 70));
    EXPECT_EQ(marker->AnchorPoint(), TPoint(50, 30));
}

TEST_F(NumberImageTest, HitAreaIsTheCircleGrownByFourAndTheAnchorIsTheKnot)
{
    auto marker = Marker({100, 100}, {{150, 100}}, {150, 100});
    const TRect circle = marker->GetEllipseRect();
    const QRegion* region = marker->Region();
    ASSERT_NE(region, nullptr);
    const QRect bounds = region->boundingRect(); // an ellipse's edge rows may round inwards
    EXPECT_NEAR(bounds.left(), circle.Left - 4, 1);
    EXPECT_NEAR(bounds.top(), circle.Top - 4, 1);
    // QRect's right and bottom name the last pixel inside, one less than TRect's, hence 4 - 1 = 3.
    EXPECT_NEAR(bounds.right(), circle.Right + 3, 1);
    EXPECT_NEAR(bounds.bottom(), circle.Bottom + 3, 1);
    EXPECT_TRUE(region->contains(QPoint(100, 100)));
    // One pixel inside the bounding box on both axes, but outside the curve.
    EXPECT_FALSE(region->contains(QPoint(circle.Left - 3, circle.Top - 3))); // elliptic
    EXPECT_FALSE(region->contains(QPoint(145, 100))); // the tail is not hit
    // The knot sits at (150, 100): 9 pixels off on both axes still hits, 10 to the right does not.
    EXPECT_EQ(marker->PtNearKnot({141, 91}), 0);
    EXPECT_EQ(marker->PtNearKnot({160, 100}), -1);
}

TEST_F(NumberImageTest, PastedImageLiesPixelForPixelAndIsHitOverItsZoomedSize)
{
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            picture.setPixel(x, y, 0xFF000000u | uint32_t(x << 16) | uint32_t(y << 8) | 0x40u);
        }
    }
    FHost.ImageSize = {400, 300};
    TGOImage image(&FHost);
    int completions = 0;
    image.SetOnComplete([&](TGraphicObj*) { ++completions; });
    image.SetImage(picture);
    picture.fill(Qt::black); // the object keeps its own copy
    // One point completes a picture, but the completion callback waits for DoComplete.
    image.AddPoint({30, 40});
    EXPECT_TRUE(image.Completed());
    EXPECT_EQ(completions, 0);
    image.DoComplete();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(image.BoundsRect(), TRect(30, 40, 230, 140));
    EXPECT_EQ(image.PtNearKnot({30, 40}), -1);

    QImage canvas = MakeImage(400, 300);
    image.Paint(canvas);
    EXPECT_EQ(canvas.copy(30, 40, 200, 100), image.Image());
    EXPECT_EQ(canvas.pixel(29, 40), White);
    // The right side of the bounds is exclusive: 30 + 200 = 230 is the first column past the
    // picture.
    EXPECT_EQ(canvas.pixel(230, 139), White);

    FHost.Scale = 2;
    FHost.TopLeft = {5, 7};
    const QRegion* region = image.Region();
    ASSERT_NE(region, nullptr);
    // The hit area is in view coordinates: 30 * 2 + 5 = 65, 40 * 2 + 7 = 87, and 200 by 100
    // doubles to 400 by 200.
    EXPECT_EQ(region->boundingRect(), QRect(65, 87, 400, 200));

    auto copy = CloneGraphicObj(image);
    EXPECT_EQ(static_cast<TGOImage&>(*copy).Image(), image.Image());
    // Scaling resizes the stored picture and moves its corner as well: (30, 40) becomes (15, 20).
    image.Translate(0.5);
    EXPECT_EQ(image.Image().size(), QSize(100, 50));
    EXPECT_EQ(image.PointList()[0], TPoint(15, 20));
}

} // namespace
} // namespace grabwire
