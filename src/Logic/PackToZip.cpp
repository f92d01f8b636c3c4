#include "Logic/PackToZip.h"

#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace grabwire {

namespace {

constexpr int kPollMs = 100;
constexpr int kStopWaitMs = 3000;

uint32_t ReadLE(const QByteArray& AData, qsizetype AOffset, int ABytes)
{
    uint32_t value = 0;
    for (int i = ABytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(AData[AOffset + i]);
    }
    return value;
}

} // namespace

QString ArchiverProgram()
{
    for (const char* name : {"7z", "7zz", "7za"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(name));
        if (!program.isEmpty()) {
            return program;
        }
    }
    return {};
}

bool PackToZip(const QString& AArchive, const QString& APath, int ALevel, const QString& APassword,
               const std::function<bool()>& ACancelled)
{
    const QString program = ArchiverProgram();
    if (program.isEmpty()) {
        VxLog(QStringLiteral("PackToZip: the 7-Zip program (7z) is not installed"));
        return false;
    }
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-tzip")};
    if (!APassword.isEmpty()) {
        // Without a value 7-Zip reads the password from its standard input.
        arguments << QStringLiteral("-p");
    }
    arguments << QStringLiteral("-ssw") << QStringLiteral("-mx%1").arg(ALevel)
              << QStringLiteral("-spd") << QStringLiteral("-bd") << QStringLiteral("-y")
              << QStringLiteral("--") << QFileInfo(AArchive).absoluteFilePath()
              << QFileInfo(APath).absoluteFilePath();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(GetAppPath());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted()) {
        VxLog(QStringLiteral("PackToZip: cannot start \"%1\": %2")
                  .arg(program, process.errorString()));
        return false;
    }
    if (!APassword.isEmpty()) {
        process.write(APassword.toUtf8() + '\n');
    }
    process.closeWriteChannel();
    while (!process.waitForFinished(kPollMs)) {
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        if (ACancelled && ACancelled()) {
            VxLog(QStringLiteral("PackToZip: packing stopped on request"));
            // Asked to stop, 7-Zip removes its half-written file itself; killed, it cannot.
            process.terminate();
            if (!process.waitForFinished(kStopWaitMs)) {
                process.kill();
                process.waitForFinished(kStopWaitMs);
            }
            return false;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        VxLog(QStringLiteral("PackToZip: 7-Zip ended with code %1 for \"%2\"")
                  .arg(process.exitCode())
                  .arg(APath));
    }
    return true;
}

QStringList ZipEntryNames(const QString& AArchive)
{
    QFile file(AArchive);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    // The end-of-central-directory record: at least 22 bytes from the end, followed by a comment
    // of at most 65535 bytes.
    constexpr uint32_t kEndSignature = 0x06054b50;
    constexpr uint32_t kEntrySignature = 0x02014b50;
    qsizetype end = -1;
    for (qsizetype at = data.size() - 22; at >= 0 && at >= data.size() - 22 - 65535; --at) {
        if (ReadLE(data, at, 4) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        return {};
    }
    const uint32_t count = ReadLE(data, end + 10, 2);
    qsizetype at = ReadLE(data, end + 16, 4);
    QStringList names;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > data.size() || ReadLE(data, at, 4) != kEntrySignature) {
            return {};
        }
        const uint32_t nameLength = ReadLE(data, at + 28, 2);
        const uint32_t extraLength = ReadLE(data, at + 30, 2);
        const uint32_t commentLength = ReadLE(data, at + 32, 2);
        if (at + 46 + nameLength > data.size()) {
            return {};
        }
        names << QString::fromUtf8(data.mid(at + 46, nameLength));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return names;
}

} // namespace grabwire
