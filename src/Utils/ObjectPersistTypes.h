#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace grabwire {

class TPersistClass;
class TPersistObjectList;

// AName with every namespace qualifier taken out ("grabwire::TList<grabwire::TItem>" gives
// "TList<TItem>").
QString WithoutQualifiers(const QString& AName);

// The root of every object the serializer can walk. A class takes part by returning its
// declaration table from PersistClass (see GRABWIRE_PERSIST_CLASS); lists return their item
// access from AsPersistObjectList.
class TObject {
public:
    virtual ~TObject() = default;

    // The declared persistence of the class; null when the class declares none.
    virtual const TPersistClass* PersistClass() const { return nullptr; }
    // The item access of an object list; null for every other object.
    virtual TPersistObjectList* AsPersistObjectList() { return nullptr; }

    // The class's own name without namespaces, as the messages show it ("TGrabwireConfig").
    QString ClassName() const;

protected:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
};

// Type kinds, with the codes the serializer's messages print.
enum TTypeKind : int32_t {
    tkUnknown = 0,
    tkInteger = 1,
    tkChar = 2,
    tkEnumeration = 3,
    tkFloat = 4,
    tkString = 5,
    tkSet = 6,
    tkClass = 7,
    tkMethod = 8,
    tkWChar = 9,
    tkLString = 10,
    tkWString = 11,
    tkVariant = 12,
    tkArray = 13,
    tkRecord = 14,
    tkInterface = 15,
    tkInt64 = 16,
    tkDynArray = 17,
    tkUString = 18,
};

// The element name and stored-form version of a persistable class.
class TPersistObjectAttribute {
public:
    // Raises EAssertionFailed when the name is empty after trimming.
    TPersistObjectAttribute(int32_t AVersion, const QString& AName);

    int32_t Version;
    QString Name;
};

// Where and how one property is stored.
class TPersistValueAttribute {
public:
    TPersistValueAttribute(int32_t AMinVersion, int32_t AMaxVersion, int32_t AOrder,
                           const QString& ASection, const QString& AName, QString ADefValue,
                           bool AIsXMLAttr);
    TPersistValueAttribute(int32_t AOrder, const QString& ANode, const QString& AName,
                           QString ADefValue, bool AIsXMLAttr);
    TPersistValueAttribute(const QString& ANode, const QString& AName, QString ADefValue,
                           bool AIsXMLAttr);
    TPersistValueAttribute(QString ADefValue, bool AIsXMLAttr);

    QString Section;
    QString Name;
    QString DefValue;
    int32_t MinVersion;
    int32_t MaxVersion;
    int32_t Order;
    bool IsXMLAttr;
};

// A plain property value: integers and enumeration ordinals as int64_t, floating point as double,
// texts as QString.
using TPersistValue = std::variant<int64_t, double, QString>;

// One stored property of a class: its name, kind, storage attribute and typed accessors.
struct TPersistProperty {
    QString Name;
    TTypeKind Kind = tkUnknown;
    TPersistValueAttribute Attribute{QString(), true};
    // Bytes of the value in the binary stream (integer 4, Boolean 1, 64-bit and double 8).
    int32_t ValueSize = 0;
    // Value names of an enumeration or Boolean, by ordinal.
    QStringList EnumNames;

    // Plain values; Set is empty for a read-only property.
    std::function<TPersistValue(const TObject&)> Get;
    std::function<void(TObject&, const TPersistValue&)> Set;
    // Object values: the held object (null when none), and for a writable property the creation
    // of a new object of the property's class, stored in the property and returned.
    std::function<TObject*(TObject&)> GetObject;
    std::function<TObject*(TObject&)> CreateObject;

    bool IsObject() const { return Kind == tkClass; }
    bool Writable() const { return IsObject() ? bool(CreateObject) : bool(Set); }
    // The name the value is stored under in XML: the attribute's, else the property's own.
    QString ValueName() const { return Attribute.Name.isEmpty() ? Name : Attribute.Name; }
};

// The stored properties of a class in the order the encodings walk them.
using TPersistPropertyList = std::vector<const TPersistProperty*>;

// Orders properties by the Order of their value attributes, smaller first.
struct TOrderComparer {
    bool operator()(const TPersistProperty* A, const TPersistProperty* B) const
    {
        return A->Attribute.Order < B->Attribute.Order;
    }
};

