// The tray icon's animation, tooltip and balloon link on the offscreen platform; the icon in a
// real notification area is tested by tests/e2e/tray_e2e.sh.

#include "UI/TrayIcon.h"

#include "TestEnvironment.h"
#include "Utils/Artwork.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <thread>
#include <vector>

namespace grabwire {
namespace {

TEST(TrayIconTest, Animation_Should_CycleTheElevenFrames_AndRestTheIdlePictureAfterStop)
{
    TTrayIcon tray(QStringLiteral("Grabwire"));
    tray.Tick();
    EXPECT_EQ(tray.ShownFrame(), 0);

    tray.TrayStart();
    std::vector<int> shown;
    for (int i = 0; i < 13; ++i) {
        tray.Tick();
        shown.push_back(tray.ShownFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}));

    tray.TrayStop();
    EXPECT_EQ(tray.AnimationState(), 0);
    tray.Tick();
    EXPECT_EQ(tray.ShownFrame(), 0);
    tray.Tick();
    EXPECT_EQ(tray.ShownFrame(), 0);
    // A new start begins with the first frame again.
    tray.TrayStart();
    tray.Tick();
    EXPECT_EQ(tray.ShownFrame(), 1);
}

TEST(TrayIconTest, AnimationTimer_Should_RunOnlyWhileAnOperationRuns_AndFramesBeDrawnOnFirstUse)
{
    TTrayIcon tray(QStringLiteral("Grabwire"));
    QCoreApplication::processEvents();
    // Idle after the start: no timer, only the idle picture drawn.
    EXPECT_FALSE(tray.AnimationTimerActive());
    EXPECT_EQ(tray.DrawnFrames(), 1);

    // Started from another thread, as the operation threads do.
    std::thread worker([&] { tray.TrayStart(); });
    worker.join();
    ASSERT_TRUE(test::WaitUntil([&] {
        QCoreApplication::processEvents();
        return tray.AnimationTimerActive();
    }));
    tray.Tick();
    tray.Tick();
    EXPECT_EQ(tray.DrawnFrames(), 3);

    tray.TrayStop();
    // The tick after the stop brings the idle picture back and stops the timer.
    tray.Tick();
    EXPECT_EQ(tray.ShownFrame(), 0);
    EXPECT_FALSE(tray.AnimationTimerActive());

    // A stop that comes before the queued start reaches the icon leaves the timer off.
    tray.TrayStart();
    tray.TrayStop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray.AnimationTimerActive());
}

TEST(TrayIconTest, TipsAndHints_Should_ArriveFromOtherThreads_InOrder_AndBeCut)
{
    TTrayIcon tray(QStringLiteral("Grabwire"));
    std::thread worker([&] {
        tray.TrayStart();
        tray.TraySetHint(QString(300, u'h'));
        tray.TrayTip(QStringLiteral("first"), QStringLiteral("Upload"),
                     QStringLiteral("http://example.test/a"), 1);
        tray.TrayTipError(QStringLiteral("second"), QStringLiteral("Upload"), QString());
        tray.TrayTip(QStringLiteral("third"), QStringLiteral("Upload"),
                     QStringLiteral("http://example.test/c"), 1);
    });
    worker.join();
    EXPECT_EQ(tray.AnimationState(), 1);
    ASSERT_TRUE(test::WaitUntil([&] {
        QCoreApplication::processEvents();
        return tray.TrayURL() == QStringLiteral("http://example.test/c");
    }));
    EXPECT_EQ(tray.ToolTip(), QString(TTrayIcon::HintLimit, u'h'));

    // A balloon without a link forgets the link of the one before.
    tray.TrayTipError(QStringLiteral("failed"), QStringLiteral("Upload"), QString());
    ASSERT_TRUE(test::WaitUntil([&] {
        QCoreApplication::processEvents();
        return tray.TrayURL().isEmpty();
    }));
}

TEST(TrayIconTest, Frames_Should_DifferFromEachOther_AndFromTheIdlePicture)
{
    std::vector<QImage> frames;
    for (int i = 0; i <= TTrayIcon::FrameCount; ++i) {
        const QImage frame = TrayIconFrame(i).pixmap(32, 32).toImage();
        ASSERT_EQ(frame.size(), QSize(32, 32)) << i;
        for (const QImage& earlier : frames) {
            EXPECT_NE(frame, earlier) << "frame " << i;
        }
        frames.push_back(frame);
    }
}

// Each size is drawn from the artwork when it is asked for, exactly at that size, and a second
// request is the drawing kept from the first.
TEST(TrayIconTest, AFrame_Should_BeDrawnAtTheSizeAskedFor_WhenAskedFor)
{
    const QIcon icon = TrayIconFrame(0);
    EXPECT_EQ(icon.availableSizes().size(), 6);
    for (const int side : {16, 20, 22, 64}) {
        const QPixmap first = icon.pixmap(side, side);
        ASSERT_EQ(first.size(), QSize(side, side)) << side;
        const QImage image = first.toImage();
        EXPECT_GT(image.pixelColor(side / 2, side / 2).alpha(), 0) << side;
        EXPECT_EQ(icon.pixmap(side, side).cacheKey(), first.cacheKey()) << side;
    }
    // The drawing at 20 pixels is not the 16 or 22 pixel one scaled.
    EXPECT_EQ(icon.pixmap(20, 20).toImage(),
              TrayFrameImage(0, 20).convertToFormat(icon.pixmap(20, 20).toImage().format()));
}

} // namespace
} // namespace grabwire
