#include "Platform/InstanceChannel.h"
#include "Platform/SingleInstance.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <optional>
#include <thread>

using namespace grabwire;

namespace {

TEST(SingleInstance, SecondToken_Should_BeRefused_UntilTheFirstIsReleased)
{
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
    QFile(socket).open(QIODevice::WriteOnly); // what a killed instance leaves behind
    TInstanceServer server;
    EXPECT_TRUE(server.Listen(socket));
}

TEST(InstanceChannel, SendToRunningInstance_Should_Fail_When_NoneListens)
{
    EXPECT_FALSE(SendToRunningInstance(InstanceSocketName(QStringLiteral("GrabwireNobody")), 500));
}

} // namespace
