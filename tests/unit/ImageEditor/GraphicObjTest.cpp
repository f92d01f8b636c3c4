#include "EditorTestHost.h"
#include "PixelArt.h"
#include "UI/ImageEditor/Tools.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace grabwire {
namespace {

using test::MakeImage;
using test::PixelArt;
using test::THeldKeys;
using test::TTestHost;

// A two-point object whose painting fails, to show that the failure stays inside the object.
class TFailingObj : public TGOLine {
public:
    using TGOLine::TGOLine;
    // Throws before anything is drawn, so whatever shows up in the image afterwards was painted
    // outside DoPaint.
    void DoPaint(TBitmapCanvas& /*ABitmap*/) override
    {
        throw EGraphicsError(QStringLiteral("paint failed"));
    }
    // The logging test looks for this name in the log line, so the two must stay the same.
    const char* ClassName() const override { return "TFailingObj"; }
};

class GraphicObjTest : public ::testing::Test {
protected:
    // The object keeps the host's address, so it must be destroyed before FHost. Locals of a test
    // body are, since the fixture outlives them.
    template <class T> std::unique_ptr<T> Make() { return std::make_unique<T>(&FHost); }

    // A complete line from AFrom to ATo, drawn as the editor draws it.
    std::unique_ptr<TGOLine> Line(TPoint AFrom, TPoint ATo)
    {
        auto line = Make<TGOLine>();
        line->AddPoint(AFrom);
        // Sets the provisional end point, as a mouse move does before the click that adds the
        // final one.
        line->SetLastPoint(ATo);
        line->AddPoint(ATo);
        line->AfterComplete();
        return line;
    }

    TTestHost FHost;
};

TEST(MapBitmapToClient, GivesPixelCornersAfterZoomMarginAndScroll)
{
    const QSize image(200, 100);
    const struct {
        TPoint Point;
        bool DoFloor;
        float Scale;
        TPoint Expected;
    } cases[] = {
        {{10, 10}, true, 2.0f, {22, 26}}, // 20 + 5 - 3, 20 + 7 - 1
        {{10, 10}, false, 2.0f, {24, 28}}, // just past the pixel: 22 + 5 - 3, 22 + 7 - 1
        {{-5, 500}, true, 1.0f, {2, 105}}, // clamped into the image first: (0, 99)
        {{3, 3}, false, 0.5f, {4, 8}}, // Ceil(0.5 * 4) = 2
    };
    for (const auto& c : cases) {
        // The offset {5, 7} is added and the scroll {3, 1} subtracted after zooming. In the last
        // case the point steps one pixel on before scaling: 0.5 * (3 + 1) = 2, then 2 + 5 - 3 = 4
        // and 2 + 7 - 1 = 8.
        EXPECT_EQ(MapBitmapToClient(c.Point, c.DoFloor, c.Scale, image, {5, 7}, {3, 1}), c.Expected)
            << c.Point.x() << "," << c.Point.y() << " " << c.DoFloor << " " << c.Scale;
    }
}

TEST_F(GraphicObjTest, PointListIgnoresIndicesOutOfRange)
{
    TPointList list;
    list.AddItem({1, 2});
    list.AddItem({5, 6});
    list.InsertItem(1, {3, 4});
    // Index 7 and index -1 lie outside the three items, so neither call may change the list or
    // throw.
    list.SetItem(7, {9, 9});
    list.RemoveItem(-1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(1), TPoint(3, 4));
    // Index 3 is one past the end. The (0, 0) returned looks just like a stored point, so callers
    // must compare with Count() to tell them apart.
    EXPECT_EQ(list.GetItem(3), TPoint(0, 0));
    EXPECT_EQ(list.GetItem(-1), TPoint(0, 0));

    TPointList copy;
    copy.AddItem({8, 8});
    // Assign replaces the (8, 8) already there instead of appending, and the copy is independent:
    // removing an item from the source afterwards leaves its three points in place.
    copy.Assign(list);
    list.RemoveItem(0);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetItem(0), TPoint(1, 2));
}

