// The control's layout, mapping and zoom.
#include "EditorTestSupport.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTest>

namespace grabwire {
namespace {

using test::BusyPicture;
using test::MakeEditor;

// The control is 400 x 400, so the margins are (400 - 200) / 2 = 100 and (400 - 100) / 2 = 150. A
// picture that fits has a scroll range of 0, which holds the requested 50 back to 0.
TEST(EditorLayout, SmallImageIsCentredAndCannotScroll)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    EXPECT_EQ(editor->TopLeft(), TPoint(100, 150));
    EXPECT_EQ(editor->HScroll().Max, 0);
    EXPECT_EQ(editor->VScroll().Max, 0);
    editor->ScrollImage(50, 50, true, true);
    EXPECT_EQ(editor->HScroll().Current, 0);
    EXPECT_EQ(editor->VScroll().Current, 0);
    EXPECT_EQ(editor->BitmapToClient(TPoint(0, 0), true), TPoint(100, 150));
}

// The lower form gives a pixel's upper left corner, 10 * 2 = 20. The upper form gives the point
// just past it, (10 + 1) * 2 = 22.
TEST(EditorLayout, LowerAndUpperFormsAtZoomTwo)
{
    auto editor = MakeEditor(BusyPicture(1000, 800));
    editor->SetScale(2);
    editor->ScrollImage(30, 40, true, true);
    // Leaves the layout's own offset and the scroll position out of the expected values, so these
    // hold the zoom alone.
    const TPoint origin
        = editor->TopLeft() - TPoint(editor->HScroll().Current, editor->VScroll().Current);
    EXPECT_EQ(editor->HScroll().Current, 30);
    EXPECT_EQ(editor->BitmapToClient(TPoint(10, 10), true), TPoint(20, 20) + origin);
    EXPECT_EQ(editor->BitmapToClient(TPoint(10, 10), false), TPoint(22, 22) + origin);
    // Out of the image the point is clamped first.
    EXPECT_EQ(editor->BitmapToClient(TPoint(-5, 5000), true), TPoint(0, 1598) + origin);
}

// The picture covers client columns 100 to 299, so 390 means 390 - 100 = 290 untrimmed. Trimming
// stops at the width, 200, and not at the last column, 199, so a trimmed point may lie one past
// the pixels and can't be used as a pixel index unchecked. On the upper left side it stops at 0.
TEST(EditorLayout, TrimmedClientPointRightOfImageGivesTheWidth)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    EXPECT_EQ(editor->ClientToBitmap(TPoint(390, 160), true, true).x(), 200);
    EXPECT_EQ(editor->ClientToBitmap(TPoint(390, 160), true, false).x(), 290);
    EXPECT_EQ(editor->ClientToBitmap(TPoint(10, 10), true, true), TPoint(0, 0));
}

// At scroll 50 the centre, 100, shows pixel 150. At zoom 2 that pixel starts at 300, so the scroll
// must become 300 - 100 = 200.
TEST(EditorZoom, KeepsThePixelUnderTheCentre)
{
    auto editor = MakeEditor(BusyPicture(1000, 1000));
    // The smaller control puts the centre at (100, 100) and leaves plenty of scroll range.
    editor->resize(200, 200);
    editor->ScrollImage(50, 50, true, true);
    ASSERT_EQ(editor->ClientToBitmap(TPoint(100, 100), true, false), TPoint(150, 150));
    editor->SetScale(2);
    EXPECT_EQ(editor->HScroll().Current, 200);
    EXPECT_EQ(editor->ClientToBitmap(TPoint(100, 100), true, false), TPoint(150, 150));
    // Near the corner the scroll range holds the picture back: pixel (50, 50) would need a
    // negative scroll position at zoom 1.
    editor->ScrollImage(0, 0, true, true);
    ASSERT_EQ(editor->ClientToBitmap(TPoint(100, 100), true, false), TPoint(50, 50));
    editor->SetScale(1);
    EXPECT_EQ(editor->HScroll().Current, 0);
    // With the scroll held at 0 the centre shows pixel 100 and no longer 50.
    EXPECT_EQ(editor->ClientToBitmap(TPoint(100, 100), true, false), TPoint(100, 100));
}

