#pragma once

#include <functional>

namespace grabwire {

// How an upload ended, for the window that handed it on.
enum TUploadOutcome : int {
    uoSucceeded,
    uoFailed,
    uoCancelled,
};

// Told once, on the main thread, when the upload has ended.
using TUploadDone = std::function<void(TUploadOutcome AOutcome)>;

} // namespace grabwire
