#pragma once

#include "Utils/Graphics.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>

namespace grabwire {

// The fixed parameters of the drawing tools. Per-size tables are indexed by an object's size
// index 1, 2 or 3; any other index (a size read back from an old settings file) is clamped into
// that range rather than read out of bounds.

constexpr std::size_t SizeSlot(uint8_t ASize)
{
    return std::clamp<uint8_t>(ASize, 1, 3) - 1;
}

inline constexpr std::array<int32_t, 3> LineWidths{2, 6, 20};
inline constexpr std::array<int32_t, 3> ArrowHeadSizes{11, 19, 42};
inline constexpr std::array<int32_t, 3> MarkerHalfHeights{8, 16, 32};
inline constexpr std::array<int32_t, 3> TextFontSizes{13, 18, 40};
inline constexpr std::array<int32_t, 3> TextOffsets{5, 8, 15};
inline constexpr std::array<int32_t, 3> BaseLines{15, 20, 25};
// Half the opening of a number marker's tail, in radians (30 degrees at every size).
inline constexpr std::array<float, 3> NumberTailAngles{0.5235988f, 0.5235988f, 0.5235988f};

constexpr int32_t LineWidth(uint8_t ASize)
{
    return LineWidths[SizeSlot(ASize)];
}
constexpr int32_t ArrowHeadSize(uint8_t ASize)
{
    return ArrowHeadSizes[SizeSlot(ASize)];
}
constexpr int32_t MarkerHalfHeight(uint8_t ASize)
{
    return MarkerHalfHeights[SizeSlot(ASize)];
}
constexpr int32_t TextFontSize(uint8_t ASize)
{
    return TextFontSizes[SizeSlot(ASize)];
}
constexpr int32_t TextOffset(uint8_t ASize)
{
    return TextOffsets[SizeSlot(ASize)];
}
constexpr int32_t BaseLine(uint8_t ASize)
{
    return BaseLines[SizeSlot(ASize)];
}
constexpr float NumberTailAngle(uint8_t ASize)
{
    return NumberTailAngles[SizeSlot(ASize)];
}

// Half the side of the square around a knot in which a press grabs it, in screen pixels.
inline constexpr int32_t KnotCaptureDistance = 10;
// Half the side of the painted knot square, in image pixels.
inline constexpr int32_t KnotPaintHalfSize = 3;
// Step by which a duplicated object is moved.
inline constexpr int32_t DuplicateOffset = 5;
// The box of a balloon made by a click, and its anchor's distance above the box.
inline constexpr int32_t BalloonClickWidth = 100;
inline constexpr int32_t BalloonClickHeight = 50;
inline constexpr int32_t BalloonAnchorOffset = 20;
inline constexpr double BalloonOpacity = 0.9;
// A colour whose red, green and blue bytes add up to at most this gets white text.
inline constexpr int32_t DarkColorThreshold = 500;
// Strength of the blur object, the same at every size.
inline constexpr double BlurAmount = 2.0;
// Standard deviation of the blur in image pixels per unit of BlurAmount: at 6 pixels the
// strokes of 9 to 16 pixel screen text melt into grey bars and cannot be read.
inline constexpr double BlurSigmaPerAmount = 3.0;
inline constexpr double BlurSigma = BlurAmount * BlurSigmaPerAmount;
// Ctrl+Enter ends the editing of a text.
inline constexpr int32_t EndEditKey = 13;

inline const QString CanvasFontFamily = QStringLiteral("Arial");
inline const QString LayoutFontFamily = QStringLiteral("Calibri");

// The colours of the colour picker; red is also the tool colour to fall back on.
inline constexpr TAlphaColor PickerBlack = 0xFF000000;
inline constexpr TAlphaColor PickerGray = 0xFFFFFFFF;
inline constexpr TAlphaColor PickerBlue = 0xFF4A86E8;
inline constexpr TAlphaColor PickerGreen = 0xFF1B7100;
inline constexpr TAlphaColor PickerYellow = 0xFFFF7800;
inline constexpr TAlphaColor PickerRed = 0xFFD60808;
inline constexpr TAlphaColor DefaultToolColor = PickerRed;

// True when text on this colour is written in white.
constexpr bool IsDarkColor(TAlphaColor AColor)
{
    const int32_t sum
        = int32_t((AColor >> 16) & 0xFF) + int32_t((AColor >> 8) & 0xFF) + int32_t(AColor & 0xFF);
    return sum <= DarkColorThreshold;
}

} // namespace grabwire
