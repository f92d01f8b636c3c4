#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace grabwire {

// The root of every reference-counted interface. Objects are shared through IPtr and destroyed by
// their last Release. Asking an object for another of its interfaces is a dynamic_cast (Supports).
class IInterface {
public:
    virtual int32_t AddRef() noexcept = 0;
    virtual int32_t Release() noexcept = 0;

protected:
    virtual ~IInterface() = default;
};

// The one smart pointer for all interfaces: intrusive, so an object handed out as a raw interface
// pointer can be taken up again without a second count.
template <class T> class IPtr {
public:
    IPtr() noexcept = default;
    IPtr(std::nullptr_t) noexcept { }
    IPtr(T* AObject) noexcept
        : FObject(AObject)
    {
        if (FObject) {
            FObject->AddRef();
        }
    }
    IPtr(const IPtr& AOther) noexcept
        : IPtr(AOther.FObject)
    {
    }
    IPtr(IPtr&& AOther) noexcept
        : FObject(std::exchange(AOther.FObject, nullptr))
    {
    }
    template <class U>
    IPtr(const IPtr<U>& AOther) noexcept
        : IPtr(static_cast<T*>(AOther.get()))
    {
    }
    ~IPtr() { reset(); }

    IPtr& operator=(IPtr AOther) noexcept
    {
        std::swap(FObject, AOther.FObject);
        return *this;
    }

    void reset() noexcept
    {
        if (T* object = std::exchange(FObject, nullptr)) {
            object->Release();
        }
    }

    T* get() const noexcept { return FObject; }
    T* operator->() const noexcept { return FObject; }
    T& operator*() const noexcept { return *FObject; }
    explicit operator bool() const noexcept { return FObject != nullptr; }

    friend bool operator==(const IPtr& A, const IPtr& B) noexcept { return A.FObject == B.FObject; }
    friend bool operator==(const IPtr& A, std::nullptr_t) noexcept { return A.FObject == nullptr; }

private:
    T* FObject = nullptr;
};

// Another interface of the same object, or null.
template <class I, class T> IPtr<I> Supports(const IPtr<T>& AObject) noexcept
{
    return IPtr<I>(dynamic_cast<I*>(AObject.get()));
}

// A minimal reference-counted implementation of one or more interfaces, for objects that do not
// need the model base objects' lock (the logger, for one).
template <class... TInterfaces> class TRefCounted : public TInterfaces... {
public:
    int32_t AddRef() noexcept override { return ++FRefCount; }
    int32_t Release() noexcept override
    {
        const int32_t count = --FRefCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }

protected:
    TRefCounted() = default;
    ~TRefCounted() override = default;

private:
    std::atomic<int32_t> FRefCount{0};
};

// Creates a reference-counted object and hands out its first reference.
template <class T, class... TArgs> IPtr<T> MakeIntf(TArgs&&... AArgs)
{
    return IPtr<T>(new T(std::forward<TArgs>(AArgs)...));
}

} // namespace grabwire
