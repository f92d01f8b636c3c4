#include "UI/ImageEditor/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grabwire {

namespace {

// A box of this width or less keeps every window sum of 8-bit channels, plus half the width
// for rounding, within 16 bits; the fast path relies on that.
constexpr int MaxFastBoxWidth = 255;
// Bytes of two ARGB pixels: one column of an interleaved row pair, or one register's pair of
// columns; a pointer-sized factor, so that offsets are computed without overflowing int.
constexpr ptrdiff_t TwoPixels = 8;
#if defined(__SSE2__)
constexpr bool HasFastPath = true;
#else
constexpr bool HasFastPath = false;
#endif

// Sliding-window box filters with edge pixels repeated. Each pass reads ASource and writes
// ATarget; both are premultiplied ARGB rows of the same size.

// The portable path: one channel at a time, exact integer sums, means rounded to nearest.
void PlainBoxRows(const QImage& ASource, QImage& ATarget, int ARadius)
{
    const int width = ASource.width();
    const int64_t boxWidth = 2 * ARadius + 1;
    for (int y = 0; y < ASource.height(); ++y) {
        const uint8_t* source = ASource.constScanLine(y);
        uint8_t* target = ATarget.scanLine(y);
        const auto at = [&](int AX, int AChannel) {
            return int64_t(source[4 * std::clamp(AX, 0, width - 1) + AChannel]);
        };
        for (int c = 0; c < 4; ++c) {
            int64_t sum = 0;
            for (int i = -ARadius; i <= ARadius; ++i) {
                sum += at(i, c);
            }
            for (int x = 0; x < width; ++x) {
                target[4 * x + c] = uint8_t((sum + boxWidth / 2) / boxWidth);
                sum += at(x + ARadius + 1, c) - at(x - ARadius, c);
            }
        }
    }
}

void PlainBoxColumns(const QImage& ASource, QImage& ATarget, int ARadius)
{
    const int width = ASource.width();
    const int height = ASource.height();
    const int64_t boxWidth = 2 * ARadius + 1;
    std::vector<int64_t> sums(size_t(4) * width);
    const auto rowAt = [&](int AY) { return ASource.constScanLine(std::clamp(AY, 0, height - 1)); };
    for (int i = -ARadius; i <= ARadius; ++i) {
        const uint8_t* line = rowAt(i);
        for (int j = 0; j < 4 * width; ++j) {
            sums[j] += line[j];
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* target = ATarget.scanLine(y);
        const uint8_t* incoming = rowAt(y + ARadius + 1);
        const uint8_t* outgoing = rowAt(y - ARadius);
        for (int j = 0; j < 4 * width; ++j) {
            target[j] = uint8_t((sums[j] + boxWidth / 2) / boxWidth);
            sums[j] += int64_t(incoming[j]) - outgoing[j];
        }
    }
}

#if defined(__SSE2__)

// The fast path: eight 16-bit lanes hold two pixels, the mean is a 16-bit multiply by the
// box's reciprocal, rounded by adding half the width first (exact for a uniform area).
struct TBox16 {
    explicit TBox16(int AWidth)
        : Half(_mm_set1_epi16(int16_t(AWidth / 2)))
        , Reciprocal(_mm_set1_epi16(int16_t(uint16_t(std::lround(65536.0 / AWidth)))))
    {
    }
    __m128i Mean(__m128i ASum) const
    {
        const __m128i mean = _mm_mulhi_epu16(_mm_add_epi16(ASum, Half), Reciprocal);
        return _mm_packus_epi16(mean, mean);
    }
    __m128i Half;
    __m128i Reciprocal;
};

inline __m128i Load2(const uint8_t* APixels)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(APixels)),
                             _mm_setzero_si128());
}

inline __m128i Load1(const uint8_t* APixel)
{
    int32_t raw;
    std::memcpy(&raw, APixel, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(raw), _mm_setzero_si128());
}

inline void Store2(uint8_t* APixels, __m128i AMean)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(APixels), AMean);
}

inline void Store1(uint8_t* APixel, __m128i AMean)
{
    const int32_t raw = _mm_cvtsi128_si32(AMean);
    std::memcpy(APixel, &raw, 4);
}

// Rows are blurred two at a time, their pixels interleaved (8 bytes per column), so one
// register carries both rows through the serial sliding window. APadded holds the pair with
// APad repeated edge columns on each side.
void FastBoxPair(const uint8_t* APadded, uint8_t* ATarget, int AWidth, int APad, int ARadius)
{
    const TBox16 box(2 * ARadius + 1);
    const uint8_t* first = APadded + TwoPixels * (APad - ARadius);
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < 2 * ARadius + 1; ++i) {
        sum = _mm_add_epi16(sum, Load2(first + TwoPixels * i));
    }
    for (int x = 0; x < AWidth; ++x) {
        Store2(ATarget + TwoPixels * (APad + x), box.Mean(sum));
        sum = _mm_add_epi16(sum,
                            _mm_sub_epi16(Load2(first + TwoPixels * (x + 2 * ARadius + 1)),
                                          Load2(first + TwoPixels * x)));
    }
}

void RepeatEdges(uint8_t* APadded, int AWidth, int APad)
{
    for (int i = 0; i < APad; ++i) {
        std::memcpy(APadded + TwoPixels * i, APadded + TwoPixels * APad, 8);
        std::memcpy(APadded + TwoPixels * (APad + AWidth + i),
                    APadded + TwoPixels * (APad + AWidth - 1), 8);
    }
}

