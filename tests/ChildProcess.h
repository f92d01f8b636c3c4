#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace grabwire::test {

// A helper process of a test (a loopback server), started with posix_spawn: unlike QProcess, it
// never runs code of the test process in a shared-memory child, which ThreadSanitizer cannot
// follow. Its standard input and output are pipes; it is ended when the object goes.
class TChildProcess {
public:
    TChildProcess(const QString& AProgram, const QStringList& AArgs);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return FPid > 0; }
    // One line of the child's output, without its line end; empty after ATimeoutMs.
    QByteArray ReadLine(int ATimeoutMs);
    // Closing the child's input is how the loopback servers are told to end.
    void CloseInput();
    // SIGTERM, then SIGKILL when it does not end within ATimeoutMs.
    void Stop(int ATimeoutMs = 3000);

private:
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    QByteArray FPending;
};

} // namespace grabwire::test