TEST_F(GraphicObjTest, CreationTakesTheEditorsToolColourAndSize)
{
    FHost.ToolColor = PickerBlue;
    FHost.ToolSize = 3;
    auto line = Make<TGOLine>();
    EXPECT_EQ(line->Color(), PickerBlue);
    EXPECT_EQ(line->Size(), 3);
    EXPECT_FALSE(line->Completed());
    EXPECT_FALSE(line->Selected());
    EXPECT_EQ(line->ResizeKnot(), -1);
    EXPECT_EQ(line->Alignment(), taCenter);
    EXPECT_EQ(line->Region(), nullptr);
}

TEST_F(GraphicObjTest, CompletesOnceWithItsLastPointAndAgainAfterADrag)
{
    auto line = Make<TGOLine>();
    int completions = 0;
    line->SetOnComplete([&](TGraphicObj* ASender) {
        EXPECT_EQ(ASender, line.get());
        ++completions;
    });
    line->AddPoint({1, 1});
    EXPECT_FALSE(line->Completed());
    EXPECT_EQ(completions, 0);
    line->SetLastPoint({7, 3});
    // A single added point is not enough to complete, so DoComplete appends the provisional (7, 3)
    // as the second.
    line->DoComplete(); // completes with the provisional point
    EXPECT_TRUE(line->Completed());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(line->PointList()[1], TPoint(7, 3));

    line->AddPoint({20, 20}); // complete objects take no more points
    EXPECT_EQ(line->PointList().Count(), 2);

    // The editor clears the flag for a drag; completing then adds nothing.
    line->SetCompleted(false);
    // Both points are already there, so only the flag and the callback change: the handler runs a
    // second time and the count stays 2.
    line->DoComplete();
    EXPECT_TRUE(line->Completed());
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(line->PointList().Count(), 2);
    EXPECT_TRUE(line->AfterComplete());
}

TEST_F(GraphicObjTest, EmptyAreaWhenAllPointsCoincide)
{
    auto line = Make<TGOLine>();
    EXPECT_TRUE(line->EmptyArea());
    line->AddPoint({4, 4});
    EXPECT_TRUE(line->EmptyArea());
    line->AddPoint({4, 4});
    EXPECT_TRUE(line->EmptyArea());
    // A difference in one coordinate is enough to make the area count as not empty.
    EXPECT_FALSE(Line({4, 4}, {4, 5})->EmptyArea());
}

TEST_F(GraphicObjTest, BoundsRectSpansThePoints)
{
    EXPECT_EQ(Make<TGOLine>()->BoundsRect(), TRect(0, 0, 0, 0));
    EXPECT_EQ(Line({30, 5}, {10, 25})->BoundsRect(), TRect(10, 5, 30, 25));
}

TEST_F(GraphicObjTest, MovesStepByStepFromItsMovePoint)
{
    auto line = Line({10, 10}, {20, 15});
    line->SetMovePoint({12, 12});
    // Each step moves by the distance from the stored move point, which then becomes the new
    // position. First (15, 10) - (12, 12) = (3, -2), then (16, 14) - (15, 10) = (1, 4), so (10,
    // 10) goes to (13, 8) and on to (14, 12).
    line->Translate(TPoint(15, 10));
    line->Translate(TPoint(16, 14));
    EXPECT_EQ(line->PointList()[0], TPoint(14, 12));
    EXPECT_EQ(line->PointList()[1], TPoint(24, 17));
    EXPECT_EQ(line->MovePoint(), TPoint(16, 14));
}

TEST_F(GraphicObjTest, ScalesWithHalvesRoundedToEven)
{
    auto line = Line({3, 5}, {7, 1});
    // The halves are 1.5, 2.5, 3.5 and 0.5, which become 2, 2, 4 and 0. Rounding halves up would
    // give 3 for the second and 1 for the last.
    line->Translate(0.5);
    EXPECT_EQ(line->PointList()[0], TPoint(2, 2));
    EXPECT_EQ(line->PointList()[1], TPoint(4, 0));
}