// The declaration table of a class: its object attribute (when it carries one), its own
// properties in declaration order, and the table of its nearest declaring ancestor.
class TPersistClass {
public:
    TPersistClass(const TPersistClass* AParent, std::optional<TPersistObjectAttribute> AObject,
                  std::vector<TPersistProperty> AProperties);

    const TPersistClass* Parent() const { return FParent; }
    // The class's own object attribute, else the nearest ancestor's; null when none carries one.
    const TPersistObjectAttribute* ObjectAttribute() const;
    // Own properties first, then inherited ones, in declaration order.
    TPersistPropertyList DeclaredProperties() const;
    // The same, sorted by ascending Order (stable, so equal orders keep declaration order).
    const TPersistPropertyList& SortedProperties() const { return FSorted; }

private:
    const TPersistClass* FParent;
    std::optional<TPersistObjectAttribute> FObject;
    std::vector<TPersistProperty> FProperties;
    TPersistPropertyList FSorted;
};

// How a disposable object is given up: a list item before it reaches the list, for one.
struct TObjectDisposer {
    void (*Dispose)(TObject*) = nullptr;
    void operator()(TObject* AObject) const
    {
        if (AObject && Dispose) {
            Dispose(AObject);
        }
    }
};
using TObjectHolder = std::unique_ptr<TObject, TObjectDisposer>;

// The item access that makes an object an object list for the serializer.
class TPersistObjectList {
public:
    virtual int32_t PersistItemCount() = 0;
    virtual TObject* PersistItem(int32_t AIndex) = 0;
    // A new item of the list's item class, made by its default construction.
    virtual TObjectHolder PersistNewItem() = 0;
    // Replaces all items by AItems, in that order.
    virtual void PersistReplaceItems(std::vector<TObjectHolder> AItems) = 0;

protected:
    ~TPersistObjectList() = default;
};

// The value names of an enumeration stored by the serializer; specialise with
// `static const QStringList& Names()` next to the enumeration.
template <class E> struct TEnumNames;

namespace persist_detail {

template <class V> struct TValueTraits;

template <> struct TValueTraits<int32_t> {
    static constexpr TTypeKind Kind = tkInteger;
    static constexpr int32_t Size = 4;
    static TPersistValue To(int32_t AValue) { return int64_t(AValue); }
    static int32_t From(const TPersistValue& AValue)
    {
        return static_cast<int32_t>(std::get<int64_t>(AValue));
    }
    static QStringList Names() { return {}; }
};
template <> struct TValueTraits<int64_t> {
    static constexpr TTypeKind Kind = tkInt64;
    static constexpr int32_t Size = 8;
    static TPersistValue To(int64_t AValue) { return AValue; }
    static int64_t From(const TPersistValue& AValue) { return std::get<int64_t>(AValue); }
    static QStringList Names() { return {}; }
};
template <> struct TValueTraits<bool> {
    static constexpr TTypeKind Kind = tkEnumeration;
    static constexpr int32_t Size = 1;
    static TPersistValue To(bool AValue) { return int64_t(AValue ? 1 : 0); }
    static bool From(const TPersistValue& AValue) { return std::get<int64_t>(AValue) != 0; }
    static QStringList Names() { return {QStringLiteral("False"), QStringLiteral("True")}; }
};
template <> struct TValueTraits<double> {
    static constexpr TTypeKind Kind = tkFloat;
    static constexpr int32_t Size = 8;
    static TPersistValue To(double AValue) { return AValue; }
    static double From(const TPersistValue& AValue) { return std::get<double>(AValue); }
    static QStringList Names() { return {}; }
};
template <> struct TValueTraits<QString> {
    static constexpr TTypeKind Kind = tkUString;
    static constexpr int32_t Size = 0;
    static TPersistValue To(const QString& AValue) { return AValue; }
    static QString From(const TPersistValue& AValue) { return std::get<QString>(AValue); }
    static QStringList Names() { return {}; }
};
template <class E>
requires std::is_enum_v<E>
struct TValueTraits<E> {
    static constexpr TTypeKind Kind = tkEnumeration;
    static constexpr int32_t Size = sizeof(E);
    static TPersistValue To(E AValue) { return static_cast<int64_t>(AValue); }
    static E From(const TPersistValue& AValue) { return static_cast<E>(std::get<int64_t>(AValue)); }
    static QStringList Names() { return TEnumNames<E>::Names(); }
};

} // namespace persist_detail

