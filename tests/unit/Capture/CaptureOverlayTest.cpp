/*
 * Drives a real TCaptureOverlay with simulated mouse and key events and checks the selection, the
 * resulting action and the painted pixels. The fixture builds the overlay from a generated picture
 * and a single window rectangle, so expected results can be cut straight from that picture. Most
 * tests drag or click to get a selection first, then send the key or click under test and read
 * Region(), SelectedImage() or Action(). Finishing a capture hides the overlay, so loops over
 * several actions call SetUp() again to start each round with a fresh one. The last test builds
 * its own overlays, because it varies the options.
 */
#include "CaptureOverlay.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

using namespace grabwire;

namespace {

// Neighbouring pixels differ in colour, so a copy that is off by one pixel does not compare equal.
// Pixel (100, 100), for example, gets red 100, green 100 and blue 800 & 0xff = 32. The pattern
// repeats every 256 pixels in both directions, so a shift of exactly that much would go unnoticed.
QImage Pattern(const QSize& ASize)
{
    QImage image(ASize, QImage::Format_RGB32);
    for (int y = 0; y < ASize.height(); ++y) {
        for (int x = 0; x < ASize.width(); ++x) {
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x * 3 + y * 5) & 0xff));
        }
    }
    return image;
}

// The desktop starts at (0, 0), so the widget positions given to QTest, desktop coordinates and
// picture coordinates are the same numbers.
const QRect Desktop(0, 0, 400, 300);
const QRect Window(50, 60, 120, 80);

class CaptureOverlayTest : public ::testing::Test {
protected:
    // Also called from inside tests: assigning the new overlay destroys the previous one, along
    // with its selection, its action and the callback set on it. Anything a test configured must
    // be set again afterwards.
    void SetUp() override
    {
        FPattern = Pattern(Desktop.size());
        TCaptureOptions options;
        FOverlay
            = std::make_unique<TCaptureOverlay>(TScreenSnapshot({TScreenPart{Desktop, FPattern}}),
                                                QList<QRect>{Window}, options, TCaptureTexts());
        FOverlay->show();
    }

    // Moves through the midpoint, so the selection passes through a smaller size before it reaches
    // the final one. The release point is exclusive: from (100, 100) to (300, 200) gives 200 x 100
    // pixels, not 201 x 101.
    void Drag(const QPoint& AFrom, const QPoint& ATo)
    {
        QTest::mousePress(FOverlay.get(), Qt::LeftButton, Qt::NoModifier, AFrom);
        QTest::mouseMove(FOverlay.get(), (AFrom + ATo) / 2);
        QTest::mouseMove(FOverlay.get(), ATo);
        QTest::mouseRelease(FOverlay.get(), Qt::LeftButton, Qt::NoModifier, ATo);
    }

    QImage FPattern;
    std::unique_ptr<TCaptureOverlay> FOverlay;
};

} // namespace

TEST_F(CaptureOverlayTest, DragSelectsExactlyThosePixels)
{
    Drag({100, 100}, {300, 200});
    EXPECT_EQ(FOverlay->Region().Selection(), QRect(100, 100, 200, 100));
    EXPECT_EQ(FOverlay->SelectedImage(), FPattern.copy(100, 100, 200, 100));
    // Releasing the button ends the drag but not the capture; that still takes a key or a button
    // of the bar.
    EXPECT_EQ(FOverlay->Action(), TCaptureAction::caNone);
}

TEST_F(CaptureOverlayTest, ClickSelectsTheWindowUnderThePointer)
{
    // Press and release at the same point make no drag, so the whole window rectangle around (60,
    // 70) is taken.
    QTest::mouseClick(FOverlay.get(), Qt::LeftButton, Qt::NoModifier, {60, 70});
    EXPECT_EQ(FOverlay->Region().Selection(), Window);
    EXPECT_EQ(FOverlay->SelectedImage(), FPattern.copy(Window));
}

