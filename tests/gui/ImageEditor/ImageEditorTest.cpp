// The mouse and the keys on the editor control.
#include "EditorTestSupport.h"

#include "UI/ImageEditor/EditorComposer.h"
#include "UI/ImageEditor/ToolCursors.h"
#include "UI/ImageEditor/Tools.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace grabwire {
namespace {

using test::BusyPicture;
using test::MakeEditor;
using test::TEditorInput;

// Press and release at one point give a rectangle without extent. It is dropped and leaves neither
// a record nor an unfinished object in the controller.
TEST(EditorMouse, ClickingWithTheRectangleToolAddsNothing)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput(*editor).Click(TPoint(50, 50));
    EXPECT_EQ(editor->GraphicObjectList().Count(), 0);
    EXPECT_FALSE(editor->CanUndo());
    EXPECT_EQ(editor->Controller().GraphicObject(), nullptr);
}

// A whole drag gives one object and one record, however many moves it had. The new object is
// selected at once, so a following colour or size change would apply to it.
TEST(EditorMouse, DraggingDrawsASelectedRectangleAndRecordsIt)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    int listChanges = 0;
    editor->SetOnObjectListChange([&] { ++listChanges; });
    editor->SetGraphic(gtRectangle);
    TEditorInput(*editor).Drag(TPoint(20, 20), TPoint(60, 50));
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    TGraphicObj* rect = editor->GraphicObjectList()[0];
    EXPECT_TRUE(rect->Completed());
    EXPECT_TRUE(rect->Selected());
    EXPECT_EQ(rect->BoundsRect(), TRect(20, 20, 60, 50));
    EXPECT_EQ(editor->History().Count(), 1);
    EXPECT_EQ(editor->History().Items(0)->Action(), haObjectAdd);
    // Only that the callback ran is checked, not how often.
    EXPECT_GT(listChanges, 0);
}

// The copy is added behind its source and takes over the selection, and the drag by (10, 10) moves
// only the copy.
TEST(EditorMouse, AltDragMovesACopyAndTwoUndosTakeItBack)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput input(*editor);
    input.Drag(TPoint(20, 20), TPoint(60, 50));
    TGraphicObj* source = editor->GraphicObjectList()[0];

    // On the top edge, away from the knots.
    input.Drag(TPoint(40, 20), TPoint(50, 30), Qt::AltModifier);
    ASSERT_EQ(editor->GraphicObjectList().Count(), 2);
    EXPECT_EQ(editor->GraphicObjectList()[0], source);
    EXPECT_EQ(source->BoundsRect(), TRect(20, 20, 60, 50));
    TGraphicObj* copy = editor->GraphicObjectList()[1];
    EXPECT_EQ(copy->BoundsRect(), TRect(30, 30, 70, 60));
    EXPECT_TRUE(copy->Completed());
    EXPECT_TRUE(copy->Selected());
    EXPECT_FALSE(source->Selected());

    // The gesture leaves two records, the copying and the move. The first undo puts the copy back
    // exactly over its source, and the second removes it.
    editor->Undo();
    ASSERT_EQ(editor->GraphicObjectList().Count(), 2);
    EXPECT_EQ(editor->GraphicObjectList()[1]->BoundsRect(), TRect(20, 20, 60, 50));
    editor->Undo();
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    EXPECT_EQ(editor->GraphicObjectList()[0], source);
}

// Ctrl fills the box while it is drawn. The later drag has no Ctrl, and moving must not work out
// the fill anew from the keys held then.
TEST(EditorMouse, MovingAFilledBoxKeepsItsFill)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput input(*editor);
    input.Drag(TPoint(20, 20), TPoint(60, 50), Qt::ControlModifier);
    auto* box = static_cast<TGORectangle*>(editor->GraphicObjectList()[0]);
    ASSERT_TRUE(box->Filled());
    // Starts inside the box, away from its edges, so the filled body itself is what is grabbed.
    input.Drag(TPoint(40, 35), TPoint(50, 45));
    EXPECT_EQ(box->BoundsRect(), TRect(30, 30, 70, 60));
    EXPECT_TRUE(box->Filled());
}

