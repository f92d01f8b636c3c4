/*
 * Draws the program's pictures from SVG files in the Qt resources. Variants have no files of their
 * own: colours, ids and attributes are replaced in the SVG text before RenderSvg draws it. The
 * replacements match exact text, so a source edited to another spelling gives the unchanged
 * picture without a warning. A busy tray frame is put together from two renderings of the same
 * source.
 */
#include "Utils/Artwork.h"

#include "Utils/Icons.h"

#include <QFile>
#include <QPainter>
#include <QtDebug>

#include <utility>

namespace grabwire {

namespace {

// The colours and ids the sources use, which the variants replace.
const QByteArray kIdleFill = QByteArrayLiteral("#2b7fd0");
const QByteArray kHotFill = QByteArrayLiteral("#3d9bf0");
const QByteArray kBusyFill = QByteArrayLiteral("#2b8f40");
const QByteArray kBusyOutline = QByteArrayLiteral("#17602a");
const QByteArray kIdleOutline = QByteArrayLiteral("#0e4580");

QByteArray Source(const char* AName)
{
    QFile file(QStringLiteral(":/artwork/") + QLatin1String(AName));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Grabwire: the artwork %s is missing", AName);
        // The empty text passes through the callers' replacements unchanged and reaches RenderSvg
        // as it is.
        return QByteArray();
    }
    return file.readAll();
}

// Hides the element AId of ASvg (it is then not drawn at all).
void Hide(QByteArray& ASvg, const char* AId)
{
    // The element must not have a display attribute yet, as a second one would make the XML
    // malformed.
    const QByteArray id = QByteArrayLiteral("id=\"") + AId + '"';
    ASvg.replace(id, id + QByteArrayLiteral(" display=\"none\""));
}

} // namespace

QImage ArtworkImage(TArtwork AArtwork, QSize APixels)
{
    QByteArray svg;
    switch (AArtwork) {
    case TArtwork::AppIcon:
        svg = Source("grabwire.svg");
        break;
    case TArtwork::DropZone:
        svg = Source("dropzone.svg");
        break;
    case TArtwork::DropZoneHot:
        svg = Source("dropzone.svg").replace(kIdleFill, kHotFill);
        break;
    case TArtwork::DropZoneClose:
        // The source hides its close box; dropping the display attribute shows it. This needs both
        // attributes side by side, in this order.
        svg = Source("dropzone.svg")
                  .replace(kIdleFill, kHotFill)
                  .replace(QByteArrayLiteral("id=\"close\" display=\"none\""),
                           QByteArrayLiteral("id=\"close\""));
        break;
    }
    QImage image = RenderSvg(svg, APixels);
    if (image.isNull()) {
        qWarning("Grabwire: the artwork %d cannot be drawn", static_cast<int>(AArtwork));
    }
    return image;
}

QPixmap ArtworkPixmap(TArtwork AArtwork, QSize ALogicalSize, qreal ADevicePixelRatio)
{
    // A zero or negative ratio counts as 1.
    const qreal ratio = ADevicePixelRatio > 0 ? ADevicePixelRatio : 1.0;
    QImage image = ArtworkImage(AArtwork, DevicePixels(ALogicalSize, ratio));
    if (image.isNull()) {
        return QPixmap();
    }
    QPixmap picture = QPixmap::fromImage(std::move(image));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QImage TrayFrameImage(int AFrame, int APixels)
{
    const QByteArray source = Source("grabwire.svg");
    const QSize pixels(APixels, APixels);
    if (AFrame <= 0 || AFrame > TrayFrameCount) {
        return RenderSvg(source, pixels);
    }
    QByteArray busy = source;
    busy.replace(kIdleFill, kBusyFill).replace(kIdleOutline, kBusyOutline);
    // The cloud alone, then the arrow alone raised by its lift, kept inside the cloud's shape.
    QByteArray cloud = busy;
    Hide(cloud, "arrow");
    QImage picture = RenderSvg(cloud, pixels);
    QByteArray arrow = busy;
    Hide(arrow, "cloud");
    // SVG's y axis points down: frame 1 has lift -5 and gives "translate(0 5)", frame 6 stays at
    // 0, and frame 11 gives "translate(0 -5)".
    const int lift = AFrame - 6;
    arrow.replace(QByteArrayLiteral("translate(0 0)"),
                  QByteArrayLiteral("translate(0 ") + QByteArray::number(-lift) + ')');
    QImage arrowImage = RenderSvg(arrow, pixels);
    if (picture.isNull() || arrowImage.isNull()) {
        return QImage();
    }
    {
        QPainter mask(&arrowImage);
        // Keeps the arrow only as far as the cloud is opaque at the same pixel. The block ends
        // this painter before arrowImage is itself drawn.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, picture);
    }
    QPainter painter(&picture);
    painter.drawImage(0, 0, arrowImage);
    return picture;
}

QColor ArtworkIdleFill()
{
    return QColor(QString::fromLatin1(kIdleFill));
}

QColor ArtworkBusyFill()
{
    return QColor(QString::fromLatin1(kBusyFill));
}

} // namespace grabwire
