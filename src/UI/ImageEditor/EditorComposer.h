#pragma once

#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/GraphicObjectList.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace grabwire {

// Composes the picture shown by the editor: the image, every complete object in list order
// except the current one, and the current object last. What lies below the current object is
// kept and reused while it stays the same (objects that settle on top of it are painted onto
// it), and each blur keeps its result while its box and the pixels under it stay the same, so a
// drag repaints only the object that moves and a new object only itself. The result is
// pixel-identical to composing everything afresh.
class TEditorComposer {
public:
    // The composition for the screen, exact inside AArea (the part of the picture on screen; a
    // null rectangle means all of it). Outside AArea the pixels may be out of date: the current
    // object is laid onto a restored copy of that area only, as no object but a settled blur
    // reads the picture beyond the pixels it paints. The reference stays valid until the next
    // call.
    const QImage& Compose(const QImage& AImage, const TGraphicObjectList& AObjects,
                          TGraphicObj* ACurrent, const QRect& AArea = QRect());
    // The flattened picture: the image and every complete object in list order.
    QImage Flatten(const QImage& AImage, const TGraphicObjectList& AObjects);
    // The same picture made later on another thread: what is kept is shared, the objects not yet
    // in it are copied, so nothing here is copied whole or painted now. The function owns all it
    // needs and may outlive the objects and this composer.
    std::function<QImage()> FlattenLater(const QImage& AImage, const TGraphicObjectList& AObjects);
    // Something below the current object changed in a way the composer cannot see (an object's
    // state was changed by a command); the next composition starts afresh.
    void Invalidate();
    // Without caching every composition is made from scratch (tests compare both).
    void SetCaching(bool AValue);
    bool Caching() const { return FCaching; }
    // Drops everything kept, memory included.
    void Clear();

private:
    struct TLayerEntry {
        const TGraphicObj* Object = nullptr;
        bool Selected = false;
        friend bool operator==(const TLayerEntry&, const TLayerEntry&) = default;
    };
    struct TBlurEntry {
        QRect Area;
        QImage Input;
        QImage Output;
    };

    // Paints one object onto ABitmap, through the blur cache when it is a plain settled blur.
    void PaintObject(TGraphicObj& AObject, QImage& ABitmap);
    bool TryCachedBlur(TGraphicObj& AObject, QImage& ABitmap);
    // Whether the kept composition is AObjects' picture below at most their last object; AAbove
    // is then that object when it must still be painted on top.
    bool KeptBelow(const QImage& AImage, const TGraphicObjectList& AObjects,
                   TGraphicObj*& AAbove) const;
    std::vector<TLayerEntry> BelowKey(const TGraphicObjectList& AObjects,
                                      const TGraphicObj* ACurrent) const;
    void ForgetBlursNotIn(const TGraphicObjectList& AObjects);

    bool FCaching = true;
    bool FBelowValid = false;
    qint64 FImageKey = 0;
    std::vector<TLayerEntry> FBelowKey;
    QImage FBelow;
    QImage FResult;
    std::unordered_map<const TGraphicObj*, TBlurEntry> FBlurs;
};

} // namespace grabwire
