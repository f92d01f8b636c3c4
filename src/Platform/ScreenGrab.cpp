#include "Platform/ScreenGrab.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace grabwire {

namespace {

QRect DeviceRect(const QRect& ALogical, const QPoint& AOrigin, qreal ARatio)
{
    const QPoint offset = ALogical.topLeft() - AOrigin;
    return QRect(qRound(offset.x() * ARatio), qRound(offset.y() * ARatio),
                 qRound(ALogical.width() * ARatio), qRound(ALogical.height() * ARatio));
}

} // namespace

TScreenSnapshot::TScreenSnapshot(QList<TScreenPart> AParts)
    : FParts(std::move(AParts))
{
}

TScreenSnapshot TScreenSnapshot::Grab()
{
    QList<TScreenPart> parts;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return TScreenSnapshot();
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            // A screen that cannot be read shows black, at its own size.
            image = QImage(screen->geometry().size() * ratio, QImage::Format_RGB32);
            image.fill(Qt::black);
        }
        image.setDevicePixelRatio(ratio);
        parts.append({screen->geometry(), std::move(image)});
    }
    return TScreenSnapshot(std::move(parts));
}

QRect TScreenSnapshot::Bounds() const
{
    QRect bounds;
    for (const TScreenPart& part : FParts) {
        bounds |= part.Geometry;
    }
    return bounds;
}

qreal TScreenSnapshot::RatioFor(const QRect& AArea) const
{
    qreal ratio = 0;
    for (const TScreenPart& part : FParts) {
        if (part.Geometry.intersects(AArea)) {
            ratio = std::max(ratio, part.Image.devicePixelRatio());
        }
    }
    return ratio > 0 ? ratio : 1.0;
}

QImage TScreenSnapshot::Crop(const QRect& AArea) const
{
    if (AArea.isEmpty()) {
        return QImage();
    }
    const qreal ratio = RatioFor(AArea);
    QImage result(qRound(AArea.width() * ratio), qRound(AArea.height() * ratio),
                  QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const TScreenPart& part : FParts) {
        const QRect common = part.Geometry & AArea;
        if (common.isEmpty()) {
            continue;
        }
        const qreal partRatio = part.Image.devicePixelRatio();
        const QRect source = DeviceRect(common, part.Geometry.topLeft(), partRatio);
        const QRect target = DeviceRect(common, AArea.topLeft(), ratio);
        // Same density: a plain copy of the pixels; otherwise scaled up with filtering. (Target
        // rectangles are given explicitly, so the pictures' own pixel ratios play no part.)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, source.size() != target.size());
        painter.drawImage(target, part.Image, source);
    }
    painter.end();
    return result;
}

QImage GrabScreenArea(const QRect& AArea)
{
    return TScreenSnapshot::Grab().Crop(AArea);
}

} // namespace grabwire
