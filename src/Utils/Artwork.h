#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace grabwire {

// The program's own pictures, drawn at run time from their SVG sources (Res/Artwork).
enum class TArtwork {
    // The cloud with its arrow: the application icon and the tray's idle picture.
    AppIcon,
    // The drop zone at rest, under the pointer, and under the pointer with its close box.
    DropZone,
    DropZoneHot,
    DropZoneClose,
};

// The number of the tray's animation frames (1 to TrayFrameCount; 0 is the idle picture).
inline constexpr int TrayFrameCount = 11;

// AArtwork on a transparent image of APixels. Null when its source is missing or broken (the
// artwork test keeps that from shipping). Needs no application object.
QImage ArtworkImage(TArtwork AArtwork, QSize APixels);
// The same as a picture of ALogicalSize at ADevicePixelRatio.
QPixmap ArtworkPixmap(TArtwork AArtwork, QSize ALogicalSize, qreal ADevicePixelRatio = 1.0);

// The tray's picture AFrame as a square of APixels: 0 the idle picture, 1 to TrayFrameCount the
// busy frames, a green cloud whose arrow rises through it from 5 units below to 5 above (of 32).
QImage TrayFrameImage(int AFrame, int APixels);

// The fill colour of the idle cloud and of the busy one (for the pictures' tests).
QColor ArtworkIdleFill();
QColor ArtworkBusyFill();

} // namespace grabwire
