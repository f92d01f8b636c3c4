#include "Platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace grabwire {

TFileLock::TFileLock(const QString& AFileName, bool AWait)
{
    FHandle = ::open(QFile::encodeName(AFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FHandle < 0) {
        return;
    }
    int rc = 0;
    do {
        rc = ::flock(FHandle, LOCK_EX | (AWait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    FLocked = rc == 0;
}

TFileLock::~TFileLock()
{
    if (FHandle >= 0) {
        ::close(FHandle);
    }
}

} // namespace grabwire
