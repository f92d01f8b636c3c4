#pragma once

#include <QString>

namespace grabwire {

// Hands the local file AFile to the desktop's opener for its type ("xdg-open" on the search
// path), which opens it in the program the desktop associates with that type: a package goes to
// the system's package installer, which asks the user. The file itself is never executed here;
// its absolute path is the opener's only argument. False (and logged) when AFile is no regular
// file or the opener cannot be started.
bool OpenWithDesktop(const QString& AFile);

} // namespace grabwire