TEST_F(GraphicObjTest, RebasesIntoASubRectangleClampingToIt)
{
    auto line = Line({5, 50}, {70, 20});
    // (5, 50) is held to (10, 40) and becomes (0, 30) relative to the corner (10, 10). (70, 20) is
    // held to x = 60 and becomes (50, 10), so the right edge itself is still allowed.
    line->Translate(TRect(10, 10, 60, 40));
    EXPECT_EQ(line->PointList()[0], TPoint(0, 30));
    EXPECT_EQ(line->PointList()[1], TPoint(50, 10));
}

TEST_F(GraphicObjTest, AssignCopiesStateButNotCompletionOrAlignment)
{
    auto source = Line({1, 2}, {3, 4});
    source->SetColor(PickerGreen);
    source->SetSize(2);
    source->SetText(QStringLiteral("note"));
    source->SetSelected(true);
    source->SetMovePoint({5, 5});
    source->SetResizeKnot(1);
    source->SetAlignment(taLeftJustify);
    source->SetOnComplete([](TGraphicObj*) {});

    auto copy = Make<TGOLine>();
    copy->Assign(*source);
    EXPECT_EQ(copy->PointList()[1], TPoint(3, 4));
    EXPECT_EQ(copy->LastPoint(), source->LastPoint());
    EXPECT_EQ(copy->Color(), PickerGreen);
    EXPECT_EQ(copy->Size(), 2);
    EXPECT_EQ(copy->Text(), QStringLiteral("note"));
    EXPECT_TRUE(copy->Selected());
    EXPECT_EQ(copy->MovePoint(), TPoint(5, 5));
    EXPECT_EQ(copy->ResizeKnot(), 1);
    EXPECT_EQ(copy->Parent(), &FHost);
    // The copy keeps its own completion flag, handler and alignment, so a handler set on the
    // source is not called for the copy.
    EXPECT_FALSE(copy->Completed());
    EXPECT_FALSE(copy->OnComplete());
    EXPECT_EQ(copy->Alignment(), taCenter);
}

TEST_F(GraphicObjTest, SizeChangeRebuildsTheRegion)
{
    auto line = Line({20, 50}, {120, 50});
    ASSERT_NE(line->Region(), nullptr);
    EXPECT_FALSE(line->Region()->contains(TPoint(70, 56)));
    line->SetSize(2); // a band of 6 pixels now
    EXPECT_TRUE(line->Region()->contains(TPoint(70, 52)));
}

// Press is in client pixels, after zoom, while the knots are stored in image pixels. Expected is
// the knot's index, or -1 for a miss.
struct TKnotCase {
    float Scale;
    TPoint Press;
    int32_t Expected;
};

TEST_F(GraphicObjTest, KnotCaptureSquareIncludesOnlyItsLeftAndTopEdges)
{
    // Knot 0 at image (20, 20), knot 1 at image (25, 20): within 20 client pixels at zoom 1.
    auto line = Line({20, 20}, {25, 20});
    const TKnotCase cases[] = {
        {1.0f, {10, 20}, 0}, // 10 left: hit
        {1.0f, {20, 10}, 0}, // 10 above: hit
        {1.0f, {29, 29}, 0}, // both knots reach here: the earlier one wins
        {1.0f, {34, 20}, 1}, // only knot 1
        {1.0f, {35, 20}, -1}, // 10 right of knot 1: miss
        {1.0f, {20, 30}, -1}, // 10 below: miss
        {3.0f, {50, 60}, 0}, // knot 0 at client (60, 60): 10 screen pixels at any zoom
        {3.0f, {70, 60}, 1}, // 10 right of knot 0 misses it; knot 1 is at (75, 60)
    };
    for (const TKnotCase& c : cases) {
        // The line is not rebuilt between cases, so the zoom has to be read from the host at each
        // hit test. At zoom 1, knot 1 at x = 25 catches 15 to 34, which is why 34 hits and 35
        // misses.
        FHost.Scale = c.Scale;
        EXPECT_EQ(line->PtNearKnot(c.Press), c.Expected)
            << c.Scale << " " << c.Press.x() << "," << c.Press.y();
    }
}

