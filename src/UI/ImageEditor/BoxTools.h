#pragma once

#include "UI/ImageEditor/GraphicObj.h"

namespace grabwire {

// A box drawn from corner to corner: Ctrl fills it, Alt grows it from its centre, Shift keeps
// it square while drawing and keeps its proportions while resizing. Points once complete:
// 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
class TGORectangle : public TGraphicObj {
public:
    using TGraphicObj::TGraphicObj;

    void SetLastPoint(const TPoint& AValue) override;
    int32_t MaxPointCount() const override { return 4; }
    std::optional<QRegion> CreateRegion() override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtRectangle; }
    void Assign(const TGraphicObj& ASource) override;
    void AddPoint(const TPoint& AP) override;
    bool AfterComplete() override;
    void Resize(const TPoint& ANewPoint) override;
    void Translate(double AScale) override;
    void Translate(const TPoint& ACursor) override;
    void Translate(const TRect& ARect) override;
    const char* ClassName() const override { return "TGORectangle"; }

    bool Filled() const { return FFilled; }
    void SetFilled(bool AValue) { FFilled = AValue; }
    const TRect& OrigRect() const { return FOrigRect; }

protected:
    // The box: point 0 to point 2, or to the cursor while it is being drawn; normalized.
    TRect BoxRect() const;
    // The fill while a resize drag runs: Ctrl toggles the fill the box had before the drag.
    void UpdateFillForResize();

    TPoint FCenterPoint;
    bool FCentric = false;
    bool FFilled = false;
    TRect FOrigRect;
    bool FInvertFilled = false;
};

// An ellipse inscribed in its box; its points are the box's edge midpoints: 0 left, 1 right,
// 2 top, 3 bottom. It resizes incrementally from its current points.
class TGOEllipse : public TGORectangle {
public:
    using TGORectangle::TGORectangle;

    std::optional<QRegion> CreateRegion() override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtEllipse; }
    void AddPoint(const TPoint& AP) override;
    void Resize(const TPoint& ANewPoint) override;
    const char* ClassName() const override { return "TGOEllipse"; }

    // (p0.X, p2.Y, p1.X, p3.Y), not normalized; empty while fewer than four points exist.
    TRect GetEllipseRect() const;
};

// A box of the picture shown through a Gaussian blur strong enough to make text unreadable.
class TGOBlur : public TGORectangle {
public:
    using TGORectangle::TGORectangle;

    std::optional<QRegion> CreateRegion() override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtBlur; }
    const char* ClassName() const override { return "TGOBlur"; }
};

// The crop tool's frame: a translucent veil outside the box and guide lines across the picture
// at its edges. It never becomes part of the picture.
class TGOCrop : public TGORectangle {
public:
    using TGORectangle::TGORectangle;

    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtCrop; }
    const char* ClassName() const override { return "TGOCrop"; }
};

} // namespace grabwire
