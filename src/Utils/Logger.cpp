#include "Utils/Logger.h"

#include "Utils/Exceptions.h"
#include "Utils/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grabwire {

namespace {

// Logging must never change what the caller is about to read from errno.
class TErrnoKeeper {
public:
    TErrnoKeeper() noexcept
        : FSaved(errno)
    {
    }
    ~TErrnoKeeper() { errno = FSaved; }
    TErrnoKeeper(const TErrnoKeeper&) = delete;
    TErrnoKeeper& operator=(const TErrnoKeeper&) = delete;

private:
    int FSaved;
};

QString ShortDate(const QDate& ADate)
{
    return QLocale::system().toString(ADate, QLocale::ShortFormat);
}

QString LevelText(uint8_t ALevel)
{
    return QStringLiteral("%1").arg(ALevel, 2, 16, QLatin1Char('0')).toUpper();
}

std::mutex GLoggerLock;
IPtr<IVxLogger> GLogger;

} // namespace

TVxLogger::TVxLogger(const QString& APath, const QString& AName, bool AReCreate,
                     bool AReCreateEveryDay, int64_t AFileSizeLimit, TClock AClock)
    : FReCreateEveryDay(AReCreateEveryDay)
    , FName(AName)
    , FPath(APath.trimmed())
    , FFileSizeLimit(std::min(AFileSizeLimit, MaxFileSizeLimit))
    , FClock(AClock ? std::move(AClock) : TClock([] { return QDateTime::currentDateTime(); }))
{
    if (!FPath.endsWith(u'/')) {
        FPath += u'/';
    }
    const QDateTime now = FClock();
    FLastCheckDate = now.date();
    OpenFile(now, AReCreate);
    if (FFileOpened) {
        WriteLine(now,
                  QStringLiteral("---------- Started: %1 ----------").arg(ShortDate(now.date())));
        WriteLine(now, QStringLiteral("---------- Log Level: %1").arg(LevelText(FLevel)));
        WriteLine(now, QStringLiteral("---------- PID: %1").arg(::getpid()));
    }
}

TVxLogger::~TVxLogger()
{
    std::lock_guard lock(FCS);
    WriteRaw(QStringLiteral("---------- Log Finished: %1 ----------\r\n\r\n\r\n")
                 .arg(ShortDate(FClock().date()))
                 .toUtf8());
}

QString TVxLogger::CurrentFileName(const QDateTime& ANow) const
{
    QString name = FPath + FName;
    if (FReCreateEveryDay) {
        name += ANow.toString(QStringLiteral("_yyyy_MM_dd"));
    }
    return name + QStringLiteral(".log");
}

QString TVxLogger::FileName() const
{
    std::lock_guard lock(FCS);
    return FFileName;
}

QString TVxLogger::BuildLine(const QDateTime& ANow, const QString& AMessage) const
{
    QString line;
    line.reserve(AMessage.size() + 32);
    if (!FReCreateEveryDay) {
        line += ShortDate(ANow.date()) + u':';
    }
    if (FShowTime) {
        line += ANow.time().toString(QStringLiteral("hh:mm:ss.zzz"));
    }
    line += QStringLiteral(" [") + QString::number(::gettid()) + QStringLiteral("] ");
    line += AMessage;
    return line;
}

namespace {

// The log holds links, codes and paths: it is the owner's alone, also when an older run made it
// readable by others. Opened without blocking, so a FIFO in its place cannot stop the program.
std::FILE* OpenPrivateFile(const QByteArray& APath, bool ATruncate)
{
    const int fd = ::open(APath.constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY
                              | (ATruncate ? O_TRUNC : O_APPEND),
                          0600);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info { };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    }
    std::FILE* file = ::fdopen(fd, ATruncate ? "wb" : "ab");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

} // namespace

void TVxLogger::OpenFile(const QDateTime& ANow, bool ATruncate)
{
    FFileName = CurrentFileName(ANow);
    FLogFile.reset();
    FFileOpened = false;
    const QByteArray path = QFile::encodeName(FFileName);
    if (ATruncate) {
        FFileSize = 0;
    } else {
        const QFileInfo info(FFileName);
        FFileSize = info.exists() ? info.size() : 0;
    }
    FLogFile.reset(OpenPrivateFile(path, ATruncate));
    FFileOpened = FLogFile != nullptr;
    if (FFileOpened) {
        FStopped = false;
    }
}

void TVxLogger::MoveAside(const QDateTime& ANow)
{
    if (FFileOpened) {
        FLogFile.reset();
        const QString stem = FPath + FName + ANow.toString(QStringLiteral("_yyyy_MM_dd_hh_mm_ss"));
        // Two moves within one second would otherwise replace the first moved file.
        QString target = stem + QStringLiteral(".lbk");
        for (int n = 2; QFileInfo::exists(target); ++n) {
            target = stem + QStringLiteral("_%1.lbk").arg(n);
        }
        if (QFile::rename(FFileName, target) && QFileInfo(target).size() == 0) {
            QFile::remove(target);
        }
    }
    OpenFile(ANow, true);
    if (FFileOpened) {
        WriteLine(ANow, QStringLiteral("---------- Log Continue: %1 ").arg(ShortDate(ANow.date())));
        WriteLine(ANow, QStringLiteral("---------- Log Level: %1").arg(LevelText(FLevel)));
    }
}

