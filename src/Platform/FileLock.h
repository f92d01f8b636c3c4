#pragma once

#include <QString>

namespace grabwire {

// An exclusive flock on a file, held for the object's life. The kernel drops it when the
// process dies, so a crashed holder never blocks anyone.
class TFileLock {
public:
    // AWait false: fail at once when another process holds the lock.
    TFileLock(const QString& AFileName, bool AWait);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const noexcept { return FLocked; }

private:
    int FHandle = -1;
    bool FLocked = false;
};

} // namespace grabwire
