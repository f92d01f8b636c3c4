/*
 * Reads, writes, probes and clears away files, with Qt for the high-level work and POSIX calls
 * where the kind of file or the open flags matter. Reading, appending and atomic writing raise
 * EInOutError on failure, while moving aside, probing and folder making report it in their result.
 * Braced GUID names link two of the jobs: ReachablePath puts its aliases in folders named that
 * way, and RemoveStaleTemporaryFiles deletes old entries whose names IsGeneratedTemporaryName
 * accepts. The functions share no state.
 */
#include "Utils/FileUtils.h"

#include "Utils/AsciiText.h"
#include "Utils/Exceptions.h"
#include "Utils/Utils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grabwire {

// QSaveFile collects the data in a temporary file and renames it over the target in commit, so a
// failure leaves the previous content in place.
void WriteFileAtomic(const QString& AFileName, const QByteArray& AData,
                     QFileDevice::Permissions APermissions)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EInOutError(
            QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, file.errorString()));
    }
    // Set before the first byte is written, so the content is not readable under wider permissions
    // in the meantime.
    file.setPermissions(APermissions);
    if (file.write(AData) != AData.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EInOutError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, reason));
    }
}

// A negative handle is a failed open and owns nothing.
TFileDescriptor::~TFileDescriptor()
{
    if (FHandle >= 0) {
        ::close(FHandle);
    }
}

namespace {

constexpr QFileDevice::Permissions kOwnerFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString SystemError(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

} // namespace

// Returns the whole content, or raises when the file is not regular or holds more than AMaxSize
// bytes.
QByteArray ReadRegularFile(const QString& AFileName, qint64 AMaxSize)
{
    // Non-blocking, so that a FIFO put in the file's place cannot stop the program at the open.
    const TFileDescriptor file(::open(QFile::encodeName(AFileName).constData(),
                                      O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Handle() < 0) {
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, SystemError(errno)));
    }
    // The open descriptor is examined rather than the path, so the answer holds for the very file
    // that is read below.
    struct stat info { };
    if (::fstat(file.Handle(), &info) != 0) {
        throw EInOutError(
            QStringLiteral("Cannot read file \"%1\": %2").arg(AFileName, SystemError(errno)));
    }
    if (!S_ISREG(info.st_mode)) {
        throw EInOutError(QStringLiteral("\"%1\" is not a regular file").arg(AFileName));
    }
    if (info.st_size > AMaxSize) {
        throw EInOutError(
            QStringLiteral("\"%1\" is larger than %2 bytes").arg(AFileName).arg(AMaxSize));
    }
    // The size may change while it is read: the limit holds for what is read, not what was seen.
    QByteArray data;
    data.resize(static_cast<qsizetype>(info.st_size));
    qsizetype filled = 0;
    for (;;) {
        // A full buffer grows before the next read, because a read of zero bytes would look like
        // the end of the file. Growth stops at AMaxSize + 1, and that one extra byte reveals a
        // file that is too long. With a limit of 100 and a 100-byte file, the buffer grows to 101
        // and the read returns 0: accepted. Had a byte been appended meanwhile, filled would reach
        // 101 and raise.
        if (filled == data.size()) {
            if (filled > AMaxSize) {
                throw EInOutError(
                    QStringLiteral("\"%1\" is larger than %2 bytes").arg(AFileName).arg(AMaxSize));
            }
            data.resize(filled + std::min<qsizetype>(qsizetype(64) * 1024, AMaxSize + 1 - filled));
        }
        const ssize_t n = ::read(file.Handle(), data.data() + filled,
                                 static_cast<size_t>(data.size() - filled));
        // A signal arrived before any data did; the read is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw EInOutError(
                QStringLiteral("Cannot read file \"%1\": %2").arg(AFileName, SystemError(errno)));
        }
        if (n == 0) {
            break;
        }
        filled += n;
    }
    // Drops the part of the last growth that no read filled.
    data.truncate(filled);
    return data;
}

