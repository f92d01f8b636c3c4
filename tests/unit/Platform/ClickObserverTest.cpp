// The next-click watch where Qt draws on no X display (the tests' offscreen platform): starting
// it fails cleanly and leaves nothing running. Its work on a real X screen is tested by
// tests/e2e/click_observer_e2e.sh.

#include "Platform/ClickObserver.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

namespace grabwire {
namespace {

TEST(NextClickObserverTest, Start_Should_Fail_When_QtHasNoX11Display)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TNextClickObserver observer;
    QSignalSpy reports(&observer, &TNextClickObserver::WindowClicked);

    EXPECT_FALSE(observer.Start());
    EXPECT_FALSE(observer.IsActive());
    // A second attempt fails the same way, and stopping what never ran does nothing.
    EXPECT_FALSE(observer.Start());
    observer.Stop();
    EXPECT_FALSE(observer.IsActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.count(), 0);
}

TEST(NextClickObserverTest, Stop_Should_DoNothing_When_NeverStarted)
{
    TNextClickObserver observer;
    observer.Stop();
    EXPECT_FALSE(observer.IsActive());
}

} // namespace
} // namespace grabwire
