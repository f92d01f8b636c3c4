// Duplicate, paste, crop, resize, colour and size of the selection.
#include "EditorTestSupport.h"

#include "UI/ImageEditor/Tools.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace grabwire {
namespace {

using test::BusyPicture;
using test::MakeEditor;
using test::TEditorInput;

// A complete, selected rectangle from (ALeft, ATop) to (ARight, ABottom).
TGraphicObj* AddRectangle(TImageEditor& AEditor, const TRect& ABox)
{
    // Builds the rectangle in the order of a finished drag: first point, last point, second point,
    // then AfterComplete. No mouse is involved and no undo record results: the colour and size
    // test calls this helper and then counts exactly two records, both from its own edits.
    auto rect = CreateGraphicObj(gtRectangle, &AEditor.Controller());
    rect->AddPoint(ABox.TopLeft());
    rect->SetLastPoint(ABox.BottomRight());
    rect->AddPoint(ABox.BottomRight());
    rect->AfterComplete();
    // The raw pointer is taken before the move into the list, because rect is null afterwards. It
    // stays usable only as long as the object itself lives.
    TGraphicObj* object = rect.get();
    AEditor.GraphicObjectList().Add(std::move(rect));
    // The new object is the last in the list, hence Count() - 1. With the first rectangle in an
    // empty list that is index 0.
    AEditor.Controller().SelectObject(AEditor.GraphicObjectList().Count() - 1);
    return object;
}

// Source is the box to duplicate in a 100 x 100 picture, and CopyTopLeft is where the copy must
// land. Name is printed when a check fails.
struct TDuplicateCase {
    const char* Name;
    TRect Source;
    TPoint CopyTopLeft;
};

class EditorDuplicate : public ::testing::TestWithParam<TDuplicateCase> { };

// Checks the copy's place, that the source stays where it was, and that the selection passes to
// the copy.
TEST_P(EditorDuplicate, OffsetFollowsTheEdges)
{
    const TDuplicateCase c = GetParam();
    auto editor = MakeEditor(BusyPicture(100, 100));
    TGraphicObj* source = AddRectangle(*editor, c.Source);
    TGraphicObj* copy = editor->DuplicateSelectedObject(true);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->BoundsRect().TopLeft(), c.CopyTopLeft) << c.Name;
    EXPECT_EQ(source->BoundsRect(), c.Source) << c.Name;
    EXPECT_EQ(editor->SelectedObject(), copy);
    // Position() is used as an index into the history here, and the record at it must be the
    // adding of the copy.
    EXPECT_EQ(editor->History().Items(editor->History().Position())->Action(), haObjectAdd);
}

// The offset is 5 on each axis. At the right edge 98 + 5 = 103 passes 100, so x turns back to 80 -
// 5 = 75. At the bottom y stays at 80 as long as x can move. With the full width taken, x can go
// neither way (103 is too far, 2 - 5 is negative), so y moves up to 75.
INSTANTIATE_TEST_SUITE_P(
    Edges, EditorDuplicate,
    ::testing::Values(TDuplicateCase{"away", TRect(20, 20, 40, 40), TPoint(25, 25)},
                      TDuplicateCase{"right edge", TRect(80, 20, 98, 40), TPoint(75, 25)},
                      TDuplicateCase{"bottom-right", TRect(80, 80, 98, 98), TPoint(75, 80)},
                      TDuplicateCase{"bottom edge", TRect(20, 80, 40, 98), TPoint(25, 80)},
                      TDuplicateCase{"bottom, full width", TRect(2, 80, 98, 98), TPoint(2, 75)}),
    ::grabwire::test::TCaseName());

struct TShiftCase {
    TRect Source;
    TPoint Shift;
};

class EditorDuplicateShift : public ::testing::TestWithParam<TShiftCase> { };

// Tests the rule by itself, without an editor: a box and an image size go in, the offset comes
// out.
TEST_P(EditorDuplicateShift, InAHundredByHundredImage)
{
    EXPECT_EQ(DuplicateShift(GetParam().Source, QSize(100, 100)), GetParam().Shift);
}