TEST_F(CaptureOverlayTest, KeysEndTheCaptureWithTheirAction)
{
    struct TCase {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        TCaptureAction Action;
    };
    const std::vector<TCase> cases{
        {Qt::Key_Return, Qt::NoModifier, TCaptureAction::caEdit},
        {Qt::Key_Return, Qt::ControlModifier, TCaptureAction::caUpload},
        {Qt::Key_C, Qt::ControlModifier, TCaptureAction::caCopy},
        {Qt::Key_S, Qt::ControlModifier, TCaptureAction::caSave},
        {Qt::Key_Escape, Qt::NoModifier, TCaptureAction::caCancel},
    };
    for (const TCase& c : cases) {
        // The previous round's key has ended its capture, so each case needs a new overlay.
        SetUp();
        int finished = 0;
        // Counts the calls, because the callback must come exactly once per capture; a flag would
        // not show a second call.
        FOverlay->SetOnFinished([&finished] { ++finished; });
        // The action keys are ignored without a selection, so one is made first. Its size does not
        // matter here.
        Drag({10, 10}, {50, 40});
        // The cast is needed: an int does not convert to Qt::Key, so the call would pick the
        // overload that takes a char.
        QTest::keyClick(FOverlay.get(), static_cast<Qt::Key>(c.Key), c.Modifiers);
        EXPECT_EQ(FOverlay->Action(), c.Action) << c.Key;
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(FOverlay->isVisible());
    }
}

TEST_F(CaptureOverlayTest, ActionKeysNeedASelectionButEscDoesNot)
{
    QTest::keyClick(FOverlay.get(), Qt::Key_Return);
    QTest::keyClick(FOverlay.get(), Qt::Key_C, Qt::ControlModifier);
    // The two keys were ignored and the capture goes on, which is why Escape can still end it
    // below.
    EXPECT_EQ(FOverlay->Action(), TCaptureAction::caNone);
    QTest::keyClick(FOverlay.get(), Qt::Key_Escape);
    EXPECT_EQ(FOverlay->Action(), TCaptureAction::caCancel);
}

TEST_F(CaptureOverlayTest, BarButtonsEndTheCaptureWithTheirAction)
{
    for (size_t i = 0; i < ActionBarActions.size(); ++i) {
        SetUp();
        Drag({100, 100}, {300, 200});
        // The bar is read after the drag, as its place follows from the selection.
        const TActionBar bar = FOverlay->ActionBar();
        ASSERT_FALSE(bar.Bar.isEmpty());
        QTest::mouseClick(FOverlay.get(), Qt::LeftButton, Qt::NoModifier, bar.Buttons[i].center());
        EXPECT_EQ(FOverlay->Action(), ActionBarActions[i]);
        // The click on the bar did not touch the selection.
        EXPECT_EQ(FOverlay->Region().Selection(), QRect(100, 100, 200, 100));
    }
}

TEST_F(CaptureOverlayTest, SaveAndCancelButtonsEndTheCaptureWithTheirAction)
{
    // The side buttons belong to the same TActionBar but have their own rectangle and action
    // array, hence a loop of their own.
    for (size_t i = 0; i < SideBarActions.size(); ++i) {
        SetUp();
        Drag({100, 100}, {300, 200});
        const TActionBar bar = FOverlay->ActionBar();
        ASSERT_FALSE(bar.Side.isEmpty());
        QTest::mouseClick(FOverlay.get(), Qt::LeftButton, Qt::NoModifier,
                          bar.SideButtons[i].center());
        EXPECT_EQ(FOverlay->Action(), SideBarActions[i]);
    }
}

TEST_F(CaptureOverlayTest, SaveAndCancelAreIconButtons)
{
    Drag({100, 100}, {300, 200});
    QTest::mouseMove(FOverlay.get(), {390, 290}); // pointer away from the bar
    const TActionBar bar = FOverlay->ActionBar();
    const QImage shown = FOverlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QRect& button : bar.SideButtons) {
        EXPECT_EQ(button.width(), button.height());
        // Its icon's strokes: more than the pane's one colour inside the button.
        QSet<QRgb> colours;
        // QRect's bottom() and right() are the last pixels inside the rectangle, so both loops
        // include them.
        for (int y = button.top(); y <= button.bottom(); ++y) {
            for (int x = button.left(); x <= button.right(); ++x) {
                colours.insert(shown.pixel(x, y));
            }
        }
        // Background plus one flat stroke colour would be two; the icon has to bring at least
        // three.
        EXPECT_GT(colours.size(), 2);
    }
}

