/*
 * Keeps the drawing objects of a picture in a vector of owning pointers whose order is the paint
 * order. Objects are identified by address, and IndexOf serves both Remove and Extract. Delete and
 * Move ignore indices outside the list, while Insert clamps them.
 */
#include "UI/ImageEditor/GraphicObjectList.h"

#include <algorithm>

namespace grabwire {

int32_t TGraphicObjectList::IndexOf(const TGraphicObj* AObject) const
{
    const auto it = std::find_if(FItems.begin(), FItems.end(),
                                 [&](const auto& AItem) { return AItem.get() == AObject; });
    return it == FItems.end() ? -1 : int32_t(it - FItems.begin());
}

int32_t TGraphicObjectList::Add(std::unique_ptr<TGraphicObj> AObject)
{
    FItems.push_back(std::move(AObject));
    return Count() - 1;
}

void TGraphicObjectList::Insert(int32_t AIndex, std::unique_ptr<TGraphicObj> AObject)
{
    FItems.insert(FItems.begin() + std::clamp(AIndex, 0, Count()), std::move(AObject));
}

void TGraphicObjectList::Delete(int32_t AIndex)
{
    if (AIndex >= 0 && AIndex < Count()) {
        FItems.erase(FItems.begin() + AIndex);
    }
}

int32_t TGraphicObjectList::Remove(const TGraphicObj* AObject)
{
    const int32_t index = IndexOf(AObject);
    // For an unknown object the index is -1, which Delete ignores.
    Delete(index);
    return index;
}

std::unique_ptr<TGraphicObj> TGraphicObjectList::Extract(const TGraphicObj* AObject)
{
    const int32_t index = IndexOf(AObject);
    if (index < 0) {
        return nullptr;
    }
    // Ownership must leave the slot before the erase, which would otherwise destroy the object.
    std::unique_ptr<TGraphicObj> object = std::move(FItems[index]);
    FItems.erase(FItems.begin() + index);
    return object;
}

void TGraphicObjectList::Move(int32_t AFromIndex, int32_t AToIndex)
{
    if (AFromIndex < 0 || AFromIndex >= Count() || AToIndex < 0 || AToIndex >= Count()) {
        return;
    }
    std::unique_ptr<TGraphicObj> object = std::move(FItems[AFromIndex]);
    FItems.erase(FItems.begin() + AFromIndex);
    // AToIndex is the final position, counted after the removal: moving 0 to 2 in A B C D gives B
    // C A D.
    FItems.insert(FItems.begin() + AToIndex, std::move(object));
}

TGraphicObj* TGraphicObjectList::Find(const QString& AClassName, int32_t& AStartIndex,
                                      bool ASelectedOnly) const
{
    // Starting from -1 and passing the index back in visits each match once; the -1 set at the end
    // makes a further call start over.
    for (int32_t i = std::max(AStartIndex + 1, 0); i < Count(); ++i) {
        TGraphicObj* object = FItems[i].get();
        const bool nameMatches = AClassName.isEmpty()
            || AClassName.compare(QLatin1String(object->ClassName()), Qt::CaseInsensitive) == 0;
        if (nameMatches && (!ASelectedOnly || object->Selected())) {
            AStartIndex = i;
            return object;
        }
    }
    AStartIndex = -1;
    return nullptr;
}

void TGraphicObjectList::ForEach(const TGraphicObjectProcedure& AFunction) const
{
    // AFunction must not add or remove objects and then let the loop continue, as that invalidates
    // the vector's iterators.
    for (const auto& item : FItems) {
        if (AFunction(item.get())) {
            return;
        }
    }
}

} // namespace grabwire
