#pragma once

#include "UI/ImageEditor/GraphicObj.h"

#include <QString>

#include <memory>

namespace grabwire {

// The class name of a kind ("TGOLine" for gtLine); empty for gtNone.
QString GraphicClassName(TGraphic AKind);

// A new object of the class named AClassName (case ignored), or null for a name no drawing
// object carries or whose kind is not available.
std::unique_ptr<TGraphicObj> CreateGraphicObj(const QString& AClassName, IEditorHost* AParent);
// A new object of the kind AKind, or null for gtNone and kinds not available.
std::unique_ptr<TGraphicObj> CreateGraphicObj(TGraphic AKind, IEditorHost* AParent);
// A copy of ASource: an object of the same class with the same editor, given ASource's state
// through Assign (not its completion flag or callback).
std::unique_ptr<TGraphicObj> CloneGraphicObj(const TGraphicObj& ASource);

} // namespace grabwire
