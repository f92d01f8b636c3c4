#pragma once

#include <QImage>

namespace grabwire {

// A copy of ABitmap scaled so that its shorter side fits the box: unchanged when it already lies
// inside AMaxWidth x AMaxHeight, otherwise scaled by the larger of the two ratios (a 2000 x 1000
// picture in a 100 x 100 box becomes 200 x 100). Safe on any thread (QImage only).
QImage ResizeToBox(const QImage& ABitmap, int AMaxWidth, int AMaxHeight);

} // namespace grabwire
