#pragma once

#include "Logic/WebOperation.h"
#include "Utils/OperationThread.h"

namespace grabwire {

// The thread class of the two process-wide workers, which run network operations.
using TWebOperationThread = TOperationThread<TWebOperation>;

// Uploads and downloads run on UploadThread, service queries on QueryThread. Their owner creates
// and frees them; these are non-owning references for everyone else, empty outside that time.
extern TWebOperationThread* UploadThread;
extern TWebOperationThread* QueryThread;

} // namespace grabwire
