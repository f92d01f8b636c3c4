#include "Classes/Aggregate.h"

namespace grabwire {

TAggregatedObjectADC::TAggregatedObjectADC(IInterface* AController, bool AAutoDestroy)
    : FController(AController)
    , FAutoDestroy(AAutoDestroy)
{
}

int32_t TAggregatedObjectADC::DoAddRef() noexcept
{
    if (FController) {
        FController->AddRef();
    }
    return ++FRefCount;
}

int32_t TAggregatedObjectADC::DoRelease() noexcept
{
    // The controller may go with this call; nothing of it is touched afterwards.
    if (FController) {
        FController->Release();
    }
    const int32_t count = --FRefCount;
    if (count != 0) {
        return count;
    }
    if (FAutoDestroy) {
        delete this;
    } else {
        try {
            ReferencesReleased();
        } catch (...) {
            // A failing notification must not turn a release into a crash.
        }
    }
    return 0;
}

} // namespace grabwire
