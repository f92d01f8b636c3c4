#pragma once

#include "UI/ImageEditor/GraphicObj.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace grabwire {

using TGraphicObjectProcedure = std::function<bool(TGraphicObj* AObject)>;

// The objects of one picture in paint order, the last one topmost. The list owns its objects:
// Delete frees one, Extract hands it back to the caller.
class TGraphicObjectList {
public:
    int32_t Count() const { return int32_t(FItems.size()); }
    TGraphicObj* Items(int32_t AIndex) const { return FItems.at(AIndex).get(); }
    TGraphicObj* operator[](int32_t AIndex) const { return Items(AIndex); }
    int32_t IndexOf(const TGraphicObj* AObject) const;

    int32_t Add(std::unique_ptr<TGraphicObj> AObject);
    void Insert(int32_t AIndex, std::unique_ptr<TGraphicObj> AObject);
    void Delete(int32_t AIndex);
    // Frees AObject when it is in the list; returns its former index or -1.
    int32_t Remove(const TGraphicObj* AObject);
    std::unique_ptr<TGraphicObj> Extract(const TGraphicObj* AObject);
    void Move(int32_t AFromIndex, int32_t AToIndex);
    void Clear() { FItems.clear(); }

    // The first object after AStartIndex whose class name is AClassName (any object when empty,
    // case ignored) and, with ASelectedOnly, that is selected. AStartIndex becomes its index, or
    // -1 when there is none.
    TGraphicObj* Find(const QString& AClassName, int32_t& AStartIndex, bool ASelectedOnly) const;
    // Calls AFunction for the objects in list order until a call returns true.
    void ForEach(const TGraphicObjectProcedure& AFunction) const;

private:
    std::vector<std::unique_ptr<TGraphicObj>> FItems;
};

} // namespace grabwire
