/*
 * Ties image and client points together: client = image * scale + margin - scroll, and the
 * reverse. The size setters only store their value, so UpdateLayout must run after them before
 * margin and scroll ranges fit; SetScale runs it by itself. The step, fit and wheel methods change
 * nothing and return a factor for the caller to apply.
 */
#include "UI/ImageEditor/EditorView.h"

#include "UI/ImageEditor/EditorHost.h"

#include <algorithm>
#include <cmath>

namespace grabwire {

void TEditorView::SetScaleIncrement(int32_t AValue)
{
    FScaleIncrement = std::clamp(AValue, 0, 100);
}

// The current scale is not touched; a new limit takes effect at the next SetScale.
bool TEditorView::SetMinScale(float AValue)
{
    if (AValue < AbsoluteMinScale || AValue > AbsoluteMaxScale || AValue > FMaxScale) {
        return false;
    }
    FMinScale = AValue;
    return true;
}

bool TEditorView::SetMaxScale(float AValue)
{
    if (AValue < AbsoluteMinScale || AValue > AbsoluteMaxScale || AValue < FMinScale) {
        return false;
    }
    FMaxScale = AValue;
    return true;
}

TPoint TEditorView::BitmapToClient(const TPoint& APoint, bool ADoFloor) const
{
    return MapBitmapToClient(APoint, ADoFloor, FScale, FImage, FTopLeft,
                             TPoint(FHScroll.Current, FVScroll.Current));
}

TPoint TEditorView::ClientToBitmap(const TPoint& APoint, bool ADoFloor, bool ATrim) const
{
    const double s = FScale;
    const double fx = (APoint.x() + FHScroll.Current - FTopLeft.x()) / s;
    const double fy = (APoint.y() + FVScroll.Current - FTopLeft.y()) / s;
    int32_t x = int32_t(ADoFloor ? std::floor(fx) : std::ceil(fx));
    int32_t y = int32_t(ADoFloor ? std::floor(fy) : std::ceil(fy));
    if (ATrim) {
        // The bound is the width itself, so a point right of an image 100 wide gives 100, not 99.
        x = std::clamp(x, 0, FImage.width());
        y = std::clamp(y, 0, FImage.height());
    }
    return {x, y};
}

void TEditorView::UpdateLayout(int32_t H, int32_t V)
{
    const double w = double(FImage.width()) * FScale;
    const double h = double(FImage.height()) * FScale;
    // On each axis the margin or the scroll range is zero: in a client 300 wide, an image scaled
    // to 200 gets margin 50 and Max 0, one scaled to 500 gets margin 0 and Max 200.
    FTopLeft = TPoint(int32_t(std::floor(std::max(0.0, (FClient.width() - w) / 2))),
                      int32_t(std::floor(std::max(0.0, (FClient.height() - h) / 2))));
    FHScroll.Min = 0;
    FVScroll.Min = 0;
    FHScroll.Max = int32_t(std::floor(std::max(0.0, w - FClient.width())));
    FVScroll.Max = int32_t(std::floor(std::max(0.0, h - FClient.height())));
    if (H != -1) {
        FHScroll.Current = H;
    }
    if (V != -1) {
        FVScroll.Current = V;
    }
    FHScroll.Current = std::clamp(FHScroll.Current, FHScroll.Min, FHScroll.Max);
    FVScroll.Current = std::clamp(FVScroll.Current, FVScroll.Min, FVScroll.Max);
}

bool TEditorView::SetScale(float AValue)
{
    const float x = std::clamp(AValue, FMinScale, FMaxScale);
    if (x == FScale) {
        return false;
    }
    const double halfW = FClient.width() / 2.0;
    const double halfH = FClient.height() / 2.0;
    // The image point under the client's centre, taken while scale, margin and scroll still belong
    // together. Client 300, scroll 50, scale 1: cx = 200.
    const double cx = std::round((halfW + FHScroll.Current - FTopLeft.x()) / FScale);
    const double cy = std::round((halfH + FVScroll.Current - FTopLeft.y()) / FScale);
    FScale = x;
    // The first call yields the margin for the new scale, which h and v need; the second applies
    // them within the new ranges. Going on to scale 2, h = 400 - 150 = 250, and point 200 stays
    // centred.
    UpdateLayout(-1, -1);
    const auto h = int32_t(std::trunc(std::round(cx * x) - halfW + FTopLeft.x()));
    const auto v = int32_t(std::trunc(std::round(cy * x) - halfH + FTopLeft.y()));
    UpdateLayout(h, v);
    return true;
}

float TEditorView::IncScaleValue() const
{
    // Bounded by the absolute limit only; SetScale applies the adjustable ones.
    return std::min(FScale + static_cast<float>(FScaleIncrement) / 100.0f, AbsoluteMaxScale);
}

float TEditorView::DecScaleValue() const
{
    return std::max(FScale - static_cast<float>(FScaleIncrement) / 100.0f, AbsoluteMinScale);
}

float TEditorView::FitScaleValue(TFitMode AMode) const
{
    // Without this an empty image would mean dividing by zero.
    if (FImage.isEmpty()) {
        return FScale;
    }
    const float byWidth = float(FClient.width()) / float(FImage.width());
    const float byHeight = float(FClient.height()) / float(FImage.height());
    switch (AMode) {
    case fmWidth:
        return byWidth;
    case fmHeight:
        return byHeight;
    case fmBest:
        break;
    }
    // The smaller ratio shows the whole image: 600 x 800 in a client of 300 x 200 gives 0.5 and
    // 0.25, so 0.25.
    return std::min(byWidth, byHeight);
}

void TEditorView::ScrollTo(int32_t HNewPos, int32_t VNewPos, bool AHorz, bool AVert)
{
    if (AHorz) {
        FHScroll.Current = std::clamp(HNewPos, FHScroll.Min, FHScroll.Max);
    }
    if (AVert) {
        FVScroll.Current = std::clamp(VNewPos, FVScroll.Min, FVScroll.Max);
    }
}

float TEditorView::WheelZoomIn(float AScale)
{
    // Computed in double from the single-precision factor, as the quarter steps need the
    // truncated percentage of the stored value.
    const double s = AScale;
    double next = 0;
    if (s >= 0 && s <= 1.99) {
        // The percentage is cut down to whole quarters in integers on purpose.
        const int32_t quarters = int32_t(std::trunc(s * 100)) / 25 * 25;
        next = double(quarters) / 100 + 0.25;
    } else {
        // From just under 2 upwards the step goes to the next whole factor: 2.5 becomes 3.
        next = std::trunc(s) + 1;
    }
    return float(std::min(next, 10.0));
}

float TEditorView::WheelZoomOut(float AScale)
{
    const double s = AScale;
    double next = 0;
    if (s >= 0 && s <= 2) {
        const int32_t quarters = int32_t(std::trunc(s * 100)) / 25 * 25;
        // The cut to a quarter comes before the step, so 1.1 goes to 1 and then 0.75; 0.25 would
        // reach 0 and is raised to 0.1 below.
        next = double(quarters) / 100 - 0.25;
    } else if (s >= 2.01 && s <= 3) {
        next = 2;
    } else {
        next = std::trunc(s) - 1;
    }
    return float(std::max(next, 0.1));
}

} // namespace grabwire