bool TVxLogger::WriteRaw(const QByteArray& AText)
{
    if (!FFileOpened) {
        return false;
    }
    if (std::fwrite(AText.constData(), 1, static_cast<size_t>(AText.size()), FLogFile.get())
            == static_cast<size_t>(AText.size())
        && std::fflush(FLogFile.get()) == 0) {
        return true;
    }
    // A log that cannot be written (a full disk, a quota, a device that takes nothing) must
    // never end the program: the line is dropped and the file left until the next one.
    const int error = errno;
    FLogFile.reset();
    FFileOpened = false;
    FStopped = true;
    std::fprintf(
        stderr,
        "Grabwire: cannot write the log \"%s\" (%s); logging stops until the next log file\n",
        QFile::encodeName(FFileName).constData(), std::strerror(error));
    std::fflush(stderr);
    return false;
}

void TVxLogger::WriteLine(const QDateTime& ANow, const QString& AMessage)
{
    QByteArray bytes = BuildLine(ANow, AMessage).toUtf8();
    const auto length = static_cast<int64_t>(bytes.size());
    bytes += "\r\n";
    if (WriteRaw(bytes)) {
        FFileSize += length + 2;
    }
}

void TVxLogger::OutMessage(uint8_t ALevel, TLogMsgType /*AType*/, const QString& AMessage)
{
    if (ALevel > FLevel.load(std::memory_order_relaxed)) {
        return;
    }
    const TErrnoKeeper keeper;
    std::lock_guard lock(FCS);
    const QDateTime now = FClock();
    if (!FFileOpened) {
        // After a failed write the next day's file is tried; a file that could not be opened
        // at creation leaves the logger silent for the run.
        if (!FStopped || !FReCreateEveryDay || FLastCheckDate >= now.date()) {
            return;
        }
        FLastCheckDate = now.date();
        MoveAside(now);
        WriteLine(now, AMessage);
        return;
    }
    QByteArray bytes = BuildLine(now, AMessage).toUtf8();
    if (FFileSize + bytes.size() >= FFileSizeLimit) {
        MoveAside(now);
    }
    if (FReCreateEveryDay && FLastCheckDate < now.date()) {
        MoveAside(now);
    }
    FLastCheckDate = now.date();
    if (!FFileOpened) {
        return;
    }
    // Built again: the move may have taken a moment, and the line must carry the time it is
    // written.
    WriteLine(now, AMessage);
}

uint8_t TVxLogger::GetLevel()
{
    std::lock_guard lock(FCS);
    return FLevel;
}

void TVxLogger::SetLevel(uint8_t AValue)
{
    const TErrnoKeeper keeper;
    std::lock_guard lock(FCS);
    if (FLevel == AValue) {
        return;
    }
    FLevel = AValue;
    if (FFileOpened) {
        WriteLine(FClock(), QStringLiteral("--- Set Log Level: %1").arg(LevelText(AValue)));
    }
}

int64_t TVxLogger::GetFileSizeLimit()
{
    std::lock_guard lock(FCS);
    return FFileSizeLimit;
}

void TVxLogger::SetFileSizeLimit(int64_t AValue)
{
    std::lock_guard lock(FCS);
    FFileSizeLimit = std::min(AValue, MaxFileSizeLimit);
}

void SetVxLogger(IPtr<IVxLogger> ALogger)
{
    IPtr<IVxLogger> old;
    {
        std::lock_guard lock(GLoggerLock);
        old = std::exchange(GLogger, std::move(ALogger));
    }
    // The old logger writes its last line outside the lock.
}

IPtr<IVxLogger> GetVxLogger()
{
    std::lock_guard lock(GLoggerLock);
    return GLogger;
}

void VxLog(uint8_t ALevel, TLogMsgType AType, const QString& AMessage)
{
    if (const IPtr<IVxLogger> logger = GetVxLogger()) {
        logger->OutMessage(ALevel, AType, AMessage);
    }
}

void VxLog(const QString& AMessage)
{
    VxLog(0, lmtInfo, AMessage);
}

void VxLog(const QString& AFormat, const QVariantList& AArgs)
{
    const IPtr<IVxLogger> logger = GetVxLogger();
    if (!logger) {
        return;
    }
    QString text;
    try {
        text = Format(AFormat, AArgs);
    } catch (const EConvertError&) {
        text = QStringLiteral("VxLog invalid arguments for: ") + AFormat;
    }
    logger->OutMessage(0, lmtInfo, text);
}

void VxLogException(const std::exception& E, const QString& AContext)
{
    const IPtr<IVxLogger> logger = GetVxLogger();
    if (!logger || dynamic_cast<const EAbort*>(&E) != nullptr) {
        return;
    }
    logger->OutMessage(0, lmtError,
                       QStringLiteral("EXCEPTION \"%1\"%2: %3")
                           .arg(ExceptionClassName(E), AContext, ExceptionMessage(E)));
}

void VxLogException(const std::exception& E, const QString& AFormat, const QVariantList& AArgs)
{
    if (!GetVxLogger() || dynamic_cast<const EAbort*>(&E) != nullptr) {
        return;
    }
    QString context;
    try {
        context = QStringLiteral(". ") + Format(AFormat, AArgs);
    } catch (const EConvertError&) {
        context = QStringLiteral(". VxLogException invalid arguments for: ") + AFormat;
    }
    VxLogException(E, context);
}

} // namespace grabwire