// The limit is inclusive: a right side of 95 + 5 = 100 still fits, while 96 + 5 = 101 turns x to
// -5. If the left side is at 2, x gets 0 instead. A bottom at 96 gives y 0 when x can move, and -5
// when it cannot. The last box has no room on any side, so its offset is (0, 0).
INSTANTIATE_TEST_SUITE_P(Rules, EditorDuplicateShift,
                         ::testing::Values(TShiftCase{TRect(20, 20, 40, 40), TPoint(5, 5)},
                                           TShiftCase{TRect(20, 20, 95, 95), TPoint(5, 5)},
                                           TShiftCase{TRect(20, 20, 96, 40), TPoint(-5, 5)},
                                           TShiftCase{TRect(2, 20, 96, 40), TPoint(0, 5)},
                                           TShiftCase{TRect(20, 20, 40, 96), TPoint(5, 0)},
                                           TShiftCase{TRect(2, 10, 96, 96), TPoint(0, -5)},
                                           TShiftCase{TRect(2, 3, 96, 98), TPoint(0, 0)}),
                         ::grabwire::test::TCaseName());

// Two cases without a new object: no selection gives null, and a selected empty text box is
// returned itself, so the count stays at 1. A caller can't take a non-null result as proof of a
// new object.
TEST(EditorDuplicate, NothingSelectedGivesNothingAndAnEmptyTextBoxItself)
{
    auto editor = MakeEditor(BusyPicture(100, 100));
    EXPECT_EQ(editor->DuplicateSelectedObject(true), nullptr);
    editor->SetGraphic(gtText);
    TEditorInput(*editor).Click(TPoint(30, 30));
    ASSERT_EQ(editor->GraphicObjectList().Count(), 1);
    EXPECT_EQ(editor->DuplicateSelectedObject(true), editor->GraphicObjectList()[0]);
    EXPECT_EQ(editor->GraphicObjectList().Count(), 1);
}

// Answer is what the question callback returns. ImageAfter and Objects are the picture size and
// the object count expected after the paste.
struct TPasteCase {
    TBigImageAnswer Answer;
    QSize ImageAfter;
    int Objects;
};

class EditorPaste : public ::testing::TestWithParam<TPasteCase> { };

TEST_P(EditorPaste, LargerPicture)
{
    const TPasteCase c = GetParam();
    const QImage old = BusyPicture(200, 200);
    auto editor = MakeEditor(old);
    // Counts the calls, so that a question asked twice, or not at all, fails the test.
    int asked = 0;
    editor->SetOnBigImageQuestion([&] {
        ++asked;
        return c.Answer;
    });
    // 300 x 300 is larger than the 200 x 200 picture on both axes, which is what brings up the
    // question.
    QImage pasted(300, 300, QImage::Format_RGB32);
    pasted.fill(Qt::darkCyan);
    // The clipboard is shared by the whole process, so this replaces whatever an earlier test left
    // there. It must be filled before Ctrl+V is sent.
    QGuiApplication::clipboard()->setImage(pasted);

    QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(editor->Bitmap().size(), c.ImageAfter);
    ASSERT_EQ(editor->GraphicObjectList().Count(), c.Objects);
    // The old picture is centred in the grown one: (300 - 200) / 2 = 50, so its first pixel lands
    // at 50, its last at 199 + 50 = 249, and the white margin starts again at 250. The pasted
    // image doesn't show in these pixels, since it is a separate object above the bitmap.
    if (c.Answer == biaYes) {
        EXPECT_EQ(editor->Bitmap().pixel(10, 10), 0xFFFFFFFFu);
        EXPECT_EQ(editor->Bitmap().pixel(50, 50), old.pixel(0, 0));
        EXPECT_EQ(editor->Bitmap().pixel(249, 249), old.pixel(199, 199));
        EXPECT_EQ(editor->Bitmap().pixel(250, 250), 0xFFFFFFFFu);
    }
    if (c.Objects > 0) {
        auto* image = dynamic_cast<TGOImage*>(editor->GraphicObjectList()[0]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Image().size(), QSize(300, 300));
        EXPECT_FALSE(image->Selected());
        EXPECT_TRUE(image->Completed());
    }
    // The Yes answer takes two undo steps, one for the larger picture and one for the added
    // object.
    if (c.Answer == biaYes) {
        editor->Undo();
        editor->Undo();
        EXPECT_EQ(editor->Bitmap().size(), QSize(200, 200));
        EXPECT_EQ(editor->GraphicObjectList().Count(), 0);
    }
}

