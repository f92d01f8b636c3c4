/*
 * Runs a program as a child process, feeds its standard input and collects what it prints. Start
 * spawns it, WriteInput sends the whole input and closes it, and Finished is then polled until the
 * child has ended, after which Output and ErrorOutput read the files it wrote to. Stop ends a
 * child early. FReaped records that the child has been waited for: from then on its process id may
 * belong to another process and must not be signalled or waited for again.
 */
#include "Utils/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace grabwire {

namespace {

// Reads up to ASize bytes of AFd from AFrom; short when the file is.
QByteArray ReadAt(int AFd, off_t AFrom, qsizetype ASize)
{
    QByteArray text(ASize, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < ASize) {
        // Reads at a given position and leaves the file offset alone, which the child shares
        // through its duplicated descriptor.
        const ssize_t n = pread(AFd, text.data() + done, static_cast<size_t>(ASize - done),
                                AFrom + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    text.truncate(done);
    return text;
}

} // namespace

TChildProcess::~TChildProcess()
{
    // Comes before Stop, so a child still reading its input meets the end of it.
    CloseInput();
    if (FPid > 0 && !FReaped) {
        Stop();
    }
    for (const int fd : {FOutput, FErrors}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool TChildProcess::Start(const std::vector<QByteArray>& AArguments,
                          const QByteArray& AWorkingFolder, bool AKeepOutput)
{
    // The outputs go to anonymous files, read once the child has ended: a pipe could fill up
    // and stall it while nobody reads.
    FErrors = memfd_create("child-errors", MFD_CLOEXEC);
    if (AKeepOutput) {
        FOutput = memfd_create("child-output", MFD_CLOEXEC);
        if (FOutput < 0) {
            FError = errno;
            return false;
        }
    }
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
    // The duplicate loses the close-on-exec flag, so it survives into the child while the
    // originals do not.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    if (FOutput >= 0) {
        posix_spawn_file_actions_adddup2(&actions, FOutput, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (FErrors >= 0) {
        posix_spawn_file_actions_adddup2(&actions, FErrors, STDERR_FILENO);
    } else {
        // File actions run in the order they were added, so standard output is already set and the
        // errors join it.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // No descriptor of this process (sockets of the running transfers) reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!AWorkingFolder.isEmpty()) {
        posix_spawn_file_actions_addchdir_np(&actions, AWorkingFolder.constData());
    }
    // PATH is not searched: the first argument must be a path, and a relative one is resolved
    // after the change of folder above. The error is the return value, not errno.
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

void TChildProcess::WriteInput(const QByteArray& AData)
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
    // Closes both ends held here; the child sees the end of its input only once no write end is
    // left open.
    CloseInput();
}

bool TChildProcess::Finished()
{
    if (FReaped || FPid <= 0) {
        return true;
    }
    int status = 0;
    const pid_t rc = waitpid(FPid, &status, WNOHANG);
    // An error other than an interruption also counts as ended, with exit code -1, or a caller
    // polling this would never finish.
    if (rc == FPid || (rc < 0 && errno != EINTR)) {
        FReaped = true;
        FExitCode = rc == FPid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return FReaped;
}

void TChildProcess::Stop(int AWaitMs)
{
    if (FPid <= 0 || FReaped) {
        return;
    }
    kill(FPid, SIGTERM);
    for (int waited = 0; waited < AWaitMs && !Finished(); waited += PollMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    // Asks once more, as the child may have ended during the last sleep. With a wait of 0 this is
    // the only check before the kill.
    if (!Finished()) {
        kill(FPid, SIGKILL);
        int status = 0;
        while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) { }
        FReaped = true;
    }
    // A stopped child reports -1 even if it answered SIGTERM by exiting with 0.
    FExitCode = -1;
}

QByteArray TChildProcess::Output(qsizetype ALimit, bool* AComplete) const
{
    if (FOutput < 0) {
        if (AComplete != nullptr) {
            *AComplete = true;
        }
        return {};
    }
    const off_t size = lseek(FOutput, 0, SEEK_END);
    // With 500 bytes written and a limit of 200, the first 200 are returned and AComplete is
    // false. A failed lseek gives -1, which is taken as 0 bytes.
    const qsizetype taken = std::min<qsizetype>(std::max<off_t>(size, 0), ALimit);
    if (AComplete != nullptr) {
        *AComplete = size >= 0 && static_cast<qsizetype>(size) <= ALimit;
    }
    return ReadAt(FOutput, 0, taken);
}

QByteArray TChildProcess::ErrorOutput() const
{
    constexpr off_t kTail = 4096;
    if (FErrors < 0) {
        return {};
    }
    const off_t size = lseek(FErrors, 0, SEEK_END);
    // Only the tail is kept: of 10000 bytes, reading starts at 5904 and takes 4096; a file of 100
    // bytes is read from 0.
    const off_t from = std::max<off_t>(0, size - kTail);
    return ReadAt(FErrors, from, static_cast<qsizetype>(std::max<off_t>(size - from, 0)));
}

void TChildProcess::CloseInput()
{
    for (int* fd : {&FInput, &FReadEnd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

} // namespace grabwire
