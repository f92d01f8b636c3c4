/*
 * Drives the text tool through points, key events and timer ticks, then compares text, caret,
 * selection, box, clipboard and pixels. Keys go in as codes or characters, and the result tells
 * whether the object used the key or left it to the editor. Line breaks are stored as CR LF, so a
 * break takes two positions in caret and selection offsets. A box made by a click fits its width
 * to the text, while a dragged one keeps its width and wraps.
 */
#include "EditorTestHost.h"
#include "UI/ImageEditor/EditorKeys.h"
#include "UI/ImageEditor/Tools.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <vector>

namespace grabwire {
namespace {

using test::MakeImage;
using test::TTestHost;

constexpr Qt::KeyboardModifiers NoKeys = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;

// One key event in either of its two forms.
struct TKey {
    // A key code comes with a null Char and a typed character with Key 0; K and Ch build the two
    // forms.
    uint16_t Key = 0;
    QChar Char;
    Qt::KeyboardModifiers Mods = NoKeys;
};

TKey Ch(char16_t AChar)
{
    return {0, QChar(AChar), NoKeys};
}

TKey K(uint16_t AKey, Qt::KeyboardModifiers AMods = NoKeys)
{
    return {AKey, QChar(), AMods};
}

// A CR LF in the text goes out as two character events, not as vkReturn; this is how some cases
// get a break into their start text.
std::vector<TKey> Typed(const QString& AText)
{
    std::vector<TKey> keys;
    for (const QChar c : AText) {
        keys.push_back(Ch(c.unicode()));
    }
    return keys;
}

// Makes line breaks readable in failure messages, where a lone LF would look like a full pair.
std::string Shown(const QString& AText)
{
    QString text = AText;
    return text.replace(QStringLiteral("\r"), QStringLiteral("<CR>"))
        .replace(QStringLiteral("\n"), QStringLiteral("<LF>"))
        .toStdString();
}

class TextToolsTest : public ::testing::Test {
protected:
    // A text box made by a click at AAt, selected for typing as the editor leaves a new one.
    std::unique_ptr<TGOText> ClickedText(TPoint AAt = {20, 20})
    {
        auto text = std::make_unique<TGOText>(&FHost);
        // Press and release at one spot: the equal points make it a click, which turns automatic
        // width on.
        text->AddPoint(AAt);
        text->AddPoint(AAt);
        text->AfterComplete();
        return text;
    }

    std::unique_ptr<TGOText> DraggedText(TPoint AFrom, TPoint ATo)
    {
        auto text = std::make_unique<TGOText>(&FHost);
        text->AddPoint(AFrom);
        text->SetLastPoint(ATo);
        text->AddPoint(ATo);
        text->AfterComplete();
        return text;
    }

    // Sends the keys; the result of the last one.
    static bool Press(TGOText& AText, const std::vector<TKey>& AKeys)
    {
        bool used = false;
        // Works on a copy of each entry, so the caller's list stays as it is. An empty list gives
        // false.
        for (TKey key : AKeys) {
            used = AText.KeyDown(key.Key, key.Char, key.Mods);
        }
        return used;
    }

    static TRect BoxOf(const TGraphicObj& AObject)
    {
        // Points 0 and 2 are opposite corners, top left and bottom right; the resize tests drag
        // the latter as knot 2.
        return TRect(AObject.PointList()[0], AObject.PointList()[2]);
    }

    void SetUp() override { FHost.ImageSize = {400, 300}; }

