#pragma once

#include "Platform/FileLock.h"

#include <QString>

#include <memory>

namespace grabwire {

// The per-user single-instance token: an exclusive lock on "<name>.lock" in the user's runtime
// folder, taken without waiting and held until the object is destroyed or the process ends.
class TSingleInstance {
public:
    explicit TSingleInstance(const QString& AName);

    // True when another process holds the token: this process must end.
    bool AlreadyExists() const { return !FLock.Locked(); }

    // The user's runtime folder (XDG_RUNTIME_DIR or Qt's fallback for it), without a trailing "/".
    static QString RuntimeFolder();

private:
    TFileLock FLock;
};

} // namespace grabwire
