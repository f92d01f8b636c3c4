#pragma once

#include "Intf/Interface.h"
#include "Utils/Exceptions.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace grabwire {

enum TLogMsgType : uint8_t { lmtInfo, lmtError, lmtWarning, lmtNoTime };

class IVxLogger : public IInterface {
public:
    virtual void OutMessage(uint8_t ALevel, TLogMsgType AType, const QString& AMessage) = 0;
    virtual uint8_t GetLevel() = 0;
    virtual void SetLevel(uint8_t AValue) = 0;
    virtual int64_t GetFileSizeLimit() = 0;
    virtual void SetFileSizeLimit(int64_t AValue) = 0;
};

// The log file writer: one line per message with the time and the thread, one file per day,
// moved aside to a ".lbk" file when it reaches its size limit. Safe to call from any thread.
// Logging never fails its caller: a write that fails (a full disk) drops the line, tells
// standard error once, and stops the logger until the next day's file.
class TVxLogger final : public TRefCounted<IVxLogger> {
public:
    static constexpr int64_t MaxFileSizeLimit = 1073741824;
    using TClock = std::function<QDateTime()>;

    // AClock gives the current moment; tests pass their own to cross midnight.
    TVxLogger(const QString& APath, const QString& AName, bool AReCreate, bool AReCreateEveryDay,
              int64_t AFileSizeLimit, TClock AClock = {});

    void OutMessage(uint8_t ALevel, TLogMsgType AType, const QString& AMessage) override;
    uint8_t GetLevel() override;
    void SetLevel(uint8_t AValue) override;
    int64_t GetFileSizeLimit() override;
    void SetFileSizeLimit(int64_t AValue) override;

    // The full path of the file being written.
    QString FileName() const;

protected:
    ~TVxLogger() override;

private:
    struct TFileCloser {
        void operator()(std::FILE* AFile) const { std::fclose(AFile); }
    };

    QString CurrentFileName(const QDateTime& ANow) const;
    QString BuildLine(const QDateTime& ANow, const QString& AMessage) const;
    void OpenFile(const QDateTime& ANow, bool ATruncate);
    void MoveAside(const QDateTime& ANow);
    void WriteLine(const QDateTime& ANow, const QString& AMessage);
    // False when the file is not open or the write failed (which closes it).
    bool WriteRaw(const QByteArray& AText);

    mutable std::recursive_mutex FCS;
    bool FReCreateEveryDay;
    bool FShowTime = true;
    std::unique_ptr<std::FILE, TFileCloser> FLogFile;
    bool FFileOpened = false;
    // A write failed: nothing is written until the next day's file opens.
    bool FStopped = false;
    std::atomic<uint8_t> FLevel{0};
    QString FFileName;
    QString FName;
    QString FPath;
    int64_t FFileSize = 0;
    int64_t FFileSizeLimit;
    QDate FLastCheckDate;
    TClock FClock;
};

// The process-wide logger; VxLog and VxLogException do nothing while none is set.
void SetVxLogger(IPtr<IVxLogger> ALogger);
IPtr<IVxLogger> GetVxLogger();

void VxLog(uint8_t ALevel, TLogMsgType AType, const QString& AMessage);
void VxLog(const QString& AMessage);
void VxLog(const QString& AFormat, const QVariantList& AArgs);
// The silent abort (EAbort) unwinds a cancelled action and is never an error: it is not logged.
void VxLogException(const std::exception& E, const QString& AContext);
void VxLogException(const std::exception& E, const QString& AFormat, const QVariantList& AArgs);

// Runs the handling of a user's event; an error never crosses back into Qt's event dispatch
// (which would end the program): it is logged with AContext, except the silent abort, which
// only ends the handling. True when it ran through.
template <typename TFunction> bool Guarded(const char* AContext, TFunction&& AFunction)
{
    try {
        AFunction();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& E) {
        VxLogException(E, QString::fromLatin1(AContext));
        return false;
    }
}

} // namespace grabwire
