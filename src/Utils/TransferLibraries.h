#pragma once

#include <QString>

namespace grabwire {

// Why libcurl and its TLS libraries could not be loaded (they load on the first transfer); empty
// once they are.
QString TransferLibrariesError();

} // namespace grabwire