TEST_F(CaptureOverlayTest, ButtonsTellTheirKeysInTheirTooltips)
{
    EXPECT_TRUE(FOverlay->ToolTipAt({110, 110}).isEmpty()); // no bar yet
    Drag({100, 100}, {300, 200});
    const TActionBar bar = FOverlay->ActionBar();
    // Default texts, the same as SetUp() hands to the overlay, so the expected tooltips follow any
    // change of the defaults. The key in brackets is spelled as KeyTextOf gives it.
    const TCaptureTexts texts;
    EXPECT_EQ(FOverlay->ToolTipAt(bar.Buttons[0].center()),
              texts.Edit + QStringLiteral(" (Enter)"));
    EXPECT_EQ(FOverlay->ToolTipAt(bar.Buttons[1].center()),
              texts.Upload + QStringLiteral(" (Ctrl+Enter)"));
    EXPECT_EQ(FOverlay->ToolTipAt(bar.Buttons[2].center()),
              texts.Copy + QStringLiteral(" (Ctrl+C)"));
    EXPECT_EQ(FOverlay->ToolTipAt(bar.SideButtons[0].center()),
              texts.Save + QStringLiteral(" (Ctrl+S)"));
    EXPECT_EQ(FOverlay->ToolTipAt(bar.SideButtons[1].center()),
              texts.Cancel + QStringLiteral(" (Esc)"));
    EXPECT_TRUE(FOverlay->ToolTipAt({150, 150}).isEmpty()); // inside the selection
}

TEST_F(CaptureOverlayTest, WindowUnderThePointerIsLitWhileNothingIsSelected)
{
    QTest::mouseMove(FOverlay.get(), {60, 70});
    EXPECT_EQ(FOverlay->HoverArea(), Window);
    // Lit: undimmed inside, the accent border on its edge; the rest of the desktop dimmed.
    FOverlay->repaint();
    const QImage shown = FOverlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint inside(55, 130); // clear of the crosshair and the magnifier
    EXPECT_EQ(shown.pixel(inside), FPattern.pixel(inside));
    // The left edge at half height, y 99, is clear of the crosshair lines through (60, 70).
    EXPECT_EQ(QColor(shown.pixel(Window.left(), Window.center().y())), QColor(0x2f, 0x86, 0xd8));
    EXPECT_NE(shown.pixel(300, 250), FPattern.pixel(300, 250));

    // Away from the window, the screen is what a click would take.
    QTest::mouseMove(FOverlay.get(), {300, 250});
    // HoverArea falls back to the screen under the pointer when no window is there.
    EXPECT_EQ(FOverlay->HoverArea(), Desktop);
    // Once something is selected, nothing else is lit.
    Drag({100, 100}, {300, 200});
    EXPECT_TRUE(FOverlay->HoverArea().isEmpty());
}