// No still adds the image as an object and only leaves the picture's size alone. Cancel drops the
// paste altogether.
INSTANTIATE_TEST_SUITE_P(Answers, EditorPaste,
                         ::testing::Values(TPasteCase{biaYes, QSize(300, 300), 1},
                                           TPasteCase{biaNo, QSize(200, 200), 1},
                                           TPasteCase{biaCancel, QSize(200, 200), 0}),
                         ::grabwire::test::TCaseName());

// The frame's right and bottom are exclusive: from 10 to 20 gives columns 10 to 19, ten pixels.
TEST(EditorCrop, FrameFromTenToTwentyGivesTheTenByTenPixels)
{
    const QImage picture = BusyPicture(200, 100);
    auto editor = MakeEditor(picture);
    editor->SetGraphic(gtRectangle);
    TEditorInput input(*editor);
    // This rectangle lies clear of the crop frame, so the result can be compared with the bare
    // picture, and it must still leave the list.
    input.Drag(TPoint(100, 50), TPoint(150, 80));
    int textEvents = 0;
    // Installed after the rectangle is drawn, so that only the crop is counted. The crop calls it
    // once, with no object and an empty text.
    editor->SetOnText([&](TGraphicObj* AGO, QString& AText) {
        EXPECT_EQ(AGO, nullptr);
        EXPECT_TRUE(AText.isEmpty());
        ++textEvents;
        return true;
    });

    editor->SetGraphic(gtCrop);
    input.Drag(TPoint(10, 10), TPoint(20, 20));
    EXPECT_EQ(editor->Bitmap().size(), QSize(10, 10));
    EXPECT_EQ(editor->Bitmap(), picture.copy(10, 10, 10, 10));
    EXPECT_EQ(editor->GraphicObjectList().Count(), 0);
    EXPECT_EQ(editor->Controller().GraphicObject(), nullptr);
    EXPECT_EQ(textEvents, 1);

    // One undo brings back both the pixels and the removed rectangle.
    editor->Undo();
    EXPECT_EQ(editor->Bitmap(), picture);
    EXPECT_EQ(editor->GraphicObjectList().Count(), 1);
    editor->Redo();
    EXPECT_EQ(editor->Bitmap().size(), QSize(10, 10));
}

// The rectangle's left edge is at x 12 and the crop starts at 10, so the edge shows at x 2 of the
// result. Row 5 there is row 15 of the picture, below the corner.
TEST(EditorCrop, ObjectsAreBurntIntoTheCrop)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    TGraphicObj* rect = AddRectangle(*editor, TRect(12, 12, 40, 40));
    // Deselected, so that no knots are drawn over the outline.
    rect->SetSelected(false);
    editor->SetGraphic(gtCrop);
    TEditorInput(*editor).Drag(TPoint(10, 10), TPoint(20, 20));
    EXPECT_EQ(editor->Bitmap().pixel(2, 5), QColor::fromRgba(PickerRed).rgba());
}

