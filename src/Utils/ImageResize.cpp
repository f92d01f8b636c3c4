#include "Utils/ImageResize.h"

namespace grabwire {

QImage ResizeToBox(const QImage& ABitmap, int AMaxWidth, int AMaxHeight)
{
    QImage copy = ABitmap.copy();
    const int width = copy.width();
    const int height = copy.height();
    if (width <= AMaxWidth && height <= AMaxHeight) {
        return copy;
    }
    const float rw = static_cast<float>(AMaxWidth) / static_cast<float>(width);
    const float rh = static_cast<float>(AMaxHeight) / static_cast<float>(height);
    const float scale = rw > rh ? rw : rh;
    const int newWidth = static_cast<int>(static_cast<float>(width) * scale);
    const int newHeight = static_cast<int>(static_cast<float>(height) * scale);
    return copy.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace grabwire
