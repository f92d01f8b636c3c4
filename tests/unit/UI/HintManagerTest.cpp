// The windows' own tooltips on the offscreen platform: registration, the show and hide phases,
// and where the panel goes relative to its control.

#include "Utils/HintManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QWidget>

#include <stdexcept>

namespace grabwire {
namespace {

// A control with pointer handling of its own.
class TCountingControl final : public QWidget {
public:
    using QWidget::QWidget;
    int Enters = 0;
    int Leaves = 0;

protected:
    void enterEvent(QEnterEvent* AEvent) override
    {
        ++Enters;
        QWidget::enterEvent(AEvent);
    }
    void leaveEvent(QEvent* AEvent) override
    {
        ++Leaves;
        QWidget::leaveEvent(AEvent);
    }
};

void SendEnter(QWidget& AControl)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&AControl, &event);
}

void SendLeave(QWidget& AControl)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&AControl, &event);
}

// A 400 x 300 window with the padding of 20 and its client panel inside the padding.
class HintManagerTest : public ::testing::Test {
protected:
    HintManagerTest()
        : FClient(&FWindow)
        , FManager(&FWindow)
    {
        FWindow.resize(400, 300);
        FWindow.setContentsMargins(20, 20, 20, 20);
        FClient.setGeometry(20, 20, 360, 260);
    }
    // A control at that place of the client panel, its hint shown.
    const THintPanel& ShowHintOf(TCountingControl& AControl, const QRect& AGeometry,
                                 const QString& AText)
    {
        AControl.setParent(&FClient);
        AControl.setGeometry(AGeometry);
        FManager.Add(&AControl, AText);
        SendEnter(AControl);
        FManager.TimerElapsed();
        return FManager.Panel();
    }

    QWidget FWindow;
    QWidget FClient;
    THintManager FManager;
};

