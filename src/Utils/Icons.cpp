#include "Utils/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtDebug>

#include <array>
#include <cmath>

namespace grabwire {

namespace {

constexpr std::array<TIconEntry, 41> kIcons{{
    {TIcon::Undo, "undo", "arrow-back-up"},
    {TIcon::Redo, "redo", "arrow-forward-up"},
    {TIcon::Move, "move", "arrows-move"},
    {TIcon::Arrow, "arrow", "arrow-up-right"},
    {TIcon::Text, "text", "letter-t"},
    {TIcon::TextBalloon, "text-balloon", "message"},
    {TIcon::Number, "number", "circle-number-1"},
    {TIcon::Line, "line", "line"},
    {TIcon::Rectangle, "rectangle", "rectangle"},
    {TIcon::Ellipse, "ellipse", "circle"},
    {TIcon::Marker, "marker", "highlight"},
    {TIcon::Pen, "pen", "scribble"},
    {TIcon::Blur, "blur", "blur"},
    {TIcon::Crop, "crop", "crop"},
    {TIcon::Resize, "resize", "resize"},
    {TIcon::ColorMenu, "color-menu", "chevron-down"},
    {TIcon::Save, "save", "device-floppy"},
    {TIcon::Copy, "copy", "copy"},
    {TIcon::AspectLocked, "aspect-locked", "link"},
    {TIcon::AspectFree, "aspect-free", "unlink"},
    {TIcon::CaptureScreen, "capture-screen", "device-desktop"},
    {TIcon::CaptureWindow, "capture-window", "app-window"},
    {TIcon::UploadFiles, "upload-files", "files"},
    {TIcon::UploadClipboard, "upload-clipboard", "clipboard"},
    {TIcon::MyFiles, "my-files", "folder"},
    {TIcon::Exit, "exit", "power"},
    {TIcon::Settings, "settings", "settings"},
    {TIcon::Close, "close", "x"},
    {TIcon::Minimize, "minimize", "minus"},
    {TIcon::Maximize, "maximize", "square"},
    {TIcon::Edit, "edit", "pencil"},
    {TIcon::Upload, "upload", "upload"},
    {TIcon::Cancel, "cancel", "x"},
    {TIcon::ShareSearch, "share-search", "search"},
    {TIcon::ShareCommunity, "share-community", "users"},
    {TIcon::ShareChat, "share-chat", "message-circle"},
    {TIcon::ShareNews, "share-news", "speakerphone"},
    {TIcon::ShareBookmark, "share-bookmark", "bookmark"},
    {TIcon::ShareFriends, "share-friends", "friends"},
    {TIcon::Delete, "delete", "trash"},
    {TIcon::Remove, "remove", "x"},
}};

// The table is indexed by the enum: a missing or misplaced row fails the build, not a button.
constexpr bool RegistryInEnumOrder()
{
    for (size_t i = 0; i < kIcons.size(); ++i) {
        if (static_cast<size_t>(kIcons[i].Icon) != i) {
            return false;
        }
    }
    return static_cast<size_t>(TIcon::Remove) + 1 == kIcons.size();
}
static_assert(RegistryInEnumOrder(), "the icon registry must list every TIcon in order");

const TIconEntry& Entry(TIcon AIcon)
{
    return kIcons[static_cast<size_t>(AIcon)];
}

const TIconEntry* FindEntry(const QString& AName)
{
    for (const TIconEntry& entry : kIcons) {
        if (AName == QLatin1String(entry.Name)) {
            return &entry;
        }
    }
    return nullptr;
}

QString ResourceOf(TIcon AIcon)
{
    return QStringLiteral(":/icons/") + QLatin1String(Entry(AIcon).File) + QStringLiteral(".svg");
}

QColor PaletteColor(QIcon::Mode AMode)
{
    const QPalette palette = QGuiApplication::palette();
    switch (AMode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::ButtonText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    default:
        return palette.color(QPalette::Active, QPalette::ButtonText);
    }
}

// Draws one icon of the set in a fixed colour, or in the colour its button or the palette has at
// the time it is drawn.
class TSvgIconEngine final : public QIconEngine {
public:
    TSvgIconEngine(TIcon AIcon, const QColor& AFixedColor, TIconColorSource AColorOf)
        : FIcon(AIcon)
        , FFixedColor(AFixedColor)
        , FColorOf(std::move(AColorOf))
    {
    }

    void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode,
               QIcon::State AState) override
    {
        const qreal ratio = APainter->device() ? APainter->device()->devicePixelRatioF() : 1.0;
        APainter->drawPixmap(
            ARect, GrabwireIconPixmap(FIcon, ARect.size(), ratio, ColorFor(AMode, AState)));
    }

    QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        return scaledPixmap(ASize, AMode, AState, 1.0);
    }