TEST(EditorMouse, TheDragsModifierKeysShapeTheObjectBeingDrawn)
{
    // The press carries no keys and the moves do: the object follows the keys of each move.
    const struct {
        // Each case draws from (20, 20) by way of (50, 25) to (80, 30), with Keys held during the
        // moves and the release.
        TGraphic Tool;
        Qt::KeyboardModifiers Keys;
        // For the square and the circle the raw sides are 60 and 10. The expected side of 43 is
        // that of a square whose diagonal is as long as the drag, about 60.8. The level line keeps
        // its end at x 80 and takes y from the start.
        TPoint During; // the cursor point the object shows after the last move
        TRect Bounds; // after a release with the same keys
        bool Filled;
    } cases[] = {
        {gtLine, Qt::ShiftModifier, {80, 20}, {20, 20, 80, 20}, false}, // snapped level
        {gtLine, Qt::NoModifier, {80, 30}, {20, 20, 80, 30}, false},
        {gtRectangle, Qt::ShiftModifier, {63, 63}, {20, 20, 63, 63}, false}, // a square
        {gtEllipse, Qt::ShiftModifier, {63, 63}, {20, 20, 63, 63}, false}, // a circle
        {gtRectangle, Qt::ControlModifier, {80, 30}, {20, 20, 80, 30}, true},
        {gtRectangle, Qt::NoModifier, {80, 30}, {20, 20, 80, 30}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << int(c.Tool) << " keys " << c.Keys.toInt());
        auto editor = MakeEditor(BusyPicture(200, 100));
        editor->SetGraphic(c.Tool);
        TEditorInput input(*editor);
        input.Press(TPoint(20, 20));
        input.Move(TPoint(50, 25), c.Keys);
        input.Move(TPoint(80, 30), c.Keys);
        // Until the release the object belongs to the controller as the one being drawn and is not
        // in the list.
        const TGraphicObj* drawn = editor->Controller().GraphicObject();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->LastPoint(), c.During);
        input.Release(TPoint(80, 30), c.Keys);
        ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
        const TGraphicObj* object = editor->GraphicObjectList()[0];
        EXPECT_EQ(object->BoundsRect(), c.Bounds);
        // The cast gives null for objects that are not rectangles, so the fill is compared only
        // where it exists.
        if (const auto* box = dynamic_cast<const TGORectangle*>(object)) {
            EXPECT_EQ(box->Filled(), c.Filled);
        }
    }
}

// The press hits the lower right knot at (60, 50). A knot takes precedence over Alt's copying, so
// the drag resizes and the list keeps one object.
TEST(EditorMouse, AltDragOnACornerKnotResizesWithoutCopying)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput input(*editor);
    input.Drag(TPoint(20, 20), TPoint(60, 50));
    input.Drag(TPoint(60, 50), TPoint(70, 55), Qt::AltModifier);
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    // Only a change of the bounds is required, not exact values.
    EXPECT_NE(editor->GraphicObjectList()[0]->BoundsRect(), TRect(20, 20, 60, 50));
}

// Objects and ToolAfter tell the two outcomes apart: a new arrow drawn over the line, or the line
// itself grabbed.
struct TGrabCase {
    Qt::KeyboardModifiers Mods;
    int Objects;
    TGraphic ToolAfter;
};

class EditorGrab : public ::testing::TestWithParam<TGrabCase> { };

TEST_P(EditorGrab, PressOnAnUnselectedLineWithTheArrowTool)
{
    const TGrabCase c = GetParam();
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtLine);
    TEditorInput input(*editor);
    input.Drag(TPoint(20, 50), TPoint(180, 50));
    editor->SetGraphic(gtArrow);
    // The case needs an unselected line, and choosing the arrow tool is what deselects it.
    ASSERT_FALSE(editor->GraphicObjectList()[0]->Selected());

    input.Press(TPoint(100, 50), c.Mods);
    input.Move(TPoint(110, 70), c.Mods);
    input.Release(TPoint(110, 70), c.Mods);
    EXPECT_EQ(editor->GraphicObjectList().Count(), c.Objects);
    EXPECT_EQ(editor->Graphic(), c.ToolAfter);
}

// Without a key the press on the line starts a second object and the arrow tool stays. With Ctrl
// the line is grabbed, so the count stays at 1 and the tool is switched off.
INSTANTIATE_TEST_SUITE_P(Modifiers, EditorGrab,
                         ::testing::Values(TGrabCase{Qt::NoModifier, 2, gtArrow},
                                           TGrabCase{Qt::ControlModifier, 1, gtNone}),
                         ::grabwire::test::TCaseName());

