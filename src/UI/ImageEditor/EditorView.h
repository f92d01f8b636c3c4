#pragma once

#include "Utils/Graphics.h"

#include <QSize>

#include <cstdint>

namespace grabwire {

// The scroll range and position along one axis, in client pixels.
struct TScroll {
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Current = 0;
};

// The steps of the arrow keys (SmallInc) and of the page keys and the wheel (LargeInc).
struct TScrollOptions {
    int32_t SmallInc = 5;
    int32_t LargeInc = 50;
};

enum TFitMode : uint8_t { fmBest, fmWidth, fmHeight };

// The geometry of the editor's view: zoom, centring margin and scroll positions, and the mapping
// between image and client points that follows from them. Knows nothing of widgets.
class TEditorView {
public:
    static constexpr float AbsoluteMinScale = 0.1f;
    static constexpr float AbsoluteMaxScale = 10.0f;

    float Scale() const { return FScale; }
    float MinScale() const { return FMinScale; }
    float MaxScale() const { return FMaxScale; }
    int32_t ScaleIncrement() const { return FScaleIncrement; }
    void SetScaleIncrement(int32_t AValue);
    // Accepts only limits from 0.1 to 10 that keep MinScale <= MaxScale; true when accepted.
    bool SetMinScale(float AValue);
    bool SetMaxScale(float AValue);

    const TPoint& TopLeft() const { return FTopLeft; }
    const TScroll& HScroll() const { return FHScroll; }
    const TScroll& VScroll() const { return FVScroll; }
    QSize ClientSize() const { return FClient; }
    QSize ImageSize() const { return FImage; }
    void SetClientSize(const QSize& AValue) { FClient = AValue; }
    void SetImageSize(const QSize& AValue) { FImage = AValue; }

    TPoint BitmapToClient(const TPoint& APoint, bool ADoFloor) const;
    TPoint ClientToBitmap(const TPoint& APoint, bool ADoFloor, bool ATrim) const;

    // Centres an image smaller than the client and sets the scroll ranges; H and V become the
    // scroll positions unless they are -1; both positions are clamped into their ranges.
    void UpdateLayout(int32_t H, int32_t V);
    // Zooms to AValue clamped into the limits, keeping the image point under the client's centre
    // where it was. False when the factor did not change.
    bool SetScale(float AValue);
    float IncScaleValue() const;
    float DecScaleValue() const;
    float FitScaleValue(TFitMode AMode) const;
    // Sets the positions of the axes named, clamped into their ranges.
    void ScrollTo(int32_t HNewPos, int32_t VNewPos, bool AHorz, bool AVert);

    // The zoom factor after one wheel step with Shift held: quarters up to 2, whole factors above.
    static float WheelZoomIn(float AScale);
    static float WheelZoomOut(float AScale);

private:
    QSize FImage;
    QSize FClient{305, 305};
    float FScale = 1.0f;
    float FMinScale = AbsoluteMinScale;
    float FMaxScale = AbsoluteMaxScale;
    int32_t FScaleIncrement = 10;
    TPoint FTopLeft;
    TScroll FHScroll;
    TScroll FVScroll;
};

} // namespace grabwire
