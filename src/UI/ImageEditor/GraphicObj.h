#pragma once

#include "UI/ImageEditor/BitmapCanvas.h"
#include "UI/ImageEditor/EditorHost.h"
#include "Utils/Graphics.h"

#include <QImage>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace grabwire {

// The drawing-object kinds, which are also the editor's tools.
enum TGraphic : uint8_t {
    gtLine,
    gtArrow,
    gtPen,
    gtRectangle,
    gtEllipse,
    gtTextBalloon,
    gtCrop,
    gtMarker,
    gtBlur,
    gtText,
    gtNumber,
    gtNone,
    gtImage
};

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// An object's defining points in order, in bitmap coordinates. Out-of-range indices read (0, 0)
// and are otherwise ignored.
class TPointList {
public:
    int32_t Count() const { return int32_t(FItems.size()); }
    TPoint GetItem(int32_t AIndex) const;
    void SetItem(int32_t AIndex, const TPoint& AValue);
    int32_t AddItem(const TPoint& AValue);
    void InsertItem(int32_t AIndex, const TPoint& AValue);
    void RemoveItem(int32_t AIndex);
    void Clear() { FItems.clear(); }
    void Assign(const TPointList& ASource) { FItems = ASource.FItems; }

    TPoint operator[](int32_t AIndex) const { return GetItem(AIndex); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }

private:
    bool Valid(int32_t AIndex) const { return AIndex >= 0 && AIndex < Count(); }

    std::vector<TPoint> FItems;
};

class TGraphicObj;
using TNotifyEvent = std::function<void(TGraphicObj* ASender)>;

// The base of every drawing object: its points, the completion protocol, painting with knots,
// hit regions in client coordinates, moving, scaling and re-basing.
class TGraphicObj {
public:
    explicit TGraphicObj(IEditorHost* AParent);
    virtual ~TGraphicObj();
    TGraphicObj(const TGraphicObj&) = delete;
    TGraphicObj& operator=(const TGraphicObj&) = delete;

    virtual void SetLastPoint(const TPoint& AValue);
    virtual void SetSelected(bool AValue);
    virtual void SetSize(uint8_t AValue);
    virtual void SetText(const QString& AValue);
    virtual int32_t MaxPointCount() const = 0;
    virtual std::optional<QRegion> CreateRegion() = 0;
    virtual TRect GetBoundsRect() const;
    virtual void PrepareCanvas(TBitmapCanvas& ABitmap);
    virtual void DoPaint(TBitmapCanvas& ABitmap) = 0;
    virtual TGraphic GraphicType() const = 0;
    virtual void Assign(const TGraphicObj& ASource);
    virtual bool EmptyArea() const;
    virtual int32_t PtNearKnot(const TPoint& APt) const;
    virtual void DeleteRegion();
    virtual void AddPoint(const TPoint& AP);
    virtual bool AfterComplete();
    virtual void DoComplete();
    virtual void Resize(const TPoint& ANewPoint);
    virtual void Translate(double AScale);
    virtual void Translate(const TPoint& ACursor);
    virtual void Translate(const TRect& ARect);
    virtual void Paint(QPainter& ACanvas);
    virtual void Paint(QImage& ABitmap);
    virtual void PaintKnot(int32_t X, int32_t Y, TBitmapCanvas& ABitmap);
    virtual void PaintKnots(TBitmapCanvas& ABitmap);

    // The class's own name ("TGOLine"), by which lists search and objects are created.
    virtual const char* ClassName() const = 0;

    IEditorHost* Parent() const { return FParent; }
    void SetParent(IEditorHost* AParent) { FParent = AParent; }
    TPointList& PointList() { return FPointList; }
    const TPointList& PointList() const { return FPointList; }
    TPoint LastPoint() const { return FLastPoint; }
    TPoint MovePoint() const { return FMovePoint; }
    void SetMovePoint(const TPoint& AValue) { FMovePoint = AValue; }
    int32_t ResizeKnot() const { return FResizeKnot; }
    void SetResizeKnot(int32_t AValue) { FResizeKnot = AValue; }
    bool Completed() const { return FCompleted; }
    void SetCompleted(bool AValue) { FCompleted = AValue; }
    bool Selected() const { return FSelected; }
    // The hit area in client coordinates, built on first use; null while the object cannot be hit.
    const QRegion* Region();
    const TNotifyEvent& OnComplete() const { return FOnComplete; }
    void SetOnComplete(TNotifyEvent AValue) { FOnComplete = std::move(AValue); }
    const QString& Text() const { return FText; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue) { FAlignment = AValue; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor AValue) { FColor = AValue; }
    uint8_t Size() const { return FSize; }
    TRect BoundsRect() const { return GetBoundsRect(); }

protected:
    // Sets FCompleted from the point count and raises OnComplete when it became true.
    void UpdateCompleted();
    void RaiseOnComplete();
    // The band of the segment P1-P2 (bitmap points) for a line of AWidth, in client coordinates.
    QRegion LineRegion(const TPoint& P1, const TPoint& P2, int32_t AWidth) const;

    float Scale() const;
    TPoint ToClient(const TPoint& APoint, bool ADoFloor) const;
    QSize ImageSize() const;
    // The modifier keys of the editor's input at hand; none without an editor.
    Qt::KeyboardModifiers Modifiers() const;
    bool IsShiftDown() const { return Modifiers().testFlag(Qt::ShiftModifier); }
    bool IsCtrlDown() const { return Modifiers().testFlag(Qt::ControlModifier); }
    bool IsAltDown() const { return Modifiers().testFlag(Qt::AltModifier); }

    IEditorHost* FParent;
    TPointList FPointList;
    TPoint FLastPoint;
    TPoint FMovePoint;
    int32_t FResizeKnot = -1;
    bool FCompleted = false;
    std::optional<QRegion> FRegion;
    TNotifyEvent FOnComplete;
    QString FText;
    TAlignment FAlignment = taCenter;
    TAlphaColor FColor = 0;
    uint8_t FSize = 1;
    bool FSelected = false;
};

} // namespace grabwire