// The drag is 10 pixels down, so both end points go from y 50 to 60 and the line keeps its length.
// The line also becomes selected.
TEST(EditorMouse, CtrlGrabMovesTheLine)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtLine);
    TEditorInput input(*editor);
    input.Drag(TPoint(20, 50), TPoint(180, 50));
    editor->SetGraphic(gtArrow);
    input.Drag(TPoint(100, 50), TPoint(100, 60), Qt::ControlModifier);
    TGraphicObj* line = editor->GraphicObjectList()[0];
    EXPECT_EQ(line->PointList()[0], TPoint(20, 60));
    EXPECT_EQ(line->PointList()[1], TPoint(180, 60));
    EXPECT_TRUE(line->Selected());
    editor->Undo();
    // The same pointer is read after undo, so taking back a move must change the object in place.
    EXPECT_EQ(line->PointList()[0], TPoint(20, 50));
}

// Delete is ignored as long as the button is down, and the drag goes on as if the key had not been
// pressed.
TEST(EditorKeys, DeleteDuringADragDeletesNothing)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput input(*editor);
    input.Drag(TPoint(20, 20), TPoint(60, 50));
    // This is on the top edge, between the corners, so the drag moves the box and doesn't resize
    // it.
    input.Press(TPoint(40, 20));
    input.Move(TPoint(45, 25));
    input.Key(Qt::Key_Delete);
    EXPECT_EQ(editor->GraphicObjectList().Count(), 1);
    input.Release(TPoint(45, 25));
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    // The move by (5, 5) was finished in spite of the key.
    EXPECT_EQ(editor->GraphicObjectList()[0]->BoundsRect(), TRect(25, 25, 65, 55));

    // Released, Delete takes the selected object away, and undo brings it back.
    input.Key(Qt::Key_Delete);
    EXPECT_EQ(editor->GraphicObjectList().Count(), 0);
    editor->Undo();
    EXPECT_EQ(editor->GraphicObjectList().Count(), 1);
}

// An empty text box lives only as long as it is selected. The deselecting click uses client
// coordinates directly, since TEditorInput's points are clamped to the picture, which starts at
// (100, 150) here.
TEST(EditorText, EmptyTextBoxGoesOnDeselectAndUndoBringsItBack)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtText);
    TEditorInput input(*editor);
    input.Click(TPoint(50, 50));
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    TGraphicObj* box = editor->GraphicObjectList()[0];
    EXPECT_TRUE(box->Selected());
    EXPECT_TRUE(box->Text().isEmpty());

    // A click outside the picture deselects.
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(editor->GraphicObjectList().Count(), 0);

    editor->Undo();
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    // Undo must return the very same object, so the removed box has to be kept alive and not
    // destroyed when it leaves the list.
    EXPECT_EQ(editor->GraphicObjectList()[0], box);
    EXPECT_TRUE(box->Text().isEmpty());
}

TEST(EditorText, TypedKeysGoIntoTheSelectedTextBox)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtText);
    TEditorInput input(*editor);
    input.Click(TPoint(50, 50));
    // Plus is also a zoom key, so the selected text box must get the typed keys before the zoom
    // keys are looked at.
    QTest::keyClicks(editor.get(), QStringLiteral("Hi 5+"));
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    EXPECT_EQ(editor->GraphicObjectList()[0]->Text(), QStringLiteral("Hi 5+"));
    // Typing never zoomed.
    EXPECT_FLOAT_EQ(editor->Scale(), 1.0f);
}

// Ctrl with an arrow moves by 1 pixel and Shift with an arrow by 10, so left goes from 20 to 21
// and top from 20 to 30. Neither adds a record, so undo won't take such a nudge back by itself.
TEST(EditorKeys, CtrlArrowsMoveTheSelectedObjectWithoutHistory)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput input(*editor);
    input.Drag(TPoint(20, 20), TPoint(60, 50));
    const int records = editor->History().Count();
    input.Key(Qt::Key_Right, Qt::ControlModifier);
    input.Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(editor->GraphicObjectList()[0]->BoundsRect(), TRect(21, 30, 61, 60));
    EXPECT_EQ(editor->History().Count(), records);
}

