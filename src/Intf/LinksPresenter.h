#pragma once

#include "Intf/Base.h"
#include "Intf/UploadRequest.h"

namespace grabwire {

// Shows the links of a finished upload (the links window). Called on the main thread only.
class ILinksPresenter : public virtual IInterface {
public:
    virtual void ShowLinks(IPtr<IUploadResponse> AResponse) = 0;
};

} // namespace grabwire
