#include "UI/ImageEditor/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace grabwire {

namespace {

// Four channels of one pixel, summed in 32-bit lanes; the compiler maps these to SIMD registers.
typedef uint32_t TLanes __attribute__((vector_size(16)));
typedef uint8_t TBytes __attribute__((vector_size(4)));

constexpr int MulShift = 23;

inline TLanes Load(const uint8_t* APixel)
{
    TBytes bytes;
    std::memcpy(&bytes, APixel, 4);
    return __builtin_convertvector(bytes, TLanes);
}

inline void Store(uint8_t* APixel, TLanes ASum, uint32_t AMul)
{
    const TLanes value = (ASum * AMul + (1u << (MulShift - 1))) >> MulShift;
    const TBytes bytes = __builtin_convertvector(value, TBytes);
    std::memcpy(APixel, &bytes, 4);
}

// The multiplier that turns a window sum of AWidth pixels into their mean.
uint32_t MeanMultiplier(int AWidth)
{
    return uint32_t(std::lround(double(1u << MulShift) / AWidth));
}

// One box pass along a row: ASource is the row padded with ARadius + 1 copies of its edge
// pixels on each side; the mean of each window goes to ATarget.
void BoxRow(const uint8_t* ASource, uint8_t* ATarget, int AWidth, int ARadius)
{
    const uint32_t mul = MeanMultiplier(2 * ARadius + 1);
    // Window of pixel 0 in padded coordinates: 1 .. 2r + 1.
    TLanes sum = {0, 0, 0, 0};
    for (int i = 1; i <= 2 * ARadius + 1; ++i) {
        sum += Load(ASource + 4 * i);
    }
    for (int x = 0; x < AWidth; ++x) {
        Store(ATarget + 4 * x, sum, mul);
        sum += Load(ASource + 4 * (x + 2 * ARadius + 2)) - Load(ASource + 4 * (x + 1));
    }
}

void PadRow(const uint8_t* ARow, int AWidth, int APad, uint8_t* APadded)
{
    for (int i = 0; i < APad; ++i) {
        std::memcpy(APadded + 4 * i, ARow, 4);
        std::memcpy(APadded + 4 * (APad + AWidth + i), ARow + 4 * (AWidth - 1), 4);
    }
    std::memcpy(APadded + 4 * APad, ARow, size_t(4) * AWidth);
}

void BlurRows(QImage& AImage, const std::array<int, 3>& AWidths)
{
    const int width = AImage.width();
    const int maxPad = *std::max_element(AWidths.begin(), AWidths.end()) / 2 + 1;
    std::vector<uint8_t> padded(size_t(4) * (width + 2 * maxPad));
    std::vector<uint8_t> row(size_t(4) * width);
    for (int y = 0; y < AImage.height(); ++y) {
        uint8_t* line = AImage.scanLine(y);
        for (std::size_t pass = 0; pass < AWidths.size(); ++pass) {
            const int radius = AWidths[pass] / 2;
            PadRow(pass % 2 == 0 ? line : row.data(), width, radius + 1, padded.data());
            BoxRow(padded.data(), pass % 2 == 0 ? row.data() : line, width, radius);
        }
        // An odd number of passes leaves the result in the row buffer.
        if (AWidths.size() % 2 == 1) {
            std::memcpy(line, row.data(), row.size());
        }
    }
}

// One box pass down the columns, all columns at once: a running sum per column slides down
// the rows, so every access runs along a row in memory order.
void BoxColumns(const QImage& ASource, QImage& ATarget, int ARadius, std::vector<TLanes>& ASums)
{
    const int width = ASource.width();
    const int height = ASource.height();
    const uint32_t mul = MeanMultiplier(2 * ARadius + 1);
    const auto rowAt = [&](int AY) { return ASource.constScanLine(std::clamp(AY, 0, height - 1)); };
    std::fill(ASums.begin(), ASums.end(), TLanes{0, 0, 0, 0});
    for (int i = -ARadius; i <= ARadius; ++i) {
        const uint8_t* line = rowAt(i);
        for (int x = 0; x < width; ++x) {
            ASums[x] += Load(line + 4 * x);
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* target = ATarget.scanLine(y);
        const uint8_t* incoming = rowAt(y + ARadius + 1);
        const uint8_t* outgoing = rowAt(y - ARadius);
        for (int x = 0; x < width; ++x) {
            Store(target + 4 * x, ASums[x], mul);
            ASums[x] += Load(incoming + 4 * x) - Load(outgoing + 4 * x);
        }
    }
}

void BlurColumns(QImage& AImage, const std::array<int, 3>& AWidths)
{
    QImage other(AImage.size(), AImage.format());
    std::vector<TLanes> sums(AImage.width());
    QImage* source = &AImage;
    QImage* target = &other;
    for (const int boxWidth : AWidths) {
        BoxColumns(*source, *target, boxWidth / 2, sums);
        std::swap(source, target);
    }
    if (source != &AImage) {
        AImage = std::move(*source);
    }
}

} // namespace

std::array<int, 3> GaussianBoxWidths(double ASigma)
{
    // Three boxes whose variances add up to the Gaussian's: widths wl and wl + 2, as many of
    // the smaller as keep the total closest to 12 sigma^2.
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * ASigma * ASigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const double m = (12.0 * ASigma * ASigma - n * lower * lower - 4.0 * n * lower - 3.0 * n)
        / (-4.0 * lower - 4.0);
    const int smaller = std::clamp(int(std::lround(m)), 0, n);
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i) {
        widths[i] = i < smaller ? lower : lower + 2;
    }
    return widths;
}

void GaussianBlur(QImage& AImage, double ASigma)
{
    if (AImage.isNull() || ASigma <= 0) {
        return;
    }
    if (AImage.format() != QImage::Format_ARGB32_Premultiplied) {
        AImage.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    const std::array<int, 3> widths = GaussianBoxWidths(ASigma);
    BlurRows(AImage, widths);
    BlurColumns(AImage, widths);
}

} // namespace grabwire
