#include "UI/ImageEditor/EditorComposer.h"

#include "UI/ImageEditor/EditorHost.h"
#include "UI/ImageEditor/GraphicFactory.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace grabwire {

namespace {

// Above this many pixels, or this many objects to paint, a composition goes to the worker.
constexpr qint64 LargePicture = 1000000;
constexpr std::size_t ManyObjects = 64;
// Settled objects painted onto every frame until the worker has made them part of the kept
// composition; beyond these the frame shown last stands in meanwhile.
constexpr std::size_t FewAbove = 8;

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

bool Ready(const std::future<QImage>& AFuture)
{
    return AFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

template <typename T> bool IsPrefix(const std::vector<T>& APrefix, const std::vector<T>& AOf)
{
    return APrefix.size() <= AOf.size() && std::equal(APrefix.begin(), APrefix.end(), AOf.begin());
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

TEditorComposer::TEditorComposer() = default;

TEditorComposer::~TEditorComposer()
{
    CancelWork();
    {
        const std::lock_guard lock(FWorkLock);
        FStop = true;
        FNextWork = nullptr;
    }
    FWorkChanged.notify_all();
    if (FWorker.joinable()) {
        FWorker.join();
    }
}

void TEditorComposer::SetBeforeWork(std::function<void()> AValue)
{
    const std::lock_guard lock(FWorkLock);
    FBeforeWork = std::move(AValue);
}

void TEditorComposer::WorkerLoop()
{
    for (;;) {
        {
            std::function<void()> work;
            std::function<void()> before;
            {
                std::unique_lock lock(FWorkLock);
                FWorkChanged.wait(lock, [this] { return FStop || FNextWork; });
                if (FStop) {
                    return;
                }
                work = std::move(FNextWork);
                FNextWork = nullptr;
                before = FBeforeWork;
                FBusy = true;
            }
            if (before) {
                before();
            }
            work();
            // What the work held (the base, the copies) goes before it counts as done.
        }
        const std::lock_guard lock(FWorkLock);
        FBusy = false;
        FWorkChanged.notify_all();
    }
}

void TEditorComposer::Invalidate()
{
    FBelowValid = false;
    CancelWork();
}

void TEditorComposer::SetCaching(bool AValue)
{
    FCaching = AValue;
    Clear();
}

void TEditorComposer::Clear()
{
    CancelWork();
    FBelowValid = false;
    FBelowKey.clear();
    FBelow = QImage();
    FResult = QImage();
    FShown = TShown::Nothing;
    FBlurs.clear();
    const std::lock_guard lock(FWorkLock);
    FDone.reset();
}

TEditorComposer::TLayerKey TEditorComposer::BelowKey(const TGraphicObjectList& AObjects,
                                                     const TGraphicObj* ACurrent) const
{
    TLayerKey key;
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

bool TEditorComposer::OnWorker(const QSize& APicture, std::size_t AObjects) const
{
    switch (FWorkerUse) {
    case TComposeWorker::Never:
        return false;
    case TComposeWorker::Always:
        return true;
    case TComposeWorker::ForLargeWork:
        break;
    }
    return qint64(APicture.width()) * APicture.height() > LargePicture || AObjects > ManyObjects;
}

void TEditorComposer::ComposeBelowNow(const QImage& AImage, const TGraphicObjectList& AObjects,
                                      TLayerKey AKey)
{
    ForgetBlursNotIn(AObjects);
    // Nothing to paint: the picture itself is shared, not copied; the first object painted onto
    // it makes the copy.
    FBelow = AKey.empty() && AImage.format() == QImage::Format_ARGB32_Premultiplied
        ? AImage
        : EditorCopy(AImage);
    for (const TLayerEntry& entry : AKey) {
        PaintObject(*const_cast<TGraphicObj*>(entry.Object), FBelow);
    }
    FBelowKey = std::move(AKey);
    FImageKey = AImage.cacheKey();
    FBelowValid = true;
    if (FShown == TShown::Below) {
        FShown = TShown::Nothing;
    }
}

void TEditorComposer::StartWork(const QImage& ABase, const TLayerKey& AKey, std::size_t AFrom,
                                qint64 AImageKey)
{
    CancelWork();
    const uint64_t generation = ++FGeneration;
    auto copies = std::make_shared<TObjectCopies>();
    for (std::size_t i = AFrom; i < AKey.size(); ++i) {
        copies->Add(*AKey[i].Object);
    }
    FPending = TPendingWork{generation, AKey, AImageKey};
    // The base is held by the work until it ends, so this thread never paints into it meanwhile
    // (a write would copy it first). Only the latest work waits: an earlier one not begun yet is
    // replaced.
    auto work = [this, generation, base = ABase, copies = std::move(copies)] {
        const auto stale = [&] { return FGeneration.load() != generation; };
        if (stale()) {
            return;
        }
        QImage below
            = copies->Objects.empty() && base.format() == QImage::Format_ARGB32_Premultiplied
            ? base
            : EditorCopy(base);
        for (const auto& object : copies->Objects) {
            if (stale()) {
                return;
            }
            object->Paint(below);
        }
        {
            const std::lock_guard lock(FWorkLock);
            FDone = TDoneWork{generation, std::move(below)};
        }
        QMetaObject::invokeMethod(
            &FReceiver,
            [this] {
                if (TakeDone() && OnReady) {
                    OnReady();
                }
            },
            Qt::QueuedConnection);
    };
    {
        const std::lock_guard lock(FWorkLock);
        FNextWork = std::move(work);
    }
    FWorkChanged.notify_all();
    if (!FWorker.joinable()) {
        FWorker = std::thread([this] { WorkerLoop(); });
    }
}

void TEditorComposer::PrepareFrameBuffer(const QSize& ASize)
{
    if (FResult.size() == ASize || !OnWorker(ASize, 0) || ASize.isEmpty()) {
        return;
    }
    FResult = QImage();
    if (FShown == TShown::Frame) {
        FShown = TShown::Nothing;
    }
    if (FFrameBuffer.valid()) {
        // One under way is let finish: its end would be waited for here.
        if (FFrameBufferSize == ASize || !Ready(FFrameBuffer)) {
            return;
        }
        FFrameBuffer.get();
    }
    FFrameBufferSize = ASize;
    FFrameBuffer = std::async(std::launch::async, [ASize] {
        // Written once here, so the first frame that uses it does not wait for fresh memory.
        QImage frame(ASize, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        return frame;
    });
}

bool TEditorComposer::FrameBufferFits() const
{
    return FResult.size() == FBelow.size() && FResult.format() == FBelow.format();
}

void TEditorComposer::TakeFrameBuffer(bool AWait)
{
    if (!FFrameBuffer.valid() || FFrameBufferSize != FBelow.size()
        || (!AWait && !Ready(FFrameBuffer))) {
        return;
    }
    QImage frame = FFrameBuffer.get();
    if (frame.size() == FBelow.size() && frame.format() == FBelow.format()) {
        FResult = std::move(frame);
        if (FShown == TShown::Frame) {
            FShown = TShown::Nothing;
        }
    }
}

void TEditorComposer::CancelWork()
{
    FPending.reset();
    ++FGeneration;
}

bool TEditorComposer::TakeDone()
{
    std::optional<TDoneWork> done;
    {
        const std::lock_guard lock(FWorkLock);
        done.swap(FDone);
    }
    if (!done || !FPending || done->Generation != FPending->Generation) {
        return false;
    }
    FBelow = std::move(done->Below);
    FBelowKey = std::move(FPending->Key);
    FImageKey = FPending->ImageKey;
    FBelowValid = true;
    FPending.reset();
    if (FShown == TShown::Below) {
        FShown = TShown::Nothing;
    }
    return true;
}

void TEditorComposer::WaitForPending()
{
    // Work already dropped is waited for too: it may still hold what it was given.
    {
        std::unique_lock lock(FWorkLock);
        FWorkChanged.wait(lock, [this] { return !FNextWork && !FBusy; });
    }
    TakeDone();
}

bool TEditorComposer::ShownCovers(const QSize& ASize, const QRect& AArea) const
{
    switch (FShown) {
    case TShown::Nothing:
        return false;
    case TShown::Below:
        return FBelow.size() == ASize;
    case TShown::Frame:
        return FResult.size() == ASize && FShownArea.contains(AArea);
    }
    return false;
}

const QImage& TEditorComposer::Shown() const
{
    return FShown == TShown::Below ? FBelow : FResult;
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
        FShown = TShown::Nothing;
        return FResult;
    }

    TakeDone();
    TLayerKey key = BelowKey(AObjects, ACurrent);
    const qint64 imageKey = AImage.cacheKey();
    if (FPending && (FPending->ImageKey != imageKey || !IsPrefix(FPending->Key, key))) {
        CancelWork();
    }
    const QRect whole = AImage.rect();
    QRect area = AArea.isNull() ? whole : AArea & whole;
    const auto kept
        = [&] { return FBelowValid && FImageKey == imageKey && IsPrefix(FBelowKey, key); };

    if (!kept()) {
        // What lies below changed. A large composition is made on the worker while the frame
        // shown last, the picture before the change, stays on screen.
        const bool covered = ShownCovers(AImage.size(), area);
        if (OnWorker(AImage.size(), key.size()) && (covered || FPending)) {
            if (!FPending) {
                ForgetBlursNotIn(AObjects);
                StartWork(AImage, key, 0, imageKey);
            }
            if (covered) {
                return Shown();
            }
            WaitForPending();
        }
        if (!kept()) {
            CancelWork();
            ComposeBelowNow(AImage, AObjects, key);
        }
    }

    // Objects settled on top of what is kept (the one just drawn, when the next begins). Onto a
    // composition of its own they are painted in place; one still shared (with the picture, or
    // with work on another thread) would be copied first, which the worker does instead.
    std::size_t settled = key.size() - FBelowKey.size();
    if (settled > 0) {
        const bool copy = !FBelow.isDetached();
        const bool later = copy ? OnWorker(AImage.size(), settled)
                                : settled > FewAbove && OnWorker(QSize(), settled);
        if (later) {
            if (!FPending || FPending->Key.size() <= FBelowKey.size()) {
                StartWork(FBelow, key, FBelowKey.size(), imageKey);
            }
            if (settled > FewAbove) {
                // Too many to paint at every frame meanwhile.
                if (ShownCovers(AImage.size(), area)) {
                    return Shown();
                }
                WaitForPending();
                settled = key.size() - FBelowKey.size();
            }
        }
        if (!later || settled > FewAbove) {
            for (std::size_t i = FBelowKey.size(); i < key.size(); ++i) {
                PaintObject(*const_cast<TGraphicObj*>(key[i].Object), FBelow);
            }
            FBelowKey = key;
            settled = 0;
        }
    }

    if (!FrameBufferFits()) {
        TakeFrameBuffer(false);
        PrepareFrameBuffer(FBelow.size());
    }
    if (!ACurrent && settled == 0) {
        FShown = TShown::Below;
        return FBelow;
    }
    if (!FrameBufferFits()) {
        TakeFrameBuffer(true);
    }
    if (!FrameBufferFits()) {
        FResult = QImage(FBelow.size(), FBelow.format());
    }
    const auto readsBox = [](const TGraphicObj& AObject) {
        return AObject.GraphicType() == gtBlur && AObject.Completed();
    };
    // A settled blur reads its whole box, wherever the screen ends.
    if (ACurrent && readsBox(*ACurrent)) {
        area = whole;
    }
    for (std::size_t i = key.size() - settled; i < key.size(); ++i) {
        if (readsBox(*key[i].Object)) {
            area = whole;
        }
    }
    // The copy below the current object is restored only where it is looked at: a drag step
    // over a large picture then moves a screenful of pixels, not the whole picture.
    if (!area.isEmpty()) {
        CopyArea(FResult, FBelow, area);
    }
    for (std::size_t i = key.size() - settled; i < key.size(); ++i) {
        PaintObject(*const_cast<TGraphicObj*>(key[i].Object), FResult);
    }
    if (ACurrent) {
        PaintObject(*ACurrent, FResult);
    }
    FShown = TShown::Frame;
    FShownArea = area;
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