TEST_F(GraphicObjTest, PaintsSixPixelKnotsOnlyWhenSelectedAndComplete)
{
    FHost.ToolColor = PickerBlue;
    auto line = Line({5, 5}, {15, 5});
    QImage unselected = MakeImage(20, 12);
    line->Paint(unselected);
    // Row 1 is the top edge of the knots and lies clear of the line, so a blank row shows that no
    // knot was drawn.
    EXPECT_EQ(PixelArt(unselected)[1], QStringLiteral("...................."));

    line->SetSelected(true);
    QImage image = MakeImage(20, 12);
    line->Paint(image);
    // The knot at (5, 5) covers columns and rows 1 to 8 with a frame two pixels thick. Its inside
    // is blank even where the line runs, so knots must be painted after the line.
    const QStringList expected{
        "....................", //
        ".XXXXXXXX..XXXXXXXX.", //
        ".XXXXXXXX..XXXXXXXX.", //
        ".XX....XX..XX....XX.", //
        ".XX....XX??XX....XX.", // the blue line between the knots
        ".XX....XX??XX....XX.", //
        ".XX....XX..XX....XX.", //
        ".XXXXXXXX..XXXXXXXX.", //
        ".XXXXXXXX..XXXXXXXX.", //
        "....................", //
        "....................", //
        "....................", //
    };
    EXPECT_EQ(PixelArt(image), expected);

    line->SetCompleted(false); // being dragged
    QImage dragged = MakeImage(20, 12);
    line->Paint(dragged);
    EXPECT_EQ(PixelArt(dragged)[1], QStringLiteral("...................."));
}

TEST_F(GraphicObjTest, PaintingFailureIsLoggedAndKnotsStillShow)
{
    // Declared before the logger so that the folder is removed only after the logger is gone.
    QTemporaryDir folder;
    auto logger = MakeIntf<TVxLogger>(folder.path(), QStringLiteral("Editor"), true, false,
                                      TVxLogger::MaxFileSizeLimit);
    SetVxLogger(logger);
    TFailingObj object(&FHost);
    object.AddPoint({5, 5});
    object.AddPoint({15, 5});
    object.SetSelected(true);
    QImage image = MakeImage(20, 12);
    EXPECT_NO_THROW(object.Paint(image));
    // The logger is global, so it is taken out before the ASSERT below, which could otherwise
    // leave the test early with it still installed.
    SetVxLogger(nullptr);
    EXPECT_EQ(image.pixel(1, 1), 0xFF000000u); // the knot
    QFile log(logger->FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" TGraphicObj(TFailingObj).Paint.DoPaint "));
}

class GraphicObjectListTest : public GraphicObjTest {
protected:
    // The tests below depend on this order and on indices 1 and 2, a rectangle and a line, being
    // the selected ones.
    void SetUp() override
    {
        FList.Add(Make<TGOLine>());
        FList.Add(Make<TGORectangle>());
        FList.Add(Make<TGOLine>());
        FList.Add(Make<TGOArrow>());
        FList[1]->SetSelected(true);
        FList[2]->SetSelected(true);
    }
    // Owns its objects. As a member of the derived fixture it is destroyed before FHost, which
    // they point to.
    TGraphicObjectList FList;
};

TEST_F(GraphicObjectListTest, FindWalksUpFromAfterTheStartIndex)
{
    // The index is both input and output: the search starts just after it and leaves the found
    // position there, or -1 on a miss. An empty name matches any class, and case is ignored.
    int32_t i = -1;
    EXPECT_EQ(FList.Find(QString(), i, false), FList[0]);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(FList.Find(QString(), i, false), FList[1]);
    EXPECT_EQ(i, 1);

    i = -1;
    EXPECT_EQ(FList.Find(QStringLiteral("tgoline"), i, false), FList[0]);
    EXPECT_EQ(FList.Find(QStringLiteral("tgoline"), i, false), FList[2]);
    EXPECT_EQ(FList.Find(QStringLiteral("tgoline"), i, false), nullptr);
    EXPECT_EQ(i, -1);

    i = -1;
    // The last argument limits the search to selected objects, so the unselected line at index 0
    // is passed over.
    EXPECT_EQ(FList.Find(QStringLiteral("TGOLine"), i, true), FList[2]);
    EXPECT_EQ(i, 2);
    i = -1;
    EXPECT_EQ(FList.Find(QStringLiteral("TGOEllipse"), i, false), nullptr);
    EXPECT_EQ(i, -1);
}

