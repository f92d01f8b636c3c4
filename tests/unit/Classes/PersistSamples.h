/*
 * Provides the model objects that the persistence tests fill, write, read back and compare. The
 * classes marked GRABWIRE_PERSIST_CLASS describe their properties in a table built from getter and
 * setter pointers, so the serializer goes through the accessors and not through the fields.
 * TSample holds a nested TSampleInner and a string list, while TSampleList owns a row of
 * TSampleItem. GDestroyed is shared by the whole process and is not reset here, so a test has to
 * compare its value before and after.
 */
#pragma once

// Small persistable classes for the base-object and serializer tests.

#include "Classes/Base.h"
#include "TestEnvironment.h"
#include "Utils/ObjectPersistTypes.h"
#include "Utils/StringList.h"

#include <QString>

#include <atomic>
#include <functional>
#include <ostream>

namespace grabwire::test {

enum class TSampleKind : uint8_t { skFirst, skSecond, skThird };

} // namespace grabwire::test

// The position in the list follows the enumerator's value: skSecond is 1 and stands at index 1. A
// new kind needs its name at the matching place.
template <> struct grabwire::TEnumNames<grabwire::test::TSampleKind> {
    static const QStringList& Names()
    {
        static const QStringList names{QStringLiteral("skFirst"), QStringLiteral("skSecond"),
                                       QStringLiteral("skThird")};
        return names;
    }
};

namespace grabwire::test {

// Counts destructions, so a test sees exactly when an object goes.
inline std::atomic<int> GDestroyed{0};

// A model object without any declared persistence.
class TPlainObject : public TInterfacedObjectADC {
public:
    explicit TPlainObject(bool AAutoDestroy = true)
        : TInterfacedObjectADC(AAutoDestroy)
    {
    }
    std::function<void()> OnReferencesReleased;
    void ReferencesReleased() override
    {
        // The hook is optional, and calling an empty std::function would throw
        // std::bad_function_call.
        if (OnReferencesReleased) {
            OnReferencesReleased();
        }
    }

protected:
    // Being protected, it keeps a test from deleting the object directly or placing it on the
    // stack. The counter is atomic, so destructions on several threads are all counted.
    ~TPlainObject() override { ++GDestroyed; }
};

// A nested object of the samples below.
class TSampleInner : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
public:
    QString GetCaption() const { return FCaption; }
    void SetCaption(const QString& AValue) { FCaption = AValue; }
    int32_t GetLevel() const { return FLevel; }
    void SetLevel(int32_t AValue) { FLevel = AValue; }

private:
    QString FCaption;
    // Starts at 0 while the declared default is 7, so a test can tell an untouched field from a
    // defaulted one.
    int32_t FLevel = 0;
};

// One value of every carried kind, in sections and in the element itself.
class TSample : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
public:
    TSample();

    int32_t GetNumber() const { return FNumber; }
    void SetNumber(int32_t AValue) { FNumber = AValue; }
    QString GetTitle() const { return FTitle; }
    void SetTitle(const QString& AValue) { FTitle = AValue; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool AValue) { FEnabled = AValue; }
    TSampleKind GetKind() const { return FKind; }
    void SetKind(TSampleKind AValue) { FKind = AValue; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double AValue) { FRatio = AValue; }
    int64_t GetBig() const { return FBig; }
    void SetBig(int64_t AValue) { FBig = AValue; }
    QString GetNotes() const { return FNotes; }
    void SetNotes(const QString& AValue) { FNotes = AValue; }
    int32_t GetColor() const { return FColor; }
    void SetColor(int32_t AValue) { FColor = AValue; }
    QString GetOwnName() const { return FOwnName; }
    void SetOwnName(const QString& AValue) { FOwnName = AValue; }
    int32_t GetOld() const { return FOld; }
    void SetOld(int32_t AValue) { FOld = AValue; }
    int32_t GetFresh() const { return FFresh; }
    void SetFresh(int32_t AValue) { FFresh = AValue; }
    // Null until CreateInner has run or the serializer has created the object. The pointer is
    // borrowed; FInner keeps the ownership.
    TSampleInner* GetInner() const { return FInner.get(); }
    // A second call puts a new object in place of the first, so pointers taken from GetInner
    // earlier must not be used afterwards.
    TSampleInner* CreateInner()
    {
        FInner = MakeOwned<TSampleInner>();
        return FInner.get();
    }
    // Has no setter, which makes the property read-only: reading XML or a stream fills the list it
    // holds, while SetDefault and Assign leave that list alone.
    TStringList* GetLines() const { return FLines.get(); }

protected:
    ~TSample() override;

private:
    int32_t FNumber = 0;
    QString FTitle;
    bool FEnabled = false;
    TSampleKind FKind = TSampleKind::skFirst;
    double FRatio = 0;
    int64_t FBig = 0;
    QString FNotes;
    int32_t FColor = 0;
    QString FOwnName;
    // FOld and FFresh cover limited versions: a version 1 document still carries Old, while Fresh
    // is only taken from version 2 on.
    int32_t FOld = 0;
    int32_t FFresh = 0;
    TOwned<TSampleInner> FInner;
    std::unique_ptr<TStringList> FLines;
};

// Items of the sample list, element name "Entry".
class TSampleItem : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
public:
    // Automatic destruction is off, because an item belongs to the list or the TOwned that holds
    // it.
    TSampleItem()
        : TInterfacedObjectADC(false)
    {
    }
    QString GetText() const { return FText; }
    void SetText(const QString& AValue) { FText = AValue; }

private:
    QString FText;
};

class TSampleList : public TInterfacedObjectList<TSampleItem> {
    GRABWIRE_PERSIST_CLASS
public:
    TSampleList()
        : TInterfacedObjectList<TSampleItem>(true, true)
    {
    }
    QString GetLabel() const { return FLabel; }
    void SetLabel(const QString& AValue) { FLabel = AValue; }

    TSampleItem* Add(const QString& AText)
    {
        // release() gives up the ownership, so the item belongs to the list from here on and the
        // returned pointer is only borrowed.
        auto* item = AddItem(MakeOwned<TSampleItem>().release());
        item->SetText(AText);
        return item;
    }
    TSampleItem* Item(int32_t AIndex) { return ItemAt(AIndex); }
    using TInterfacedObjectList<TSampleItem>::DeleteItem;

private:
    QString FLabel;
};

// A class whose first declared property is of a kind the serializer refuses.
class TSetFirst : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
};

// A class with the object attribute but no property.
class TNoProperties : public TInterfacedObjectADC {
    GRABWIRE_PERSIST_CLASS
};

} // namespace grabwire::test