// A plain property read by AGetter and written by ASetter (nullptr: read-only).
template <class C, class R, class P>
TPersistProperty PersistValue(const QString& AName, R (C::*AGetter)() const, void (C::*ASetter)(P),
                              TPersistValueAttribute AAttribute)
{
    using V = std::remove_cvref_t<R>;
    static_assert(std::is_same_v<V, std::remove_cvref_t<P>>, "getter and setter types differ");
    using Traits = persist_detail::TValueTraits<V>;
    TPersistProperty property;
    property.Name = AName;
    property.Kind = Traits::Kind;
    property.Attribute = std::move(AAttribute);
    property.ValueSize = Traits::Size;
    property.EnumNames = Traits::Names();
    property.Get = [AGetter](const TObject& AObject) {
        return Traits::To((static_cast<const C&>(AObject).*AGetter)());
    };
    if (ASetter) {
        property.Set = [ASetter](TObject& AObject, const TPersistValue& AValue) {
            (static_cast<C&>(AObject).*ASetter)(Traits::From(AValue));
        };
    }
    return property;
}

template <class C, class R>
TPersistProperty PersistValue(const QString& AName, R (C::*AGetter)() const, std::nullptr_t,
                              TPersistValueAttribute AAttribute)
{
    return PersistValue<C, R, R>(AName, AGetter, static_cast<void (C::*)(R)>(nullptr),
                                 std::move(AAttribute));
}

// The same for classes whose getters are interface operations (not const): the serializer only
// reads through them.
template <class C, class R, class P>
TPersistProperty PersistValue(const QString& AName, R (C::*AGetter)(), void (C::*ASetter)(P),
                              TPersistValueAttribute AAttribute)
{
    using V = std::remove_cvref_t<R>;
    static_assert(std::is_same_v<V, std::remove_cvref_t<P>>, "getter and setter types differ");
    using Traits = persist_detail::TValueTraits<V>;
    TPersistProperty property;
    property.Name = AName;
    property.Kind = Traits::Kind;
    property.Attribute = std::move(AAttribute);
    property.ValueSize = Traits::Size;
    property.EnumNames = Traits::Names();
    property.Get = [AGetter](const TObject& AObject) {
        return Traits::To((const_cast<C&>(static_cast<const C&>(AObject)).*AGetter)());
    };
    if (ASetter) {
        property.Set = [ASetter](TObject& AObject, const TPersistValue& AValue) {
            (static_cast<C&>(AObject).*ASetter)(Traits::From(AValue));
        };
    }
    return property;
}

// An object-valued property: AGetter yields the held object (or null); ACreate (nullptr:
// read-only) makes a new one, stores it and returns it.
template <class C, class O, class OC>
TPersistProperty PersistObject(const QString& AName, O* (C::*AGetter)() const, OC* (C::*ACreate)(),
                               TPersistValueAttribute AAttribute)
{
    static_assert(std::is_base_of_v<TObject, O> && std::is_base_of_v<TObject, OC>);
    TPersistProperty property;
    property.Name = AName;
    property.Kind = tkClass;
    property.Attribute = std::move(AAttribute);
    property.GetObject = [AGetter](TObject& AObject) -> TObject* {
        return (static_cast<const C&>(AObject).*AGetter)();
    };
    if (ACreate) {
        property.CreateObject = [ACreate](TObject& AObject) -> TObject* {
            return (static_cast<C&>(AObject).*ACreate)();
        };
    }
    return property;
}

template <class C, class O>
TPersistProperty PersistObject(const QString& AName, O* (C::*AGetter)() const, std::nullptr_t,
                               TPersistValueAttribute AAttribute)
{
    return PersistObject<C, O, O>(AName, AGetter, static_cast<O* (C::*)()>(nullptr),
                                  std::move(AAttribute));
}

// A property of a kind the serializer does not carry (sets, characters ...): it is declared so
// that the serializer can refuse it with its message.
TPersistProperty PersistUnsupported(const QString& AName, TTypeKind AKind,
                                    TPersistValueAttribute AAttribute);

} // namespace grabwire

// Declares the persistence table of a class; define AClass::StaticPersistClass() in its source.
#define GRABWIRE_PERSIST_CLASS                                                                     \
public:                                                                                            \
    static const ::grabwire::TPersistClass& StaticPersistClass();                                  \
    const ::grabwire::TPersistClass* PersistClass() const override                                 \
    {                                                                                              \
        return &StaticPersistClass();                                                              \
    }
