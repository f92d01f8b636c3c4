#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

namespace grabwire {

// Owns a POSIX file descriptor (a file or a socket; negative: none) and closes it when it goes.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int AHandle)
        : FHandle(AHandle)
    {
    }
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Handle() const { return FHandle; }

private:
    int FHandle;
};

// Replaces AFileName with AData atomically: the data goes to a temporary file in the same folder,
// is flushed to disk and renamed over the old file, so a crash leaves either the old or the new
// file, never a half-written one. Raises EInOutError on failure; the old file is then untouched.
void WriteFileAtomic(const QString& AFileName, const QByteArray& AData,
                     QFileDevice::Permissions APermissions
                     = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

// The largest stored file (settings, history, forwarded arguments) that is read at all: anything
// larger is taken for damaged rather than read into memory.
constexpr qint64 MaxStoredFileSize = qint64(64) * 1024 * 1024;

// The whole content of a regular file of at most AMaxSize bytes. A FIFO, a device, a folder or a
// larger file raises EInOutError, without blocking and without reading past the limit.
QByteArray ReadRegularFile(const QString& AFileName, qint64 AMaxSize = MaxStoredFileSize);

// Appends AData to a regular file, created for its owner alone (0600) when missing. Anything but
// a regular file in its place raises EInOutError without blocking.
void AppendToRegularFile(const QString& AFileName, const QByteArray& AData);

// Why the file or folder APath cannot be sent, in words that follow "cannot be sent: "; empty
// when it is a regular file or a folder that can be read. Nothing blocks on a FIFO.
QString UnreadableReason(const QString& APath);

// Renames a file that could not be read to "<name>.bad-<yyyyMMdd-hhmmss>" (with "-2", "-3"...
// when taken), so that nothing writes over it. Returns the new name, empty when the rename failed.
QString MoveDamagedFileAside(const QString& AFileName);

// Whether AName is one the program gives its temporary files: a braced GUID, then nothing or
// extensions.
bool IsGeneratedTemporaryName(const QString& AName);

// Removes the program's own temporary files from AFolder: the names it generates (a braced GUID
// with any extensions; folders of such a name with what they hold, links not followed) that an
// earlier run left behind, changed before AOlderThan. Only for a folder no running instance
// uses. Returns how many were removed.
int RemoveStaleTemporaryFiles(const QString& AFolder, const QDateTime& AOlderThan);

// The path of the file or folder named by the bytes APath, as the program can use it. A name that
// is not valid UTF-8 has no exact text form: such an existing path is reached through a symbolic
// link in a new braced-GUID folder under AAliasFolder, named by the text form (with U+FFFD where
// bytes did not decode). Anything else is the decoded name.
QString ReachablePath(const QByteArray& APath, const QString& AAliasFolder);

// Creates APath with its missing parents and makes it accessible to its owner alone (0700),
// whatever the umask. False when it cannot be created.
bool MakePrivateFolder(const QString& APath);

// Makes a file readable and writable by its owner alone (0600).
void RestrictToOwner(const QString& AFileName);

} // namespace grabwire
