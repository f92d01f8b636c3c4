#include "Platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace grabwire;

// While the program runs, each signal asks for the orderly end; several arriving together ask
// once.
TEST(TerminationSignals, SignalsWhileRunning_Should_AskForTheEndOnce)
{
    TTerminationSignals signals;
    QSignalSpy spy(&signals, &TTerminationSignals::Terminate);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(spy.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
}

// GNU timeout sends a second SIGTERM: arriving after the event loop has ended, while the settings
// are stored, it must not end the process. Run in a child, which such a signal would kill.
TEST(TerminationSignals, ASignalAfterTheEventLoop_Should_NotEndTheProcess)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            const TTerminationSignals signals;
        }
        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
}
