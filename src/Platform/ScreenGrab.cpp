/*
 * Takes a picture of every screen and cuts areas out of it. Grab fills a snapshot with one part
 * per screen, either by reading each screen or, on Wayland, by splitting one portal picture with
 * SplitDesktopPicture. Places are logical coordinates and pictures are device pixels; each part's
 * image carries the ratio between the two, and RatioFor and Crop rely on it.
 */
#include "Platform/ScreenGrab.h"

#include "Platform/DesktopPortal.h"
#include "Platform/WaylandSession.h"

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

QList<TScreenPart> SplitDesktopPicture(const QImage& APicture, const QList<TScreenPlace>& AScreens)
{
    QRect bounds;
    for (const TScreenPlace& screen : AScreens) {
        bounds |= screen.Geometry;
    }
    QList<TScreenPart> parts;
    // Empty bounds would make the divisions below divide by zero.
    if (APicture.isNull() || bounds.isEmpty()) {
        return parts;
    }
    const QImage picture = APicture.convertToFormat(QImage::Format_RGB32);
    // The density is worked out from the picture. Take screens of 1920x1080 at ratio 1 and, to its
    // right, 1280x720 at ratio 2: the bounds are 3200x1080, and a 6400x2160 picture gives 2 both
    // ways. The first screen is cut as 3840x2160 and scaled down to 1920x1080; the second is cut
    // at (3840,0) as 2560x1440 and kept as it is.
    const qreal ratioX = qreal(picture.width()) / bounds.width();
    const qreal ratioY = qreal(picture.height()) / bounds.height();
    for (const TScreenPlace& screen : AScreens) {
        // Measured from the corner of the bounds, as a screen left of or above the primary one can
        // have negative coordinates.
        const QPoint offset = screen.Geometry.topLeft() - bounds.topLeft();
        const QRect source(qRound(offset.x() * ratioX), qRound(offset.y() * ratioY),
                           qRound(screen.Geometry.width() * ratioX),
                           qRound(screen.Geometry.height() * ratioY));
        const QSize size(qRound(screen.Geometry.width() * screen.Ratio),
                         qRound(screen.Geometry.height() * screen.Ratio));
        QImage image = picture.copy(source);
        if (image.size() != size) {
            // Taken at another density than the screen's own: brought back to the screen's.
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        image.setDevicePixelRatio(screen.Ratio);
        parts.append({screen.Geometry, std::move(image)});
    }
    return parts;
}

namespace {

// The screens of the desktop through the screenshot portal: a Wayland client cannot read the
// screen itself.
TScreenSnapshot GrabThroughPortal(QString* AError)
{
    QList<TScreenPlace> places;
    for (const QScreen* screen : QGuiApplication::screens()) {
        places.append({screen->geometry(), screen->devicePixelRatio()});
    }
    QString error;
    const QImage picture = PortalScreenshot(false, error);
    if (picture.isNull() || places.isEmpty()) {
        if (AError != nullptr) {
            *AError = picture.isNull() ? error : QStringLiteral("no screen");
        }
        return TScreenSnapshot();
    }
    return TScreenSnapshot(SplitDesktopPicture(picture, places));
}

} // namespace

TScreenSnapshot TScreenSnapshot::Grab(QString* AError)
{
    QList<TScreenPart> parts;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (AError != nullptr) {
            *AError = QStringLiteral("no GUI application");
        }
        return TScreenSnapshot();
    }
    if (QtOnWayland()) {
        return GrabThroughPortal(AError);
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            // A screen that cannot be read shows black, at its own size.
            image = QImage(screen->geometry().size() * ratio, QImage::Format_RGB32);
            image.fill(Qt::black);
        }
        // RatioFor and Crop read the screen's ratio back from the image.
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
    // Starting from 0 tells "no screen touched" apart from a real ratio.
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
    // With those same two screens, the area (1820,0) 200x100 comes out at ratio 2 as 400x200: the
    // first screen's 100x100 pixels are scaled up to fill the left half, and the second's 200x200
    // are copied to the right half. The result keeps pixel ratio 1, so the painter's coordinates
    // are its pixels.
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
    // Ended by hand, because the painter's destructor would run only after the return value is
    // formed.
    painter.end();
    return result;
}

QImage GrabScreenArea(const QRect& AArea)
{
    return TScreenSnapshot::Grab().Crop(AArea);
}

} // namespace grabwire
