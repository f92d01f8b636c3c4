#pragma once

#include <QByteArray>

#include <vector>

#include <sys/types.h>

namespace grabwire {

// A program run as a child process: started with an argument vector (posix_spawn, no shell, no
// descriptor of this process but the three standard ones), its input a pipe, its output either
// discarded or kept in an anonymous file, its error output kept likewise. The destructor never
// leaves a running or unreaped child.
class TChildProcess {
public:
    // Polling step of Stop and of the callers' waits.
    static constexpr int PollMs = 20;

    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();

    // AArguments[0] is the program's path. AKeepOutput: the standard output is kept for Output
    // rather than discarded. False, with Error set, when it could not start.
    bool Start(const std::vector<QByteArray>& AArguments, const QByteArray& AWorkingFolder = {},
               bool AKeepOutput = false);
    // Writes AData to the child's input and closes it.
    void WriteInput(const QByteArray& AData);
    // True once the child has ended (and is reaped).
    bool Finished();
    // Asks the child to end (SIGTERM), kills it when it does not within AWaitMs, and reaps it.
    void Stop(int AWaitMs = 3000);
    // The exit code; -1 when the child did not end by itself.
    int ExitCode() const { return FExitCode; }
    // errno of a failed start.
    int Error() const { return FError; }
    // What the child wrote to its standard output (kept on Start), at most ALimit bytes;
    // AComplete (when given) tells whether that was all of it.
    QByteArray Output(qsizetype ALimit, bool* AComplete = nullptr) const;
    // The last 4 KiB the child wrote to its error output.
    QByteArray ErrorOutput() const;

private:
    void CloseInput();

    pid_t FPid = -1;
    bool FReaped = false;
    int FExitCode = -1;
    int FError = 0;
    int FInput = -1;
    int FReadEnd = -1;
    int FOutput = -1;
    int FErrors = -1;
};

} // namespace grabwire
