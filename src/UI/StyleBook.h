#pragma once

#include <QString>

class QFont;
class QPalette;
class QWidget;

namespace grabwire {

// The two looks of the style book: dark when the desktop's palette is dark.
enum class TStyleVariant { svLight, svDark };

// The variant that suits APalette: dark when its window colour is dark.
TStyleVariant VariantForPalette(const QPalette& APalette);
// The variant the desktop asks for now: Qt's colour scheme where this Qt version reports one,
// otherwise the application palette's lightness.
TStyleVariant DesktopVariant();
// The style book with the colours of AVariant filled in; empty when the resource is missing.
QString StyleBookText(TStyleVariant AVariant);
// The variant applied by the last LoadStyleBook (or palette change since).
TStyleVariant AppliedStyleVariant();

// Applies the program's style book (the resource "STYLE_Grabwire") in the variant the desktop
// asks for to every window of the application, and applies it again whenever the desktop's
// palette changes. False when the resource is missing; the windows then keep the toolkit's look.
bool LoadStyleBook();

// A dark palette in the style book's colours: what the environment's GRABWIRE_DESKTOP_PALETTE=dark
// makes the desktop's palette on a desktop that has no theme of its own (the screenshot run).
QPalette DarkDesktopPalette();

// The smallest text the windows may show: the desktop's default font size less one point.
qreal MinimumFontPointSize();
// AFont's size in points on AWidget's screen (pixel-sized fonts converted at its resolution).
qreal FontPointSize(const QFont& AFont, const QWidget& AWidget);

} // namespace grabwire
