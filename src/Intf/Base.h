#pragma once

#include "Intf/Interface.h"
#include "Utils/Exceptions.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class QIODevice;
namespace pugi {
class xml_document;
}

namespace grabwire {

class TObject;

// The failures of the base objects, with the texts the program has always shown for them.
GRABWIRE_DECLARE_EXCEPTION(EInvalidPointer, Exception)
GRABWIRE_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)

// Raises EAssertionFailed with AMessage ("Assertion failure" unless given) when ACondition fails.
inline void Assert(bool ACondition, const QString& AMessage = QStringLiteral("Assertion failure"))
{
    if (!ACondition) {
        throw EAssertionFailed(AMessage);
    }
}

// The reference count of both base objects: atomic, 1 while the object is being built (so that
// references taken and dropped in a constructor cannot destroy it). When a release brings it to
// 0 the object is destroyed if it destroys itself (AutoDestroy), or else told that its last
// reference is gone; an error of that notice must not turn a release into a crash.
class TReferenceCount {
public:
    explicit TReferenceCount(bool AAutoDestroy) noexcept
        : FAutoDestroy(AAutoDestroy)
    {
    }
    bool AutoDestroy() const noexcept { return FAutoDestroy; }
    int32_t Count() const noexcept { return FCount.load(); }
    int32_t AddRef() noexcept { return ++FCount; }
    void EndConstruction() noexcept { --FCount; }
    template <class TDestroy, class TNotify>
    int32_t Release(TDestroy&& ADestroy, TNotify&& ANotifyReleased) noexcept
    {
        const int32_t count = --FCount;
        if (count != 0) {
            return count;
        }
        if (FAutoDestroy) {
            ADestroy();
        } else {
            try {
                ANotifyReleased();
            } catch (...) {
            }
        }
        return 0;
    }

private:
    std::atomic<int32_t> FCount{1};
    bool FAutoDestroy;
};

// {852B3E06-7104-407F-8760-E1A30152F675}
class ILock : public virtual IInterface {
public:
    static constexpr const char* IID = "{852B3E06-7104-407F-8760-E1A30152F675}";
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Holds an object's lock for one scope.
class TLockGuard {
public:
    explicit TLockGuard(ILock& ALock)
        : FLock(ALock)
    {
        FLock.Lock();
    }
    ~TLockGuard() { FLock.Unlock(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    ILock& FLock;
};

// Holds the lock of an object from one of its const accessors, which still take the lock.
template <class T> TLockGuard LockConst(const T& AObject)
{
    return TLockGuard(const_cast<T&>(AObject));
}

// The one form of every locked accessor of a model object: a copy of the field read, or the
// field written, while the object's own lock (or the given mutex) is held.
template <class TOwner, class TField> TField LockedRead(const TOwner& AOwner, const TField& AField)
{
    if constexpr (std::is_base_of_v<ILock, TOwner>) {
        const auto guard = LockConst(AOwner);
        return AField;
    } else {
        std::lock_guard guard(const_cast<TOwner&>(AOwner));
        return AField;
    }
}
template <class TOwner, class TField, class TValue>
void LockedWrite(TOwner& AOwner, TField& AField, TValue&& AValue)
{
    if constexpr (std::is_base_of_v<ILock, TOwner>) {
        TLockGuard guard(AOwner);
        AField = std::forward<TValue>(AValue);
    } else {
        std::lock_guard guard(AOwner);
        AField = std::forward<TValue>(AValue);
    }
}

// The first own slots of every list interface. List interfaces derive from it virtually
// (`public virtual IObjectList`), so TInterfacedObjectList's Clear and Count serve them.
class IObjectList : public virtual IInterface {
public:
    static constexpr const char* IID = "{05A2FBD7-CA1D-4581-9A6A-1F153D28A62B}";
    virtual void Clear() = 0;
    virtual int32_t Count() = 0;
};

class IObjectAssign : public virtual IInterface {
public:
    static constexpr const char* IID = "{9B7465FE-A7D1-42CE-8518-FBFA13ACD4E6}";
    virtual void Assign(TObject* ASource) = 0;
    virtual void AssignTo(TObject* ADest) = 0;
};

class IXMLPersistence : public virtual IInterface {
public:
    static constexpr const char* IID = "{42CDD9BE-2493-4FDA-9E47-1FEB0D0A2E4E}";
    virtual bool Check(bool ARaiseException) = 0;
    virtual void FromStream(QIODevice* AStream) = 0;
    virtual void FromDoc(const pugi::xml_document* AXMLDoc) = 0;
    virtual void FromFile(const QString& AFileName) = 0;
    virtual void FromString(const QString& AXML) = 0;
    virtual void ToStream(QIODevice* AStream) = 0;
    virtual std::shared_ptr<pugi::xml_document> ToDoc() = 0;
    virtual void ToFile(const QString& AFileName) = 0;
    virtual QString ToString() = 0;
};

} // namespace grabwire