    // QIcon asks with the size in device pixels and the ratio they are meant for.
    QPixmap scaledPixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState,
                         qreal AScale) override
    {
        const qreal scale = AScale > 0 ? AScale : 1.0;
        const QSize logical(qRound(ASize.width() / scale), qRound(ASize.height() / scale));
        return GrabwireIconPixmap(FIcon, logical, scale, ColorFor(AMode, AState));
    }

    QSize actualSize(const QSize& ASize, QIcon::Mode, QIcon::State) override { return ASize; }

    QColor ColorFor(QIcon::Mode AMode, QIcon::State AState) const
    {
        if (FFixedColor.isValid()) {
            return FFixedColor;
        }
        if (FColorOf) {
            const QColor color = FColorOf(AMode, AState);
            if (color.isValid()) {
                return color;
            }
        }
        return PaletteColor(AMode);
    }

    QIconEngine* clone() const override { return new TSvgIconEngine(FIcon, FFixedColor, FColorOf); }

    QString key() const override { return QStringLiteral("grabwire-svg"); }

    QString iconName() override { return IconName(FIcon); }

    bool isNull() override { return false; }

private:
    TIcon FIcon;
    QColor FFixedColor;
    TIconColorSource FColorOf;
};

} // namespace

std::span<const TIconEntry> IconRegistry()
{
    return kIcons;
}

QString IconName(TIcon AIcon)
{
    return QLatin1String(Entry(AIcon).Name);
}

QIcon GrabwireIcon(TIcon AIcon)
{
    return QIcon(new TSvgIconEngine(AIcon, QColor(), nullptr));
}

QIcon GrabwireIcon(TIcon AIcon, const QColor& AColor)
{
    return QIcon(new TSvgIconEngine(AIcon, AColor, nullptr));
}

QIcon GrabwireIcon(TIcon AIcon, TIconColorSource AColorOf)
{
    return QIcon(new TSvgIconEngine(AIcon, QColor(), std::move(AColorOf)));
}

QIcon GrabwireIcon(const QString& AName)
{
    const TIconEntry* entry = FindEntry(AName);
    if (!entry) {
        qWarning("Grabwire: no icon named \"%s\"", qUtf8Printable(AName));
        return QIcon();
    }
    return GrabwireIcon(entry->Icon);
}

QPixmap GrabwireIconPixmap(TIcon AIcon, QSize ALogicalSize, qreal ADevicePixelRatio,
                           const QColor& AColor)
{
    return RenderSvgResource(ResourceOf(AIcon), ALogicalSize, ADevicePixelRatio, AColor);
}

QPixmap GrabwireIconPixmap(const QString& AName, QSize ALogicalSize, qreal ADevicePixelRatio,
                           const QColor& AColor)
{
    const TIconEntry* entry = FindEntry(AName);
    if (!entry) {
        qWarning("Grabwire: no icon named \"%s\"", qUtf8Printable(AName));
        return QPixmap();
    }
    return GrabwireIconPixmap(entry->Icon, ALogicalSize, ADevicePixelRatio, AColor);
}

QSize DevicePixels(QSize ALogicalSize, qreal ARatio)
{
    return QSize(static_cast<int>(std::ceil(ALogicalSize.width() * ARatio)),
                 static_cast<int>(std::ceil(ALogicalSize.height() * ARatio)));
}

QImage RenderSvg(const QByteArray& ASvg, QSize APixels, qreal AOpacity)
{
    QSvgRenderer renderer(ASvg);
    if (!renderer.isValid() || APixels.isEmpty()) {
        return QImage();
    }
    QImage image(APixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(AOpacity);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(APixels)));
    return image;
}

QPixmap RenderSvgResource(const QString& AResource, QSize ALogicalSize, qreal ADevicePixelRatio,
                          const QColor& AColor)
{
    const qreal ratio = ADevicePixelRatio > 0 ? ADevicePixelRatio : 1.0;
    const QSize pixels = DevicePixels(ALogicalSize, ratio);
    if (pixels.isEmpty()) {
        return QPixmap();
    }
    // Each picture is drawn once per size and colour; palette changes get pictures of their own.
    const QString cacheKey
        = QStringLiteral("grabwire-svg:%1:%2x%3:%4")
              .arg(AResource)
              .arg(pixels.width())
              .arg(pixels.height())
              .arg(AColor.isValid() ? AColor.rgba() : 0u, 8, 16, QLatin1Char('0'));
    QPixmap picture;
    if (QPixmapCache::find(cacheKey, &picture)) {
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
    QFile file(AResource);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Grabwire: the picture %s is missing", qUtf8Printable(AResource));
        return QPixmap();
    }
    QByteArray svg = file.readAll();
    if (AColor.isValid()) {
        svg.replace("currentColor", AColor.name(QColor::HexRgb).toLatin1());
    }
    // A colour's alpha (a disabled text colour, say) applies to the whole picture.
    QImage image = RenderSvg(svg, pixels, AColor.isValid() ? AColor.alphaF() : 1.0);
    if (image.isNull()) {
        qWarning("Grabwire: the picture %s is not a valid SVG", qUtf8Printable(AResource));
        return QPixmap();
    }
    picture = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(cacheKey, picture);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace grabwire
