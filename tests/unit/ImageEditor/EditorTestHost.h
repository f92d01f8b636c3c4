#pragma once

#include "UI/ImageEditor/EditorHost.h"
#include "UI/ImageEditor/ToolParams.h"

#include <QImage>

namespace grabwire::test {

// An editor stand-in with a settable zoom, scroll position and tool.
class TTestHost : public IEditorHost {
public:
    float GetScale() const override { return Scale; }
    TPoint BitmapToClient(const TPoint& APoint, bool ADoFloor) const override
    {
        return MapBitmapToClient(APoint, ADoFloor, Scale, ImageSize, TopLeft, Scroll);
    }
    TAlphaColor GetToolColor() const override { return ToolColor; }
    uint8_t GetToolSize() const override { return ToolSize; }
    QSize GetImageSize() const override { return ImageSize; }
    Qt::KeyboardModifiers GetModifiers() const override { return Modifiers; }
    void Invalidate() override { ++Repaints; }

    float Scale = 1.0f;
    QSize ImageSize{200, 100};
    TPoint TopLeft;
    TPoint Scroll;
    TAlphaColor ToolColor = PickerRed;
    uint8_t ToolSize = 1;
    int Repaints = 0;
    // The modifier keys of the input the objects are handling.
    Qt::KeyboardModifiers Modifiers;
};

// Holds modifier keys on a host while it lives; the keys held before come back at its end.
class THeldKeys {
public:
    THeldKeys(TTestHost& AHost, Qt::KeyboardModifiers AKeys)
        : FHost(AHost)
        , FPrevious(AHost.Modifiers)
    {
        FHost.Modifiers = AKeys;
    }
    ~THeldKeys() { FHost.Modifiers = FPrevious; }
    THeldKeys(const THeldKeys&) = delete;
    THeldKeys& operator=(const THeldKeys&) = delete;

private:
    TTestHost& FHost;
    Qt::KeyboardModifiers FPrevious;
};

// An opaque image of one colour, in the editor's pixel format.
inline QImage MakeImage(int AWidth, int AHeight, TAlphaColor AColor = 0xFFFFFFFF)
{
    QImage image(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(AColor));
    return image;
}

inline TAlphaColor PixelAt(const QImage& AImage, int X, int Y)
{
    return AImage.pixel(X, Y);
}

} // namespace grabwire::test
