/*
 * Runs the 7-Zip command-line program as a child process to pack zip archives, and reads the entry
 * names of a zip archive straight from its bytes. PackToZip composes the arguments and hands them
 * to RunArchiver, which looks up the program, feeds its standard input and polls until it ends or
 * the caller cancels. The outcome comes back as a TArchiverResult, in which only exit code 0 is
 * success. ZipEntryNames does not need the archiver.
 */
#include "Logic/PackToZip.h"

#include "Utils/ChildProcess.h"
#include "Utils/FileUtils.h"
#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace grabwire {

namespace {

constexpr int kPollMs = 100;

// Goes from the last byte down because zip numbers are stored low byte first: the bytes 50 4B 05
// 06 give 0x06054b50. ABytes may be at most 4, and the caller must have checked that the range
// lies inside AData.
uint32_t ReadLE(const QByteArray& AData, qsizetype AOffset, int ABytes)
{
    uint32_t value = 0;
    for (int i = ABytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(AData[AOffset + i]);
    }
    return value;
}

// The archiver's own words for what failed: its non-empty error lines, joined by blanks.
QString ErrorLines(const QByteArray& AOutput)
{
    QStringList lines;
    for (const QByteArray& line : AOutput.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty()) {
            lines << text;
        }
    }
    return lines.join(u' ');
}

} // namespace

QString ArchiverProgram()
{
    for (const char* name : {"7z", "7zz", "7za"}) {
        QString program = QStandardPaths::findExecutable(QLatin1String(name));
        if (!program.isEmpty()) {
            return program;
        }
    }
    return {};
}

TArchiverResult RunArchiver(const QStringList& AArguments, const QByteArray& AInput,
                            const std::function<bool()>& ACancelled)
{
    // ExitCode starts as ArchiverNotRun, so the early returns below count as failures without
    // setting it.
    TArchiverResult result;
    const QString program = ArchiverProgram();
    if (program.isEmpty()) {
        result.Error = QStringLiteral("the 7-Zip program (7z) is not installed");
        return result;
    }
    std::vector<QByteArray> arguments{QFile::encodeName(program)};
    for (const QString& argument : AArguments) {
        arguments.push_back(QFile::encodeName(argument));
    }
    TChildProcess child;
    if (!child.Start(arguments, QFile::encodeName(GetAppPath()))) {
        result.Error = QStringLiteral("cannot start \"%1\": %2")
                           .arg(program, QString::fromLocal8Bit(std::strerror(child.Error())));
        return result;
    }
    child.WriteInput(AInput);
    while (!child.Finished()) {
        // An empty std::function would throw when called, hence the test before the call. A stop
        // request can wait for one poll interval before it is noticed.
        if (ACancelled && ACancelled()) {
            child.Stop();
            result.Stopped = true;
            result.Error = QStringLiteral("stopped on request");
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    result.ExitCode = child.ExitCode();
    if (result.ExitCode != 0) {
        const QString said = ErrorLines(child.ErrorOutput());
        // Code 2 with the error line "No space" reads "7-Zip ended with code 2: No space".
        result.Error = result.ExitCode == ArchiverNotRun
            ? QStringLiteral("7-Zip ended abnormally")
            : QStringLiteral("7-Zip ended with code %1").arg(result.ExitCode);
        if (!said.isEmpty()) {
            result.Error += QStringLiteral(": ") + said;
        }
    }
    return result;
}

bool PackToZip(const QString& AArchive, const QString& APath, int ALevel, const QString& APassword,
               const std::function<bool()>& ACancelled, QString* AError)
{
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-tzip")};
    if (!APassword.isEmpty()) {
        // Without a value 7-Zip reads the password from its standard input.
        arguments << QStringLiteral("-p");
    }
    // A link given to send stands for what it points to, not for the link itself, which 7-Zip
    // would otherwise store.
    if (QFileInfo(APath).isSymLink()) {
        arguments << QStringLiteral("-l");
    }
    // -ssw lets 7-Zip read files that another program holds open for writing, and -y answers its
    // questions so that no prompt holds up the run. The paths are absolute, so they do not depend
    // on the child's working folder.
    arguments << QStringLiteral("-ssw") << QStringLiteral("-mx%1").arg(ALevel)
              << QStringLiteral("-spd") << QStringLiteral("-bd") << QStringLiteral("-y")
              << QStringLiteral("--") << QFileInfo(AArchive).absoluteFilePath()
              << QFileInfo(APath).absoluteFilePath();
    // The line feed ends the password line that 7-Zip reads.
    const TArchiverResult result = RunArchiver(
        arguments, APassword.isEmpty() ? QByteArray() : APassword.toUtf8() + '\n', ACancelled);
    // Nothing is deleted after a failure or a stop, so the caller must expect a file at AArchive
    // even then.
    if (result.Succeeded()) {
        // The archiver makes it as the umask says; it holds the user's files.
        RestrictToOwner(AArchive);
        return true;
    }
    VxLog(QStringLiteral("PackToZip: \"%1\": %2").arg(APath, result.Error));
    if (AError != nullptr) {
        *AError = result.Error;
    }
    return false;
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
    // Searches backwards from the last place where the record fits: in a 100-byte file without a
    // comment it is found at 78. With fewer than 22 bytes the start is negative and the loop does
    // not run.
    for (qsizetype at = data.size() - 22; at >= 0 && at >= data.size() - 22 - 65535; --at) {
        if (ReadLE(data, at, 4) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        return {};
    }
    // Offset 10 holds the number of entries, offset 16 the position of the first one in the file.
    const uint32_t count = ReadLE(data, end + 10, 2);
    qsizetype at = ReadLE(data, end + 16, 4);
    QStringList names;
    for (uint32_t i = 0; i < count; ++i) {
        // The fixed part of an entry is 46 bytes and must fit before its fields are read. A
        // damaged entry discards the names gathered so far, so a partial list is never returned.
        if (at + 46 > data.size() || ReadLE(data, at, 4) != kEntrySignature) {
            return {};
        }
        const uint32_t nameLength = ReadLE(data, at + 28, 2);
        const uint32_t extraLength = ReadLE(data, at + 30, 2);
        const uint32_t commentLength = ReadLE(data, at + 32, 2);
        // QByteArray::mid would quietly shorten a name that runs past the end.
        if (at + 46 + nameLength > data.size()) {
            return {};
        }
        names << QString::fromUtf8(data.mid(at + 46, nameLength));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return names;
}

} // namespace grabwire