// Creates a missing file for the owner alone, even when AData is empty. An error midway leaves the
// bytes already appended in the file.
void AppendToRegularFile(const QString& AFileName, const QByteArray& AData)
{
    const TFileDescriptor file(
        ::open(QFile::encodeName(AFileName).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    if (file.Handle() < 0) {
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, SystemError(errno)));
    }
    struct stat info { };
    if (::fstat(file.Handle(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw EInOutError(QStringLiteral("\"%1\" is not a regular file").arg(AFileName));
    }
    qsizetype written = 0;
    // A write may take only part of the data, so the loop continues from where it stopped. A
    // result of 0 counts as a failure, which keeps the loop from spinning.
    while (written < AData.size()) {
        const ssize_t n = ::write(file.Handle(), AData.constData() + written,
                                  static_cast<size_t>(AData.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw EInOutError(
                QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, SystemError(errno)));
        }
        written += n;
    }
}

// An empty result means readable. Links are followed, so a dangling one counts as missing.
QString UnreadableReason(const QString& APath)
{
    const QByteArray path = QFile::encodeName(APath);
    struct stat info { };
    if (::stat(path.constData(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? QStringLiteral("no such file or folder")
                                                   : SystemError(errno);
    }
    // A folder needs both rights: read to list its names, execute to reach the entries.
    if (S_ISDIR(info.st_mode)) {
        return ::access(path.constData(), R_OK | X_OK) == 0
            ? QString()
            : QStringLiteral("the folder cannot be read: ") + SystemError(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("it is not a file or a folder (a device, pipe or socket)");
    }
    // Actually opening the file answers the question; the descriptor is closed again on return.
    const TFileDescriptor file(
        ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return file.Handle() >= 0 ? QString()
                              : QStringLiteral("the file cannot be read: ") + SystemError(errno);
}

// Returns the new path, or an empty text when the rename failed and the file is still in its old
// place.
QString MoveDamagedFileAside(const QString& AFileName)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString base = AFileName + QStringLiteral(".bad-") + stamp;
    QString aside = base;
    // rename would replace an existing target, so a taken name gets -2, -3 and so on. The link
    // test is needed because exists() follows links and reports a dangling one as absent.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        aside = base + u'-' + QString::number(n);
    }
    // Not QFile::rename: where renaming fails it copies the content, which would block on a FIFO.
    return std::rename(QFile::encodeName(AFileName).constData(),
                       QFile::encodeName(aside).constData())
            == 0
        ? aside
        : QString();
}

// Accepts a braced GUID, alone or followed by a dot and an extension: "{...}.png" passes, "{...}x"
// does not.
bool IsGeneratedTemporaryName(const QString& AName)
{
    static constexpr qsizetype kGroups[] = {8, 4, 4, 4, 12};
    const QStringView name(AName);
    qsizetype at = 0;
    if (name.isEmpty() || name.front() != u'{') {
        return false;
    }
    ++at;
    for (const qsizetype length : kGroups) {
        // Every group but the first has a dash before it. The groups start at 1, 10, 15, 20 and
        // 25, which puts the closing brace at 37.
        if (at != 1) {
            if (at >= name.size() || name[at] != u'-') {
                return false;
            }
            ++at;
        }
        if (name.size() - at < length || !AllOf(name.mid(at, length), IsAsciiHexDigit)) {
            return false;
        }
        at += length;
    }
    if (at >= name.size() || name[at] != u'}') {
        return false;
    }
    const QStringView rest = name.mid(at + 1);
    return rest.isEmpty() || (rest.front() == u'.' && !rest.contains(u'/'));
}

// Returns how many entries were removed; one that cannot be deleted is skipped without an error.
int RemoveStaleTemporaryFiles(const QString& AFolder, const QDateTime& AOlderThan)
{
    int removed = 0;
    const QDir folder(AFolder);
    const QFileInfoList entries
        = folder.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // The order of the tests matters: removal comes last, so it is tried only on a matching
        // name that is old enough.
        if (IsGeneratedTemporaryName(entry.fileName()) && entry.lastModified() < AOlderThan
            && QFile::remove(entry.absoluteFilePath())) {
            ++removed;
        }
    }
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Links to folders are left alone, so the recursive removal starts only in real folders.
        if (IsGeneratedTemporaryName(entry.fileName()) && !entry.isSymLink()
            && entry.lastModified() < AOlderThan
            && QDir(entry.absoluteFilePath()).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}

// For names whose bytes do not survive the conversion to QString and back: a link with a
// representable name is made to stand for the file. The plain decoded path is returned when no
// alias is needed, the file does not exist, or the link cannot be made.
QString ReachablePath(const QByteArray& APath, const QString& AAliasFolder)
{
    QString decoded = QFile::decodeName(APath);
    struct stat info { };
    if (QFile::encodeName(decoded) == APath || APath.isEmpty()
        || ::lstat(APath.constData(), &info) != 0) {
        return decoded;
    }
    QByteArray target = APath;
    // A relative link target is resolved from the link's own folder, not from the current one, so
    // it is made absolute first.
    if (!target.startsWith('/')) {
        target = QFile::encodeName(QDir::currentPath()) + '/' + target;
    }
    // A fresh folder for each alias lets the link keep the file's readable name without clashing
    // with another.
    const QString folder = IncludeSuffix(AAliasFolder, QStringLiteral("/"))
        + QUuid::createUuid().toString(QUuid::WithBraces) + u'/';
    QString name = QFileInfo(QDir::cleanPath(decoded)).fileName();
    if (name.isEmpty()) {
        name = QStringLiteral("file");
    }
    QString alias = folder + name;
    if (!MakePrivateFolder(folder)
        || ::symlink(target.constData(), QFile::encodeName(alias).constData()) != 0) {
        return decoded;
    }
    return alias;
}

// An existing folder is narrowed to the owner too; parents created on the way keep their default
// permissions.
bool MakePrivateFolder(const QString& APath)
{
    if (!QDir().mkpath(APath)) {
        return false;
    }
    QFile::setPermissions(APath, kOwnerFolder);
    return true;
}

void RestrictToOwner(const QString& AFileName)
{
    QFile::setPermissions(AFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace grabwire
