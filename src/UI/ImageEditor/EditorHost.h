#pragma once

#include "Utils/Graphics.h"

#include <QSize>
#include <Qt>

#include <cstdint>

namespace grabwire {

// What a drawing object needs from the editor control it belongs to: the zoom, the mapping of
// image points to the control's client area, the tool colour and size for new objects, the
// size of the image and the modifier keys of the input at hand. The editor control implements
// it; objects never own it.
class IEditorHost {
public:
    // Client pixels per image pixel.
    virtual float GetScale() const = 0;
    // An image point in client coordinates: the lower form (ADoFloor true) is the pixel's
    // top-left corner, the upper form the position just past its bottom-right corner.
    virtual TPoint BitmapToClient(const TPoint& APoint, bool ADoFloor) const = 0;
    virtual TAlphaColor GetToolColor() const = 0;
    virtual uint8_t GetToolSize() const = 0;
    virtual QSize GetImageSize() const = 0;
    // The modifier keys of the mouse or key event being handled (Shift constrains, Ctrl fills,
    // Alt grows from the centre), so a key pressed or released during a drag counts from the
    // next step of that drag.
    virtual Qt::KeyboardModifiers GetModifiers() const = 0;
    // Repaints the control; the text caret asks for it at every blink.
    virtual void Invalidate() = 0;

protected:
    ~IEditorHost() = default;
};

// The editor's mapping for a zoom AScale, the image's client position ATopLeft (its centring
// margin) and the scroll position AScroll. The point is first clamped into the image.
TPoint MapBitmapToClient(const TPoint& APoint, bool ADoFloor, float AScale, const QSize& AImage,
                         const TPoint& ATopLeft, const TPoint& AScroll);

} // namespace grabwire