// The scale is held between 0.1 and 10, and the callback runs only when the held value really
// changes. Setting 0.1 again therefore leaves the count at 2.
TEST(EditorZoom, LimitsAndNotifications)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    int notified = 0;
    editor->SetOnScale([&] { ++notified; });
    editor->SetScale(20);
    EXPECT_FLOAT_EQ(editor->Scale(), 10.0f);
    editor->SetScale(0.01f);
    EXPECT_FLOAT_EQ(editor->Scale(), 0.1f);
    EXPECT_EQ(notified, 2);
    editor->SetScale(0.1f);
    EXPECT_EQ(notified, 2);

    editor->SetScale(3);
    // A maximum below the minimum of 0.1 is refused and the old limit of 10 stays.
    EXPECT_FALSE(editor->SetMaxScale(0.05f));
    EXPECT_FLOAT_EQ(editor->MaxScale(), 10.0f);
    // Lowering the maximum below the current scale of 3 pulls the scale down to 2 as well. That
    // makes a minimum of 3 invalid in the last check.
    EXPECT_TRUE(editor->SetMaxScale(2));
    EXPECT_FLOAT_EQ(editor->Scale(), 2.0f);
    EXPECT_FALSE(editor->SetMinScale(3));
}

// One step is 0.1, so one up and two down go 1.1, 1.0, 0.9.
TEST(EditorZoom, IncDecAndFit)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->IncScale();
    EXPECT_FLOAT_EQ(editor->Scale(), 1.1f);
    editor->DecScale();
    editor->DecScale();
    EXPECT_NEAR(editor->Scale(), 0.9f, 1e-6);
    // The best fit takes the smaller ratio, 400 / 200 = 2, so that the whole picture shows.
    // Fitting the height takes 400 / 100 = 4 and lets the width overflow.
    editor->Fit(fmBest);
    EXPECT_FLOAT_EQ(editor->Scale(), 2.0f);
    editor->Fit(fmHeight);
    EXPECT_FLOAT_EQ(editor->Scale(), 4.0f);
    // The increment is capped at 100, not refused.
    editor->SetScaleIncrement(500);
    EXPECT_EQ(editor->ScaleIncrement(), 100);
}

// From is the scale before one wheel notch, Up its direction and To the scale expected after it.
struct TWheelCase {
    float From;
    bool Up;
    float To;
};

class EditorWheelZoom : public ::testing::TestWithParam<TWheelCase> { };

TEST_P(EditorWheelZoom, ShiftWheelSteps)
{
    const TWheelCase c = GetParam();
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetScale(c.From);
    test::TEditorInput(*editor).Wheel(c.Up, Qt::ShiftModifier);
    EXPECT_NEAR(editor->Scale(), c.To, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EditorWheelZoom,
    ::testing::Values(TWheelCase{1.1f, true, 1.25f}, TWheelCase{1.25f, true, 1.5f},
                      TWheelCase{2.5f, true, 3.0f}, TWheelCase{9.5f, true, 10.0f},
                      TWheelCase{2.5f, false, 2.0f}, TWheelCase{1.3f, false, 1.0f},
                      TWheelCase{0.2f, false, 0.1f}, TWheelCase{5.0f, false, 4.0f}),
    ::grabwire::test::TCaseName());

// One notch scrolls by 50 pixels, and Ctrl turns it from vertical to horizontal. Two notches down
// and one up leave 100 - 50 = 50. Only Shift zooms, so the scale must still be 1.
TEST(EditorWheel, CtrlScrollsSidewaysAndPlainScrollsDown)
{
    auto editor = MakeEditor(BusyPicture(1000, 1000));
    test::TEditorInput input(*editor);
    input.Wheel(false, Qt::NoModifier);
    EXPECT_EQ(editor->VScroll().Current, 50);
    input.Wheel(false, Qt::ControlModifier);
    input.Wheel(false, Qt::ControlModifier);
    EXPECT_EQ(editor->HScroll().Current, 100);
    input.Wheel(true, Qt::ControlModifier);
    EXPECT_EQ(editor->HScroll().Current, 50);
    EXPECT_FLOAT_EQ(editor->Scale(), 1.0f);
}

struct TZoomKeyCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    float To;
};

class EditorZoomKeys : public ::testing::TestWithParam<TZoomKeyCase> { };

TEST_P(EditorZoomKeys, SetTheZoom)
{
    const TZoomKeyCase c = GetParam();
    auto editor = MakeEditor(BusyPicture(200, 100));
    // Starts at 3, a value which only the plain 5 in the table should leave in place.
    editor->SetScale(3);
    test::TEditorInput(*editor).Key(c.Key, c.Mods);
    EXPECT_NEAR(editor->Scale(), c.To, 1e-5);
}

