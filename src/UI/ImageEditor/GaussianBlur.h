#pragma once

#include <QImage>

#include <array>

namespace grabwire {

// The widths of three successive box filters whose combination approximates a Gaussian of
// standard deviation ASigma (each width odd).
std::array<int, 3> GaussianBoxWidths(double ASigma);

// Blurs AImage in place with a Gaussian of standard deviation ASigma pixels, approximated by
// three box filters in each direction. Pixels beyond the edges repeat the edge pixels, so a box
// never darkens or fades towards its border. The image is converted to premultiplied ARGB, in
// which colours and transparency blur together correctly.
void GaussianBlur(QImage& AImage, double ASigma);

} // namespace grabwire
