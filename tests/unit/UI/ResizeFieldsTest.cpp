// The resize panel's arithmetic without its widgets: what the width and height fields read,
// how a typed side moves the track and the other side, which keys the fields take.

#include "UI/ResizeFields.h"

#include <gtest/gtest.h>

namespace grabwire {
namespace {

TEST(ResizeFields, ReadSide_Should_TakePixelsOrAPercentageOfTheSide)
{
    // A percentage is taken of Current, so "33%" of 200 reads 66. Reading stops at the percent
    // sign: "12%34" of 100 gives 12, and text without a number gives 0.
    const struct {
        const char* Text;
        int Current;
        int Expected;
    } cases[] = {
        {"640", 320, 640}, {"50%", 320, 160}, {"33%", 200, 66}, {"150%", 200, 300},
        {"%", 320, 0},     {"", 320, 0},      {"0%", 320, 0},   {"12%34", 100, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TResizeFields::ReadSide(QString::fromLatin1(c.Text), c.Current), c.Expected)
            << c.Text;
    }
}

TEST(ResizeFields, TrackScale_Should_StepThroughTheScaleMarks)
{
    // Each pair is a track position and its scale. Between marks the lower one holds, so 74 still
    // gives 50, and positions beyond either end stay at 25 or 400.
    const int scales[][2] = {{0, 25},    {25, 25},   {50, 50},   {74, 50},   {100, 100},
                             {125, 150}, {150, 200}, {175, 400}, {500, 400}, {-25, 25}};
    for (const auto& s : scales) {
        EXPECT_EQ(TResizeFields::TrackScale(s[0]), s[1]) << s[0];
    }
}

TEST(ResizeFields, Link_Should_MoveTheTrackAndKeepTheAspect)
{
    // A 320 x 200 picture, the width typed.
    const struct {
        const char* Text;
        // The track stops at 15 while the other side still follows the typed number: 10 of 320 is
        // about 3 percent, yet the height is 10 * 200 / 320 = 6.
        int Track;
        int Other;
    } cases[] = {
        {"160", 50, 100}, {"50%", 50, 100}, {"640", 200, 400}, {"10", 15, 6}, {"0", 15, 0},
    };
    for (const auto& c : cases) {
        const auto linked = TResizeFields::Link(QString::fromLatin1(c.Text), 320, 200);
        ASSERT_TRUE(linked) << c.Text;
        EXPECT_EQ(linked->Track, c.Track) << c.Text;
        EXPECT_EQ(linked->OtherSide, c.Other) << c.Text;
    }
    // An empty field or a current side of 0 gives no ratio to work from, so there is no result at
    // all.
    EXPECT_FALSE(TResizeFields::Link(QString(), 320, 200));
    EXPECT_FALSE(TResizeFields::Link(QStringLiteral("10"), 0, 200));
}

TEST(ResizeFields, KeyAction_Should_KeepFourDigitsAndOnePercentSign)
{
    using A = TResizeFields;
    // The limit counts digits, not characters: "123%" still takes a 5, but "1234" takes one only
    // when a selection is there to be replaced.
    const struct {
        const char* Key;
        bool Enter;
        const char* Field;
        bool Selection;
        TResizeFields::TKeyAction Expected;
    } cases[] = {
        {"", true, "12", false, A::kaApply},    {"5", false, "12", false, A::kaPass},
        {"5", false, "1234", false, A::kaDrop}, {"5", false, "1234", true, A::kaPass},
        {"5", false, "123%", false, A::kaPass}, {"%", false, "12", false, A::kaAppendPercent},
        {"%", false, "12%", false, A::kaDrop},  {"x", false, "12", false, A::kaDrop},
        {"", false, "12", false, A::kaPass},    {"\x08", false, "12", false, A::kaPass},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(A::KeyAction(QString::fromLatin1(c.Key), c.Enter, QString::fromLatin1(c.Field),
                               c.Selection),
                  c.Expected)
            << c.Key << " in " << c.Field;
    }
}

TEST(ResizeFields, TooLarge_Should_RefuseWhatCannotBeHeld)
{
    EXPECT_FALSE(TResizeFields::TooLarge(32767, 3000));
    EXPECT_TRUE(TResizeFields::TooLarge(32768, 10));
    EXPECT_TRUE(TResizeFields::TooLarge(10, 32768));
    // Each side alone is within 32767 here, but the 400 million pixels together are refused, while
    // 32767 x 3000, about 98 million, passes.
    EXPECT_TRUE(TResizeFields::TooLarge(20000, 20000));
}

} // namespace
} // namespace grabwire
