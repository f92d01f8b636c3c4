// Test driver of the desktop tests: shows known pictures on the real screen and calls the capture
// library and the picture helpers the way the program does, then checks what came out.
//
//   capture_driver pattern X Y W H TITLE     show the pattern window until killed
//   capture_driver solid X Y W H TITLE       show a plain green window until killed
//   capture_driver region                    region capture; prints "captured=. upload=. copy=."
//   capture_driver verify X Y W H            ScreenShot.bmp holds the pattern of that screen area
//   capture_driver html                      renders HTML put on the clipboard; checks the file
//   capture_driver snapshot WID X Y W H TITLE [CX CY CW CH]
//                                            SnapShotWindow gives the pattern of that area (with
//                                            the green cover over CX CY CW CH) and the title
//   capture_driver solidwm X Y W H TITLE     a green window the window manager decorates
//   capture_driver snapshotframe WID FX FY FW FH TITLE CX CY CW CH
//                                            SnapShotWindow gives the frame's area (FX ...) with
//                                            the green client area at CX CY CW CH, and the title
//   capture_driver clipcopy                  CopyToClipboard of a test picture; serves it until
//                                            killed
//   capture_driver clipoffer FORMAT          offers the test picture as image/FORMAT only
//   capture_driver clippaste                 LoadFromClipboard gives the test picture
//   capture_driver clipformats               the clipboard offers the picture as PNG and as BMP
// Exit status 0 when the check holds.

#include "Classes/Config.h"
#include "Platform/CaptureLibrary.h"
#include "Platform/ScreenCapture.h"
#include "Platform/ClipboardImage.h"
#include "Classes/Localizer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

using namespace grabwire;

namespace {

// Every pixel tells its place on the screen.
QRgb PatternAt(int AX, int AY)
{
    return qRgb(AX & 0xff, AY & 0xff, (AX * 3 + AY * 5) & 0xff);
}

const QRgb CoverColor = qRgb(0, 200, 0);

class TPictureWindow final : public QWidget {
public:
    TPictureWindow(const QRect& AGeometry, const QString& ATitle, bool APattern,
                   bool AManaged = false)
        : QWidget(nullptr,
                  AManaged ? Qt::Window : Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
        , FImage(AGeometry.size(), QImage::Format_RGB32)
    {
        for (int y = 0; y < FImage.height(); ++y) {
            for (int x = 0; x < FImage.width(); ++x) {
                FImage.setPixel(
                    x, y, APattern ? PatternAt(AGeometry.x() + x, AGeometry.y() + y) : CoverColor);
            }
        }
        setWindowTitle(ATitle);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(AGeometry);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, FImage);
        if (!FShown) {
            FShown = true;
            // Once this paint has gone out to the X server.
            QTimer::singleShot(0, this, [] {
                std::printf("ready\n");
                std::fflush(stdout);
            });
        }
    }

private:
    QImage FImage;
    bool FShown = false;
};

QRect RectArg(char** AArgs)
{
    return QRect(atoi(AArgs[0]), atoi(AArgs[1]), atoi(AArgs[2]), atoi(AArgs[3]));
}

// AImage shows the screen area AArea: the pattern, green where ACover lies.
int Compare(const QImage& AImage, const QRect& AArea, const QRect& ACover)
{
    if (AImage.size() != AArea.size()) {
        std::printf("size %dx%d, expected %dx%d\n", AImage.width(), AImage.height(), AArea.width(),
                    AArea.height());
        return 1;
    }
    for (int y = 0; y < AArea.height(); ++y) {
        for (int x = 0; x < AArea.width(); ++x) {
            const QPoint at = AArea.topLeft() + QPoint(x, y);
            const QRgb expected = ACover.contains(at) ? CoverColor : PatternAt(at.x(), at.y());
            const QRgb actual = AImage.pixel(x, y) | 0xff000000u;
            if (actual != expected) {
                std::printf("pixel %d,%d is %08x, expected %08x\n", at.x(), at.y(), actual,
                            expected);
                return 1;
            }
        }
    }
    return 0;
}

QString TempFile(const char* AName)
{
    const auto config = MakeIntf<TGrabwireConfig>();
    return QDir(config->GetPathTemp()).filePath(QString::fromLatin1(AName));
}

int Region()
{
    const auto config = MakeIntf<TGrabwireConfig>();
    const auto localizer = MakeIntf<TLocalizer>();
    const TRegionCaptureResult result
        = TCaptureLibrary().CaptureScreenRegion(config.get(), localizer.get());
    std::printf("captured=%d upload=%d copy=%d\n", result.Captured, result.UploadNow,
                result.CopyOnly);
    return 0;
}

int Html()
{
    auto* data = new QMimeData; // the clipboard takes it over
    data->setHtml(QStringLiteral("<p><b>Bold</b> and <i>italic</i></p>"
                                 "<p style=\"color:#ff0000;font-size:24px\">RED LINE</p>"));
    data->setText(QStringLiteral("Bold and italic\nRED LINE"));
    QGuiApplication::clipboard()->setMimeData(data);
    const auto config = MakeIntf<TGrabwireConfig>();
    if (!TCaptureLibrary().CaptureClipboardHTML(config.get())) {
        std::printf("not rendered\n");
        return 1;
    }
    const QImage picture(TempFile("ScreenShotClipbrd.bmp"));
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            red += (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) ? 1 : 0;
        }
    }
    std::printf("html %dx%d red=%d\n", picture.width(), picture.height(), red);
    return picture.width() >= 50 && picture.width() <= 800 && picture.height() >= 40 && red > 50
        ? 0
        : 1;
}

