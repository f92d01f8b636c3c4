// The program's own pictures drawn from their SVG sources: every one draws at scale 1 and 2; the
// tray's pictures stand out from light and dark panels at the sizes notification areas use; the
// frames move the arrow; the drop zone's close box shows only in its own variant.

#include "Utils/Artwork.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace grabwire {
namespace {

double Luminance(const QColor& AColor)
{
    const auto channel = [](double AValue) {
        AValue /= 255.0;
        return AValue <= 0.03928 ? AValue / 12.92 : std::pow((AValue + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(AColor.red()) + 0.7152 * channel(AColor.green())
        + 0.0722 * channel(AColor.blue());
}

double Contrast(const QColor& A, const QColor& B)
{
    const double a = Luminance(A);
    const double b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The share of APicture's square that, laid on APanel, stands out from it by a contrast of at
// least 3:1 (what a glance at a small picture needs).
double StandingOut(const QImage& APicture, const QColor& APanel)
{
    QImage shown(APicture.size(), QImage::Format_ARGB32);
    shown.fill(APanel);
    {
        QPainter painter(&shown);
        painter.drawImage(0, 0, APicture);
    }
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            count += Contrast(shown.pixelColor(x, y), APanel) >= 3.0 ? 1 : 0;
        }
    }
    return static_cast<double>(count) / (shown.width() * shown.height());
}

int OpaquePixels(const QImage& AImage)
{
    int count = 0;
    const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return count;
}

TEST(ArtworkTest, EveryPicture_Should_DrawAtScaleOneAndTwo)
{
    for (const TArtwork artwork :
         {TArtwork::AppIcon, TArtwork::DropZone, TArtwork::DropZoneHot, TArtwork::DropZoneClose}) {
        SCOPED_TRACE(static_cast<int>(artwork));
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap picture = ArtworkPixmap(artwork, QSize(54, 54), ratio);
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.size(), QSize(54, 54) * ratio);
            EXPECT_EQ(picture.devicePixelRatio(), ratio);
            // The cloud fills well over a third of the square.
            EXPECT_GT(OpaquePixels(picture.toImage()), 54 * 54 * ratio * ratio / 3);
        }
    }
}

TEST(ArtworkTest, TrayPictures_Should_StandOutFromLightAndDarkPanels_AtSmallSizes)
{
    const QColor panels[] = {QColor(0xf6, 0xf5, 0xf4), QColor(0xdd, 0xdd, 0xdd),
                             QColor(0x30, 0x30, 0x30), QColor(0x00, 0x00, 0x00)};
    for (const int size : {16, 22, 24}) {
        for (int frame = 0; frame <= TrayFrameCount; ++frame) {
            const QImage picture = TrayFrameImage(frame, size);
            ASSERT_EQ(picture.size(), QSize(size, size));
            for (const QColor& panel : panels) {
                SCOPED_TRACE(QStringLiteral("size %1 frame %2 panel %3")
                                 .arg(size)
                                 .arg(frame)
                                 .arg(panel.name())
                                 .toStdString());
                EXPECT_GT(StandingOut(picture, panel), 0.25);
            }
        }
    }
    // The arrow stands out from the clouds it is drawn on.
    EXPECT_GE(Contrast(Qt::white, ArtworkIdleFill()), 3.0);
    EXPECT_GE(Contrast(Qt::white, ArtworkBusyFill()), 3.0);
}

TEST(ArtworkTest, Frames_Should_RaiseTheArrowStepByStep_OnTheBusyCloud)
{
    // The topmost row of the white arrow in each frame (at 64 px, 2 px a unit).
    std::vector<int> tops;
    for (int frame = 1; frame <= TrayFrameCount; ++frame) {
        const QImage picture = TrayFrameImage(frame, 64).convertToFormat(QImage::Format_ARGB32);
        int top = -1;
        for (int y = 0; y < picture.height() && top < 0; ++y) {
            for (int x = 28; x < 36; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (pixel.alpha() == 255 && pixel.red() > 240 && pixel.green() > 240
                    && pixel.blue() > 240) {
                    top = y;
                    break;
                }
            }
        }
        tops.push_back(top);
        // The busy cloud is green, the idle one blue.
        const QColor middle = picture.pixelColor(14, 40);
        EXPECT_GT(middle.green(), middle.blue()) << "frame " << frame;
    }
    // It rises every frame until the cloud's top edge cuts it off.
    for (size_t i = 1; i < tops.size(); ++i) {
        EXPECT_LE(tops[i], tops[i - 1]) << "frame " << i + 1;
        if (tops[i - 1] > tops.back()) {
            EXPECT_LT(tops[i], tops[i - 1]) << "frame " << i + 1;
        }
    }
    EXPECT_GE(tops.front() - tops.back(), 12);
    const QColor idle = TrayFrameImage(0, 64).pixelColor(14, 40);
    EXPECT_GT(idle.blue(), idle.green());
}

TEST(ArtworkTest, DropZone_Should_ShowTheCloseBoxOnlyInItsVariant_WhereAClickClosesIt)
{
    const auto redInCloseBox = [](TArtwork AArtwork) {
        const QImage zone = ArtworkImage(AArtwork, QSize(54, 54));
        int red = 0;
        for (int y = 3; y <= 9; ++y) {
            for (int x = 44; x <= 50; ++x) {
                const QColor pixel = zone.pixelColor(x, y);
                red += pixel.alpha() > 200 && pixel.red() > 180 && pixel.green() < 120 ? 1 : 0;
            }
        }
        return red;
    };
    EXPECT_EQ(redInCloseBox(TArtwork::DropZone), 0);
    EXPECT_EQ(redInCloseBox(TArtwork::DropZoneHot), 0);
    EXPECT_GT(redInCloseBox(TArtwork::DropZoneClose), 10);
    // The hot zone is lighter than the one at rest.
    const QImage rest = ArtworkImage(TArtwork::DropZone, QSize(54, 54));
    const QImage hot = ArtworkImage(TArtwork::DropZoneHot, QSize(54, 54));
    EXPECT_GT(Luminance(hot.pixelColor(15, 36)), Luminance(rest.pixelColor(15, 36)));
}

} // namespace
} // namespace grabwire
