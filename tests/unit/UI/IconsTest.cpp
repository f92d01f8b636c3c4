// The icon set: every icon of the registry the windows draw from is compiled in and draws a
// visible picture at scale 1 and 2, in the colour of the palette it is drawn under.

#include "Utils/Icons.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QSet>

namespace grabwire {
namespace {

// The number of pixels of AImage that are not fully transparent, and whether all of them carry
// AColor's hue (anti-aliased edges differ in alpha only).
struct TInk {
    int Pixels = 0;
    bool AllOfColor = true;
};

TInk InkOf(const QImage& AImage, const QColor& AColor)
{
    TInk ink;
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                continue;
            }
            ++ink.Pixels;
            if (pixel.alpha() > 200
                && (std::abs(pixel.red() - AColor.red()) > 2
                    || std::abs(pixel.green() - AColor.green()) > 2
                    || std::abs(pixel.blue() - AColor.blue()) > 2)) {
                ink.AllOfColor = false;
            }
        }
    }
    return ink;
}

class IconsTest : public ::testing::TestWithParam<qreal> { };

TEST_P(IconsTest, EveryIcon_Should_DrawVisibleInk_AtTheScreensPixelRatio)
{
    const qreal ratio = GetParam();
    const QColor ink(0x20, 0x60, 0xc0);
    for (const TIconEntry& entry : IconRegistry()) {
        SCOPED_TRACE(entry.Name);
        const QPixmap picture = GrabwireIconPixmap(entry.Icon, QSize(24, 24), ratio, ink);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(24, 24) * ratio);
        EXPECT_EQ(picture.devicePixelRatio(), ratio);
        const TInk drawn = InkOf(picture.toImage(), ink);
        // A stroke of 2 units draws at least a few per cent of the square, however small the icon.
        EXPECT_GT(drawn.Pixels, 24 * 24 * ratio * ratio / 40);
        EXPECT_TRUE(drawn.AllOfColor);

        // Asked for by name, the same icon.
        const QPixmap byName
            = GrabwireIconPixmap(QString::fromLatin1(entry.Name), QSize(24, 24), ratio, ink);
        EXPECT_EQ(byName.toImage(), picture.toImage());
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, IconsTest, ::testing::Values(1.0, 2.0),
                         [](const auto& AInfo) { return AInfo.param > 1.5 ? "x2" : "x1"; });

TEST(IconRegistryTest, Names_Should_BeUnique_AndEachIconListedOnce)
{
    QSet<QString> names;
    int index = 0;
    for (const TIconEntry& entry : IconRegistry()) {
        EXPECT_EQ(static_cast<int>(entry.Icon), index++);
        EXPECT_FALSE(names.contains(QString::fromLatin1(entry.Name))) << entry.Name;
        names.insert(QString::fromLatin1(entry.Name));
        EXPECT_EQ(IconName(entry.Icon), QString::fromLatin1(entry.Name));
    }
    EXPECT_GE(names.size(), 30);
}

TEST(IconRegistryTest, UnknownName_Should_GiveANullIcon_NotABlankPicture)
{
    EXPECT_TRUE(GrabwireIcon(QStringLiteral("no-such-icon")).isNull());
    EXPECT_TRUE(
        GrabwireIconPixmap(QStringLiteral("no-such-icon"), QSize(24, 24), 1.0, Qt::black).isNull());
    EXPECT_TRUE(
        RenderSvgResource(QStringLiteral(":/icons/no-such-icon.svg"), QSize(24, 24), 1.0).isNull());
}

// The icon reads the palette each time it is drawn: a switch to a dark palette redraws it light.
TEST(IconPaletteTest, Icon_Should_FollowThePalettesButtonText_InLightAndDark)
{
    const QPalette saved = QGuiApplication::palette();
    const QIcon icon = GrabwireIcon(TIcon::Marker);
    ASSERT_FALSE(icon.isNull());
    for (const QColor& text : {QColor(0x1e, 0x1e, 0x1e), QColor(0xf0, 0xf0, 0xf0)}) {
        SCOPED_TRACE(text.name().toStdString());
        QPalette palette = saved;
        palette.setColor(QPalette::Active, QPalette::ButtonText, text);
        QGuiApplication::setPalette(palette);
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap picture = icon.pixmap(QSize(20, 20), ratio);
            EXPECT_EQ(picture.size(), QSize(20, 20) * ratio);
            const TInk drawn = InkOf(picture.toImage(), text);
            EXPECT_GT(drawn.Pixels, 0);
            EXPECT_TRUE(drawn.AllOfColor);
        }
    }
    QGuiApplication::setPalette(saved);
}

TEST(IconPaletteTest, FixedColourIcon_Should_IgnoreThePalette)
{
    const QColor white(Qt::white);
    const QPixmap picture = GrabwireIcon(TIcon::Upload, white).pixmap(QSize(16, 16), 1.0);
    const TInk drawn = InkOf(picture.toImage(), white);
    EXPECT_GT(drawn.Pixels, 0);
    EXPECT_TRUE(drawn.AllOfColor);
}

} // namespace
} // namespace grabwire
