#include "Logic/PackToZip.h"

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

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The archiver as a child process: started with an argument vector (posix_spawn, no shell), its
// input a pipe, its output discarded. The destructor never leaves a running or unreaped child.
class TChildProcess {
public:
    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess()
    {
        CloseInput();
        if (FPid > 0 && !FReaped) {
            Stop();
        }
        if (FErrors >= 0) {
            close(FErrors);
        }
    }

    bool Start(const std::vector<QByteArray>& AArguments, const QByteArray& AWorkingFolder)
    {
        // The archiver's error output goes to an anonymous file, read once it has ended: a pipe
        // could fill up and stall it while nobody reads.
        FErrors = memfd_create("7z-errors", MFD_CLOEXEC);
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            FError = errno;
            return false;
        }
        FInput = pipeFds[1];
        std::vector<char*> argv;
        argv.reserve(AArguments.size() + 1);
        for (const QByteArray& argument : AArguments) {
            argv.push_back(const_cast<char*>(argument.constData()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (FErrors >= 0) {
            posix_spawn_file_actions_adddup2(&actions, FErrors, STDERR_FILENO);
        } else {
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        // No descriptor of this process (sockets of the running transfers) reaches the child.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        if (!AWorkingFolder.isEmpty()) {
            posix_spawn_file_actions_addchdir_np(&actions, AWorkingFolder.constData());
        }
        const int rc = posix_spawn(&FPid, argv.front(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The read end stays open here until the input is written, so writing can never meet a
        // closed pipe.
        FReadEnd = pipeFds[0];
        if (rc != 0) {
            FError = rc;
            FPid = -1;
            return false;
        }
        return true;
    }
    // Writes AData to the child's input and closes it.
    void WriteInput(const QByteArray& AData)
    {
        qsizetype done = 0;
        while (FInput >= 0 && done < AData.size()) {
            const ssize_t n
                = write(FInput, AData.constData() + done, static_cast<size_t>(AData.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += n;
        }
        CloseInput();
    }
    bool Finished()
    {
        if (FReaped) {
            return true;
        }
        int status = 0;
        const pid_t rc = waitpid(FPid, &status, WNOHANG);
        if (rc == FPid || (rc < 0 && errno != EINTR)) {
            FReaped = true;
            FExitCode = rc == FPid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return FReaped;
    }
    // Asks the child to end (7-Zip then removes its half-written file), kills it when it does
    // not within a few seconds, and reaps it.
    void Stop()
    {
        if (FPid <= 0 || FReaped) {
            return;
        }
        kill(FPid, SIGTERM);
        for (int waited = 0; waited < kStopWaitMs && !Finished(); waited += kPollMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        if (!Finished()) {
            kill(FPid, SIGKILL);
            int status = 0;
            while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) { }
            FReaped = true;
            FExitCode = -1;
        }
    }
    int ExitCode() const { return FExitCode; }
    int Error() const { return FError; }
    // The end of what the archiver wrote to its error output.
    QByteArray ErrorOutput() const
    {
        constexpr off_t kTail = 4096;
        if (FErrors < 0) {
            return {};
        }
        const off_t size = lseek(FErrors, 0, SEEK_END);
        const off_t from = std::max<off_t>(0, size - kTail);
        QByteArray text(static_cast<qsizetype>(size - from), Qt::Uninitialized);
        const ssize_t n = pread(FErrors, text.data(), static_cast<size_t>(text.size()), from);
        text.truncate(std::max<qsizetype>(0, n));
        return text;
    }

private:
    void CloseInput()
    {
        for (int* fd : {&FInput, &FReadEnd}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        }
    }

    pid_t FPid = -1;
    bool FReaped = false;
    int FExitCode = -1;
    int FError = 0;
    int FInput = -1;
    int FReadEnd = -1;
    int FErrors = -1;
};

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
    arguments << QStringLiteral("-ssw") << QStringLiteral("-mx%1").arg(ALevel)
              << QStringLiteral("-spd") << QStringLiteral("-bd") << QStringLiteral("-y")
              << QStringLiteral("--") << QFileInfo(AArchive).absoluteFilePath()
              << QFileInfo(APath).absoluteFilePath();
    const TArchiverResult result = RunArchiver(
        arguments, APassword.isEmpty() ? QByteArray() : APassword.toUtf8() + '\n', ACancelled);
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
