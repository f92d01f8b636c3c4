#include "Platform/ScreenGrab.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

using namespace grabwire;

namespace {

// A picture whose every pixel tells where it is: red = x, green = y (modulo 256), blue = the
// screen's tag.
QImage Pattern(const QSize& ASize, int ATag, qreal ARatio)
{
    QImage image(ASize, QImage::Format_RGB32);
    for (int y = 0; y < ASize.height(); ++y) {
        for (int x = 0; x < ASize.width(); ++x) {
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, ATag));
        }
    }
    image.setDevicePixelRatio(ARatio);
    return image;
}

TScreenPart Screen(const QRect& AGeometry, int ATag, qreal ARatio = 1.0)
{
    return {AGeometry, Pattern(AGeometry.size() * ARatio, ATag, ARatio)};
}

} // namespace

TEST(ScreenGrab, CropOfOneScreenIsAnExactCopy)
{
    const TScreenSnapshot snapshot({Screen(QRect(0, 0, 300, 200), 7)});
    const QImage crop = snapshot.Crop(QRect(10, 20, 100, 50));
    ASSERT_EQ(crop.size(), QSize(100, 50));
    EXPECT_EQ(
        crop,
        snapshot.Parts()[0].Image.copy(10, 20, 100, 50).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(snapshot.Bounds(), QRect(0, 0, 300, 200));
}

TEST(ScreenGrab, CropAcrossTwoScreensJoinsThem)
{
    const TScreenSnapshot snapshot(
        {Screen(QRect(0, 0, 300, 200), 1), Screen(QRect(300, 0, 200, 200), 2)});
    const QImage crop = snapshot.Crop(QRect(290, 5, 20, 10));
    ASSERT_EQ(crop.size(), QSize(20, 10));
    EXPECT_EQ(crop.pixel(0, 0), qRgb(290, 5, 1));
    EXPECT_EQ(crop.pixel(9, 9), qRgb(299, 14, 1));
    EXPECT_EQ(crop.pixel(10, 0), qRgb(0, 5, 2)); // the second screen's own first column
    EXPECT_EQ(crop.pixel(19, 9), qRgb(9, 14, 2));
}

TEST(ScreenGrab, DenseScreenGivesDevicePixelsAndTheOtherIsScaledUp)
{
    // A 2x screen of 100 x 100 logical pixels, and a 1x screen to its right.
    const TScreenSnapshot snapshot(
        {Screen(QRect(0, 0, 100, 100), 1, 2.0), Screen(QRect(100, 0, 100, 100), 2)});
    EXPECT_EQ(snapshot.RatioFor(QRect(10, 10, 20, 20)), 2.0);
    EXPECT_EQ(snapshot.RatioFor(QRect(110, 10, 20, 20)), 1.0);
    EXPECT_EQ(snapshot.RatioFor(QRect(90, 10, 20, 20)), 2.0);

    const QImage dense = snapshot.Crop(QRect(10, 20, 30, 10));
    ASSERT_EQ(dense.size(), QSize(60, 20));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {59, 19}, {31, 7}}) {
        EXPECT_EQ(dense.pixel(x, y), qRgb(20 + x, 40 + y, 1)) << x << "," << y;
    }

    const QImage across = snapshot.Crop(QRect(90, 0, 20, 10));
    ASSERT_EQ(across.size(), QSize(40, 20));
    EXPECT_EQ(across.pixel(0, 0), qRgb(180, 0, 1));
    EXPECT_EQ(qBlue(across.pixel(39, 19)), 2); // the 1x screen, scaled up
}

TEST(ScreenGrab, AreaOffEveryScreenIsBlack)
{
    const TScreenSnapshot snapshot(
        {Screen(QRect(0, 0, 100, 100), 1), Screen(QRect(100, 0, 100, 50), 2)});
    const QImage crop = snapshot.Crop(QRect(150, 40, 20, 20));
    ASSERT_EQ(crop.size(), QSize(20, 20));
    EXPECT_EQ(crop.pixel(0, 0), qRgb(50, 40, 2));
    EXPECT_EQ(crop.pixel(0, 15), qRgb(0, 0, 0));
    EXPECT_TRUE(snapshot.Crop(QRect()).isNull());
}

// The screenshot portal's one picture of the desktop, at the highest density, cut into screens.
TEST(ScreenGrab, DesktopPictureSplitsIntoScreensAtTheirOwnRatios)
{
    // A 300 x 200 screen at ratio 1 and a 100 x 50 screen at ratio 2 to its right: the picture
    // covers 400 x 200 logical pixels at ratio 2.
    const QImage picture = Pattern(QSize(800, 400), 9, 1.0);
    const QList<TScreenPart> parts = SplitDesktopPicture(
        picture, {{QRect(0, 0, 300, 200), 1.0}, {QRect(300, 0, 100, 50), 2.0}});
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].Geometry, QRect(0, 0, 300, 200));
    EXPECT_EQ(parts[0].Image.size(), QSize(300, 200));
    EXPECT_EQ(parts[0].Image.devicePixelRatio(), 1.0);
    // The dense screen keeps the picture's own pixels.
    EXPECT_EQ(parts[1].Geometry, QRect(300, 0, 100, 50));
    EXPECT_EQ(parts[1].Image.devicePixelRatio(), 2.0);
    QImage expected = picture.copy(600, 0, 200, 100).convertToFormat(QImage::Format_RGB32);
    expected.setDevicePixelRatio(2.0);
    EXPECT_EQ(parts[1].Image, expected);
    // And a crop across both has the dense screen's pixels unchanged.
    const QImage crop = TScreenSnapshot(parts).Crop(QRect(250, 0, 100, 50));
    ASSERT_EQ(crop.size(), QSize(200, 100));
    EXPECT_EQ(crop.copy(100, 0, 100, 100), picture.copy(600, 0, 100, 100));
}

TEST(ScreenGrab, DesktopPictureAtOneDensityIsCutUnchanged)
{
    const QImage picture = Pattern(QSize(500, 200), 4, 1.0);
    const QList<TScreenPart> parts = SplitDesktopPicture(
        picture, {{QRect(-200, 0, 200, 150), 1.0}, {QRect(0, 0, 300, 200), 1.0}});
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].Image, picture.copy(0, 0, 200, 150));
    EXPECT_EQ(parts[1].Image, picture.copy(200, 0, 300, 200));
}

TEST(ScreenGrab, NoDesktopPictureGivesNoScreens)
{
    EXPECT_TRUE(SplitDesktopPicture(QImage(), {{QRect(0, 0, 10, 10), 1.0}}).isEmpty());
    EXPECT_TRUE(SplitDesktopPicture(Pattern(QSize(10, 10), 1, 1.0), {}).isEmpty());
}
