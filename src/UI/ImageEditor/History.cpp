#include "UI/ImageEditor/History.h"

#include "UI/ImageEditor/GraphicFactory.h"
#include "UI/ImageEditor/NumberImageTools.h"

#include <algorithm>

namespace grabwire {

namespace {

std::vector<TGraphicObj*> ObjectsOf(const TGraphicObjectList& AObjects, bool ASelectedOnly)
{
    std::vector<TGraphicObj*> objects;
    AObjects.ForEach([&](TGraphicObj* AObject) {
        if (!ASelectedOnly || AObject->Selected()) {
            objects.push_back(AObject);
        }
        return false;
    });
    return objects;
}

// Restored state takes its side effects too: a text object that is selected again blinks again.
void Restore(TGraphicObj* AObject, const TGraphicObj& AState)
{
    AObject->Assign(AState);
    AObject->SetSelected(AObject->Selected());
}

void SelectAlone(const TGraphicObjectList& AObjects, const TGraphicObj* AObject)
{
    AObjects.ForEach([&](TGraphicObj* AItem) {
        if (AItem->Selected() != (AItem == AObject)) {
            AItem->SetSelected(AItem == AObject);
        }
        return false;
    });
}

} // namespace

// THistoryRec

THistoryRec::THistoryRec(THistoryAction AAction, TGraphicObjectList& AObjects, const QImage* ABmp,
                         bool ATakeAll)
    : FAction(AAction)
{
    if (AAction == haObjectAdd) {
        throw EAssertionFailed(QStringLiteral(
            "Use THistoryRec.Create(AAction: THistoryAction; AObject: TGraphicObj)"));
    }
    const bool selectedOnly = AAction != haFullSnapshot && !ATakeAll;
    for (TGraphicObj* object : ObjectsOf(AObjects, selectedOnly)) {
        if (AAction == haObjectDel) {
            FObjects.Add(AObjects.Extract(object));
        } else {
            FObjectsReal.push_back(object);
            AddCopy(object);
        }
    }
    if (ABmp) {
        FBitmap = ABmp->copy();
    }
}

THistoryRec::THistoryRec(THistoryAction AAction, TGraphicObjectList& AObjects, TGraphicObj* AObject)
    : FAction(AAction)
{
    if (!AObject) {
        throw EAssertionFailed(QStringLiteral("THistoryRec.Create: no object"));
    }
    switch (AAction) {
    case haObjectAdd:
        FObjectsReal.push_back(AObject);
        break;
    case haObjectDel: {
        std::unique_ptr<TGraphicObj> removed = AObjects.Extract(AObject);
        if (!removed) {
            throw EAssertionFailed(QStringLiteral("THistoryRec.Create: object not in the picture"));
        }
        FObjects.Add(std::move(removed));
        break;
    }
    case haObjectSnapshot:
    case haFullSnapshot:
        FObjectsReal.push_back(AObject);
        AddCopy(AObject);
        break;
    }
}

THistoryRec::~THistoryRec()
{
    FRedoSnapshot.reset();
    FOutOfPicture.Clear();
    FObjectsReal.clear();
    FObjects.Clear();
    FBitmap.reset();
}

void THistoryRec::AddCopy(TGraphicObj* AObject)
{
    std::unique_ptr<TGraphicObj> copy = CloneGraphicObj(*AObject);
    if (!copy) {
        throw EAssertionFailed(QStringLiteral("THistoryRec: cannot copy a ")
                               + QString::fromLatin1(AObject->ClassName()));
    }
    FObjects.Add(std::move(copy));
}

void THistoryRec::CreateRedoSnapshot(TGraphicObjectList& AObjects, const QImage* ABmp)
{
    FRedoSnapshot.reset();
    FRedoSnapshot = std::make_unique<THistoryRec>(haFullSnapshot, AObjects, ABmp);
}

void THistoryRec::KeepOutOfPicture(TGraphicObjectList& AObjects)
{
    while (AObjects.Count() > 0) {
        FOutOfPicture.Add(AObjects.Extract(AObjects[0]));
    }
}

std::unique_ptr<TGraphicObj> THistoryRec::TakeLive(TGraphicObjectList& AObjects,
                                                   TGraphicObj* AObject)
{
    if (std::unique_ptr<TGraphicObj> live = AObjects.Extract(AObject)) {
        return live;
    }
    return FOutOfPicture.Extract(AObject);
}

void THistoryRec::Undo(TGraphicObjectList& AObjects, QImage& AImage)
{
    if (FAction == haFullSnapshot) {
        CreateRedoSnapshot(AObjects, &AImage);
    } else if (FAction == haObjectSnapshot) {
        CreateRedoSnapshot(AObjects, nullptr);
    }
    switch (FAction) {
    case haObjectAdd:
        if (std::unique_ptr<TGraphicObj> added = AObjects.Extract(FObjectsReal.front())) {
            FOutOfPicture.Add(std::move(added));
        }
        break;
    case haObjectDel:
        while (FObjects.Count() > 0) {
            TGraphicObj* object = FObjects[0];
            AObjects.Add(FObjects.Extract(object));
            FObjectsReal.push_back(object);
            SelectAlone(AObjects, object);
        }
        break;
    case haObjectSnapshot:
        for (std::size_t i = 0; i < FObjectsReal.size(); ++i) {
            TGraphicObj* object = FObjectsReal[i];
            if (AObjects.IndexOf(object) >= 0) {
                Restore(object, *FObjects[int32_t(i)]);
            } else if (std::unique_ptr<TGraphicObj> kept = FOutOfPicture.Extract(object)) {
                AObjects.Add(std::move(kept));
            } else {
                // Owned elsewhere (by a later record): it cannot join the picture from here.
                continue;
            }
            if (object->Selected()) {
                SelectAlone(AObjects, object);
            }
        }
        break;
    case haFullSnapshot:
        if (FBitmap) {
            AImage = FBitmap->copy();
        }
        for (std::size_t i = 0; i < FObjectsReal.size(); ++i) {
            TGraphicObj* object = FObjectsReal[i];
            Restore(object, *FObjects[int32_t(i)]);
            if (std::unique_ptr<TGraphicObj> live = TakeLive(AObjects, object)) {
                AObjects.Insert(int32_t(i), std::move(live));
            }
        }
        break;
    }
}

void THistoryRec::Redo(TGraphicObjectList& AObjects, QImage& AImage)
{
    if ((FAction == haObjectSnapshot || FAction == haFullSnapshot) && FRedoSnapshot) {
        const THistoryRec& snapshot = *FRedoSnapshot;
        if (FAction == haFullSnapshot && snapshot.Bitmap()) {
            AImage = snapshot.Bitmap()->copy();
        }
        for (int32_t i = AObjects.Count() - 1; i >= 0; --i) {
            TGraphicObj* object = AObjects[i];
            const auto& real = snapshot.FObjectsReal;
            const auto found = std::find(real.begin(), real.end(), object);
            if (found != real.end()) {
                Restore(object, *snapshot.FObjects[int32_t(found - real.begin())]);
            } else {
                // Not in the picture after the change (a crop): kept here until undone again.
                FOutOfPicture.Add(AObjects.Extract(object));
            }
        }
    }
    switch (FAction) {
    case haObjectAdd:
        if (std::unique_ptr<TGraphicObj> added = FOutOfPicture.Extract(FObjectsReal.front())) {
            AObjects.Add(std::move(added));
        }
        break;
    case haObjectDel:
        while (!FObjectsReal.empty()) {
            if (std::unique_ptr<TGraphicObj> removed = AObjects.Extract(FObjectsReal.front())) {
                FObjects.Add(std::move(removed));
            }
            FObjectsReal.erase(FObjectsReal.begin());
        }
        break;
    default:
        break;
    }
}

// THistory

THistory::THistory() = default;

THistory::~THistory()
{
    Clear();
}

void THistory::Clear()
{
    // Newest first: a record never outlives the objects that older records keep for it.
    while (!FItems.empty()) {
        FItems.pop_back();
    }
    FPosition = -1;
}

THistoryRec* THistory::Append(std::unique_ptr<THistoryRec> ARec)
{
    while (Count() > FPosition + 1) {
        FItems.pop_back();
    }
    FItems.push_back(std::move(ARec));
    ++FPosition;
    return FItems.back().get();
}

THistoryRec* THistory::Add(THistoryAction AAction, TGraphicObjectList& AObjects, const QImage* ABmp,
                           bool ATakeAll)
{
    return Append(std::make_unique<THistoryRec>(AAction, AObjects, ABmp, ATakeAll));
}

THistoryRec* THistory::Add(THistoryAction AAction, TGraphicObjectList& AObjects,
                           TGraphicObj* AObject)
{
    return Append(std::make_unique<THistoryRec>(AAction, AObjects, AObject));
}

THistoryRec* THistory::Undo()
{
    if (!CanUndo()) {
        return nullptr;
    }
    return FItems[std::size_t(FPosition--)].get();
}

THistoryRec* THistory::Redo()
{
    if (!CanRedo()) {
        return nullptr;
    }
    return FItems[std::size_t(++FPosition)].get();
}

bool UndoLast(THistory& AHistory, TGraphicObjectList& AObjects, QImage& AImage,
              TGraphicObj* AInProgress)
{
    THistoryRec* rec = AHistory.Undo();
    if (!rec) {
        return false;
    }
    rec->Undo(AObjects, AImage);
    ReAssignNumbers(AObjects, AInProgress);
    return true;
}

bool RedoNext(THistory& AHistory, TGraphicObjectList& AObjects, QImage& AImage,
              TGraphicObj* AInProgress)
{
    THistoryRec* rec = AHistory.Redo();
    if (!rec) {
        return false;
    }
    rec->Redo(AObjects, AImage);
    ReAssignNumbers(AObjects, AInProgress);
    return true;
}

} // namespace grabwire