// The left button is still held when the right one is released, and that release alone throws the
// unfinished ellipse away.
TEST(EditorMouse, RightClickWhileDrawingDiscardsTheObject)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtEllipse);
    TEditorInput input(*editor);
    input.Press(TPoint(20, 20));
    input.Move(TPoint(60, 60));
    input.Release(TPoint(60, 60), {}, Qt::RightButton);
    EXPECT_EQ(editor->Controller().GraphicObject(), nullptr);
    EXPECT_EQ(editor->GraphicObjectList().Count(), 0);
    // The left button's release comes after the object is gone and must not complete or add
    // anything.
    input.Release(TPoint(60, 60));
    EXPECT_EQ(editor->GraphicObjectList().Count(), 0);
}

TEST(EditorMouse, PanningWithNoToolScrolls)
{
    auto editor = MakeEditor(BusyPicture(1000, 1000));
    editor->SetGraphic(gtNone);
    TEditorInput input(*editor);
    input.Press(TPoint(300, 300));
    // Dragging to the upper left scrolls the picture right and down.
    input.Move(TPoint(200, 200));
    // This image point is mapped anew after the scrolling, so the release arrives 150 pixels
    // further up and left than the move did. The release must not pan a second time.
    input.Release(TPoint(200, 200));
    // 100 pixels of movement over a 400 pixel control with 600 pixels of range.
    EXPECT_EQ(editor->HScroll().Current, 150);
    EXPECT_EQ(editor->VScroll().Current, 150);
}

TEST(EditorCursor, ToolCursorOverTheImageArrowBeside)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtEllipse);
    // No button was pressed, so this is plain hovering.
    TEditorInput(*editor).Move(TPoint(100, 50));
    EXPECT_EQ(editor->ShownCursor(), ecTool);
    // Built by hand in client coordinates, because an image point can't lead outside the picture:
    // it is clamped first.
    QMouseEvent outside(QEvent::MouseMove, QPointF(5, 5), editor->mapToGlobal(QPointF(5, 5)),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor.get(), &outside);
    EXPECT_EQ(editor->ShownCursor(), ecArrow);
}

// The blue box covers (20, 20) to (60, 50) and the green one (40, 30) to (80, 70). They overlap
// around (50, 40), the pixel that is compared.
TEST(EditorPaint, SelectedObjectIsDrawnAboveTheFollowingOnes)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput input(*editor);
    // Ctrl held fills the boxes drawn.
    editor->SetToolColor(PickerBlue);
    input.Drag(TPoint(20, 20), TPoint(60, 50), Qt::ControlModifier);
    // Deselected first, or the new colour would go to the selected box too.
    editor->Controller().SelectAll(false);
    editor->SetToolColor(PickerGreen);
    // Drawn backwards from a corner outside the blue box, so that the press starts a new box.
    input.Drag(TPoint(80, 70), TPoint(40, 30), Qt::ControlModifier);
    ASSERT_EQ(editor->GraphicObjectList().Count(), 2);
    // Drawing left the green box selected. The selection is turned round so that the lower object
    // in the list is the one to be raised on screen.
    editor->GraphicObjectList()[1]->SetSelected(false);
    editor->GraphicObjectList()[0]->SetSelected(true);

    // Renders the control as it would be painted, with the raised object on top.
    const QImage shown = editor->grab().toImage();
    const QPoint overlap = editor->BitmapToClient(TPoint(50, 40), true);
    EXPECT_EQ(shown.pixel(overlap), QColor::fromRgba(PickerBlue).rgb());
    // The flattened picture keeps the list order.
    EXPECT_EQ(editor->GetAsBitmap().pixel(50, 40), QColor::fromRgba(PickerGreen).rgba());
}

// Pixel (18, 18) lies two pixels outside the corner at (20, 20), beyond the one pixel wide
// outline, so only the corner's knot can change it.
TEST(EditorPaint, FlattenedPictureHasKnotsUntilDeselected)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    TEditorInput(*editor).Drag(TPoint(20, 20), TPoint(60, 50));
    const QImage withKnots = editor->GetAsBitmap();
    // Choosing no tool also deselects, which takes the knots away. Code that wants the picture
    // without knots has to deselect before it asks for the bitmap.
    editor->SetGraphic(gtNone);
    const QImage clean = editor->GetAsBitmap();
    EXPECT_NE(withKnots.pixel(18, 18), clean.pixel(18, 18));
    EXPECT_NE(clean, withKnots);
}

