/*
 * Checks that LoadFromResource fills an image from the built-in resources, and that it raises
 * EInOutError and leaves the image alone when the resource is missing or is no picture.
 */
#include "Platform/Resources.h"
#include "Utils/Exceptions.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace grabwire;

namespace {

QImage Sample()
{
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba(x * 30, y * 40, 200, x == 0 ? 0x80 : 0xff));
        }
    }
    return image;
}

} // namespace

TEST(Resources, PictureFromTheResources)
{
    QImage bitmap;
    LoadFromResource(bitmap, QStringLiteral("test/pictures/sample.png"));
    ASSERT_EQ(bitmap.size(), QSize(3, 2));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
    QImage again;
    // The path may be given with or without the leading ":/".
    LoadFromResource(again, QStringLiteral(":/test/pictures/sample.png"));
    EXPECT_EQ(again, bitmap);
}

TEST(Resources, MissingResourceOrNoPictureRaises)
{
    QImage bitmap = Sample();
    EXPECT_THROW(LoadFromResource(bitmap, QStringLiteral("test/pictures/none.png")), EInOutError);
    EXPECT_THROW(LoadFromResource(bitmap, QStringLiteral("test/pictures/not-a-picture.png")),
                 EInOutError);
    // Sample() builds equal pixels on each call, so this shows that neither failed load changed
    // the target.
    EXPECT_EQ(bitmap, Sample());
}
