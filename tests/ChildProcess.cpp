/*
 * Runs a child with its standard input and output on two pipes and keeps the parent's ends and the
 * pid. ReadLine gathers output in FPending and hands it out line by line. Stop closes the input,
 * signals the child and reaps it, and the destructor does this before it closes what is left.
 */
#include "ChildProcess.h"

#include <QFile>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace grabwire::test {

TChildProcess::TChildProcess(const QString& AProgram, const QStringList& AArgs)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps the parent's ends out of children. A child holding the write end of its
    // own input would never see it end.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copies lose close-on-exec, so only descriptors 0 and 1 outlive the exec.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(AProgram));
    for (const QString& arg : AArgs) {
        storage.push_back(arg.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        FPid = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    FInput = input[1];
    FOutput = output[0];
}

TChildProcess::~TChildProcess()
{
    Stop();
    if (FInput >= 0) {
        ::close(FInput);
    }
    if (FOutput >= 0) {
        ::close(FOutput);
    }
}

QByteArray TChildProcess::ReadLine(int ATimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!FPending.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd pfd{FOutput, POLLIN, 0};
        // A negative timeout would make poll wait forever, hence the check of left first.
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            return {};
        }
        char buffer[512];
        const ssize_t n = ::read(FOutput, buffer, sizeof(buffer));
        if (n <= 0) {
            return {};
        }
        FPending.append(buffer, n);
    }
    // One read may bring more than a line: from "a\nbc", "a" is returned and "bc" waits for the
    // next call.
    const qsizetype end = FPending.indexOf('\n');
    QByteArray line = FPending.left(end);
    FPending.remove(0, end + 1);
    return line;
}

void TChildProcess::CloseInput()
{
    if (FInput >= 0) {
        ::close(FInput);
        FInput = -1;
    }
}

void TChildProcess::Stop(int ATimeoutMs)
{
    // A second Stop ends here; kill with pid -1 would signal every process it may.
    if (FPid <= 0) {
        return;
    }
    CloseInput();
    ::kill(FPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    // Zero means still running; any other result ends the wait.
    while (::waitpid(FPid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FPid = -1;
}

} // namespace grabwire::test
