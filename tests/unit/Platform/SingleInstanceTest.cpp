/*
 * Covers the two halves of running the program once: TSingleInstance, a named token that tells
 * whether another holder exists, and the socket over which a later start reaches the running
 * instance. The server works in the test's main thread while senders run in a second thread or a
 * child process, because a sender waits for its answer and the server needs the event loop
 * meanwhile.
 */
#include "Platform/InstanceChannel.h"
#include "Platform/SingleInstance.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace grabwire;

namespace {

TEST(SingleInstance, SecondToken_Should_BeRefused_UntilTheFirstIsReleased)
{
    // Held in an optional so that reset() can release the token in mid-test. The unnamed tokens
    // below are gone at the end of their own statements.
    std::optional<TSingleInstance> first(std::in_place, QStringLiteral("GrabwireTest"));
    EXPECT_FALSE(first->AlreadyExists());
    EXPECT_TRUE(TSingleInstance(QStringLiteral("GrabwireTest")).AlreadyExists());
    // Another name is another program.
    EXPECT_FALSE(TSingleInstance(QStringLiteral("GrabwireOther")).AlreadyExists());
    first.reset();
    EXPECT_FALSE(TSingleInstance(QStringLiteral("GrabwireTest")).AlreadyExists());
}

TEST(InstanceChannel, SendToRunningInstance_Should_BeAnswered_AfterTheHandlerRan)
{
    const QString socket = InstanceSocketName(QStringLiteral("GrabwireChannelTest"));
    TInstanceServer server;
    ASSERT_TRUE(server.Listen(socket));
    int handled = 0;
    QObject::connect(&server, &TInstanceServer::SendToProcess, [&handled] { ++handled; });

    // -1 means that the sender has not finished; 0 and 1 are its failure and success.
    std::atomic<int> result{-1};
    std::thread sender([&] { result = SendToRunningInstance(socket, 5000) ? 1 : 0; });
    EXPECT_TRUE(test::WaitUntil([&result] { return result >= 0; }));
    sender.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(handled, 1);
}

TEST(InstanceChannel, Listen_Should_ReplaceASocketLeftByACrashedInstance)
{
    const QString socket = InstanceSocketName(QStringLiteral("GrabwireStale"));
    // An ordinary file is enough to occupy the name, and Listen must still succeed.
    QFile(socket).open(QIODevice::WriteOnly); // what a killed instance leaves behind
    TInstanceServer server;
    EXPECT_TRUE(server.Listen(socket));
}

// Another user's process that reaches the socket (here made reachable on purpose) is turned
// away unheard: no handler runs and it gets no answer.
TEST(InstanceChannel, APeerOfAnotherUser_Should_BeTurnedAway)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to send as another user";
    }
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString socket = folder.path() + QStringLiteral("/open.sock");
    TInstanceServer server;
    ASSERT_TRUE(server.Listen(socket));
    // Without search permission on the folder and write permission on the socket, the file system
    // itself would stop the other user, and the server's own check would never be reached.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(socket).constData(), 0666), 0);
    int handled = 0;
    QObject::connect(&server, &TInstanceServer::SendToProcess, [&handled] { ++handled; });

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is changed first, since a process that has given up root may no longer change it.
    // _exit leaves without running the parent's cleanup in the child; status 1 means that it got
    // an answer.
    if (child == 0) {
        // nobody, as on Debian
        const bool answered
            = ::setgid(65534) == 0 && ::setuid(65534) == 0 && SendToRunningInstance(socket, 2000);
        ::_exit(answered ? 1 : 0);
    }
    int status = -1;
    // Polls with WNOHANG, as a blocking wait would keep the server in this process from handling
    // the child's connection.
    EXPECT_TRUE(test::WaitUntil([&] {
        QCoreApplication::processEvents();
        return ::waitpid(child, &status, WNOHANG) == child;
    }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(handled, 0);
    // The user's own processes are still heard.
    std::atomic<int> result{-1};
    std::thread sender([&] { result = SendToRunningInstance(socket, 5000) ? 1 : 0; });
    EXPECT_TRUE(test::WaitUntil([&result] {
        QCoreApplication::processEvents();
        return result >= 0;
    }));
    sender.join();
    EXPECT_EQ(result, 1);
    // Counts both senders: the refused one added nothing.
    EXPECT_EQ(handled, 1);
}

TEST(InstanceChannel, SendToRunningInstance_Should_Fail_When_NoneListens)
{
    EXPECT_FALSE(SendToRunningInstance(InstanceSocketName(QStringLiteral("GrabwireNobody")), 500));
}

} // namespace
