/*
 * Holds the steps of serialization that do not depend on a file format: deciding whether an object
 * can be stored, turning property values into text and back, resetting to defaults and copying
 * between objects. All of it is driven by the property table an object returns from PersistClass,
 * walked in sorted order, and nested objects are handled by recursion. Public walks start with
 * CheckCanSerialize, which lets null through, so each then tests for a missing table. No state is
 * kept between calls.
 */
#include "Utils/ObjectPersist.h"

#include "Intf/Base.h"
#include "Utils/Logger.h"
#include "Utils/StringList.h"

#include <cmath>
#include <limits>

namespace grabwire {

namespace {

const TPersistObjectAttribute* ObjectAttributeOf(const TObject* AObj)
{
    const TPersistClass* info = AObj ? AObj->PersistClass() : nullptr;
    return info ? info->ObjectAttribute() : nullptr;
}

bool IsAcceptedPlainKind(TTypeKind AKind)
{
    switch (AKind) {
    case tkInteger:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkLString:
    case tkWString:
    case tkInt64:
    case tkUString:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TObjectPersist::IsObjectList(TObject* AObj)
{
    return AObj && AObj->AsPersistObjectList() != nullptr;
}

TStringList* TObjectPersist::AsStringList(TObject* AObj)
{
    return dynamic_cast<TStringList*>(AObj);
}

// For an object property the check moves on to the object it holds, and a null one passes.
// CanSerialize calls this in turn, so the two recurse down through nested objects until a plain
// kind or a list is reached.
void TObjectPersist::CheckPropertyType(const TPersistProperty& AProperty, TObject& AObj)
{
    if (AProperty.Kind == tkClass) {
        CheckCanSerialize(AProperty.GetObject(AObj));
        return;
    }
    if (!IsAcceptedPlainKind(AProperty.Kind)) {
        throw EConvertError(
            QStringLiteral("TObjectPersist.CheckPropertyType: Type not Supported %1")
                .arg(static_cast<int>(AProperty.Kind)));
    }
}

// Lists and string lists qualify without any declared property. Other objects need an object
// attribute, their own or inherited, and at least one property. The exception CheckPropertyType
// raises becomes a plain false here, and CheckCanSerialize raises a new one naming the outer
// class.
bool TObjectPersist::CanSerialize(TObject* AObj)
{
    if (!AObj) {
        return false;
    }
    if (IsObjectList(AObj) || AsStringList(AObj)) {
        return true;
    }
    const TPersistClass* info = AObj->PersistClass();
    if (!info || !info->ObjectAttribute()) {
        return false;
    }
    const TPersistPropertyList properties = info->DeclaredProperties();
    if (properties.empty()) {
        return false;
    }
    // The first declared property decides, as it always has.
    try {
        // DeclaredProperties puts the most derived class first, so this is that class's first
        // property, or the nearest ancestor's when it declares none.
        CheckPropertyType(*properties.front(), *AObj);
        return true;
    } catch (...) {
        return false;
    }
}

void TObjectPersist::CheckCanSerialize(TObject* AObj)
{
    if (AObj && !CanSerialize(AObj)) {
        throw EConvertError(
            QStringLiteral("Can't serialize object of class \"%1\"").arg(AObj->ClassName()));
    }
}

int32_t TObjectPersist::GetObjectVersion(const TObject* AObj)
{
    const TPersistObjectAttribute* attribute = ObjectAttributeOf(AObj);
    return attribute ? attribute->Version : 0;
}

QString TObjectPersist::GetObjectName(const TObject* AObj)
{
    const TPersistObjectAttribute* attribute = ObjectAttributeOf(AObj);
    return attribute ? attribute->Name : QString();
}

// A MaxVersion of 0 means no upper limit. With MaxVersion 2 the property is still used at version
// 2 and left out from version 3 on.
bool TObjectPersist::SkippedByVersion(const TPersistProperty& AProperty, int32_t AVersion)
{
    return AProperty.Attribute.MaxVersion > 0 && AProperty.Attribute.MaxVersion < AVersion;
}

// May still return null when the property holds nothing and has no CreateObject, so callers have
// to expect that.
TObject* TObjectPersist::ObtainObject(const TPersistProperty& AProperty, TObject& AObj)
{
    TObject* nested = AProperty.GetObject(AObj);
    if (!nested && AProperty.CreateObject) {
        nested = AProperty.CreateObject(AObj);
    }
    return nested;
}

// Passes on every property of the table, including those that cannot be written or that
// SkippedByVersion would leave out; filtering is up to APropProc.
void TObjectPersist::ForEachProperty(TObject* AObj, const TPersisPropertyProcedure& APropProc)
{
    CheckCanSerialize(AObj);
    const TPersistClass* info = AObj ? AObj->PersistClass() : nullptr;
    if (!info) {
        return;
    }
    for (const TPersistProperty* property : info->SortedProperties()) {
        APropProc(*property, property->Attribute);
    }
}

void TObjectPersist::ForEachObjListItem(TObject* AObj, const TPersistObjectListItemProcedure& AProc)
{
    CheckCanSerialize(AObj);
    TPersistObjectList* list = AObj ? AObj->AsPersistObjectList() : nullptr;
    if (!list) {
        return;
    }
    // The count is taken once, so items that AProc appends are not visited. Null items are passed
    // over.
    const int32_t count = list->PersistItemCount();
    for (int32_t i = 0; i < count; ++i) {
        if (TObject* item = list->PersistItem(i)) {
            AProc(item);
        }
    }
}

// Strips one sign, then a "$" or "0x" prefix, and parses the rest as an unsigned magnitude, so
// range and sign can be checked separately for 32 and 64 bits. The base is given explicitly, so
// "010" is ten and not octal.
int64_t TObjectPersist::StrToIntDef0(const QString& AText, bool A64Bit)
{
    QString text = AText.trimmed();
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text.remove(0, 1);
    } else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    // A sign may stand only before the prefix: "-$10" is -16, while "$-10" and "--10" give 0.
    if (text.isEmpty() || text.startsWith(u'-') || text.startsWith(u'+')) {
        return 0;
    }
    bool ok = false;
    const quint64 magnitude = text.toULongLong(&ok, base);
    if (!ok) {
        return 0;
    }
    if (base == 16) {
        // Hexadecimal is the bit pattern: "$FFD60808" is the negative colour value.
        if (A64Bit) {
            const auto value = static_cast<int64_t>(magnitude);
            return negative ? -value : value;
        }
        // More than 32 bits cannot be a pattern for a 32-bit property, so "$100000000" gives 0
        // instead of being cut down.
        if (magnitude > 0xFFFFFFFFull) {
            return 0;
        }
        // The cast to int32_t brings in the sign: FFD60808 becomes -2750456. The value is widened
        // before it is negated, because the lowest 32-bit value has no positive counterpart in
        // that width.
        const auto value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        return negative ? -int64_t(value) : int64_t(value);
    }
    const quint64 limit = A64Bit ? quint64(std::numeric_limits<int64_t>::max())
                                 : quint64(std::numeric_limits<int32_t>::max());
    // The negative range reaches one further than the positive: for 32 bits "-2147483648" is
    // accepted, while "2147483648" gives 0.
    if (magnitude > limit + (negative ? 1 : 0)) {
        return 0;
    }
    // Subtracting in unsigned arithmetic lets the lowest 64-bit value through without a signed
    // overflow.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// Uses the fewest digits that still read back as the same double, so storing and loading does not
// shift a value: 0.1 stays "0.1".
QString TObjectPersist::FloatToText(double AValue)
{
    // QString::number never follows the user's locale.
    return QString::number(AValue, 'g', QLocale::FloatingPointShortest);
}

double TObjectPersist::TextToFloat(const QString& AText)
{
    bool ok = false;
    const double value = AText.trimmed().toDouble(&ok);
    // Text such as "inf" or "nan" can parse successfully, so finiteness is tested as well; both
    // end up as 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

// The kind decides which alternative std::get asks for: int64_t for integers and enumerations,
// double for floats and QString for texts. A getter that returns another alternative makes
// std::get throw.
QString TObjectPersist::GetValue(const TPersistProperty& AProperty, const TObject& AObj)
{
    switch (AProperty.Kind) {
    case tkInteger:
    case tkInt64:
        return QString::number(std::get<int64_t>(AProperty.Get(AObj)));
    case tkEnumeration: {
        const int64_t ordinal = std::get<int64_t>(AProperty.Get(AObj));
        // An ordinal with no name, negative ones included, is written as its number instead of
        // indexing outside the list.
        if (ordinal >= 0 && ordinal < AProperty.EnumNames.size()) {
            return AProperty.EnumNames.at(ordinal);
        }
        return QString::number(ordinal);
    }
    case tkFloat:
        return FloatToText(std::get<double>(AProperty.Get(AObj)));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return std::get<QString>(AProperty.Get(AObj));
    default:
        throw EConvertError(QStringLiteral("TObjectPersist.GetValue: ValueKind(%1) not Supported")
                                .arg(static_cast<int>(AProperty.Kind)));
    }
}

// Numbers never fail here: unreadable text becomes 0. Enumerations are strict, and a name that is
// not in the list raises EConvertError, which callers such as the INI reader use to fall back to
// the default. A property without a setter is passed over silently.
void TObjectPersist::SetValue(const TPersistProperty& AProperty, TObject& AObj,
                              const QString& AText)
{
    if (!AProperty.Set) {
        return;
    }
    switch (AProperty.Kind) {
    case tkInteger:
        AProperty.Set(AObj, StrToIntDef0(AText, false));
        return;
    case tkInt64:
        AProperty.Set(AObj, StrToIntDef0(AText, true));
        return;
    case tkEnumeration: {
        if (AText.isEmpty()) {
            return; // an empty text keeps the value the property had
        }
        const QString name = AText.trimmed();
        for (qsizetype i = 0; i < AProperty.EnumNames.size(); ++i) {
            if (AProperty.EnumNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                AProperty.Set(AObj, int64_t(i));
                return;
            }
        }
        throw EConvertError(
            QStringLiteral("\"%1\" is not a valid value of %2").arg(AText, AProperty.Name));
    }
    case tkFloat:
        AProperty.Set(AObj, TextToFloat(AText));
        return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        AProperty.Set(AObj, AText);
        return;
    default:
        throw EConvertError(QStringLiteral("TObjectPersist.SetValue: Type not Supported"));
    }
}

// Feeds each default text through SetValue, so an empty default gives 0 for numbers and an empty
// text for strings but leaves an enumeration as it was.
void TObjectPersist::SetDefault(TObject* AObj)
{
    CheckCanSerialize(AObj);
    const TPersistClass* info = AObj ? AObj->PersistClass() : nullptr;
    if (!info) {
        return;
    }
    for (const TPersistProperty* property : info->SortedProperties()) {
        if (!property->Writable()) {
            continue;
        }
        // The try block is inside the loop, so one property that fails is logged and the rest are
        // still reset.
        try {
            if (property->IsObject()) {
                // ObtainObject creates a missing nested object first; if it returns null, the
                // recursive call does nothing.
                SetDefault(ObtainObject(*property, *AObj));
            } else {
                SetValue(*property, *AObj, property->Attribute.DefValue);
            }
        } catch (const std::exception& E) {
            VxLog(QStringLiteral("TObjectPersist.SetDefault   EXCEPTION"));
            VxLogException(E, QStringLiteral(" TObjectPersist.SetDefault "));
        }
    }
}

// Copies in up to three ways. Two string lists just copy their lines. Otherwise matching
// properties are copied, and if both objects are lists their items are rebuilt as well. The
// classes may differ, since properties are paired by name and not by position.
void TObjectPersist::Assign(TObject* ASource, TObject* ADest)
{
    Assert(ASource && ADest);
    CheckCanSerialize(ASource);
    CheckCanSerialize(ADest);
    TStringList* sourceLines = AsStringList(ASource);
    TStringList* destLines = AsStringList(ADest);
    if (sourceLines && destLines) {
        destLines->Lines = sourceLines->Lines;
        return;
    }
    const TPersistClass* sourceInfo = ASource->PersistClass();
    const TPersistClass* destInfo = ADest->PersistClass();
    if (sourceInfo && destInfo) {
        for (const TPersistProperty* source : sourceInfo->SortedProperties()) {
            TObject* sourceObject = nullptr;
            TPersistValue sourceValue;
            if (source->IsObject()) {
                sourceObject = source->GetObject(*ASource);
                // A null nested object in the source leaves the destination's own object
                // untouched.
                if (!sourceObject) {
                    continue;
                }
            } else {
                sourceValue = source->Get(*ASource);
            }
            for (const TPersistProperty* dest : destInfo->SortedProperties()) {
                if (!dest->Writable()) {
                    continue;
                }
                // A source with an attribute name is matched only against attribute names; one
                // without is matched by property name.
                const bool matches = source->Attribute.Name.isEmpty()
                    ? source->Name.compare(dest->Name, Qt::CaseInsensitive) == 0
                    : source->Attribute.Name.compare(dest->Attribute.Name, Qt::CaseInsensitive)
                        == 0;
                // Kinds must be identical, so the stored value has the type the setter expects. A
                // tkInteger does not fill a tkInt64, although both travel as int64_t.
                if (!matches || dest->Kind != source->Kind) {
                    continue;
                }
                if (source->IsObject()) {
                    // The destination must hold an object or be able to create one, because Assign
                    // requires both arguments to be non-null.
                    Assign(sourceObject, ObtainObject(*dest, *ADest));
                } else {
                    dest->Set(*ADest, sourceValue);
                }
            }
        }
    }
    TPersistObjectList* sourceList = ASource->AsPersistObjectList();
    TPersistObjectList* destList = ADest->AsPersistObjectList();
    if (sourceList && destList) {
        // New items are built completely before the destination is changed, so an exception during
        // copying leaves its old items in place.
        std::vector<TObjectHolder> items;
        const int32_t count = sourceList->PersistItemCount();
        items.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            TObject* sourceItem = sourceList->PersistItem(i);
            TObjectHolder item = destList->PersistNewItem();
            // For a null source item the fresh item is kept unfilled, so count and positions still
            // agree with the source.
            if (sourceItem) {
                Assign(sourceItem, item.get());
            }
            items.push_back(std::move(item));
        }
        destList->PersistReplaceItems(std::move(items));
    }
}

} // namespace grabwire
