#include "Utils/Graphics.h"

#include "Utils/Logger.h"

#include <cmath>
#include <cstdlib>

namespace grabwire {

namespace {

constexpr bool IsDashOn(int32_t C)
{
    return (C / 4) % 2 == 0;
}

QRgb* MapLine(QImage& ABitmap, int32_t Y)
{
    auto* line = reinterpret_cast<QRgb*>(ABitmap.scanLine(Y));
    if (!line) {
        throw EGraphicsError(QStringLiteral("The bitmap cannot be mapped"));
    }
    return line;
}

// Inverts one pixel, reading it as plain ARGB whatever the storage format.
void InvertPixel(QImage& ABitmap, int32_t X, int32_t Y)
{
    switch (ABitmap.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32: {
        QRgb& pixel = MapLine(ABitmap, Y)[X];
        pixel = InvertColor(pixel);
        break;
    }
    case QImage::Format_ARGB32_Premultiplied: {
        // The result is opaque, so its premultiplied form is the plain one.
        QRgb& pixel = MapLine(ABitmap, Y)[X];
        pixel = InvertColor(qUnpremultiply(pixel));
        break;
    }
    default:
        ABitmap.setPixel(X, Y, InvertColor(ABitmap.pixel(X, Y)));
        break;
    }
}

bool Between(int64_t AValue, int64_t ABound1, int64_t ABound2)
{
    return AValue >= std::min(ABound1, ABound2) && AValue <= std::max(ABound1, ABound2);
}

} // namespace

int32_t RoundHalfEven(double AValue)
{
    // The default floating-point rounding mode is to nearest, ties to even.
    return static_cast<int32_t>(std::nearbyint(AValue));
}

void DrawSelectionRect(QImage& ABitmap, const TRect& R)
{
    const int32_t width = ABitmap.width();
    const int32_t height = ABitmap.height();
    const bool topInside = R.Top >= 0 && R.Top <= height - 1;
    const bool bottomInside = R.Bottom != R.Top && R.Bottom >= 0 && R.Bottom <= height - 1;
    for (int32_t x = std::max(R.Left, 0); x <= std::min(R.Right, width - 1); ++x) {
        if (!IsDashOn(x)) {
            continue;
        }
        if (topInside) {
            InvertPixel(ABitmap, x, R.Top);
        }
        if (bottomInside) {
            InvertPixel(ABitmap, x, R.Bottom);
        }
    }
    const bool leftInside = R.Left >= 0 && R.Left <= width - 1;
    const bool rightInside = R.Right != R.Left && R.Right >= 0 && R.Right <= width - 1;
    for (int32_t y = std::max(R.Top, 0); y <= std::min(R.Bottom, height - 1); ++y) {
        if (!IsDashOn(y)) {
            continue;
        }
        if (leftInside) {
            InvertPixel(ABitmap, R.Left, y);
        }
        if (rightInside) {
            InvertPixel(ABitmap, R.Right, y);
        }
    }
}

void DrawSelectionLineH(QImage& ABitmap, int32_t X1, int32_t X2, int32_t Y)
{
    if (ABitmap.isNull()) {
        return;
    }
    Y = std::clamp(Y, 0, ABitmap.height() - 1);
    int32_t i = std::max(std::min(X1, X2), 0);
    try {
        for (; i <= std::min(std::max(X1, X2), ABitmap.width() - 1); ++i) {
            if (IsDashOn(i)) {
                InvertPixel(ABitmap, i, Y);
            }
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral("TBitmapFHelper.DrawSelectionLineH Y: %d i:%d"), {Y, i});
    }
}

void DrawSelectionLineV(QImage& ABitmap, int32_t Y1, int32_t Y2, int32_t X)
{
    if (ABitmap.isNull()) {
        return;
    }
    X = std::clamp(X, 0, ABitmap.width() - 1);
    int32_t i = std::max(std::min(Y1, Y2), 0);
    try {
        for (; i <= std::min(std::max(Y1, Y2), ABitmap.height() - 1); ++i) {
            if (IsDashOn(i)) {
                InvertPixel(ABitmap, X, i);
            }
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral("TBitmapFHelper.DrawSelectionLineV X: %d i:%d"), {X, i});
    }
}

TPoint LineIntersection(const TPoint& A1, const TPoint& A2, const TPoint& B1, const TPoint& B2)
{
    // 64-bit products: the cross terms of two 32-bit coordinates overflow 32 bits.
    const int64_t dA1 = int64_t(A1.y()) - A2.y();
    const int64_t dA2 = int64_t(A2.x()) - A1.x();
    const int64_t dB1 = int64_t(B1.y()) - B2.y();
    const int64_t dB2 = int64_t(B2.x()) - B1.x();
    const int64_t cA = int64_t(A2.x()) * A1.y() - int64_t(A2.y()) * A1.x();
    const int64_t cB = int64_t(B2.x()) * B1.y() - int64_t(B2.y()) * B1.x();
    if (dA1 * dB2 == dA2 * dB1) {
        throw EGraphicsError(QStringLiteral("Parallel lines"));
    }
    const int64_t y = RoundHalfEven(double(dA1 * cB - cA * dB1) / double(dA1 * dB2 - dA2 * dB1));
    const QString noIntersection = QStringLiteral("Don't intersect");
    if (!Between(y, A1.y(), A2.y()) || !Between(y, B1.y(), B2.y())) {
        throw EGraphicsError(noIntersection);
    }
    const int64_t x = A1.y() == A2.y() ? RoundHalfEven(double(cB - dB2 * y) / double(dB1))
                                       : RoundHalfEven(double(cA - dA2 * y) / double(dA1));
    if (!Between(x, A1.x(), A2.x()) || !Between(x, B1.x(), B2.x())) {
        throw EGraphicsError(noIntersection);
    }
    return TPoint(int32_t(x), int32_t(y));
}

} // namespace grabwire