// Objects drawn one after another settle onto the kept composition: it still shows the
// pixels of a fresh one after each, on screen and flattened.
TEST(EditorPaint, KeptCompositionFollowsObjectsDrawnInARow)
{
    auto editor = test::MakeEditor(test::BusyPicture(600, 500));
    // The picture is larger than the control, so the visible part doesn't start at the picture's
    // origin.
    editor->ScrollImage(20, 30, true, true);
    test::TEditorInput input(*editor);
    TEditorComposer plain;
    // Without caching this second composer builds each picture from the bitmap and the list, which
    // makes it the reference.
    plain.SetCaching(false);
    TEditorController& c = editor->Controller();
    // Blur and number appear twice, so objects also settle over earlier ones of their own kind.
    const TGraphic kinds[] = {gtRectangle, gtBlur,   gtPen,    gtEllipse, gtArrow,
                              gtMarker,    gtNumber, gtNumber, gtLine,    gtBlur};
    int step = 0;
    for (const TGraphic kind : kinds) {
        editor->SetGraphic(kind);
        // Each drag starts 12 right and 9 down from the one before and spans 70 x 45, so
        // neighbouring objects overlap and a wrong drawing order would show.
        const TPoint from(10 + step * 12, 10 + step * 9);
        input.Drag(from, from + TPoint(70, 45));
        ++step;
        // The object being drawn goes before the selected one, as either is drawn apart from the
        // rest.
        TGraphicObj* current = c.GraphicObject() ? c.GraphicObject() : c.SelectedObject();
        const QRect visible = c.VisibleArea();
        // Both pictures are cut to the visible area, because the kept one is asked for that area
        // only.
        ASSERT_EQ(c.ComposeForScreen(visible).copy(visible),
                  plain.Compose(c.Bitmap(), c.GraphicObjectList(), current).copy(visible))
            << "object " << step;
    }
    // Guards against a comparison that passes because most of the drags added nothing.
    ASSERT_GE(c.GraphicObjectList().Count(), 8);
    EXPECT_EQ(c.GetAsBitmap(), plain.Flatten(c.Bitmap(), c.GraphicObjectList()));
}

} // namespace
} // namespace grabwire

