#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace grabwire {

namespace {

int GWakeUp[2] = {-1, -1};

// Only async-signal-safe calls here: the byte wakes the notifier on the main thread.
void OnSignal(int /*ASignal*/)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(GWakeUp[1], &byte, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject* AParent)
    : QObject(AParent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, GWakeUp) != 0) {
        return;
    }
    FNotifier = new QSocketNotifier(GWakeUp[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::HandleWakeUp);

    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals()
{
    // The object goes while the program ends in order: a later signal (GNU timeout sends a
    // second one) must not cut that short before the settings are stored.
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    for (int& handle : GWakeUp) {
        if (handle >= 0) {
            ::close(handle);
            handle = -1;
        }
    }
}

void TTerminationSignals::HandleWakeUp()
{
    char buffer[16];
    while (::read(GWakeUp[0], buffer, sizeof(buffer)) > 0) { }
    Q_EMIT Terminate();
}

} // namespace grabwire
