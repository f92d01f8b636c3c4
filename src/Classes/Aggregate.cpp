#include "Classes/Aggregate.h"

namespace grabwire {

TAggregatedObjectADC::TAggregatedObjectADC(IInterface* AController, bool AAutoDestroy)
    : FController(AController)
    , FRefCount(AAutoDestroy)
{
}

int32_t TAggregatedObjectADC::DoAddRef() noexcept
{
    if (FController) {
        FController->AddRef();
    }
    return FRefCount.AddRef();
}

int32_t TAggregatedObjectADC::DoRelease() noexcept
{
    // The controller may go with this call; nothing of it is touched afterwards.
    if (FController) {
        FController->Release();
    }
    return FRefCount.Release([this] { delete this; }, [this] { ReferencesReleased(); });
}

} // namespace grabwire
