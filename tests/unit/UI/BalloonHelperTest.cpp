// The balloons drawn by a helper process where the desktop has no notification service: the
// request that goes to it, the balloon's place beside the icon, and the helper's life. A click
// on a real balloon is tested on a desktop by tests/e2e/notifications_e2e.sh.

#include "UI/BalloonHelper.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <string>
#include <vector>

namespace grabwire {
namespace {

// Checks the balloon helper from its one-line request up to its running process. Requests are
// encoded and decoded again, malformed lines are refused, and the balloon's place is computed from
// plain rectangles, all without starting a process. The later tests name a program with
// SetBalloonHelper, call Show on a TBalloonProcess, and watch the outcome in /proc or through its
// signals. The helper setting lives outside the TBalloonProcess objects, so the fixture clears it
// after each test.
TEST(BalloonRequest, ARequest_Should_ComeBackAsItWasSent_WhateverItsTexts)
{
    // Spaces separate the fields and a line feed ends the line, so these texts hold both, along
    // with tabs, percent and backslash sequences, a character outside the 16-bit range, and
    // nothing at all.
    const std::vector<std::pair<QString, QString>> texts{
        {QStringLiteral("Grabwire"),
         QStringLiteral("Grabwire is running in the tray.\r\n"
                        "Screen region: Win + A")},
        {QStringLiteral("Upload complete"), QStringLiteral("100 % done: a b\tc %41 \\n")},
        {QStringLiteral("Überall"), QStringLiteral("\U0001F600 ü ž 字")},
        {QString(), QString()},
        {QStringLiteral(" "), QStringLiteral("\n\n")},
    };
    for (const auto& [title, text] : texts) {
        TBalloonRequest request;
        request.Notice.Title = title;
        request.Notice.Text = text;
        request.Notice.Icon = TNoticeIcon::niError;
        request.Notice.TimeoutMs = 10000;
        // The negative y must survive the trip: an anchor may lie partly above the screen's
        // origin.
        request.Anchor = QRect(1257, -3, 22, 24);
        const QByteArray line = EncodeBalloonRequest(request);
        // One line: the helper reads up to its end.
        EXPECT_EQ(line.count('\n'), 1) << title.toStdString();
        EXPECT_TRUE(line.endsWith('\n'));
        const std::optional<TBalloonRequest> back = DecodeBalloonRequest(line);
        // Fatal, since the lines below dereference the optional.
        ASSERT_TRUE(back.has_value()) << line.toStdString();
        EXPECT_EQ(back->Notice.Title, title);
        EXPECT_EQ(back->Notice.Text, text);
        EXPECT_EQ(back->Notice.Icon, TNoticeIcon::niError);
        EXPECT_EQ(back->Notice.TimeoutMs, 10000);
        EXPECT_EQ(back->Anchor, QRect(1257, -3, 22, 24));
    }
}

TEST(BalloonRequest, ALineThatIsNoRequest_Should_BeRefused)
{
    // Besides the empty lines: seven fields and nine where eight are due, a word and a fraction
    // where whole numbers are due, and a first field outside its range at either end.
    for (const char* line :
         {"", "\n", "1 10000 0 0 22 22 title\n", "1 10000 0 0 22 22 title text more\n",
          "x 10000 0 0 22 22 title text\n", "1 10000 0 0 22 2.5 title text\n",
          "4 10000 0 0 22 22 title text\n", "-1 10000 0 0 22 22 title text\n"}) {
        EXPECT_FALSE(DecodeBalloonRequest(QByteArray(line)).has_value()) << line;
    }
}

// Expected is the balloon's top left corner, in the same coordinates as Anchor and Screen.
struct TPlaceCase {
    const char* Name;
    QRect Anchor;
    QSize Size;
    QRect Screen;
    QPoint Expected;
};

TEST(BalloonPlace, ABalloon_Should_StandBesideTheIcon_AndWhollyOnTheScreen)
{
    // The expected places keep a gap of 4 between icon and balloon. First case: x = 1257 + 22 -
    // 212 = 1067, y = 1 + 22 + 4 = 27. In the second, a balloon below would end at 776 + 22 + 4 +
    // 86 = 888, past 800, so it stands above at 776 - 4 - 86 = 686. In the third, 24 - 212 is
    // negative, so x becomes 0.
    const QRect screen(0, 0, 1280, 800);
    const std::vector<TPlaceCase> cases{
        {"a panel at the top right: below, right edges aligned", QRect(1257, 1, 22, 22),
         QSize(212, 86), screen, QPoint(1067, 27)},
        {"a panel at the bottom right: above", QRect(1250, 776, 22, 22), QSize(212, 86), screen,
         QPoint(1060, 686)},
        {"an icon at the left: kept on the screen", QRect(2, 1, 22, 22), QSize(212, 86), screen,
         QPoint(0, 27)},
        {"a balloon wider than the space left of the icon", QRect(100, 778, 22, 22), QSize(300, 60),
         screen, QPoint(0, 714)},
        {"a second screen to the right, its panel at the top", QRect(2500, 0, 24, 24),
         QSize(200, 80), QRect(1280, 0, 1920, 1080), QPoint(2324, 28)},
        {"an icon at the very bottom right corner", QRect(1270, 790, 10, 10), QSize(200, 80),
         screen, QPoint(1080, 706)},
    };
    for (const TPlaceCase& row : cases) {
        const QPoint place = BalloonPosition(row.Anchor, row.Size, row.Screen);
        EXPECT_EQ(place, row.Expected) << row.Name;
        EXPECT_TRUE(row.Screen.contains(QRect(place, row.Size))) << row.Name;
    }
}

// The helper's processes on this machine: those started with the helper's argument whose
// parent is this test.
std::vector<int> HelperProcesses()
{
    std::vector<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        // /proc also holds entries that are no processes, such as "self".
        if (!number) {
            continue;
        }
        // The arguments in cmdline are separated by null bytes. A child not yet past its exec
        // still shows the test's own command line, and one that has ended but is not yet reaped
        // shows an empty one, so neither counts.
        const QByteArray command
            = test::ReadAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' ');
        const QList<QByteArray> status
            = test::ReadAll(QStringLiteral("/proc/%1/stat").arg(pid)).split(' ');
        // Split at spaces, stat gives the pid, the name in parentheses, the state and then the
        // parent's pid at index 3, provided the name has no space. The size check covers a process
        // that went away and left nothing to read.
        if (command.contains(BalloonHelperArgument) && status.size() > 3
            && status[3].toInt() == QCoreApplication::applicationPid()) {
            found.push_back(pid);
        }
    }
    return found;
}

class BalloonProcessTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so the next test starts with no helper set.
    void TearDown() override { SetBalloonHelper(QString(), {}); }
};

TEST_F(BalloonProcessTest, NoHelperOrNoIconPlace_Should_LeaveTheBalloonToTheCaller)
{
    TBalloonProcess balloons;
    TDesktopNotice notice;
    notice.Title = QStringLiteral("Grabwire");
    // A valid place but no helper; the second call has a helper but a null place, so each
    // condition is refused by itself.
    EXPECT_FALSE(balloons.Show(notice, QRect(1257, 1, 22, 22)));
    SetBalloonHelper(QStringLiteral(GRABWIRE_PROGRAM),
                     {QString::fromLatin1(BalloonHelperArgument)});
    // Where the icon's place is unknown (no notification area), the toolkit's way is left.
    EXPECT_FALSE(balloons.Show(notice, QRect()));
    EXPECT_TRUE(HelperProcesses().empty());
}

TEST_F(BalloonProcessTest, AHelperThatCannotStart_Should_HandTheBalloonBack)
{
    SetBalloonHelper(QStringLiteral("/nonexistent/grabwire"),
                     {QString::fromLatin1(BalloonHelperArgument)});
    TBalloonProcess balloons;
    std::vector<QString> handedBack;
    QObject::connect(&balloons, &TBalloonProcess::Failed,
                     [&](const TDesktopNotice& ANotice) { handedBack.push_back(ANotice.Title); });
    TDesktopNotice notice;
    notice.Title = QStringLiteral("Upload complete");
    // True means that the balloon was taken on, not that it is showing: the failed start is
    // reported later through Failed, with the notice to show another way.
    EXPECT_TRUE(balloons.Show(notice, QRect(1257, 1, 22, 22)));
    ASSERT_TRUE(test::WaitUntil([&] { return !handedBack.empty(); }));
    EXPECT_EQ(handedBack, (std::vector<QString>{QStringLiteral("Upload complete")}));
}

// One balloon at a time: a new one ends the helper of the one before, and the helpers end with
// the program (here: the object) or by the balloon's own time.
TEST_F(BalloonProcessTest, Helpers_Should_ReplaceEachOther_AndEndWithTheProgramOrTheirTime)
{
    SetBalloonHelper(QStringLiteral(GRABWIRE_PROGRAM),
                     {QString::fromLatin1(BalloonHelperArgument)});
    TDesktopNotice notice;
    notice.Title = QStringLiteral("Grabwire");
    notice.Text = QStringLiteral("Grabwire is running in the tray.");
    // Far longer than the waits of 10000 below, so a helper that goes away within them was ended
    // by its replacement or by the object's destruction, not by its time.
    notice.TimeoutMs = 60000;
    {
        TBalloonProcess balloons;
        ASSERT_TRUE(balloons.Show(notice, QRect(1257, 1, 22, 22)));
        ASSERT_TRUE(test::WaitUntil([] { return HelperProcesses().size() == 1; }, 10000));
        const int first = HelperProcesses().front();
        ASSERT_TRUE(balloons.Show(notice, QRect(1257, 1, 22, 22)));
        ASSERT_TRUE(test::WaitUntil(
            [first] {
                // While the helpers change over there may be two, none, or still the old one;
                // comparing the pid keeps the old one from passing as the new.
                const std::vector<int> now = HelperProcesses();
                return now.size() == 1 && now.front() != first;
            },
            10000));
    }
    ASSERT_TRUE(test::WaitUntil([] { return HelperProcesses().empty(); }, 10000));

    // A balloon's own time ends its helper, with nothing written.
    notice.TimeoutMs = 300;
    TBalloonProcess balloons;
    int clicks = 0;
    QObject::connect(&balloons, &TBalloonProcess::Clicked, [&] { ++clicks; });
    ASSERT_TRUE(balloons.Show(notice, QRect(1257, 1, 22, 22)));
    // The helper must be seen running first, or the wait for none would succeed before it had
    // started.
    ASSERT_TRUE(test::WaitUntil([] { return HelperProcesses().size() == 1; }, 10000));
    ASSERT_TRUE(test::WaitUntil([] { return HelperProcesses().empty(); }, 10000));
    // Running out of time must not be reported as a click.
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace grabwire
