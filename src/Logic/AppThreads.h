#pragma once

#include "Utils/OperationThread.h"

namespace grabwire {

// The thread class of the two process-wide workers. Network operations derive from TOperation.
using TWebOperationThread = TOperationThread<TOperation>;

// Uploads and downloads run on UploadThread, service queries on QueryThread. Their owner creates
// and frees them; these are non-owning references for everyone else, empty outside that time.
extern TWebOperationThread* UploadThread;
extern TWebOperationThread* QueryThread;

} // namespace grabwire