// Ctrl with a digit sets that zoom, and 0 counts as 1. Plus and minus add or take one step of 0.1,
// slash gives 1 and asterisk 2. A digit without Ctrl does nothing to the zoom.
INSTANTIATE_TEST_SUITE_P(Keys, EditorZoomKeys,
                         ::testing::Values(TZoomKeyCase{Qt::Key_5, Qt::ControlModifier, 5.0f},
                                           TZoomKeyCase{Qt::Key_0, Qt::ControlModifier, 1.0f},
                                           TZoomKeyCase{Qt::Key_1, Qt::ControlModifier, 1.0f},
                                           TZoomKeyCase{Qt::Key_9, Qt::ControlModifier, 9.0f},
                                           TZoomKeyCase{Qt::Key_Plus, Qt::NoModifier, 3.1f},
                                           TZoomKeyCase{Qt::Key_Minus, Qt::NoModifier, 2.9f},
                                           TZoomKeyCase{Qt::Key_Slash, Qt::NoModifier, 1.0f},
                                           TZoomKeyCase{Qt::Key_Asterisk, Qt::NoModifier, 2.0f},
                                           TZoomKeyCase{Qt::Key_5, Qt::NoModifier, 3.0f}),
                         ::grabwire::test::TCaseName());

TEST(EditorZoom, MiddleButtonResetsToOne)
{
    auto editor = MakeEditor(BusyPicture(200, 100));
    editor->SetScale(4);
    test::TEditorInput input(*editor);
    input.Press(TPoint(10, 10), {}, Qt::MiddleButton);
    input.Release(TPoint(10, 10), {}, Qt::MiddleButton);
    EXPECT_FLOAT_EQ(editor->Scale(), 1.0f);
}

// An arrow key scrolls by 5 and a page key by 50, so 5 + 50 = 55. End goes to the maximum, 1000 -
// 400 = 600.
TEST(EditorScroll, KeysScrollByTheirSteps)
{
    auto editor = MakeEditor(BusyPicture(1000, 1000));
    test::TEditorInput input(*editor);
    input.Key(Qt::Key_Down);
    EXPECT_EQ(editor->VScroll().Current, 5);
    input.Key(Qt::Key_PageDown);
    EXPECT_EQ(editor->VScroll().Current, 55);
    input.Key(Qt::Key_End);
    EXPECT_EQ(editor->VScroll().Current, 600);
    // Ctrl makes End work sideways. The plain Home after it resets only the vertical position,
    // which is why Left then counts down from 600 to 595.
    input.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(editor->HScroll().Current, 600);
    input.Key(Qt::Key_Home);
    EXPECT_EQ(editor->VScroll().Current, 0);
    input.Key(Qt::Key_Left);
    EXPECT_EQ(editor->HScroll().Current, 595);
}

} // namespace
} // namespace grabwire

namespace grabwire {
namespace {

// Up is the distance dragged in client pixels. A negative value drags downwards and so zooms out.
struct TRightDragCase {
    float From;
    int Up;
    float To;
};

class EditorRightDragZoom : public ::testing::TestWithParam<TRightDragCase> { };

// Dragging upwards with the right button zooms in: a hundredth per pixel from zoom 1 up, a
// five-hundredth below.
TEST_P(EditorRightDragZoom, WithNoTool)
{
    const TRightDragCase c = GetParam();
    auto editor = test::MakeEditor(test::BusyPicture(300, 300));
    editor->SetScale(c.From);
    // Client coordinates are used directly, because the zoom depends on screen pixels. Image
    // points would be scaled along with the picture.
    const QPointF start(200, 250);
    QTest::mousePress(editor.get(), Qt::RightButton, {}, start.toPoint());
    // The move is built by hand so that it reports the right button as held.
    QMouseEvent move(QEvent::MouseMove, start - QPointF(0, c.Up),
                     editor->mapToGlobal(start - QPointF(0, c.Up)), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(editor.get(), &move);
    QTest::mouseRelease(editor.get(), Qt::RightButton, {}, (start - QPointF(0, c.Up)).toPoint());
    EXPECT_NEAR(editor->Scale(), c.To, 1e-5);
}

// 50 pixels are worth 50 / 100 = 0.5 from zoom 1 up, and 50 / 500 = 0.1 below it, so 0.5 becomes
// 0.6.
INSTANTIATE_TEST_SUITE_P(Steps, EditorRightDragZoom,
                         ::testing::Values(TRightDragCase{1.0f, 50, 1.5f},
                                           TRightDragCase{2.0f, -50, 1.5f},
                                           TRightDragCase{0.5f, 50, 0.6f}),
                         ::grabwire::test::TCaseName());

// Focus events are sent directly, so the result doesn't depend on the window system giving the
// window focus. Active is already true when the callback runs.
TEST(EditorFocus, ReceivingTheFocusMakesTheControlActive)
{
    auto editor = test::MakeEditor(test::BusyPicture(50, 50));
    int changes = 0;
    editor->SetOnActiveChange([&] {
        EXPECT_TRUE(editor->Active());
        ++changes;
    });
    EXPECT_FALSE(editor->Active());
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(editor.get(), &focus);
    EXPECT_EQ(changes, 1);
    QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(editor.get(), &away);
    // Losing the focus doesn't make the control inactive again.
    EXPECT_TRUE(editor->Active());
}

} // namespace
} // namespace grabwire
