#include "UI/ImageEditor/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>

namespace grabwire {
namespace {

TEST(GaussianBlur, BoxWidthsAddUpToTheGaussiansVariance)
{
    for (const double sigma : {1.0, 2.0, 6.0, 15.0}) {
        const std::array<int, 3> widths = GaussianBoxWidths(sigma);
        double variance = 0;
        for (const int w : widths) {
            EXPECT_EQ(w % 2, 1) << sigma;
            variance += (double(w) * w - 1) / 12;
        }
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.25 * sigma) << sigma;
    }
    EXPECT_EQ(GaussianBoxWidths(6.0), (std::array<int, 3>{11, 11, 13}));
}

TEST(GaussianBlur, AnEdgeTakesTheGaussiansProfile)
{
    // A white half and a black half: across the edge the blur follows the normal distribution's
    // cumulative curve, which a single box of the same variance (a straight ramp) would miss by
    // up to 13 levels.
    QImage image(121, 9, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, x < 60 ? 0xFFFFFFFF : 0xFF000000);
        }
    }
    const std::array<int, 3> widths = GaussianBoxWidths(6.0);
    double variance = 0;
    for (const int w : widths) {
        variance += (double(w) * w - 1) / 12;
    }
    const double sigma = std::sqrt(variance);
    GaussianBlur(image, 6.0);
    for (int x = 30; x <= 90; ++x) {
        const double distance = (x + 0.5) - 60; // from the edge to the pixel's centre
        const double expected = 255 * 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0)));
        for (int y : {0, 4, 8}) {
            ASSERT_NEAR(qRed(image.pixel(x, y)), expected, 5.0) << x << "," << y;
        }
        ASSERT_EQ(qAlpha(image.pixel(x, 4)), 255);
    }
}

TEST(GaussianBlur, UniformAreasKeepTheirExactColourUpToTheEdges)
{
    // Opaque and translucent colours, odd and even sizes, and a sigma so large that the box
    // filters leave the fast path.
    const struct {
        QRgb Color;
        QSize Size;
        double Sigma;
    } cases[] = {
        {0xFF4A86E8, {41, 23}, 6.0},
        {0x80FF8000, {40, 24}, 6.0},
        {0x20102030, {7, 5}, 2.0},
        {0xFFD60808, {31, 17}, 150.0},
    };
    for (const auto& c : cases) {
        QImage image(c.Size, QImage::Format_ARGB32);
        image.fill(QColor::fromRgba(c.Color));
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        GaussianBlur(image, c.Sigma);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image, expected) << std::hex << c.Color;
    }
}

TEST(GaussianBlur, TinySigmaLeavesThePictureAlone)
{
    QImage image(9, 9, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    image.setPixel(4, 4, 0xFF000000);
    const QImage before = image;
    GaussianBlur(image, 0.3);
    EXPECT_EQ(image, before);
}

TEST(GaussianBlur, WideBlurDoesNotOverflowItsSums)
{
    // Boxes wider than 255 pixels would overflow 16-bit window sums; such blurs take the
    // 64-bit path and still give a smooth falling edge through half grey.
    QImage image(301, 3, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < 3; ++y) {
            image.setPixel(x, y, x < 150 ? 0xFFFFFFFF : 0xFF000000);
        }
    }
    ASSERT_GT(GaussianBoxWidths(140.0)[0], 255);
    GaussianBlur(image, 140.0);
    EXPECT_NEAR(qRed(image.pixel(150, 1)), 128, 3);
    for (int x = 1; x < image.width(); ++x) {
        ASSERT_LE(qRed(image.pixel(x, 1)), qRed(image.pixel(x - 1, 1))) << x;
        ASSERT_EQ(qAlpha(image.pixel(x, 1)), 255) << x;
    }
    EXPECT_GT(qRed(image.pixel(0, 1)), qRed(image.pixel(300, 1)) + 100);
}

} // namespace
} // namespace grabwire