// Both axes use the width ratio 200 / 100 = 2, although the height is halved. The bottom therefore
// goes from 40 to 80, beyond the new height of 50.
TEST(EditorResize, ObjectsScaleByTheWidthRatio)
{
    auto editor = MakeEditor(BusyPicture(100, 100));
    TGraphicObj* rect = AddRectangle(*editor, TRect(10, 10, 30, 40));
    editor->ResizeImage(QSize(200, 50));
    EXPECT_EQ(editor->Bitmap().size(), QSize(200, 50));
    EXPECT_EQ(rect->BoundsRect(), TRect(20, 20, 60, 80));
    editor->Undo();
    EXPECT_EQ(editor->Bitmap().size(), QSize(100, 100));
    // Read through the list again rather than through rect, so the check doesn't rely on undo
    // restoring the same object.
    EXPECT_EQ(editor->GraphicObjectList()[0]->BoundsRect(), TRect(10, 10, 30, 40));
}

TEST(EditorResize, NearestPixelsAndNoRecordForTheSameSize)
{
    const QImage picture = BusyPicture(50, 40);
    auto editor = MakeEditor(picture);
    editor->ResizeImage(QSize(50, 40));
    EXPECT_FALSE(editor->CanUndo());
    editor->ResizeImage(QSize(100, 80));
    // At twice the size each pixel becomes a 2 x 2 block, so 21 / 2 gives column 10 and 33 / 2
    // gives row 16. Blended pixels would fail the exact comparison.
    EXPECT_EQ(editor->Bitmap().pixel(21, 33), picture.pixel(10, 16));
}

// With a selection, a tool setting goes to the object as well, with one record for each change.
// The two undos lead back to red and size 1, the values from MakeEditor.
TEST(EditorTool, ColourAndSizeOfTheSelectionAreRecorded)
{
    auto editor = MakeEditor(BusyPicture(100, 100));
    TGraphicObj* rect = AddRectangle(*editor, TRect(10, 10, 30, 40));
    editor->SetToolColor(PickerBlue);
    EXPECT_EQ(rect->Color(), PickerBlue);
    editor->SetToolSize(3);
    EXPECT_EQ(rect->Size(), 3);
    EXPECT_EQ(editor->History().Count(), 2);
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(rect->Color(), PickerRed);
    EXPECT_EQ(rect->Size(), 1);
    // Without a selection only the tool changes.
    editor->SetGraphic(gtLine);
    editor->SetToolColor(PickerGreen);
    // Choosing the line tool dropped the selection, so green doesn't reach the rectangle.
    EXPECT_EQ(rect->Color(), PickerRed);
}

TEST(EditorNumbers, MarkersAreNumberedInOrderAndRenumberedOnDelete)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetGraphic(gtNumber);
    TEditorInput input(*editor);
    input.Click(TPoint(20, 20));
    input.Click(TPoint(60, 20));
    input.Click(TPoint(100, 20));
    ASSERT_EQ(editor->GraphicObjectList().Count(), 3);
    // The static cast is valid only because this test puts nothing but number markers in the list.
    auto number = [&](int AIndex) {
        return static_cast<TGONumber*>(editor->GraphicObjectList()[AIndex])->Number();
    };
    EXPECT_EQ(number(0), 1);
    EXPECT_EQ(number(2), 3);
    // With the first of the markers 1, 2 and 3 gone, the other two close the gap and become 1 and
    // 2.
    editor->Controller().SelectObject(0);
    editor->DeleteGraphicObjects(dfSelected);
    ASSERT_EQ(editor->GraphicObjectList().Count(), 2);
    EXPECT_EQ(number(0), 1);
    EXPECT_EQ(number(1), 2);
}

// A single undo must restore both rectangles, so deleting all is one record and not one per
// object.
TEST(EditorDelete, AllKeepsEveryObjectForUndo)
{
    auto editor = MakeEditor(BusyPicture(100, 100));
    AddRectangle(*editor, TRect(10, 10, 30, 40));
    AddRectangle(*editor, TRect(50, 50, 70, 70));
    editor->DeleteGraphicObjects(dfAll);
    EXPECT_EQ(editor->GraphicObjectList().Count(), 0);
    editor->Undo();
    EXPECT_EQ(editor->GraphicObjectList().Count(), 2);
}

} // namespace
} // namespace grabwire
