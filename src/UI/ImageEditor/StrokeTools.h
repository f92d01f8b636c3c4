#pragma once

#include "UI/ImageEditor/GraphicObj.h"

#include <array>

namespace grabwire {

// AV snapped to the nearest of the horizontal, vertical and diagonal directions from AAnchor.
TPoint SnapToAngle(const TPoint& AAnchor, const TPoint& AV);

// A straight line between two points; Shift snaps it to 0, 45 or 90 degrees.
class TGOLine : public TGraphicObj {
public:
    using TGraphicObj::TGraphicObj;

    void SetLastPoint(const TPoint& AValue) override;
    int32_t MaxPointCount() const override { return 2; }
    std::optional<QRegion> CreateRegion() override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtLine; }
    void AddPoint(const TPoint& AP) override;
    void Resize(const TPoint& ANewPoint) override;
    const char* ClassName() const override { return "TGOLine"; }

protected:
    // The second end: the second point, or the cursor while only the first one exists.
    TPoint EndPoint() const;
};

// A line with a filled equilateral head at its second end.
class TGOArrow : public TGOLine {
public:
    using TGOLine::TGOLine;

    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtArrow; }
    void Assign(const TGraphicObj& ASource) override;
    const char* ClassName() const override { return "TGOArrow"; }

    // The head as last painted: tip, then the two back corners.
    const std::array<TPointF, 3>& ArrowPoints() const { return FArrowPoints; }

private:
    std::array<TPointF, 3> FArrowPoints{};
};

// A free-hand stroke of up to 4096 points with round joins.
class TGOPen : public TGraphicObj {
public:
    static constexpr int32_t MaxPenPoints = 4096;

    using TGraphicObj::TGraphicObj;

    int32_t MaxPointCount() const override { return MaxPenPoints; }
    std::optional<QRegion> CreateRegion() override;
    void PrepareCanvas(TBitmapCanvas& ABitmap) override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtPen; }
    int32_t PtNearKnot(const TPoint& /*APt*/) const override { return -1; }
    void AddPoint(const TPoint& AP) override;
    bool AfterComplete() override { return true; }
    void DoComplete() override;
    void PaintKnots(TBitmapCanvas& /*ABitmap*/) override { }
    const char* ClassName() const override { return "TGOPen"; }
};

// The highlighter: a flat vertical nib whose strokes are united at full opacity and laid over
// the picture once at half opacity, so crossings of one stroke are not darker.
class TGOMarker : public TGOPen {
public:
    using TGOPen::TGOPen;

    std::optional<QRegion> CreateRegion() override;
    TRect GetBoundsRect() const override;
    void PrepareCanvas(TBitmapCanvas& ABitmap) override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtMarker; }
    int32_t PtNearKnot(const TPoint& /*APt*/) const override { return -1; }
    void AddPoint(const TPoint& AP) override;
    const char* ClassName() const override { return "TGOMarker"; }
};

} // namespace grabwire
