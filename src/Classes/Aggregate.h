#pragma once

#include "Intf/Base.h"

#include <atomic>
#include <cstdint>

namespace grabwire {

// The base of objects that live inside another object (the controller) and keep it alive: each
// reference to the contained object is also a reference to its controller.
class TAggregatedObjectADC {
public:
    TAggregatedObjectADC(IInterface* AController, bool AAutoDestroy = true);
    TAggregatedObjectADC(const TAggregatedObjectADC&) = delete;
    TAggregatedObjectADC& operator=(const TAggregatedObjectADC&) = delete;

    IInterface* Controller() const noexcept { return FController; }
    bool AutoDestroy() const noexcept { return FRefCount.AutoDestroy(); }
    int32_t RefCount() const noexcept { return FRefCount.Count(); }

    // Ends the construction phase: the count that protected the constructor is given back.
    void AfterConstruction() noexcept { FRefCount.EndConstruction(); }

protected:
    virtual ~TAggregatedObjectADC() = default;

    // Called when the count returns to 0 on an object that does not destroy itself.
    virtual void ReferencesReleased() { }

    int32_t DoAddRef() noexcept;
    int32_t DoRelease() noexcept;

private:
    IInterface* FController; // not owned: the controller owns us
    TReferenceCount FRefCount;
};

// A contained object reachable through its own interfaces. Asking it for an interface answers
// from its own interfaces only, never from the controller's.
class TContainedObjectADC : public TAggregatedObjectADC, public virtual IInterface {
public:
    using TAggregatedObjectADC::TAggregatedObjectADC;

    int32_t AddRef() noexcept override { return DoAddRef(); }
    int32_t Release() noexcept override { return DoRelease(); }

    template <class I> IPtr<I> QueryInterface() { return IPtr<I>(dynamic_cast<I*>(this)); }
};

} // namespace grabwire
