#pragma once

#include <QImage>
#include <QList>
#include <QRect>

class QPainter;

namespace grabwire {

// One screen of a snapshot: its place on the desktop in logical coordinates and its picture in
// device pixels (the picture's device pixel ratio is the screen's).
struct TScreenPart {
    QRect Geometry;
    QImage Image;
};

// A frozen picture of all screens, to be cut into pieces later in the desktop's logical
// coordinates. Pieces come out in device pixels, so nothing is lost on high-density screens.
class TScreenSnapshot {
public:
    TScreenSnapshot() = default;
    explicit TScreenSnapshot(QList<TScreenPart> AParts);

    // Everything the screens show now (on Wayland through the desktop's screenshot portal). Main
    // thread only; empty without screens or when the screen cannot be read, with the reason in
    // AError when given.
    static TScreenSnapshot Grab(QString* AError = nullptr);

    const QList<TScreenPart>& Parts() const { return FParts; }
    // The union of the screens' geometries.
    QRect Bounds() const;
    // The highest device pixel ratio of the screens that AArea touches (1 when none).
    qreal RatioFor(const QRect& AArea) const;
    // The pixels of AArea at RatioFor(AArea): exact copies where a screen has that ratio, scaled
    // up where it has less; parts of AArea off every screen are black.
    QImage Crop(const QRect& AArea) const;

private:
    QList<TScreenPart> FParts;
};

// Where a screen is on the desktop (logical coordinates) and its device pixel ratio.
struct TScreenPlace {
    QRect Geometry;
    qreal Ratio = 1.0;
};

// Cuts a picture of the whole desktop (as the screenshot portal gives it: the screens' bounds at
// one density, usually the highest) into the screens' parts, each at its own ratio: a screen
// whose density the picture has keeps its pixels unchanged. Empty when APicture is null.
QList<TScreenPart> SplitDesktopPicture(const QImage& APicture, const QList<TScreenPlace>& AScreens);

// The pixels the screens show in AArea (logical coordinates) right now, other windows that
// overlap it included.
QImage GrabScreenArea(const QRect& AArea);

} // namespace grabwire
