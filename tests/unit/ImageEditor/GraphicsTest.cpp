/*
 * Checks the drawing and geometry helpers of the editor: rounding, colour inversion, dashed
 * selection lines and frames, and the crossing point of two segments. The drawing tests invert
 * pixels of a small blank image and compare the result with a picture in text, where X marks a
 * changed pixel. Because drawing inverts, a pixel reached twice shows as untouched.
 */
#include "EditorTestHost.h"
#include "PixelArt.h"
#include "Utils/Graphics.h"

#include <gtest/gtest.h>

namespace grabwire {
namespace {

using test::MakeImage;
using test::PixelArt;

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour)
{
    const std::pair<double, int32_t> cases[]
        = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.6, 3}, {-2.4, -2}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
    }
}

TEST(InvertPixels, InvertsColourAndMakesItOpaque)
{
    EXPECT_EQ(InvertColor(0xFFFFFFFF), 0xFF000000u);
    EXPECT_EQ(InvertColor(0x00123456), 0xFFEDCBA9u);

    // A half-transparent pure red pixel is read as its plain colour, not its stored form.
    QImage image(8, 1, QImage::Format_ARGB32_Premultiplied);
    // Premultiplied storage scales the red to about 0x80, and inverting that would leave about
    // 0x7F in the red channel instead of 0.
    image.fill(QColor::fromRgba(0x80FF0000));
    DrawSelectionLineH(image, 0, 0, 0);
    EXPECT_EQ(image.pixel(0, 0), 0xFF00FFFFu);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0x80);
}

TEST(DrawSelectionRect, DashesFromTheOriginAndInvertsSharedCornersTwice)
{
    QImage image = MakeImage(16, 12);
    // Dashes are four pixels on and four off, counted from the bitmap's origin and not from the
    // frame's corner. The top edge from x = 2 thus marks 2 and 3, skips 4 to 7 and marks 8 to 11.
    // At (13, 1) only the vertical pass is on, so that corner does change.
    DrawSelectionRect(image, TRect(2, 1, 13, 9));
    const QStringList expected{
        "................", //
        "...X....XXXX.X..", // corner (2, 1) reached by both passes keeps its colour
        "..X..........X..", //
        "..X..........X..", //
        "................", //
        "................", //
        "................", //
        "................", //
        "..X..........X..", //
        "...X....XXXX.X..", //
        "................", //
        "................", //
    };
    EXPECT_EQ(PixelArt(image), expected);
}

TEST(DrawSelectionRect, DrawsNoEdgeOutsideTheBitmap)
{
    QImage image = MakeImage(16, 7);
    DrawSelectionRect(image, TRect(0, 0, 16, 5));
    const QStringList expected{
        ".XXX....XXXX....", // right edge at the width: no column, top edge up to width - 1
        "X...............", //
        "X...............", //
        "X...............", //
        "................", //
        "XXXX....XXXX....", //
        "................", //
    };
    EXPECT_EQ(PixelArt(image), expected);
}

TEST(DrawSelectionRect, FrameOfZeroHeightDrawsItsEdgeOnce)
{
    QImage image = MakeImage(8, 3);
    // Drawing both horizontal edges on this one row would invert the dashes twice and so erase
    // them.
    DrawSelectionRect(image, TRect(0, 1, 7, 1));
    EXPECT_EQ(PixelArt(image), QStringList({"........", ".XXX...X", "........"}));
}

TEST(DrawSelectionLine, ClampsToTheLastRowAndColumn)
{
    QImage image = MakeImage(10, 6);
    // The two ends come first and the fixed row or column last; ends may run backwards and past
    // the bitmap, as 12 to 0 does here.
    DrawSelectionLineH(image, 12, 0, 6); // below the bitmap: drawn on the last row
    DrawSelectionLineV(image, -3, 6, 10); // right of the bitmap: drawn on the last column
    const QStringList expected{
        ".........X", //
        ".........X", //
        ".........X", //
        ".........X", //
        "..........", //
        "XXXX....XX", //
    };
    EXPECT_EQ(PixelArt(image), expected);
}

// A null Error means Expected is compared; otherwise Expected is ignored and the exception's text
// must match.
struct TIntersectionCase {
    const char* Name;
    TPoint A1, A2, B1, B2;
    TPoint Expected;
    const char* Error;
};

TEST(LineIntersection, FindsTheCrossingOrSaysWhyThereIsNone)
{
    // The lines of the last two cases do meet, at (15, 15) and at about (4.67, 0). The first point
    // is past the end of A; the second lies on A but before the start of B.
    const TIntersectionCase cases[] = {
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}, nullptr},
        {"touching ends", {0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 0}, nullptr},
        {"end on a segment", {0, 5}, {10, 5}, {5, 5}, {5, 20}, {5, 5}, nullptr},
        {"vertical and sloped", {4, -10}, {4, 10}, {0, 0}, {8, 8}, {4, 4}, nullptr},
        {"parallel", {0, 0}, {10, 0}, {0, 5}, {10, 5}, {}, "Parallel lines"},
        {"same line", {0, 0}, {10, 0}, {20, 0}, {30, 0}, {}, "Parallel lines"},
        {"lines cross beyond A", {0, 0}, {10, 10}, {30, 0}, {40, -10}, {}, "Don't intersect"},
        {"lines cross beyond B", {0, 0}, {10, 0}, {5, 2}, {6, 8}, {}, "Don't intersect"},
    };
    for (const TIntersectionCase& c : cases) {
        if (c.Error) {
            try {
                LineIntersection(c.A1, c.A2, c.B1, c.B2);
                ADD_FAILURE() << c.Name << ": no error";
            } catch (const EGraphicsError& E) {
                EXPECT_EQ(E.Message(), QString::fromLatin1(c.Error)) << c.Name;
            }
        } else {
            EXPECT_EQ(LineIntersection(c.A1, c.A2, c.B1, c.B2), c.Expected) << c.Name;
        }
    }
}

} // namespace
} // namespace grabwire
