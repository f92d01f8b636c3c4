#include "Logic/AppThreads.h"

namespace grabwire {

TWebOperationThread* UploadThread = nullptr;
TWebOperationThread* QueryThread = nullptr;

} // namespace grabwire