    TTestHost FHost;
};

TEST_F(TextToolsTest, TypingEditsTextCaretAndSelection)
{
    // The caret is the moving end of a selection: two Shift+Left from the end of "abc" give caret
    // 1 and selection 1 to 3. Without a selection, start and end both equal the caret. Ctrl+Left
    // from the end of "ab cd ef" goes from 8 to 6, then to 3.
    const struct {
        const char* Name;
        QString Start; // typed first, caret at its end
        std::vector<TKey> Keys;
        QString Text;
        int32_t Caret;
        int32_t SelStart;
        int32_t SelEnd;
    } cases[] = {
        {"Enter makes a CR LF pair", "ab", {K(vkReturn), Ch('c')}, "ab\r\nc", 5, 5, 5},
        {"Backspace takes the pair in one step", "ab\r\nc", {K(vkBack), K(vkBack)}, "ab", 2, 2, 2},
        {"Left steps over the pair", "ab\r\nc", {K(vkLeft), K(vkLeft)}, "ab\r\nc", 2, 2, 2},
        {"Right steps over the pair",
         "ab\r\nc",
         {K(vkHome), K(vkRight), K(vkRight), K(vkRight)},
         "ab\r\nc",
         4,
         4,
         4},
        {"Delete takes the pair in one step",
         "ab\r\nc",
         {K(vkHome), K(vkRight), K(vkRight), K(vkDelete)},
         "abc",
         2,
         2,
         2},
        {"Ctrl+Right to the next word",
         "ab cd ef",
         {K(vkHome), K(vkRight, Ctrl)},
         "ab cd ef",
         3,
         3,
         3},
        {"Ctrl+Right twice",
         "ab cd ef",
         {K(vkHome), K(vkRight, Ctrl), K(vkRight, Ctrl)},
         "ab cd ef",
         6,
         6,
         6},
        {"Ctrl+Right stays at the end",
         "ab cd ef",
         {K(vkHome), K(vkRight, Ctrl), K(vkRight, Ctrl), K(vkRight, Ctrl), K(vkRight, Ctrl)},
         "ab cd ef",
         8,
         8,
         8},
        {"Ctrl+Left to the word start",
         "ab cd ef",
         {K(vkLeft, Ctrl), K(vkLeft, Ctrl)},
         "ab cd ef",
         3,
         3,
         3},
        {"Ctrl+Right never stops inside a line break",
         "ab\r\ncd",
         {K(vkHome), K(vkRight, Ctrl)},
         "ab\r\ncd",
         4,
         4,
         4},
        {"Shift+Left selects", "abc", {K(vkLeft, Shift), K(vkLeft, Shift)}, "abc", 1, 1, 3},
        {"Shift+Right shrinks it again",
         "abc",
         {K(vkLeft, Shift), K(vkLeft, Shift), K(vkRight, Shift)},
         "abc",
         2,
         2,
         3},
        {"Ctrl+Shift+Left selects a word", "ab cd", {K(vkLeft, Ctrl | Shift)}, "ab cd", 3, 3, 5},
        {"Shift+Home selects to the start", "abc", {K(vkLeft), K(vkHome, Shift)}, "abc", 0, 0, 2},
        {"a move without Shift drops the selection",
         "abc",
         {K(vkLeft, Shift), K(vkHome)},
         "abc",
         0,
         0,
         0},
        {"a character replaces the selection",
         "abcd",
         {K(vkLeft), K(vkLeft, Shift), K(vkLeft, Shift), Ch('X')},
         "aXd",
         2,
         2,
         2},
        {"Enter replaces the selection", "abc", {K(vkLeft, Shift), K(vkReturn)}, "ab\r\n", 4, 4, 4},
        {"Backspace deletes the selection",
         "abcd",
         {K(vkLeft, Shift), K(vkLeft, Shift), K(vkBack)},
         "ab",
         2,
         2,
         2},
        {"Shift types capitals", "", {{0, QChar(u'A'), Shift}}, "A", 1, 1, 1},
    };
    for (const auto& c : cases) {
        auto text = ClickedText();
        Press(*text, Typed(c.Start));
        Press(*text, c.Keys);
        EXPECT_EQ(Shown(text->Text()), Shown(c.Text)) << c.Name;
        EXPECT_EQ(text->CaretPos(), c.Caret) << c.Name;
        EXPECT_EQ(text->Selecetion().SelStart, c.SelStart) << c.Name;
        EXPECT_EQ(text->Selecetion().SelEnd, c.SelEnd) << c.Name;
    }
}

// False leaves the key to the editor, as with Shift+Delete, which is meant for the whole object.
// An unused key must not change the text either.
TEST_F(TextToolsTest, KeysTheObjectDoesNotUseAreLeftToTheEditor)
{
    const struct {
        const char* Name;
        QString Start;
        TKey Key;
    } cases[] = {
        {"Backspace on empty text", "", K(vkBack)},
        {"Delete on empty text", "", K(vkDelete)},
        {"Enter on empty text", "", K(vkReturn)},
        {"Ctrl+Enter on empty text", "", K(vkReturn, Ctrl)},
        {"Left on empty text", "", K(vkLeft)},
        {"Up on empty text", "", K(vkUp)},
        {"End on empty text", "", K(vkEnd)},
        {"Shift+Delete deletes the object", "abc", K(vkDelete, Shift)},
        {"Ctrl+C without a selection", "abc", K(vkC, Ctrl)},
        {"Escape", "abc", K(vkEscape)},
        {"Page Down", "abc", K(vkNext)},
        {"an Alt+character", "abc", {0, QChar(u'x'), Qt::AltModifier}},
    };
    for (const auto& c : cases) {
        auto text = ClickedText();
        Press(*text, Typed(c.Start));
        TKey key = c.Key;
        EXPECT_FALSE(text->KeyDown(key.Key, key.Char, key.Mods)) << c.Name;
        EXPECT_EQ(text->Text(), c.Start) << c.Name;
    }
}

// Ctrl+Enter counts as used here, unlike on empty text. It ends the editing by deselecting the
// object and adds no line break.
TEST_F(TextToolsTest, CtrlEnterEndsTheEditingAndLeavesTheText)
{
    auto text = ClickedText();
    text->SetSelected(true);
    Press(*text, Typed(QStringLiteral("done")));
    const TRect box = BoxOf(*text);
    EXPECT_TRUE(Press(*text, {K(vkReturn, Ctrl)}));
    EXPECT_EQ(text->Text(), QStringLiteral("done"));
    EXPECT_FALSE(text->Selected());
    EXPECT_FALSE(text->CaretTimer().Enabled());
    // A line break added by the key would have made the box taller.
    EXPECT_EQ(BoxOf(*text), box);
}

TEST_F(TextToolsTest, CutCopyAndPasteGoThroughTheSystemClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto text = ClickedText();
    Press(*text, Typed(QStringLiteral("one")));
    Press(*text, {K(vkReturn)});
    Press(*text, Typed(QStringLiteral("two")));

    // The desktop's programs get LF line breaks.
    Press(*text, {K(vkHome, Shift), K(vkC, Ctrl)});
    // Home goes to the start of the whole text and not of the line, so with Shift it selects both
    // lines.
    EXPECT_EQ(clipboard->text(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(text->Text(), QStringLiteral("one\r\ntwo"));

    Press(*text, {K(vkEnd), K(vkLeft, Shift), K(vkLeft, Shift), K(vkLeft, Shift)});
    EXPECT_TRUE(Press(*text, {K(vkX, Ctrl)}));
    EXPECT_EQ(clipboard->text(), QStringLiteral("two"));
    EXPECT_EQ(Shown(text->Text()), Shown(QStringLiteral("one\r\n")));

    // Pasted line breaks of any kind are stored as CR LF pairs; the selection is replaced.
    clipboard->setText(QStringLiteral("a\nb\r\nc"));
    // Selects the "o" of "one", which the paste replaces, leaving "ne" and the old break behind
    // it. The caret ends after the pasted text in its stored form, 1 + 2 + 1 + 2 + 1 = 7, although
    // the clipboard text has only 6 characters.
    Press(*text, {K(vkHome), K(vkRight, Shift)});
    EXPECT_TRUE(Press(*text, {K(vkV, Ctrl)}));
    EXPECT_EQ(Shown(text->Text()), Shown(QStringLiteral("a\r\nb\r\ncne\r\n")));
    EXPECT_EQ(text->CaretPos(), 7);

    clipboard->clear();
    // With nothing to paste the key counts as unused. The temporary box lives until the end of the
    // statement.
    EXPECT_FALSE(Press(*ClickedText(), {K(vkV, Ctrl)}));
}

// The lines are equal, so the caret keeps its column whatever the glyph widths are. "abc" and its
// break take 5 positions, so lines start at 0, 5 and 10, and column 1 is at 1, 6 and 11.
TEST_F(TextToolsTest, UpAndDownMoveBetweenLinesAndStopAtTheEdges)
{
    auto text = ClickedText();
    Press(*text, Typed(QStringLiteral("abc")));
    Press(*text, {K(vkReturn)});
    Press(*text, Typed(QStringLiteral("abc")));
    Press(*text, {K(vkReturn)});
    Press(*text, Typed(QStringLiteral("abc")));
    Press(*text, {K(vkHome), K(vkRight)});
    ASSERT_EQ(text->CaretPos(), 1);
    Press(*text, {K(vkDown)});
    EXPECT_EQ(text->CaretPos(), 6);
    Press(*text, {K(vkDown)});
    EXPECT_EQ(text->CaretPos(), 11);
    // Already on the last line: the caret stays put instead of jumping to the end of the text.
    Press(*text, {K(vkDown)});
    EXPECT_EQ(text->CaretPos(), 11);
    Press(*text, {K(vkUp, Shift)});
    EXPECT_EQ(text->CaretPos(), 6);
    EXPECT_EQ(text->Selecetion().SelStart, 6);
    EXPECT_EQ(text->Selecetion().SelEnd, 11);
    Press(*text, {K(vkUp), K(vkUp)});
    EXPECT_EQ(text->CaretPos(), 1);
}

// The box starts one offset left of and above the click, 50 - 8 = 42 and 40 - 8 = 32, and this
// corner stays while typing moves the right edge. Sizes that depend on the font are checked as
// bounds, not exact values.
TEST_F(TextToolsTest, ClickedBoxHugsItsTextAndGrowsToTheRight)
{
    FHost.ToolSize = 2; // offset 8
    auto text = ClickedText({50, 40});
    const TRect empty = BoxOf(*text);
    EXPECT_TRUE(text->AutoWidth());
    EXPECT_EQ(empty.Left, 42);
    EXPECT_EQ(empty.Top, 32);
    EXPECT_GT(empty.Height(), 16); // one line of the 18-pixel font and two offsets

    Press(*text, Typed(QStringLiteral("hello")));
    const TRect typed = BoxOf(*text);
    EXPECT_EQ(typed.Left, 42);
    EXPECT_EQ(typed.Top, 32);
    EXPECT_GT(typed.Right, empty.Right + 20);
    EXPECT_EQ(typed.Height(), empty.Height());

    Press(*text, {K(vkReturn)});
    const TRect twoLines = BoxOf(*text);
    EXPECT_GT(twoLines.Height(), typed.Height() + 15);
    // Takes the whole break away, so the box must return to exactly its size before Enter.
    Press(*text, {K(vkBack)});
    EXPECT_EQ(BoxOf(*text), typed);
}

TEST_F(TextToolsTest, DraggedBoxKeepsItsWidthWrapsAndOnlyGrows)
{
    auto small = DraggedText({100, 100}, {112, 115}); // too small for one character
    // The drag covers only 12 by 15 pixels, so the box has to be enlarged in both directions.
    const TRect tiny = BoxOf(*small);
    EXPECT_GT(tiny.Width(), 13 + 10);
    EXPECT_GT(tiny.Height(), 13 + 10);

    auto text = DraggedText({10, 10}, {90, 100});
    EXPECT_FALSE(text->AutoWidth());
    EXPECT_EQ(BoxOf(*text), TRect(10, 10, 90, 100));
    Press(*text, Typed(QStringLiteral("word")));
    EXPECT_EQ(BoxOf(*text), TRect(10, 10, 90, 100)); // the text fits: no change
    Press(*text, Typed(QStringLiteral(" and more words that wrap over many rows of the box")));
    const TRect wrapped = BoxOf(*text);
    EXPECT_EQ(wrapped.Left, 10);
    EXPECT_EQ(wrapped.Right, 90);
    EXPECT_GT(wrapped.Bottom, 100);
}

TEST_F(TextToolsTest, ResizeRefusesABoxShorterThanItsWrappedText)
{
    auto text = DraggedText({10, 10}, {150, 40});
    Press(*text, Typed(QStringLiteral("several words in a row")));
    const TRect before = BoxOf(*text);
    // Not completed and with knot 2 set, the object is in the state of a drag on its bottom right
    // corner.
    text->SetCompleted(false);
    text->SetResizeKnot(2);

    text->Resize({45, 40}); // far too narrow for the rows it would need
    EXPECT_EQ(BoxOf(*text), before);
    EXPECT_FALSE(text->AutoWidth());

    text->Resize({200, before.Bottom + 30}); // wider and taller: accepted
    EXPECT_EQ(BoxOf(*text), TRect(10, 10, 200, before.Bottom + 30));

    // The width asked for is 12 - 10 = 2. The height of 600 leaves room for many rows, so the
    // width limit is tested and not the refusal for lack of height.
    text->Resize({12, 600}); // narrower than the base line: held at its width
    EXPECT_EQ(BoxOf(*text).Width(), BaseLine(1));
}

// Clicked text is one line in a box that fits it, so at a third of the width it needs more rows
// than the height holds. The resize is refused, yet automatic width is off afterwards.
TEST_F(TextToolsTest, ResizingAClickedBoxMeasuresItWrapped)
{
    auto text = ClickedText({20, 20});
    Press(*text, Typed(QStringLiteral("a line long enough to wrap")));
    const TRect before = BoxOf(*text);
    text->SetCompleted(false);
    text->SetResizeKnot(2);
    // Same height, a third of the width: the wrapped text would need more rows.
    text->Resize({before.Left + before.Width() / 3, before.Bottom});
    EXPECT_EQ(BoxOf(*text), before);
    EXPECT_FALSE(text->AutoWidth());
}

TEST_F(TextToolsTest, CaretBlinksWhileSelectedAndRepaintsTheEditor)
{
    auto text = ClickedText();
    // The tag is the blink phase: it starts at -1, caret hidden, and the first tick makes it 1,
    // caret shown.
    EXPECT_EQ(text->CaretTimer().Tag(), -1);
    text->SetSelected(true);
    EXPECT_TRUE(text->CaretTimer().Enabled());
    // Timers fire only while events are processed; qWaitFor does that until the condition holds or
    // 2 seconds have passed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->CaretTimer().Tag() == 1; }, 2000));
    EXPECT_GE(FHost.Repaints, 1);

    Press(*text, Typed(QStringLiteral("abc")));
    Press(*text, {K(vkLeft, Shift)});
    text->SetSelected(false);
    EXPECT_FALSE(text->CaretTimer().Enabled());
    EXPECT_TRUE(text->Selecetion().IsEmpty());
    // The selection from 2 to 3 collapses onto the caret at 2.
    EXPECT_EQ(text->Selecetion().SelStart, 2);
    // A stopped timer blinks no more; a blink already due would be delivered by the events run
    // here.
    const int32_t tag = text->CaretTimer().Tag();
    const int repaints = FHost.Repaints;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(text->CaretTimer().Tag(), tag);
    EXPECT_EQ(FHost.Repaints, repaints);
}

TEST_F(TextToolsTest, PaintsTextSelectionAndCaret)
{
    FHost.ToolSize = 3;
    FHost.ToolColor = PickerBlue;
    auto text = ClickedText({20, 20});
    Press(*text, Typed(QStringLiteral("HHHH")));
    // Counts exact matches only, so blended pixels at glyph edges are left out.
    const auto count = [](const QImage& AImage, TAlphaColor AColor) {
        int n = 0;
        for (int y = 0; y < AImage.height(); ++y) {
            for (int x = 0; x < AImage.width(); ++x) {
                n += AImage.pixel(x, y) == AColor ? 1 : 0;
            }
        }
        return n;
    };

    QImage plain = MakeImage(300, 150);
    text->Paint(plain);
    EXPECT_GT(count(plain, PickerBlue), 100);
    // The box holds as many text pixels as the whole image, so no text is painted outside it.
    EXPECT_EQ(count(plain.copy(BoxOf(*text).ToQRect()), PickerBlue), count(plain, PickerBlue));

    Press(*text, {K(vkLeft, Shift)});
    QImage selected = MakeImage(300, 150);
    text->Paint(selected);
    EXPECT_GT(count(selected, 0xFFBA55D3), 100);
    // The highlight goes behind the text; over it, fewer pixels would keep the tool colour.
    EXPECT_EQ(count(selected, PickerBlue), count(plain, PickerBlue));

    // The caret shows on the shown half of the blink only.
    text->SetSelected(true);
    QImage hidden = MakeImage(300, 150);
    text->Paint(hidden);
    // Ticks by hand instead of waiting. No events are run between the two paintings, so the blink
    // phase alone differs.
    text->CaretTimer().Tick();
    QImage shown = MakeImage(300, 150);
    text->Paint(shown);
    EXPECT_NE(hidden, shown);
    text->SetSelected(false);
}

TEST_F(TextToolsTest, RegionIsTheBoxGrownByFourClientPixels)
{
    FHost.Scale = 2;
    auto text = DraggedText({10, 10}, {60, 40});
    const QRegion* region = text->Region();
    ASSERT_NE(region, nullptr);
    // Both corners are inclusive. At zoom 2 the box's last column, 60, covers client columns 120
    // and 121, and 121 + 4 = 125; row 40 gives 81 + 4 = 85 in the same way, and the top left is 20
    // - 4 = 16.
    EXPECT_EQ(region->boundingRect(), QRect(QPoint(16, 16), QPoint(125, 85)));
}

TEST_F(TextToolsTest, CopyCarriesTheTextStateAndKeepsTheCaretInside)
{
    auto text = ClickedText();
    Press(*text, Typed(QStringLiteral("short")));
    // A snapshot that further typing in the original must not reach. By the time of Assign the
    // caret is at 16, past the 5 characters that come back, so it has to be restored along with
    // the text.
    auto copy = CloneGraphicObj(*text);
    Press(*text, Typed(QStringLiteral(" and longer")));
    text->Assign(*copy);
    EXPECT_EQ(text->Text(), QStringLiteral("short"));
    EXPECT_EQ(text->CaretPos(), 5);
    EXPECT_TRUE(text->AutoWidth());
    EXPECT_TRUE(Press(*text, {K(vkBack)}));
    EXPECT_EQ(text->Text(), QStringLiteral("shor"));

    // The caret is at 4 after the Backspace and is pulled back to the end of the shorter text.
    text->SetText(QStringLiteral("ab"));
    EXPECT_EQ(text->CaretPos(), 2);
}

} // namespace
} // namespace grabwire