TEST_F(CaptureOverlayTest, ArrowKeysNudgeTheSelection)
{
    // Plain arrows move the selection, while Shift with an arrow moves its right or bottom edge.
    // From (100, 100) with 200 x 100, Right and Down give (101, 101), and Shift+Left then cuts the
    // width to 199 and leaves the left edge alone.
    Drag({100, 100}, {300, 200});
    QTest::keyClick(FOverlay.get(), Qt::Key_Right);
    QTest::keyClick(FOverlay.get(), Qt::Key_Down);
    QTest::keyClick(FOverlay.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(FOverlay->Region().Selection(), QRect(101, 101, 199, 100));
    EXPECT_EQ(FOverlay->SelectedImage(), FPattern.copy(101, 101, 199, 100));
}

TEST_F(CaptureOverlayTest, KeyboardAloneSelectsFromTheAreaUnderThePointer)
{
    QTest::mouseMove(FOverlay.get(), {60, 70});
    // The first arrow takes the window under the pointer, as a click would; the next ones shape it.
    QTest::keyClick(FOverlay.get(), Qt::Key_Right);
    EXPECT_EQ(FOverlay->Region().Selection(), Window);
    // From here the arrows act as on a dragged selection: Right moves the window's rectangle from
    // x 50 to 51, and Shift+Up takes its height from 80 to 79.
    QTest::keyClick(FOverlay.get(), Qt::Key_Right);
    QTest::keyClick(FOverlay.get(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(FOverlay->Region().Selection(), QRect(51, 60, 120, 79));
    EXPECT_EQ(FOverlay->SelectedImage(), FPattern.copy(51, 60, 120, 79));
}

TEST_F(CaptureOverlayTest, RightClickDropsTheSelectionThenCancels)
{
    // A right click undoes one stage at a time: with a selection it goes back to choosing, and
    // without one it cancels the capture. The click at (10, 10) lies outside the selection and
    // still drops it.
    Drag({100, 100}, {300, 200});
    QTest::mouseClick(FOverlay.get(), Qt::RightButton, Qt::NoModifier, {10, 10});
    EXPECT_FALSE(FOverlay->Region().HasSelection());
    EXPECT_EQ(FOverlay->Action(), TCaptureAction::caNone);
    QTest::mouseClick(FOverlay.get(), Qt::RightButton, Qt::NoModifier, {10, 10});
    EXPECT_EQ(FOverlay->Action(), TCaptureAction::caCancel);
}

TEST_F(CaptureOverlayTest, PaintsTheSnapshotDimmedOutsideTheSelection)
{
    Drag({100, 100}, {300, 200});
    QTest::mouseMove(FOverlay.get(), {390, 290}); // pointer away from what is checked
    const QImage shown = FOverlay->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The pixel checks below use desktop coordinates on the grabbed picture, which holds only if
    // the two have the same size.
    ASSERT_EQ(shown.size(), Desktop.size());
    // Inside the selection (clear of its frame and handles): the picture itself.
    EXPECT_EQ(shown.pixel(200, 150), FPattern.pixel(200, 150));
    // Outside: darker.
    const QRgb outside = shown.pixel(20, 250);
    // Comparing brightness leaves the strength of the dimming open. The pattern at (20, 250) is
    // (20, 250, 30), a grey value of 136, so there is enough brightness to lose.
    EXPECT_LT(qGray(outside), qGray(FPattern.pixel(20, 250)));
}

TEST(CaptureOverlayOptions, MagnifierAndSizePaneFollowTheSettings)
{
    // Each picture is compared with the one that has neither; the magnifier shows next to the
    // pointer while nothing is selected, the size pane above a selection.
    const QPoint pointer(100, 100);
    const QRect selection(150, 150, 100, 60);
    // Builds a new overlay for each combination and returns what it paints. The pointer goes to
    // the same place each time, so two pictures taken with the same ASelect can differ only
    // through the options. No windows are passed, so none is lit.
    const auto shown = [&](bool AZoom, bool APane, bool ASelect) {
        TCaptureOptions options;
        options.ShowZoomTool = AZoom;
        options.ShowSizePane = APane;
        TCaptureOverlay overlay(TScreenSnapshot({TScreenPart{Desktop, Pattern(Desktop.size())}}),
                                {}, options, TCaptureTexts());
        overlay.show();
        QTest::mouseMove(&overlay, pointer);
        if (ASelect) {
            QTest::mousePress(&overlay, Qt::LeftButton, Qt::NoModifier, selection.topLeft());
            QTest::mouseMove(&overlay, selection.topLeft() + QPoint(100, 60));
            QTest::mouseRelease(&overlay, Qt::LeftButton, Qt::NoModifier,
                                selection.topLeft() + QPoint(100, 60));
            // Takes the pointer away from the selection, so that whatever is drawn around it stays
            // clear of the pane's area.
            QTest::mouseMove(&overlay, {390, 290});
        }
        return overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Uses the layout function with the overlay's own size constant, so the compared area follows
    // a change of MagnifierSize.
    const QRect magnifier = MagnifierRect(pointer, Desktop, TCaptureOverlay::MagnifierSize);
    // A sample area, not the pane's exact rectangle: it covers y 120 to 145 and stops short of the
    // selection's top edge at 150.
    const QRect pane(selection.left(), selection.top() - 30, 60, 26); // where the pane goes

    const QImage plain = shown(false, false, false);
    // Each option is checked both ways: it changes its own area, and the other option leaves that
    // area as it was.
    EXPECT_NE(shown(true, false, false).copy(magnifier), plain.copy(magnifier));
    EXPECT_EQ(shown(false, true, false).copy(magnifier), plain.copy(magnifier));

    // A selection changes the dimming and adds a frame, so the pane needs a reference picture that
    // has the same selection.
    const QImage plainSelected = shown(false, false, true);
    EXPECT_NE(shown(false, true, true).copy(pane), plainSelected.copy(pane));
    EXPECT_EQ(shown(true, false, true).copy(pane), plainSelected.copy(pane));
}