namespace grabwire {
namespace {

// With a balloon selected, a click elsewhere with the balloon tool is used up by deselecting. Only
// the next click at the same point adds the second balloon.
TEST(EditorBalloon, AClickWhileABalloonIsSelectedOnlyDeselectsIt)
{
    auto editor = test::MakeEditor(test::BusyPicture(300, 200));
    editor->SetGraphic(gtTextBalloon);
    test::TEditorInput input(*editor);
    input.Click(TPoint(50, 100));
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    // The typed letter gives the balloon some text, so it isn't empty when it is deselected.
    QTest::keyClicks(editor.get(), QStringLiteral("A"));
    input.Click(TPoint(200, 120));
    EXPECT_EQ(editor->GraphicObjectList().Count(), 1);
    EXPECT_EQ(editor->SelectedObject(), nullptr);
    input.Click(TPoint(200, 120));
    EXPECT_EQ(editor->GraphicObjectList().Count(), 2);
}

// The guides run along row 40 and column 30 of the picture and invert the pixels under them. They
// are broken lines: column 1 of the row is inverted and column 5 is not. Pixel (31, 41) is beside
// both guides and keeps its colour.
TEST(EditorPaint, CropToolShowsGuideLinesAtTheMouse)
{
    const QImage picture = test::BusyPicture(200, 100);
    auto editor = test::MakeEditor(picture);
    editor->SetGraphic(gtCrop);
    test::TEditorInput(*editor).Move(TPoint(30, 40));
    const QImage shown = editor->grab().toImage();
    const auto at
        = [&](int X, int Y) { return shown.pixel(editor->BitmapToClient(TPoint(X, Y), true)); };
    EXPECT_EQ(at(1, 40), InvertColor(picture.pixel(1, 40)));
    EXPECT_EQ(at(5, 40), picture.pixel(5, 40));
    EXPECT_EQ(at(30, 2), InvertColor(picture.pixel(30, 2)));
    EXPECT_EQ(at(31, 41), picture.pixel(31, 41));
    // The guides are not part of the picture.
    EXPECT_EQ(editor->GetAsBitmap(), picture);
}

// At zoom 3 each pixel becomes a 3 x 3 block. Its first and last screen pixels must both have the
// exact source colour, which smoothing would change.
TEST(EditorPaint, ZoomedPixelsStaySharpAndInPlace)
{
    const QImage picture = test::BusyPicture(200, 100);
    auto editor = test::MakeEditor(picture);
    editor->SetScale(3);
    // The scaled picture is 600 x 300, so only the horizontal scroll takes effect. The height fits
    // into the control and leaves no vertical range.
    editor->ScrollImage(100, 40, true, true);
    const QImage shown = editor->grab().toImage();
    for (const TPoint p : {TPoint(40, 20), TPoint(41, 20), TPoint(80, 60), TPoint(120, 70)}) {
        const TPoint lower = editor->BitmapToClient(p, true);
        // The upper form is one past the block, so one is taken off to reach its last screen
        // pixel.
        const TPoint upper = editor->BitmapToClient(p, false) - TPoint(1, 1);
        EXPECT_EQ(shown.pixel(lower), picture.pixel(p));
        EXPECT_EQ(shown.pixel(upper), picture.pixel(p));
    }
}

// Every step of a session of edits: the composition the control keeps shows the same pixels as
// one made afresh.
TEST(EditorPaint, KeptCompositionFollowsEveryEdit)
{
    // Larger than the control, scrolled: only a part of it is on screen.
    auto editor = test::MakeEditor(test::BusyPicture(600, 500));
    editor->ScrollImage(20, 30, true, true);
    test::TEditorInput input(*editor);
    TEditorComposer plain;
    plain.SetCaching(false);
    TEditorController& c = editor->Controller();
    // Reads the controller's state anew on each call, so it can follow any edit. The step's name
    // is printed on failure to show which edit left the kept picture out of date.
    const auto check = [&](const char* AStep) {
        TGraphicObj* current = c.GraphicObject() ? c.GraphicObject() : c.SelectedObject();
        const QRect visible = c.VisibleArea();
        const QImage kept = c.ComposeForScreen(visible).copy(visible);
        EXPECT_EQ(kept, plain.Compose(c.Bitmap(), c.GraphicObjectList(), current).copy(visible))
            << AStep;
    };
    editor->SetGraphic(gtBlur);
    input.Drag(TPoint(10, 10), TPoint(90, 60));
    check("blur drawn");
    editor->SetGraphic(gtRectangle);
    // Changing the tool deselects the blur, so its knots have to go from the kept picture.
    check("tool changed");
    input.Drag(TPoint(50, 30), TPoint(150, 90));
    check("rectangle drawn");
    // Grabs the rectangle by its top edge and checks in the middle of the drag, before the move is
    // finished.
    input.Press(TPoint(100, 30));
    input.Move(TPoint(90, 20));
    check("rectangle moved");
    input.Release(TPoint(90, 20));
    check("move ended");
    // The rectangle is still selected, so the colour goes to it and gives the step that is undone
    // and redone next.
    editor->SetToolColor(PickerBlue);
    check("colour");
    editor->Undo();
    check("undo");
    editor->Redo();
    check("redo");
    // Selecting the lowest object raises it on screen, so the layers around it change without any
    // change to the list.
    c.SelectObject(0);
    check("blur selected");
    input.Key(Qt::Key_Right, Qt::ShiftModifier);
    check("blur nudged");
    editor->SetGraphic(gtNumber);
    input.Click(TPoint(20, 80));
    input.Click(TPoint(40, 80));
    check("markers");
    // Additions taken back and brought back keep the composition (nothing is composed afresh).
    editor->Undo();
    check("marker taken back");
    editor->Redo();
    check("marker brought back");
    // Second from the end is the first of the two markers. Deleting it also renumbers the other,
    // so one command changes the look of two objects.
    c.SelectObject(c.GraphicObjectList().Count() - 2);
    editor->DeleteGraphicObjects(dfSelected);
    check("marker deleted");
    editor->Undo();
    check("marker back");
    // Both the bitmap and the objects shrink to a quarter, and the picture now fits into the
    // control, so the visible area changes too.
    editor->ResizeImage(QSize(150, 75));
    check("resized");
    editor->Undo();
    check("resize undone");
    editor->SetGraphic(gtRectangle);
    input.Drag(TPoint(5, 5), TPoint(60, 40));
    // Starts inside the first rectangle, which is not filled, and still draws a second one.
    input.Drag(TPoint(30, 20), TPoint(120, 70));
    check("two rectangles");
    editor->Undo();
    check("second rectangle taken back");
    editor->Undo();
    check("first rectangle taken back");
    editor->Redo();
    check("first rectangle brought back");
    // The flattened picture is compared as well, over its whole area and not just the visible
    // part.
    EXPECT_EQ(editor->GetAsBitmap(), plain.Flatten(c.Bitmap(), c.GraphicObjectList()));
}

} // namespace
} // namespace grabwire