void FastBlurRows(const QImage& ASource, QImage& ATarget, const std::array<int, 3>& AWidths)
{
    const int width = ASource.width();
    const int height = ASource.height();
    const int pad = *std::max_element(AWidths.begin(), AWidths.end()) / 2 + 1;
    std::vector<uint8_t> a(size_t(8) * (width + 2 * pad));
    std::vector<uint8_t> b(a.size());
    for (int y = 0; y < height; y += 2) {
        // An odd last row is paired with itself and written out once.
        const int next = std::min(y + 1, height - 1);
        const auto* top = reinterpret_cast<const uint32_t*>(ASource.constScanLine(y));
        const auto* bottom = reinterpret_cast<const uint32_t*>(ASource.constScanLine(next));
        auto* pair = reinterpret_cast<uint32_t*>(a.data()) + ptrdiff_t{2} * pad;
        for (int x = 0; x < width; ++x) {
            pair[ptrdiff_t{2} * x] = top[x];
            pair[2 * x + 1] = bottom[x];
        }
        uint8_t* source = a.data();
        uint8_t* target = b.data();
        for (const int boxWidth : AWidths) {
            if (boxWidth <= 1) {
                continue; // a box of one pixel changes nothing
            }
            RepeatEdges(source, width, pad);
            FastBoxPair(source, target, width, pad, boxWidth / 2);
            std::swap(source, target);
        }
        pair = reinterpret_cast<uint32_t*>(source) + ptrdiff_t{2} * pad;
        auto* topOut = reinterpret_cast<uint32_t*>(ATarget.scanLine(y));
        auto* bottomOut = reinterpret_cast<uint32_t*>(ATarget.scanLine(next));
        for (int x = 0; x < width; ++x) {
            topOut[x] = pair[ptrdiff_t{2} * x];
        }
        if (next != y) {
            for (int x = 0; x < width; ++x) {
                bottomOut[x] = pair[2 * x + 1];
            }
        }
    }
}

// The running sums of the column pass; a wrapper, as vectors drop the register type's
// alignment attribute.
struct TColumnSum {
    __m128i V;
};

// Columns are blurred all at once: a running sum per column slides down the rows, so every
// access runs along a row in memory order, two pixels per register.
void FastBoxColumns(const QImage& ASource, QImage& ATarget, int ARadius,
                    std::vector<TColumnSum>& ASums)
{
    const int width = ASource.width();
    const int height = ASource.height();
    const int pairs = width / 2;
    const bool odd = width % 2 == 1;
    const TBox16 box(2 * ARadius + 1);
    const auto rowAt = [&](int AY) { return ASource.constScanLine(std::clamp(AY, 0, height - 1)); };
    std::fill(ASums.begin(), ASums.end(), TColumnSum{_mm_setzero_si128()});
    for (int i = -ARadius; i <= ARadius; ++i) {
        const uint8_t* line = rowAt(i);
        for (int p = 0; p < pairs; ++p) {
            ASums[p].V = _mm_add_epi16(ASums[p].V, Load2(line + TwoPixels * p));
        }
        if (odd) {
            ASums[pairs].V = _mm_add_epi16(ASums[pairs].V, Load1(line + TwoPixels * pairs));
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* target = ATarget.scanLine(y);
        const uint8_t* incoming = rowAt(y + ARadius + 1);
        const uint8_t* outgoing = rowAt(y - ARadius);
        for (int p = 0; p < pairs; ++p) {
            Store2(target + TwoPixels * p, box.Mean(ASums[p].V));
            ASums[p].V = _mm_add_epi16(
                ASums[p].V,
                _mm_sub_epi16(Load2(incoming + TwoPixels * p), Load2(outgoing + TwoPixels * p)));
        }
        if (odd) {
            Store1(target + TwoPixels * pairs, box.Mean(ASums[pairs].V));
            ASums[pairs].V = _mm_add_epi16(ASums[pairs].V,
                                           _mm_sub_epi16(Load1(incoming + TwoPixels * pairs),
                                                         Load1(outgoing + TwoPixels * pairs)));
        }
    }
}

#endif

// Three passes along the rows and three down the columns, each from one image into the other;
// six passes end where they started, so the result lands in the caller's pixels without a copy.
void BlurPasses(QImage& AImage, const std::array<int, 3>& AWidths, bool AFast)
{
    QImage other(AImage.size(), AImage.format());
    QImage* source = &AImage;
    QImage* target = &other;
#if defined(__SSE2__)
    std::vector<TColumnSum> sums(size_t(AImage.width() + 1) / 2);
    if (AFast) {
        FastBlurRows(*source, *target, AWidths);
        std::swap(source, target);
    }
#endif
    if (!AFast) {
        for (const int boxWidth : AWidths) {
            if (boxWidth > 1) {
                PlainBoxRows(*source, *target, boxWidth / 2);
                std::swap(source, target);
            }
        }
    }
    for (const int boxWidth : AWidths) {
        if (boxWidth <= 1) {
            continue; // a box of one pixel changes nothing
        }
#if defined(__SSE2__)
        if (AFast) {
            FastBoxColumns(*source, *target, boxWidth / 2, sums);
        } else {
            PlainBoxColumns(*source, *target, boxWidth / 2);
        }
#else
        PlainBoxColumns(*source, *target, boxWidth / 2);
#endif
        std::swap(source, target);
    }
    if (source != &AImage) {
        // Only when some box was a single pixel: the count of passes was odd.
        for (int y = 0; y < AImage.height(); ++y) {
            std::memcpy(AImage.scanLine(y), source->constScanLine(y), size_t(AImage.width()) * 4);
        }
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
    const bool fast
        = HasFastPath && *std::max_element(widths.begin(), widths.end()) <= MaxFastBoxWidth;
    BlurPasses(AImage, widths, fast);
}

} // namespace grabwire
