/*
 * Maps an image point to client coordinates: clamp it into the image, scale it, then add the
 * margin less the scroll position.
 */
#include "UI/ImageEditor/EditorHost.h"

#include <algorithm>
#include <cmath>

namespace grabwire {

TPoint MapBitmapToClient(const TPoint& APoint, bool ADoFloor, float AScale, const QSize& AImage,
                         const TPoint& ATopLeft, const TPoint& AScroll)
{
    const int32_t x = std::clamp(APoint.x(), 0, std::max(AImage.width() - 1, 0));
    const int32_t y = std::clamp(APoint.y(), 0, std::max(AImage.height() - 1, 0));
    const double s = AScale;
    const TPoint offset = ATopLeft - AScroll;
    if (ADoFloor) {
        return TPoint(int32_t(std::floor(s * x)), int32_t(std::floor(s * y))) + offset;
    }
    // At scale 1.5, pixel 1 runs from floor(1.5) = 1 to ceil(3.0) = 3.
    return TPoint(int32_t(std::ceil(s * (x + 1))), int32_t(std::ceil(s * (y + 1)))) + offset;
}

} // namespace grabwire
