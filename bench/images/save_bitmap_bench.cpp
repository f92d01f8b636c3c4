// Saving a noisy 3840 x 2160 screenshot in the automatic format (PNG and JPEG in parallel, the
// smaller kept), against ImageMagick's convert writing the same picture as PNG, in one run.

#include "Utils/BitmapFiles.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace grabwire;

namespace {

// Window-like areas with text over a noisy photo wallpaper.
QImage NoisyScreen()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    // The fixed seed repeats the same noise from run to run, which keeps times and file sizes
    // comparable.
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Each 16 x 16 tile shares one base from 0 to 199, and bounded(40) adds 0 to 39 per
            // channel. Red therefore peaks at 199 + 39 = 238 and blue bottoms out at 255 - 199 -
            // 39 = 17, so no channel leaves the range of a byte.
            const int base = (x / 16 + y / 16) % 200;
            line[x] = qRgb(base + random.bounded(40), base / 2 + random.bounded(40),
                           255 - base - random.bounded(40));
        }
    }
    QPainter painter(&image);
    // Each window covers part of the one before. The last starts at 2950, 1400 and would end at
    // 4150, 2200, so the picture's right and bottom edges cut it off.
    for (int i = 0; i < 6; ++i) {
        const QRect window(200 + i * 550, 150 + i * 250, 1200, 800);
        painter.fillRect(window, QColor(250, 250, 250));
        painter.fillRect(window.left(), window.top(), window.width(), 32, QColor(40, 70, 140));
        for (int row = 0; row < 30; ++row) {
            // The y value is the text's baseline: the rows run from 60 to 60 + 29 * 24 = 756 below
            // the window's top, inside its height of 800.
            painter.drawText(
                window.left() + 20, window.top() + 60 + row * 24,
                QStringLiteral("Line %1 of an ordinary window with some text").arg(row));
        }
    }
    return image;
}

// Sorts its own copy, so the caller's list keeps its order. It needs at least one value; of five
// it takes the third, and of four the larger of the middle two.
double MedianMs(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first. The application in turn must exist before NoisyScreen draws text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    const QImage screen = NoisyScreen();
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';

    std::vector<double> ours;
    QString kept;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        kept = SaveBitmap(screen, ufAuto, folder);
        ours.push_back(timer.nsecsElapsed() / 1e6);
        // Earlier results are deleted, but the last one stays, because its suffix and size are
        // printed at the end.
        if (i + 1 < rounds) {
            QFile::remove(kept);
        }
    }
    // Saved outside the timing, just to show how large the PNG is beside the format that was kept.
    const QString png = SaveBitmap(screen, ufPNG, folder);

    // The BMP is written before the clock starts. The time for convert still includes starting the
    // process and reading this file, whereas SaveBitmap starts from a picture in memory.
    const QString source = folder + QStringLiteral("screen.bmp");
    screen.save(source, "BMP");
    std::vector<double> theirs;
    const QString converted = folder + QStringLiteral("convert.png");
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(QStringLiteral("/usr/bin/convert"), {source, converted});
        theirs.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("noisy 3840x2160 screenshot, median of %d rounds\n", rounds);
    std::printf("  SaveBitmap automatic (PNG + JPEG in parallel): %7.1f ms, kept %s, %lld bytes\n",
                MedianMs(ours), qPrintable(QFileInfo(kept).suffix()),
                static_cast<long long>(QFileInfo(kept).size()));
    std::printf("  our PNG alone:                                          %lld bytes\n",
                static_cast<long long>(QFileInfo(png).size()));
    std::printf("  ImageMagick convert to PNG:                   %7.1f ms, %lld bytes\n",
                MedianMs(theirs), static_cast<long long>(QFileInfo(converted).size()));
    std::printf("  goal: under 500 ms\n");
    return 0;
}