namespace grabwire {
namespace {

// The corner at (60, 50) is a knot, (40, 20) is on the top edge away from knots, and (150, 80) is
// clear of the object.
TEST(EditorCursor, KnotsAndBodiesOfTheSelectedObject)
{
    auto editor = test::MakeEditor(test::BusyPicture(200, 100));
    editor->SetGraphic(gtRectangle);
    test::TEditorInput input(*editor);
    input.Drag(TPoint(20, 20), TPoint(60, 50));
    input.Move(TPoint(60, 50));
    EXPECT_EQ(editor->ShownCursor(), ecSizeAll);
    input.Move(TPoint(40, 20));
    EXPECT_EQ(editor->ShownCursor(), ecHand);
    input.Move(TPoint(150, 80));
    EXPECT_EQ(editor->ShownCursor(), ecTool);
    // The cursor must follow a change of tool at once, without another mouse move.
    editor->SetGraphic(gtImage);
    EXPECT_EQ(editor->ShownCursor(), ecCross);
}

// Name is the cursor's name at tool size 2, while Size is its pixmap's size at tool size 1.
struct TCursorCase {
    TGraphic Tool;
    const char* Name;
    QSize Size;
};

class EditorToolCursors : public ::testing::TestWithParam<TCursorCase> { };

TEST_P(EditorToolCursors, NamesSizesAndPictures)
{
    const TCursorCase c = GetParam();
    EXPECT_EQ(ToolCursorName(c.Tool, 2), QString::fromLatin1(c.Name));
    const QPixmap small = ToolCursorPixmap(c.Tool, 1);
    EXPECT_EQ(small.size(), c.Size);
    // Something is drawn besides the cross.
    const QImage picture = small.toImage();
    // Counts the pixels that are not fully transparent from (16, 16) on. In a 32 x 32 cursor that
    // is a quarter of 256 pixels, of which more than 10 must be drawn.
    int inked = 0;
    for (int y = 16; y < picture.height(); ++y) {
        for (int x = 16; x < picture.width(); ++x) {
            inked += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 10);
}

// The names end in the tool size, 2, except for the blur tool, whose name carries no size. The
// pixmaps are not all square: the balloon's is 34 x 36.
INSTANTIATE_TEST_SUITE_P(
    Tools, EditorToolCursors,
    ::testing::Values(TCursorCase{gtLine, "CUR_Line2", QSize(32, 32)},
                      TCursorCase{gtArrow, "CUR_Arrow2", QSize(32, 32)},
                      TCursorCase{gtPen, "CUR_Draw2", QSize(32, 32)},
                      TCursorCase{gtRectangle, "CUR_Rectangle2", QSize(32, 32)},
                      TCursorCase{gtEllipse, "CUR_Ellipse2", QSize(48, 48)},
                      TCursorCase{gtTextBalloon, "CUR_Comment2", QSize(34, 36)},
                      TCursorCase{gtMarker, "CUR_Marker2", QSize(48, 48)},
                      TCursorCase{gtBlur, "CUR_Blur", QSize(32, 32)},
                      TCursorCase{gtText, "CUR_Text2", QSize(32, 32)},
                      TCursorCase{gtNumber, "CUR_Counter2", QSize(64, 64)}),
    ::grabwire::test::TCaseName());

// The tool size must show in the picture itself and not only in the name.
TEST(EditorToolCursors, SizesDiffer)
{
    EXPECT_NE(ToolCursorPixmap(gtLine, 1).toImage(), ToolCursorPixmap(gtLine, 3).toImage());
}

} // namespace
} // namespace grabwire
