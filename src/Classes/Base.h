#pragma once

#include "Classes/Aggregate.h"
#include "Intf/Base.h"
#include "Utils/ObjectPersistTypes.h"

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace grabwire {

// The base of every model object: a re-entrant lock, an atomic reference count and the choice
// whether the last release destroys the object (AutoDestroy) or its creator does. The count
// starts at 1 so that references taken and dropped inside a constructor cannot destroy the
// object; the factories below (MakeIntf, MakeOwned) give that count back after construction.
class TInterfacedObjectADC : public TObject, public ILock {
public:
    explicit TInterfacedObjectADC(bool AAutoDestroy = true);
    TInterfacedObjectADC(const TInterfacedObjectADC&) = delete;
    TInterfacedObjectADC& operator=(const TInterfacedObjectADC&) = delete;

    int32_t AddRef() noexcept override;
    int32_t Release() noexcept override;
    void Lock() override;
    void Unlock() override;

    int32_t RefCount() const noexcept { return FRefCount.Count(); }
    bool AutoDestroy() const noexcept { return FRefCount.AutoDestroy(); }

    void AfterConstruction() noexcept { FRefCount.EndConstruction(); }
    // Destroys the object on its creator's behalf. An auto-destroying object that still has
    // references refuses with EInvalidPointer and stays alive.
    void Free();

    // Called when the count returns to 0 while AutoDestroy is off; errors are swallowed.
    virtual void ReferencesReleased() { }
    // A new facet serving this object; EAssertionFailed when its class is not serializable.
    virtual IPtr<IXMLPersistence> GetXMLPersistence();
    virtual IPtr<IObjectAssign> GetObjectAssign();

protected:
    ~TInterfacedObjectADC() override = default;

private:
    std::recursive_mutex FLock;
    TReferenceCount FRefCount;
};

// Creates a model object and hands out its first reference.
template <class T, class... TArgs>
requires std::derived_from<T, TInterfacedObjectADC> IPtr<T> MakeIntf(TArgs&&... AArgs)
{
    IPtr<T> result(new T(std::forward<TArgs>(AArgs)...));
    result->AfterConstruction();
    return result;
}

// Frees an object its holder owns (one created with AutoDestroy off).
struct TFreeObject {
    void operator()(TInterfacedObjectADC* AObject) const noexcept;
};
template <class T> using TOwned = std::unique_ptr<T, TFreeObject>;

// Creates an object owned by the caller, for classes whose objects do not destroy themselves.
template <class T, class... TArgs>
requires std::derived_from<T, TInterfacedObjectADC> TOwned<T> MakeOwned(TArgs&&... AArgs)
{
    TOwned<T> result(new T(std::forward<TArgs>(AArgs)...));
    result->AfterConstruction();
    return result;
}

// The object behind an interface, for the serializer and the facets.
inline TObject* ObjectOf(IInterface* AIntf)
{
    return dynamic_cast<TObject*>(AIntf);
}

// Another interface of an object. The persistence facets are built on request, so asking for
// IXMLPersistence or IObjectAssign may raise the class's "not prepared" assertion.
template <class I, class T> IPtr<I> QueryInterface(T* AObject)
{
    if (!AObject) {
        return {};
    }
    if constexpr (std::is_same_v<I, IXMLPersistence> || std::is_same_v<I, IObjectAssign>) {
        auto* object = dynamic_cast<TInterfacedObjectADC*>(AObject);
        if (!object) {
            return {};
        }
        if constexpr (std::is_same_v<I, IXMLPersistence>) {
            return object->GetXMLPersistence();
        } else {
            return object->GetObjectAssign();
        }
    } else {
        return IPtr<I>(dynamic_cast<I*>(AObject));
    }
}
template <class I, class T> IPtr<I> QueryInterface(const IPtr<T>& AObject)
{
    return QueryInterface<I>(AObject.get());
}

// The base of every model list: an owning list of T with the base object's lock and count.
// Items that destroy themselves are held by a counted reference; the others are owned and freed
// by the list when it owns its objects.
template <class T>
class TInterfacedObjectList : public TInterfacedObjectADC,
                              public virtual IObjectList,
                              public TPersistObjectList {
public:
    using TIOLForEachProcedure = std::function<void(T*)>;
    using TIOLForEachFunction = std::function<bool(T*)>;

    explicit TInterfacedObjectList(bool AOwnsObjects = true, bool AAutoDestroy = true)
        : TInterfacedObjectADC(AAutoDestroy)
        , FOwnsObjects(AOwnsObjects)
    {
    }

    // Calls AFunc for every item in list order under the list's lock. A callable returning bool
    // is a TIOLForEachFunction: the walk stops after the first call that returns true.
    template <class F> void ForEachObject(F&& AFunc)
    {
        TLockGuard guard(*this);
        for (size_t i = 0; i < FItems.size(); ++i) {
            if constexpr (std::is_same_v<std::invoke_result_t<F&, T*>, bool>) {
                if (AFunc(FItems[i])) {
                    return;
                }
            } else {
                AFunc(FItems[i]);
            }
        }
    }

    void Clear() override { ClearItems(); }
    int32_t Count() override { return ItemCount(); }

    bool OwnsObjects() const noexcept { return FOwnsObjects; }

    TPersistObjectList* AsPersistObjectList() override { return this; }

    int32_t PersistItemCount() override { return ItemCount(); }
    TObject* PersistItem(int32_t AIndex) override { return ItemAt(AIndex); }
    TObjectHolder PersistNewItem() override
    {
        if constexpr (std::is_default_constructible_v<T>) {
            T* item = new T();
            if constexpr (std::is_base_of_v<TInterfacedObjectADC, T>) {
                item->AfterConstruction();
            }
            return TObjectHolder(item, TObjectDisposer{&DisposeNewItem});
        } else {
            throw EAssertionFailed(QStringLiteral("Assertion failure"));
        }
    }
    void PersistReplaceItems(std::vector<TObjectHolder> AItems) override
    {
        TLockGuard guard(*this);
        ClearItems();
        FItems.reserve(AItems.size());
        for (TObjectHolder& item : AItems) {
            T* typed = static_cast<T*>(item.release());
            Adopt(typed);
            FItems.push_back(typed);
        }
    }

protected:
    ~TInterfacedObjectList() override { ClearItems(); }

    int32_t ItemCount()
    {
        TLockGuard guard(*this);
        return static_cast<int32_t>(FItems.size());
    }
    // Raises EArgumentOutOfRangeException for an index outside 0 to Count - 1.
    T* ItemAt(int32_t AIndex)
    {
        TLockGuard guard(*this);
        CheckIndex(AIndex);
        return FItems[static_cast<size_t>(AIndex)];
    }
    T* AddItem(T* AItem)
    {
        TLockGuard guard(*this);
        try {
            FItems.reserve(FItems.size() + 1);
        } catch (...) {
            Drop(AItem); // the list took the item over, so it is given up here
            throw;
        }
        Adopt(AItem);
        FItems.push_back(AItem);
        return AItem;
    }
    // Puts AItem at AIndex (0 to Count), moving the later items up.
    T* InsertItem(int32_t AIndex, T* AItem)
    {
        TLockGuard guard(*this);
        if (AIndex < 0 || static_cast<size_t>(AIndex) > FItems.size()) {
            Drop(AItem); // the list took the item over, so it is given up here
            throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
        }
        try {
            FItems.reserve(FItems.size() + 1);
        } catch (...) {
            Drop(AItem);
            throw;
        }
        Adopt(AItem);
        FItems.insert(FItems.begin() + AIndex, AItem);
        return AItem;
    }
    void DeleteItem(int32_t AIndex)
    {
        TLockGuard guard(*this);
        CheckIndex(AIndex);
        T* item = FItems[static_cast<size_t>(AIndex)];
        FItems.erase(FItems.begin() + AIndex);
        Drop(item);
    }
    void ClearItems()
    {
        TLockGuard guard(*this);
        std::vector<T*> items;
        items.swap(FItems);
        for (T* item : items) {
            Drop(item);
        }
    }

private:
    void CheckIndex(int32_t AIndex) const
    {
        if (AIndex < 0 || static_cast<size_t>(AIndex) >= FItems.size()) {
            throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
        }
    }
    static void Adopt(T* AItem)
    {
        if constexpr (std::is_base_of_v<TInterfacedObjectADC, T>) {
            if (AItem && AItem->AutoDestroy()) {
                AItem->AddRef();
            }
        }
    }
    void Drop(T* AItem)
    {
        if (!AItem) {
            return;
        }
        if constexpr (std::is_base_of_v<TInterfacedObjectADC, T>) {
            if (AItem->AutoDestroy()) {
                AItem->Release();
            } else if (FOwnsObjects) {
                TFreeObject()(AItem);
            }
        } else if (FOwnsObjects) {
            delete AItem;
        }
    }
    static void DisposeNewItem(TObject* AItem)
    {
        if constexpr (std::is_base_of_v<TInterfacedObjectADC, T>) {
            auto* item = static_cast<T*>(AItem);
            if (item->AutoDestroy()) {
                IPtr<T> last(item); // count 0 -> 1 -> 0 destroys it
            } else {
                TFreeObject()(item);
            }
        } else {
            delete AItem;
        }
    }

    std::vector<T*> FItems;
    bool FOwnsObjects;
};

// The common part of the two facets: the object served (owner) and its controller are the same
// object, which each reference to the facet keeps alive.
class TCustomPersistence : public TContainedObjectADC {
public:
    TCustomPersistence(IInterface* AController, TObject* AOwner);

    bool Check() const;
    static bool Check(TObject* AObject);

protected:
    TObject* FOwner; // not owned
};

class TObjectAssign : public TCustomPersistence, public IObjectAssign {
public:
    using TCustomPersistence::TCustomPersistence;

    void Assign(TObject* ASource) override;
    void AssignTo(TObject* ADest) override;
};

class TXMLPersistence : public TCustomPersistence, public IXMLPersistence {
public:
    using TCustomPersistence::TCustomPersistence;

    bool Check(bool ARaiseException) override;
    void FromStream(QIODevice* AStream) override;
    void FromDoc(const pugi::xml_document* AXMLDoc) override;
    void FromFile(const QString& AFileName) override;
    void FromString(const QString& AXML) override;
    void ToStream(QIODevice* AStream) override;
    std::shared_ptr<pugi::xml_document> ToDoc() override;
    void ToFile(const QString& AFileName) override;
    QString ToString() override;
};

} // namespace grabwire
