#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>
#include <span>

namespace grabwire {

// Every icon the windows show, by the part it plays. The pictures are monochrome SVGs of one
// stroke set (Res/Icons), drawn in the palette's text colour at the screen's pixel ratio.
enum class TIcon {
    Undo,
    Redo,
    Move,
    Arrow,
    Text,
    TextBalloon,
    Number,
    Line,
    Rectangle,
    Ellipse,
    Marker,
    Pen,
    Blur,
    Crop,
    Resize,
    ColorMenu,
    Save,
    Copy,
    AspectLocked,
    AspectFree,
    CaptureScreen,
    CaptureWindow,
    UploadFiles,
    UploadClipboard,
    MyFiles,
    Exit,
    Settings,
    Close,
    Minimize,
    Maximize,
    Edit,
    Upload,
    Cancel,
    ShareSearch,
    ShareCommunity,
    ShareChat,
    ShareNews,
    ShareBookmark,
    ShareFriends,
    Delete,
    Remove,
};

// One entry of the registry: the icon, the name it is asked for by and the file of the set.
struct TIconEntry {
    TIcon Icon;
    const char* Name;
    const char* File;
};

// The registry: every icon once, in the order of TIcon.
std::span<const TIconEntry> IconRegistry();

// The icon's name ("undo", "upload", ...).
QString IconName(TIcon AIcon);

// An icon that draws itself in the application palette's button text colour (the disabled
// colour when disabled, the highlighted text colour when selected), read each time it is drawn,
// so it follows a change of palette; sharp at any device pixel ratio.
QIcon GrabwireIcon(TIcon AIcon);
// The same by name; a null icon (and a warning in the log) for a name the registry lacks.
QIcon GrabwireIcon(const QString& AName);
// An icon drawn in one fixed colour, for buttons whose own colour is not the palette's.
QIcon GrabwireIcon(TIcon AIcon, const QColor& AColor);
// An icon that asks AColorOf for its colour each time it is drawn (a button's own text colour, as
// its style sheet sets it); an invalid colour falls back to the application palette's.
using TIconColorSource = std::function<QColor(QIcon::Mode, QIcon::State)>;
QIcon GrabwireIcon(TIcon AIcon, TIconColorSource AColorOf);

// The icon as a picture of ALogicalSize at ADevicePixelRatio (its pixels are the product),
// drawn in AColor. Null when the name is unknown or its picture cannot be read.
QPixmap GrabwireIconPixmap(TIcon AIcon, QSize ALogicalSize, qreal ADevicePixelRatio,
                           const QColor& AColor);
QPixmap GrabwireIconPixmap(const QString& AName, QSize ALogicalSize, qreal ADevicePixelRatio,
                           const QColor& AColor);

// The device pixels of ALogicalSize at ARatio (a pixel begun counts whole).
QSize DevicePixels(QSize ALogicalSize, qreal ARatio);

// Draws the SVG document ASvg onto a transparent image of APixels, at AOpacity; null when it is not
// a valid SVG or APixels is empty.
QImage RenderSvg(const QByteArray& ASvg, QSize APixels, qreal AOpacity = 1.0);

// Renders the SVG resource AResource (":/..."), with "currentColor" replaced by AColor when it is
// valid, to a transparent picture of ALogicalSize at ADevicePixelRatio. Null when the resource is
// missing or not a valid SVG.
QPixmap RenderSvgResource(const QString& AResource, QSize ALogicalSize, qreal ADevicePixelRatio,
                          const QColor& AColor = QColor());

} // namespace grabwire