int Snapshot(int AArgc, char** AArgv)
{
    QImage picture;
    QString caption = QStringLiteral("unchanged");
    SnapShotWindow(static_cast<WId>(QByteArray(AArgv[2]).toULongLong()), picture, caption);
    if (caption != QString::fromUtf8(AArgv[7])) {
        std::printf("caption \"%s\"\n", qPrintable(caption));
        return 1;
    }
    const QRect cover = AArgc >= 12 ? RectArg(AArgv + 8) : QRect();
    return Compare(picture, RectArg(AArgv + 3), cover);
}

int SnapshotFrame(char** AArgv)
{
    QImage picture;
    QString caption;
    SnapShotWindow(static_cast<WId>(QByteArray(AArgv[2]).toULongLong()), picture, caption);
    const QRect frame = RectArg(AArgv + 3);
    const QRect client = RectArg(AArgv + 8);
    if (caption != QString::fromUtf8(AArgv[7])) {
        std::printf("caption \"%s\"\n", qPrintable(caption));
        return 1;
    }
    if (picture.size() != frame.size()) {
        std::printf("size %dx%d, expected the frame's %dx%d\n", picture.width(), picture.height(),
                    frame.width(), frame.height());
        return 1;
    }
    const QRect inside = client.translated(-frame.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if ((picture.pixel(x, y) | 0xff000000u) != CoverColor) {
                std::printf("client pixel %d,%d is %08x\n", x, y, picture.pixel(x, y));
                return 1;
            }
        }
    }
    return 0;
}

// The clipboard's test picture: the pattern of a small area, half transparent in its first row.
QImage ClipboardPicture()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = PatternAt(x, y);
            image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), y == 0 ? 0x80 : 0xff));
        }
    }
    return image;
}

// Serves the clipboard until killed; says "ready" once it owns it.
int ServeClipboard(QApplication& AApplication, const std::function<void()>& AOffer)
{
    AOffer();
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return AApplication.exec();
}

QByteArray Encoded(const char* AFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ClipboardPicture().convertToFormat(QImage::Format_RGB32).save(&buffer, AFormat);
    return bytes;
}

int ClipPaste()
{
    QImage picture;
    if (!LoadFromClipboard(picture)) {
        std::printf("no picture on the clipboard\n");
        return 1;
    }
    return Compare(picture, QRect(0, 0, 64, 48), QRect());
}

int ClipFormats()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    for (const char* format : {"png", "bmp"}) {
        const QByteArray bytes = data
            ? data->data(QStringLiteral("image/") + QString::fromLatin1(format))
            : QByteArray();
        const QImage picture = QImage::fromData(bytes);
        if (picture.isNull() || Compare(picture, QRect(0, 0, 64, 48), QRect()) != 0) {
            std::printf("no usable image/%s on the clipboard\n", format);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString command = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if ((command == QStringLiteral("pattern") || command == QStringLiteral("solid")) && argc >= 7) {
        TPictureWindow window(RectArg(argv + 2), QString::fromUtf8(argv[6]),
                              command == QStringLiteral("pattern"));
        window.show();
        return app.exec();
    }
    if (command == QStringLiteral("solidwm") && argc >= 7) {
        TPictureWindow window(RectArg(argv + 2), QString::fromUtf8(argv[6]), false, true);
        window.show();
        return app.exec();
    }
    if (command == QStringLiteral("snapshotframe") && argc >= 12) {
        return SnapshotFrame(argv);
    }
    if (command == QStringLiteral("region")) {
        return Region();
    }
    if (command == QStringLiteral("verify") && argc >= 6) {
        return Compare(QImage(TempFile("ScreenShot.bmp")), RectArg(argv + 2), QRect());
    }
    if (command == QStringLiteral("html")) {
        return Html();
    }
    if (command == QStringLiteral("snapshot") && argc >= 8) {
        return Snapshot(argc, argv);
    }
    if (command == QStringLiteral("clipcopy")) {
        return ServeClipboard(app, [] {
            if (!CopyToClipboard(ClipboardPicture())) {
                std::printf("not copied\n");
            }
        });
    }
    if (command == QStringLiteral("clipoffer") && argc >= 3) {
        const QByteArray format = argv[2];
        return ServeClipboard(app, [format] {
            auto* data = new QMimeData; // the clipboard takes it over
            data->setData(QStringLiteral("image/") + QString::fromLatin1(format),
                          Encoded(format.toUpper().constData()));
            QGuiApplication::clipboard()->setMimeData(data);
        });
    }
    if (command == QStringLiteral("clippaste")) {
        return ClipPaste();
    }
    if (command == QStringLiteral("clipformats")) {
        return ClipFormats();
    }
    std::fprintf(stderr, "usage: see the head of CaptureDriver.cpp\n");
    return 2;
}
