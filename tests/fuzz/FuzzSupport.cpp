#include "FuzzSupport.h"

#include "Intf/Interface.h"
#include "Utils/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace grabwire::fuzz {

namespace {

// Drops every line, but a caught exception of a class that is not the program's own (a
// demangled name with "::", such as std::out_of_range) is a fault the catch-all hid.
class TFindingLogger final : public TRefCounted<IVxLogger> {
public:
    void OutMessage(uint8_t, TLogMsgType, const QString& AMessage) override
    {
        static const QString prefix = QStringLiteral("EXCEPTION \"");
        if (!AMessage.startsWith(prefix)) {
            return;
        }
        const qsizetype end = AMessage.indexOf(u'"', prefix.size());
        const QString className = AMessage.mid(prefix.size(), end - prefix.size());
        if (className.contains(QStringLiteral("::"))) {
            Fail("a foreign exception was caught and logged", AMessage);
        }
    }
    uint8_t GetLevel() override { return 0; }
    void SetLevel(uint8_t) override { }
    int64_t GetFileSizeLimit() override { return TVxLogger::MaxFileSizeLimit; }
    void SetFileSizeLimit(int64_t) override { }
};

// Qt's own warnings about the odd names and texts the fuzzer makes up (a file name with a zero
// character, say) are expected by the thousand; written out, they would slow every run down.
void DropQtMessages(QtMsgType, const QMessageLogContext&, const QString&)
{
}

QTemporaryDir& Root()
{
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/grabwire-fuzz-XXXXXX"));
    return root;
}

} // namespace

void Prepare()
{
    static const bool prepared = [] {
        if (!Root().isValid()) {
            Fail("no temporary folder", Root().errorString());
        }
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
            const QString folder = RunFolder() + u'/' + QString::fromLatin1(name);
            QDir().mkpath(folder);
            QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(name, QFile::encodeName(folder));
        }
        SetVxLogger(MakeIntf<TFindingLogger>());
        qInstallMessageHandler(DropQtMessages);
        return true;
    }();
    (void)prepared;
}

QString RunFolder()
{
    return Root().path();
}

QByteArray Bytes(const uint8_t* AData, size_t ASize)
{
    return QByteArray(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
}

void WriteFile(const QString& AFileName, const QByteArray& AData)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(AData) != AData.size()
        || !file.flush()) {
        Fail("cannot write a file of the harness", AFileName + u' ' + file.errorString());
    }
}

QByteArray ReadFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail("cannot read a file of the harness", AFileName + u' ' + file.errorString());
    }
    return file.readAll();
}

void EmptyFolder(const QString& AFolder)
{
    QDir folder(AFolder);
    folder.removeRecursively();
    QDir().mkpath(AFolder);
}

void Fail(const char* AWhat, const QString& ADetail)
{
    std::fprintf(stderr, "FUZZ FINDING: %s\n%s\n", AWhat, ADetail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace grabwire::fuzz