TEST(HintTest, Text_Should_SplitIntoTitleAndUpToFiveDetailLines)
{
    const struct {
        const char* Text;
        const char* Title;
        std::array<const char*, 5> Lines;
    } cases[] = {
        {"Send", "Send", {"", "", "", "", ""}},
        {"Send|Ctrl + Enter", "Send", {"Ctrl + Enter", "", "", "", ""}},
        {"T|1|2|3|4|5|6|7", "T", {"1", "2", "3", "4", "5"}},
        {"|only a line", "", {"only a line", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        const THint hint(nullptr, QString::fromUtf8(c.Text));
        EXPECT_EQ(hint.Text(), QString::fromUtf8(c.Title)) << c.Text;
        for (int line = 1; line <= 5; ++line) {
            EXPECT_EQ(hint.Hint(line), QString::fromUtf8(c.Lines[line - 1])) << c.Text << line;
        }
    }
}

TEST_F(HintManagerTest, Add_Should_RegisterNothing_When_TheTextIsEmptyOrThereIsNoControl)
{
    TCountingControl control(&FClient);
    EXPECT_EQ(FManager.Add(&control, QString()), nullptr);
    EXPECT_EQ(FManager.Add(nullptr, QStringLiteral("Hint")), nullptr);
    EXPECT_TRUE(FManager.Hints().empty());
}

TEST_F(HintManagerTest, Phases_Should_WaitThenShowThenHide_AndEndWhenThePointerLeaves)
{
    TCountingControl control(&FClient);
    control.setGeometry(100, 50, 80, 20);
    FManager.Add(&control, QStringLiteral("Capture"));

    SendEnter(control);
    ASSERT_NE(FManager.ActiveHint(), nullptr);
    EXPECT_TRUE(FManager.Timer().isActive());
    EXPECT_EQ(FManager.Timer().interval(), THintManager::ShowDelayMs);
    EXPECT_FALSE(FManager.Panel().isVisibleTo(&FWindow));

    FManager.TimerElapsed();
    EXPECT_TRUE(FManager.Panel().isVisibleTo(&FWindow));
    EXPECT_EQ(FManager.Panel().Title.text(), QStringLiteral("Capture"));
    EXPECT_EQ(FManager.Timer().interval(), THintManager::ShowTimeMs);

    FManager.TimerElapsed();
    EXPECT_FALSE(FManager.Panel().isVisibleTo(&FWindow));

    // Shown again, then the pointer leaves: hidden at once, nothing pending.
    SendEnter(control);
    FManager.TimerElapsed();
    SendLeave(control);
    EXPECT_FALSE(FManager.Panel().isVisibleTo(&FWindow));
    EXPECT_EQ(FManager.ActiveHint(), nullptr);
    EXPECT_FALSE(FManager.Timer().isActive());
}

TEST_F(HintManagerTest, ControlsOwnHandlers_Should_KeepWorking_AndHintsEndWithClear)
{
    TCountingControl control(&FClient);
    FManager.Add(&control, QStringLiteral("Capture"));
    SendEnter(control);
    SendLeave(control);
    EXPECT_EQ(control.Enters, 1);
    EXPECT_EQ(control.Leaves, 1);

    FManager.Clear();
    SendEnter(control);
    EXPECT_EQ(control.Enters, 2);
    EXPECT_EQ(FManager.ActiveHint(), nullptr);
    EXPECT_FALSE(FManager.Timer().isActive());
}

TEST_F(HintManagerTest, Panel_Should_SitCentredUnderItsControl_WithTheCalloutOnTop)
{
    TCountingControl control;
    const THintPanel& panel = ShowHintOf(control, QRect(100, 50, 80, 20), QStringLiteral("Go"));
    // The control's centre in the window: 20 + 100 + 40.
    EXPECT_EQ(panel.x() + panel.width() / 2, 160);
    EXPECT_EQ(panel.y(), 20 + 50 + 20);
    EXPECT_EQ(panel.height(), 35);
    EXPECT_FALSE(panel.CalloutAtBottom());
    EXPECT_EQ(panel.CalloutOffset(), 0);
    EXPECT_EQ(panel.Title.pos(), QPoint(5, 10));
}

TEST_F(HintManagerTest, DetailLines_Should_StackUnderTheTitle_AndGrowThePanel)
{
    TCountingControl control;
    const THintPanel& panel
        = ShowHintOf(control, QRect(100, 20, 80, 20), QStringLiteral("Send|first|second"));
    EXPECT_FALSE(panel.Lines[0].isHidden());
    EXPECT_FALSE(panel.Lines[1].isHidden());
    EXPECT_TRUE(panel.Lines[2].isHidden());
    EXPECT_EQ(panel.Lines[0].y(), panel.Title.y() + panel.Title.height());
    EXPECT_EQ(panel.Lines[1].y(), panel.Lines[0].y() + panel.Lines[0].height());
    EXPECT_EQ(panel.height(), panel.Lines[1].y() + panel.Lines[1].height() + 6);
}

TEST_F(HintManagerTest, Panel_Should_GoAboveTheControl_When_ThereIsNoRoomBelow)
{
    TCountingControl control;
    const THintPanel& panel = ShowHintOf(control, QRect(100, 225, 80, 20), QStringLiteral("Go"));
    // Below it would end at 20 + 245 + 35 = 300, beyond 300 - 20 - 20.
    EXPECT_TRUE(panel.CalloutAtBottom());
    EXPECT_EQ(panel.y() + panel.height(), 20 + 225);
    EXPECT_EQ(panel.Title.pos(), QPoint(5, 4));
}

TEST_F(HintManagerTest, Panel_Should_StayInsideTheWindow_WithTheCalloutAtTheControl)
{
    const QString wide = QStringLiteral("A rather long hint title for a narrow corner");
    for (const int left : {330, 0}) {
        TCountingControl control;
        const THintPanel& panel = ShowHintOf(control, QRect(left, 50, 30, 20), wide);
        const int centre = 20 + left + 15;
        if (left > 0) {
            EXPECT_EQ(panel.x() + panel.width(), 400 - 20) << left;
        } else {
            EXPECT_EQ(panel.x(), 20) << left;
        }
        EXPECT_EQ(panel.x() + panel.CalloutOffset() + THintPanel::CalloutWidth / 2, centre) << left;
        FManager.Clear();
    }
}

TEST_F(HintManagerTest, OnShowHint_Should_ShiftThePanel_AndAFailingHandlerChangesNothing)
{
    TCountingControl control;
    FManager.SetOnShowHint([](const THint&, double& AX, double& AY) {
        AX += 20;
        AY += 10;
    });
    const THintPanel& panel = ShowHintOf(control, QRect(100, 50, 80, 20), QStringLiteral("Go"));
    EXPECT_EQ(panel.y(), 20 + 50 + 20 + 10);
    EXPECT_EQ(panel.x() + panel.width() / 2, 160 + 20);

    FManager.SetOnShowHint(
        [](const THint&, double&, double&) { throw std::runtime_error("handler failed"); });
    SendLeave(control);
    SendEnter(control);
    FManager.TimerElapsed();
    EXPECT_EQ(panel.y(), 20 + 50 + 20);
}

TEST(HintManagerLifetimeTest, AWindowThatGoesFirst_Should_LeaveTheManagerHarmless)
{
    auto window = std::make_unique<QWidget>();
    THintManager manager(window.get());
    QWidget control(window.get());
    manager.Add(&control, QStringLiteral("Go"));
    SendEnter(control);
    control.setParent(nullptr);
    window.reset();
    manager.TimerElapsed();
    manager.Clear();
    SUCCEED();
}

} // namespace
} // namespace grabwire
