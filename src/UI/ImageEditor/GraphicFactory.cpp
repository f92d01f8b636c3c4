/*
 * Ties each drawing-object kind to its class name and a creator function through one constant
 * table, and builds objects from it. Creation by kind and creation by name each scan the table,
 * and both give null when no entry fits. Cloning goes by name: the source's ClassName() picks the
 * class, and Assign then copies the state. A class whose ClassName() differs from its table entry
 * by more than letter case therefore cannot be cloned.
 */
#include "UI/ImageEditor/GraphicFactory.h"

#include "UI/ImageEditor/BoxTools.h"
#include "UI/ImageEditor/NumberImageTools.h"
#include "UI/ImageEditor/StrokeTools.h"
#include "UI/ImageEditor/TextTools.h"

#include <array>

namespace grabwire {

namespace {

using TCreator = std::unique_ptr<TGraphicObj> (*)(IEditorHost*);

// Gives each class a plain function of one signature, so that its address can stand in the
// constant table.
template <class T> std::unique_ptr<TGraphicObj> Make(IEditorHost* AParent)
{
    return std::make_unique<T>(AParent);
}

struct TGraphicClass {
    TGraphic Kind;
    const char* Name;
    TCreator Create; // null while the kind is not available
};

// Every drawing-object class by kind; the list is the one place that knows them all.
constexpr std::array<TGraphicClass, 12> GraphicClasses{{
    {gtLine, "TGOLine", &Make<TGOLine>},
    {gtArrow, "TGOArrow", &Make<TGOArrow>},
    {gtPen, "TGOPen", &Make<TGOPen>},
    {gtRectangle, "TGORectangle", &Make<TGORectangle>},
    {gtEllipse, "TGOEllipse", &Make<TGOEllipse>},
    {gtTextBalloon, "TGOTextBalloon", &Make<TGOTextBalloon>},
    {gtCrop, "TGOCrop", &Make<TGOCrop>},
    {gtMarker, "TGOMarker", &Make<TGOMarker>},
    {gtBlur, "TGOBlur", &Make<TGOBlur>},
    {gtText, "TGOText", &Make<TGOText>},
    {gtNumber, "TGONumber", &Make<TGONumber>},
    {gtImage, "TGOImage", &Make<TGOImage>},
}};

// Compares kinds instead of indexing, because the enum and the table do not line up: gtNone is 11
// and has no entry, while index 11 holds gtImage.
const TGraphicClass* FindClass(TGraphic AKind)
{
    for (const TGraphicClass& entry : GraphicClasses) {
        if (entry.Kind == AKind) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

QString GraphicClassName(TGraphic AKind)
{
    const TGraphicClass* entry = FindClass(AKind);
    return entry ? QString::fromLatin1(entry->Name) : QString();
}

std::unique_ptr<TGraphicObj> CreateGraphicObj(const QString& AClassName, IEditorHost* AParent)
{
    for (const TGraphicClass& entry : GraphicClasses) {
        if (AClassName.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            return entry.Create ? entry.Create(AParent) : nullptr;
        }
    }
    return nullptr;
}

std::unique_ptr<TGraphicObj> CreateGraphicObj(TGraphic AKind, IEditorHost* AParent)
{
    const TGraphicClass* entry = FindClass(AKind);
    return entry && entry->Create ? entry->Create(AParent) : nullptr;
}

std::unique_ptr<TGraphicObj> CloneGraphicObj(const TGraphicObj& ASource)
{
    std::unique_ptr<TGraphicObj> copy
        = CreateGraphicObj(QLatin1String(ASource.ClassName()), ASource.Parent());
    // The base constructor has taken colour and size from the editor; Assign replaces them with
    // the source's.
    if (copy) {
        copy->Assign(ASource);
    }
    return copy;
}

} // namespace grabwire
