#include "UI/ImageEditor/EditorComposer.h"

#include "UI/ImageEditor/EditorHost.h"
#include "UI/ImageEditor/GraphicFactory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace grabwire {

namespace {

QImage EditorCopy(const QImage& AImage)
{
    if (AImage.format() == QImage::Format_ARGB32_Premultiplied) {
        return AImage.copy();
    }
    return AImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool SameArea(const QImage& A, const QImage& B)
{
    if (A.size() != B.size() || A.format() != B.format()) {
        return false;
    }
    const auto rowBytes = std::size_t(A.width()) * 4;
    for (int y = 0; y < A.height(); ++y) {
        if (std::memcmp(A.constScanLine(y), B.constScanLine(y), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

void PutArea(QImage& ATarget, const QPoint& AAt, const QImage& ASource)
{
    const auto rowBytes = std::size_t(ASource.width()) * 4;
    for (int y = 0; y < ASource.height(); ++y) {
        std::memcpy(ATarget.scanLine(AAt.y() + y) + std::size_t(AAt.x()) * 4,
                    ASource.constScanLine(y), rowBytes);
    }
}

// The pixels of AArea from ASource into the same place of ATarget, both of the same size.
void CopyArea(QImage& ATarget, const QImage& ASource, const QRect& AArea)
{
    const auto rowBytes = std::size_t(AArea.width()) * 4;
    const auto offset = std::size_t(AArea.left()) * 4;
    for (int y = AArea.top(); y <= AArea.bottom(); ++y) {
        std::memcpy(ATarget.scanLine(y) + offset, ASource.constScanLine(y) + offset, rowBytes);
    }
}

// The editor as the copied objects saw it when they were copied: they may paint on another thread
// while the real editor goes on.
class TFrozenHost final : public IEditorHost {
public:
    explicit TFrozenHost(const IEditorHost& AHost)
        : FScale(AHost.GetScale())
        , FColor(AHost.GetToolColor())
        , FSize(AHost.GetToolSize())
        , FImageSize(AHost.GetImageSize())
    {
    }

    float GetScale() const override { return FScale; }
    TPoint BitmapToClient(const TPoint& APoint, bool ADoFloor) const override
    {
        return ADoFloor ? APoint : APoint + TPoint(1, 1);
    }
    TAlphaColor GetToolColor() const override { return FColor; }
    uint8_t GetToolSize() const override { return FSize; }
    QSize GetImageSize() const override { return FImageSize; }
    Qt::KeyboardModifiers GetModifiers() const override { return {}; }
    void Invalidate() override { }

private:
    float FScale;
    TAlphaColor FColor;
    uint8_t FSize;
    QSize FImageSize;
};

// Copies of objects to be painted elsewhere, with the host they were copied under.
struct TObjectCopies {
    std::unique_ptr<TFrozenHost> Host;
    std::vector<std::unique_ptr<TGraphicObj>> Objects;

    void Add(const TGraphicObj& AObject)
    {
        if (!AObject.Completed()) {
            return;
        }
        if (!Host && AObject.Parent() != nullptr) {
            Host = std::make_unique<TFrozenHost>(*AObject.Parent());
        }
        std::unique_ptr<TGraphicObj> copy = CloneGraphicObj(AObject);
        if (copy) {
            copy->SetParent(Host.get());
            copy->SetCompleted(true);
            Objects.push_back(std::move(copy));
        }
    }
};

} // namespace

void TEditorComposer::Invalidate()
{
    FBelowValid = false;
}

void TEditorComposer::SetCaching(bool AValue)
{
    FCaching = AValue;
    Clear();
}

void TEditorComposer::Clear()
{
    FBelowValid = false;
    FBelowKey.clear();
    FBelow = QImage();
    FResult = QImage();
    FBlurs.clear();
}

std::vector<TEditorComposer::TLayerEntry>
TEditorComposer::BelowKey(const TGraphicObjectList& AObjects, const TGraphicObj* ACurrent) const
{
    std::vector<TLayerEntry> key;
    key.reserve(std::size_t(AObjects.Count()));
    AObjects.ForEach([&](TGraphicObj* AObject) {
        if (AObject != ACurrent && AObject->Completed()) {
            key.push_back({AObject, AObject->Selected()});
        }
        return false;
    });
    return key;
}

void TEditorComposer::ForgetBlursNotIn(const TGraphicObjectList& AObjects)
{
    for (auto it = FBlurs.begin(); it != FBlurs.end();) {
        if (AObjects.IndexOf(it->first) < 0) {
            it = FBlurs.erase(it);
        } else {
            ++it;
        }
    }
}

bool TEditorComposer::TryCachedBlur(TGraphicObj& AObject, QImage& ABitmap)
{
    // Only a settled, unselected blur paints nothing but its box, so only then can its result
    // stand in for the painting.
    if (!FCaching || AObject.GraphicType() != gtBlur || !AObject.Completed() || AObject.Selected()
        || AObject.PointList().Count() < 4
        || ABitmap.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    const TRect box = TRect(AObject.PointList()[0], AObject.PointList()[2]).Normalized();
    const QRect area = box.ToQRect() & ABitmap.rect();
    if (area.isEmpty()) {
        return false;
    }
    const QImage input = ABitmap.copy(area);
    auto found = FBlurs.find(&AObject);
    if (found != FBlurs.end() && found->second.Area == area
        && SameArea(found->second.Input, input)) {
        PutArea(ABitmap, area.topLeft(), found->second.Output);
        return true;
    }
    AObject.Paint(ABitmap);
    FBlurs[&AObject] = TBlurEntry{area, input, ABitmap.copy(area)};
    return true;
}

void TEditorComposer::PaintObject(TGraphicObj& AObject, QImage& ABitmap)
{
    if (!TryCachedBlur(AObject, ABitmap)) {
        AObject.Paint(ABitmap);
    }
}

const QImage& TEditorComposer::Compose(const QImage& AImage, const TGraphicObjectList& AObjects,
                                       TGraphicObj* ACurrent, const QRect& AArea)
{
    if (!FCaching) {
        FResult = EditorCopy(AImage);
        AObjects.ForEach([&](TGraphicObj* AObject) {
            if (AObject != ACurrent && AObject->Completed()) {
                AObject->Paint(FResult);
            }
            return false;
        });
        if (ACurrent) {
            ACurrent->Paint(FResult);
        }
        return FResult;
    }

    std::vector<TLayerEntry> key = BelowKey(AObjects, ACurrent);
    if (FBelowValid && AImage.cacheKey() == FImageKey && key.size() > FBelowKey.size()
        && std::equal(FBelowKey.begin(), FBelowKey.end(), key.begin())) {
        // Objects settled on top of what is kept (the one just drawn, when the next begins):
        // only they are painted, over the kept composition, in their order.
        for (std::size_t i = FBelowKey.size(); i < key.size(); ++i) {
            PaintObject(*const_cast<TGraphicObj*>(key[i].Object), FBelow);
        }
        FBelowKey = std::move(key);
    } else if (!FBelowValid || AImage.cacheKey() != FImageKey || key != FBelowKey) {
        ForgetBlursNotIn(AObjects);
        FBelow = EditorCopy(AImage);
        for (const TLayerEntry& entry : key) {
            PaintObject(*const_cast<TGraphicObj*>(entry.Object), FBelow);
        }
        FBelowKey = std::move(key);
        FImageKey = AImage.cacheKey();
        FBelowValid = true;
    }
    if (!ACurrent) {
        return FBelow;
    }
    QRect area = AArea.isNull() ? FBelow.rect() : AArea & FBelow.rect();
    if (ACurrent->GraphicType() == gtBlur && ACurrent->Completed()) {
        // A settled blur reads its whole box, wherever the screen ends.
        area = FBelow.rect();
    }
    if (FResult.size() != FBelow.size() || FResult.format() != FBelow.format()) {
        FResult = QImage(FBelow.size(), FBelow.format());
    }
    // The copy below the current object is restored only where it is looked at: a drag step
    // over a large picture then moves a screenful of pixels, not the whole picture.
    if (!area.isEmpty()) {
        CopyArea(FResult, FBelow, area);
    }
    PaintObject(*ACurrent, FResult);
    return FResult;
}

bool TEditorComposer::KeptBelow(const QImage& AImage, const TGraphicObjectList& AObjects,
                                TGraphicObj*& AAbove) const
{
    AAbove = nullptr;
    if (!FCaching || !FBelowValid || AImage.cacheKey() != FImageKey) {
        return false;
    }
    if (FBelowKey == BelowKey(AObjects, nullptr)) {
        return true;
    }
    TGraphicObj* last = AObjects.Count() > 0 ? AObjects[AObjects.Count() - 1] : nullptr;
    if (last && FBelowKey == BelowKey(AObjects, last)) {
        AAbove = last->Completed() ? last : nullptr;
        return true;
    }
    return false;
}

QImage TEditorComposer::Flatten(const QImage& AImage, const TGraphicObjectList& AObjects)
{
    TGraphicObj* above = nullptr;
    if (KeptBelow(AImage, AObjects, above)) {
        QImage result = FBelow.copy();
        if (above) {
            PaintObject(*above, result);
        }
        return result;
    }
    QImage result = EditorCopy(AImage);
    AObjects.ForEach([&](TGraphicObj* AObject) {
        if (AObject->Completed()) {
            PaintObject(*AObject, result);
        }
        return false;
    });
    return result;
}

std::function<QImage()> TEditorComposer::FlattenLater(const QImage& AImage,
                                                      const TGraphicObjectList& AObjects)
{
    auto copies = std::make_shared<TObjectCopies>();
    TGraphicObj* above = nullptr;
    const bool kept = KeptBelow(AImage, AObjects, above);
    if (kept && above) {
        copies->Add(*above);
    } else if (!kept) {
        AObjects.ForEach([&](TGraphicObj* AObject) {
            copies->Add(*AObject);
            return false;
        });
    }
    return [base = kept ? FBelow : AImage, copies = std::move(copies), kept] {
        QImage result = kept ? base.copy() : EditorCopy(base);
        for (const auto& object : copies->Objects) {
            object->Paint(result);
        }
        return result;
    };
}

} // namespace grabwire
