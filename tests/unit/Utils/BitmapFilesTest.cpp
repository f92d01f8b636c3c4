#include "Utils/BitmapFiles.h"
#include "Utils/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace grabwire;

namespace {

// A flat picture, as most screenshots are: PNG wins.
QImage FlatPicture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(20, 20, 200, 40, QColor(0, 90, 200));
    painter.drawText(30, 100, QStringLiteral("Grabwire"));
    return image;
}

// A noisy photo-like picture: JPEG wins.
QImage NoisyPicture()
{
    QImage image(400, 300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
        }
    }
    return image;
}

QStringList FilesIn(const QString& AFolder)
{
    return QDir(AFolder).entryList(QDir::Files);
}

TEST(SaveBitmap, Auto_Should_KeepOnlyTheSmallerOfPngAndJpeg)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString flat = SaveBitmap(FlatPicture(), ufAuto, folder);
    EXPECT_TRUE(flat.endsWith(QStringLiteral(".png")));
    const QString noisy = SaveBitmap(NoisyPicture(), ufAuto, folder);
    EXPECT_TRUE(noisy.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(FilesIn(dir.path()).size(), 2);
    EXPECT_EQ(QImageReader(flat).read().size(), QSize(400, 300));
    EXPECT_EQ(QImageReader(noisy).read().size(), QSize(400, 300));
}

TEST(SaveBitmap, Formats_Should_WriteUnderABracedGuid_OrNothingForUnknownOnes)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString png = SaveBitmap(FlatPicture(), ufPNG, folder);
    const QString jpg = SaveBitmap(FlatPicture(), ufJPEG, folder);
    EXPECT_TRUE(QFileInfo(png).fileName().startsWith(u'{'));
    EXPECT_TRUE(png.endsWith(QStringLiteral("}.png")));
    EXPECT_TRUE(jpg.endsWith(QStringLiteral("}.jpg")));
    EXPECT_EQ(QImage(png), FlatPicture()); // lossless
    EXPECT_EQ(SaveBitmap(FlatPicture(), 3, folder), QString());
    EXPECT_EQ(FilesIn(dir.path()).size(), 2);
}

TEST(SaveBitmap, Png_Should_KeepTransparency)
{
    QTemporaryDir dir;
    QImage picture(32, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(3, 4, qRgba(255, 0, 0, 128));
    const QImage read(SaveBitmap(picture, ufPNG, dir.path() + u'/'));
    EXPECT_EQ(read.pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(read.pixel(3, 4), qRgba(255, 0, 0, 128));
}

TEST(SaveBitmap, Failure_Should_RaiseAndLeaveNoFile)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/missing/");
    EXPECT_THROW(SaveBitmap(FlatPicture(), ufAuto, missing), EInOutError);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

} // namespace
