#pragma once

#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/TextLayout.h"

#include <QImage>

#include <memory>

namespace grabwire {

class TGraphicObjectList;

// A numbered marker: a filled circle around its number with an optional pointed tail towards an
// anchor. Point 0 is the circle's centre, point 1 the release point of the drawing drag; the one
// knot is the anchor. The markers of a picture are numbered in creation order (ReAssignNumbers).
class TGONumber : public TGraphicObj {
public:
    // The number of a marker not yet numbered; it sorts after every real number.
    static constexpr int32_t PlaceholderNumber = 10000;

    using TGraphicObj::TGraphicObj;

    void SetLastPoint(const TPoint& AValue) override;
    void SetSize(uint8_t AValue) override;
    int32_t MaxPointCount() const override { return 2; }
    std::optional<QRegion> CreateRegion() override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtNumber; }
    void Assign(const TGraphicObj& ASource) override;
    bool EmptyArea() const override { return false; }
    int32_t PtNearKnot(const TPoint& APt) const override;
    void AddPoint(const TPoint& AP) override;
    bool AfterComplete() override;
    void Resize(const TPoint& ANewPoint) override;
    void Translate(double AScale) override;
    void Translate(const TPoint& ACursor) override;
    void Translate(const TRect& ARect) override;
    void PaintKnots(TBitmapCanvas& ABitmap) override;
    const char* ClassName() const override { return "TGONumber"; }

    TPoint AnchorPoint() const { return FAnchorPoint; }
    bool MoveAnchor() const { return FMoveAnchor; }
    int32_t Number() const { return FNumber; }
    void SetNumber(int32_t AValue);

    // The circle's box: around the number's text, grown by the text offset; it grows with the
    // number of digits.
    TRect GetEllipseRect() const;
    // The number laid out from R's top-left, white on a dark colour and black on a light one.
    std::unique_ptr<TTextLayout> CreateNumberLayout(const QRectF& R) const;

private:
    TPoint FAnchorPoint;
    bool FMoveAnchor = true;
    int32_t FNumber = PlaceholderNumber;
};

// A picture pasted onto the image: it lies with its top-left corner at point 0 and can be moved,
// not resized. The object owns its copy of the picture.
class TGOImage : public TGraphicObj {
public:
    using TGraphicObj::TGraphicObj;

    int32_t MaxPointCount() const override { return 1; }
    std::optional<QRegion> CreateRegion() override;
    TRect GetBoundsRect() const override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtImage; }
    void Assign(const TGraphicObj& ASource) override;
    int32_t PtNearKnot(const TPoint& /*APt*/) const override { return -1; }
    void AddPoint(const TPoint& AP) override;
    bool AfterComplete() override { return true; }
    void DoComplete() override;
    void Translate(double AScale) override;
    using TGraphicObj::Translate;
    void PaintKnots(TBitmapCanvas& /*ABitmap*/) override { }
    const char* ClassName() const override { return "TGOImage"; }

    const QImage& Image() const { return FImage; }
    // Stores a copy of AValue.
    void SetImage(const QImage& AValue);

private:
    QImage FImage;
};

// Numbers the markers of AObjects 1, 2, 3 ... in the order of their current numbers, closing the
// gap a deleted one left. A marker in progress that is not in the list yet (AInProgress) shows
// the next number.
void ReAssignNumbers(const TGraphicObjectList& AObjects, TGraphicObj* AInProgress = nullptr);

} // namespace grabwire