TEST_F(GraphicObjectListTest, ForEachStopsAtTheFirstTrue)
{
    std::vector<TGraphicObj*> visited;
    FList.ForEach([&](TGraphicObj* AObject) {
        visited.push_back(AObject);
        return AObject->Selected();
    });
    // The object that returns true is itself visited; the two after it are not.
    EXPECT_EQ(visited, (std::vector<TGraphicObj*>{FList[0], FList[1]}));
}

TEST_F(GraphicObjectListTest, ExtractHandsTheObjectBackAndDeleteFreesIt)
{
    TGraphicObj* rectangle = FList[1];
    // Ownership passes to the caller, so the raw pointer stays valid for the IndexOf check below.
    std::unique_ptr<TGraphicObj> extracted = FList.Extract(rectangle);
    EXPECT_EQ(extracted.get(), rectangle);
    EXPECT_EQ(FList.Count(), 3);
    EXPECT_EQ(FList.IndexOf(rectangle), -1);
    // The list is now line, line, arrow; moving index 2 to 0 puts the arrow first, and Delete then
    // frees it.
    FList.Move(2, 0);
    EXPECT_EQ(FList[0]->GraphicType(), gtArrow);
    FList.Delete(0);
    EXPECT_EQ(FList.Count(), 2);
}

TEST(GraphicFactory, CreatesEachAvailableKindFromItsClassName)
{
    TTestHost host;
    const TGraphic kinds[] = {gtLine, gtArrow,  gtPen,  gtRectangle, gtEllipse, gtTextBalloon,
                              gtCrop, gtMarker, gtBlur, gtText,      gtNumber,  gtImage};
    for (const TGraphic kind : kinds) {
        const QString name = GraphicClassName(kind);
        // Lower case on purpose: the lookup must ignore case, while ClassName() must still give
        // the exact spelling.
        auto object = CreateGraphicObj(name.toLower(), &host);
        ASSERT_NE(object, nullptr) << name.toStdString();
        EXPECT_EQ(object->GraphicType(), kind);
        EXPECT_EQ(QLatin1String(object->ClassName()), name);
        EXPECT_EQ(CreateGraphicObj(kind, &host)->GraphicType(), kind);
    }
    EXPECT_EQ(GraphicClassName(gtTextBalloon), QStringLiteral("TGOTextBalloon"));
    EXPECT_EQ(GraphicClassName(gtNone), QString());
    EXPECT_EQ(CreateGraphicObj(gtNone, &host), nullptr);
    // The base class name is not a kind that can be created, so it gives null just like gtNone.
    EXPECT_EQ(CreateGraphicObj(QStringLiteral("TGraphicObj"), &host), nullptr);
}

TEST(GraphicFactory, CloneIsTheSameKindWithTheSameStateButNotComplete)
{
    TTestHost host;
    TGORectangle source(&host);
    {
        // Ctrl is held only while the points go in, so the filled state must be stored in the
        // object to survive the end of this scope and reach the clone.
        THeldKeys keys(host, Qt::ControlModifier);
        source.AddPoint({10, 10});
        source.SetLastPoint({30, 20});
        source.AddPoint({30, 20});
    }
    source.AfterComplete();
    const auto copy = CloneGraphicObj(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GraphicType(), gtRectangle);
    // Two points were added, yet index 2 holds the corner opposite the first: a rectangle keeps
    // more points than it was given.
    EXPECT_EQ(copy->PointList()[2], TPoint(30, 20));
    EXPECT_TRUE(static_cast<TGORectangle&>(*copy).Filled());
    EXPECT_EQ(static_cast<TGORectangle&>(*copy).OrigRect(), TRect(10, 10, 30, 20));
    EXPECT_FALSE(copy->Completed());
}

} // namespace
} // namespace grabwire
