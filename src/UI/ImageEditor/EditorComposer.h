#pragma once

#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/GraphicObjectList.h"

#include <QImage>
#include <QObject>
#include <QRect>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace grabwire {

// Where the composer may make a composition that is not at hand.
enum class TComposeWorker : uint8_t {
    // Always on the caller's thread, at once.
    Never,
    // On the worker when it would hold up a repaint: a picture above a million pixels or many
    // objects to paint; small ones are made at once.
    ForLargeWork,
    // On the worker whenever a composition is not at hand (tests).
    Always
};

// Composes the picture shown by the editor: the image, every complete object in list order
// except the current one, and the current object last. What lies below the current object is
// kept and reused while it stays the same (objects that settle on top of it are painted onto
// it), and each blur keeps its result while its box and the pixels under it stay the same, so a
// drag repaints only the object that moves and a new object only itself. The result is
// pixel-identical to composing everything afresh.
//
// A composition that is not at hand and would take long (everything below an object grabbed
// from under others, a composition after an undo or a deletion, the first copy of the picture
// that objects are painted onto) is made on a worker from copies of the objects, while the
// screen keeps the frame it showed last, a picture of the state before the change. When it
// arrives, OnReady asks for a repaint and the screen catches up. A composition for objects that
// changed meanwhile is dropped (each request has the next generation).
class TEditorComposer {
public:
    TEditorComposer();
    ~TEditorComposer();
    TEditorComposer(const TEditorComposer&) = delete;
    TEditorComposer& operator=(const TEditorComposer&) = delete;

    // The composition for the screen, exact inside AArea (the part of the picture on screen; a
    // null rectangle means all of it) or, while a composition is made on the worker, the frame
    // shown last. Outside AArea the pixels may be out of date: the current object is laid onto
    // a restored copy of that area only, as no object but a settled blur reads the picture
    // beyond the pixels it paints. The reference stays valid until the next call.
    const QImage& Compose(const QImage& AImage, const TGraphicObjectList& AObjects,
                          TGraphicObj* ACurrent, const QRect& AArea = QRect());
    // The flattened picture: the image and every complete object in list order.
    QImage Flatten(const QImage& AImage, const TGraphicObjectList& AObjects);
    // The same picture made later on another thread: what is kept is shared, the objects not yet
    // in it are copied, so nothing here is copied whole or painted now. The function owns all it
    // needs and may outlive the objects and this composer.
    std::function<QImage()> FlattenLater(const QImage& AImage, const TGraphicObjectList& AObjects);
    // Something below the current object changed in a way the composer cannot see (an object's
    // state was changed by a command); the next composition starts afresh, and one being made on
    // the worker is dropped.
    void Invalidate();
    // Without caching every composition is made from scratch, at once (tests compare both).
    void SetCaching(bool AValue);
    bool Caching() const { return FCaching; }
    void SetWorker(TComposeWorker AValue) { FWorkerUse = AValue; }
    // A picture of ASize is coming: for a large one the frame buffer is made and written on
    // another thread now, so the first frame with an object in progress does not wait for
    // fresh memory.
    void PrepareFrameBuffer(const QSize& ASize);
    // Drops everything kept, memory included.
    void Clear();

    // A composition is being made on the worker.
    bool Pending() const { return FPending.has_value(); }
    // Waits until the worker is idle and takes over what it made when it is still wanted.
    void WaitForPending();
    // Called on this composer's thread when a composition from the worker was taken over.
    std::function<void()> OnReady;
    // Runs on the worker before each composition (tests hold the worker with it).
    void SetBeforeWork(std::function<void()> AValue);

private:
    struct TLayerEntry {
        const TGraphicObj* Object = nullptr;
        bool Selected = false;
        friend bool operator==(const TLayerEntry&, const TLayerEntry&) = default;
    };
    using TLayerKey = std::vector<TLayerEntry>;
    struct TBlurEntry {
        QRect Area;
        QImage Input;
        QImage Output;
    };
    // The composition asked of the worker.
    struct TPendingWork {
        uint64_t Generation = 0;
        TLayerKey Key;
        qint64 ImageKey = 0;
    };
    // What the worker made.
    struct TDoneWork {
        uint64_t Generation = 0;
        QImage Below;
    };
    enum class TShown : uint8_t { Nothing, Below, Frame };

    // Paints one object onto ABitmap, through the blur cache when it is a plain settled blur.
    void PaintObject(TGraphicObj& AObject, QImage& ABitmap);
    bool TryCachedBlur(TGraphicObj& AObject, QImage& ABitmap);
    // Whether the kept composition is AObjects' picture below at most their last object; AAbove
    // is then that object when it must still be painted on top.
    bool KeptBelow(const QImage& AImage, const TGraphicObjectList& AObjects,
                   TGraphicObj*& AAbove) const;
    TLayerKey BelowKey(const TGraphicObjectList& AObjects, const TGraphicObj* ACurrent) const;
    void ForgetBlursNotIn(const TGraphicObjectList& AObjects);

    // The kept composition made afresh on this thread.
    void ComposeBelowNow(const QImage& AImage, const TGraphicObjectList& AObjects, TLayerKey AKey);
    // Whether work of this size goes to the worker.
    bool OnWorker(const QSize& APicture, std::size_t AObjects) const;
    // Asks the worker for the composition of AKey: ABase with the objects of AKey from AFrom on
    // painted onto a copy of it (none: ABase itself). A request before drops the one before.
    void StartWork(const QImage& ABase, const TLayerKey& AKey, std::size_t AFrom, qint64 AImageKey);
    void CancelWork();
    void WorkerLoop();
    bool FrameBufferFits() const;
    // Takes the frame buffer made elsewhere when it is ready, or with AWait when it comes.
    void TakeFrameBuffer(bool AWait);
    // Takes over what the worker made when it is still wanted; true when it was.
    bool TakeDone();
    // Whether the frame shown last may stand in for AArea of a picture of ASize.
    bool ShownCovers(const QSize& ASize, const QRect& AArea) const;
    const QImage& Shown() const;

    bool FCaching = true;
    TComposeWorker FWorkerUse = TComposeWorker::ForLargeWork;
    // The kept composition: the image and the objects of FBelowKey.
    bool FBelowValid = false;
    qint64 FImageKey = 0;
    TLayerKey FBelowKey;
    QImage FBelow;
    // The frame buffer: FBelow restored where it is looked at, the current object on top.
    QImage FResult;
    // The frame returned last and the area where it was exact.
    TShown FShown = TShown::Nothing;
    QRect FShownArea;
    std::unordered_map<const TGraphicObj*, TBlurEntry> FBlurs;
    // A frame buffer being made on another thread.
    std::future<QImage> FFrameBuffer;
    QSize FFrameBufferSize;

    std::optional<TPendingWork> FPending;
    std::atomic<uint64_t> FGeneration{0};
    // The worker's mailbox: the next work, whether one runs, and what the last one made.
    std::mutex FWorkLock;
    std::condition_variable FWorkChanged;
    std::function<void()> FNextWork;
    std::function<void()> FBeforeWork;
    bool FBusy = false;
    bool FStop = false;
    std::optional<TDoneWork> FDone;
    // Receives the worker's news on this composer's thread.
    QObject FReceiver;
    // Started with the first work; the destructor ends it before the members above go.
    std::thread FWorker;
};

} // namespace grabwire
