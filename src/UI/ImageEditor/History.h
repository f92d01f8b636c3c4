#pragma once

#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/GraphicObjectList.h"
#include "Utils/Exceptions.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace grabwire {

// A broken promise between the editor and its history (a record without its objects) raises
// EAssertionFailed.

enum THistoryAction : uint8_t {
    haObjectAdd, // one object was added to the picture
    haObjectDel, // objects were removed from the picture
    haObjectSnapshot, // objects are about to be changed
    haFullSnapshot, // the image itself is about to be changed
};

// One undoable action. ObjectsReal refers to live objects, so undo and redo move the very same
// objects in and out of the picture; Objects owns removed objects or the copies of earlier
// states. A live object that this record's state keeps out of the picture (an addition undone,
// the objects a crop took away) is owned by the record meanwhile and freed with it.
class THistoryRec {
public:
    // A record of a whole list. haObjectDel takes the selected objects (all objects with
    // ATakeAll) out of AObjects into its keeping; haObjectSnapshot refers to the selected objects
    // and copies them; haFullSnapshot refers to all of them and copies them. ABmp, when given,
    // is copied. haObjectAdd needs the one-object form and fails with EAssertionFailed.
    THistoryRec(THistoryAction AAction, TGraphicObjectList& AObjects, const QImage* ABmp = nullptr,
                bool ATakeAll = false);
    // A record of one object of AObjects: haObjectAdd refers to it, haObjectDel takes it out of
    // AObjects, the snapshot kinds refer to it and copy it. A null object fails with
    // EAssertionFailed.
    THistoryRec(THistoryAction AAction, TGraphicObjectList& AObjects, TGraphicObj* AObject);
    ~THistoryRec();
    THistoryRec(const THistoryRec&) = delete;
    THistoryRec& operator=(const THistoryRec&) = delete;

    THistoryAction Action() const { return FAction; }
    const std::vector<TGraphicObj*>& ObjectsReal() const { return FObjectsReal; }
    const TGraphicObjectList& Objects() const { return FObjects; }
    const QImage* Bitmap() const { return FBitmap ? &*FBitmap : nullptr; }
    THistoryRec* RedoSnapshot() const { return FRedoSnapshot.get(); }

    // Replaces the redo snapshot by a full snapshot of every object of AObjects (and ABmp).
    void CreateRedoSnapshot(TGraphicObjectList& AObjects, const QImage* ABmp);
    // Takes every object of AObjects out of the picture into this record's keeping, as a crop
    // does after recording its full snapshot; undo brings them back.
    void KeepOutOfPicture(TGraphicObjectList& AObjects);

    // Undoes and redoes the record on the editor's objects and image (below).
    void Undo(TGraphicObjectList& AObjects, QImage& AImage);
    void Redo(TGraphicObjectList& AObjects, QImage& AImage);

private:
    void AddCopy(TGraphicObj* AObject);
    // The live object AObject, taken from the picture or from this record's keeping.
    std::unique_ptr<TGraphicObj> TakeLive(TGraphicObjectList& AObjects, TGraphicObj* AObject);

    THistoryAction FAction;
    std::vector<TGraphicObj*> FObjectsReal;
    TGraphicObjectList FObjects;
    std::optional<QImage> FBitmap;
    std::unique_ptr<THistoryRec> FRedoSnapshot;
    TGraphicObjectList FOutOfPicture;
};

// The editor's undo history: the records in order and the index of the last one in effect
// (-1 when nothing can be undone). Records after Position are the redo branch, which any new
// record discards. There is no size limit.
class THistory {
public:
    THistory();
    ~THistory();
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;

    THistoryRec* Add(THistoryAction AAction, TGraphicObjectList& AObjects,
                     const QImage* ABmp = nullptr, bool ATakeAll = false);
    THistoryRec* Add(THistoryAction AAction, TGraphicObjectList& AObjects, TGraphicObj* AObject);

    int32_t Position() const { return FPosition; }
    int32_t Count() const { return int32_t(FItems.size()); }
    THistoryRec* Items(int32_t AIndex) const { return FItems.at(std::size_t(AIndex)).get(); }
    bool CanUndo() const { return FPosition >= 0; }
    bool CanRedo() const { return FPosition + 1 < Count(); }
    // The record to undo, Position moving back past it; null when there is none.
    THistoryRec* Undo();
    // The record to redo, Position moving onto it; null when there is none.
    THistoryRec* Redo();
    void Clear();

private:
    THistoryRec* Append(std::unique_ptr<THistoryRec> ARec);

    std::vector<std::unique_ptr<THistoryRec>> FItems;
    int32_t FPosition = -1;
};

// The editor's undo and redo: the record's change undone or redone on AObjects and AImage, then
// the markers renumbered (AInProgress: a marker being drawn). False when there was nothing to
// undo or redo.
bool UndoLast(THistory& AHistory, TGraphicObjectList& AObjects, QImage& AImage,
              TGraphicObj* AInProgress = nullptr);
bool RedoNext(THistory& AHistory, TGraphicObjectList& AObjects, QImage& AImage,
              TGraphicObj* AInProgress = nullptr);

} // namespace grabwire
