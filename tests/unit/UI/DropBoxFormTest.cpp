// The drop zone on the offscreen platform: its reading of clicks, the hotkey commands, dropped
// files, the zone's visibility and its setting, the welcome balloon. Its work on a real desktop
// is tested by tests/e2e/dropzone_e2e.sh.

#include "UI/DropBoxForm.h"

#include "Classes/Config.h"
#include "Platform/PrivateFonts.h"
#include "TestEnvironment.h"
#include "Classes/Localizer.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace grabwire {
namespace {

TEST(DropZoneClicksTest, Clicks_Should_MoveOnASingleClick_AndPublishOnADoubleClick)
{
    const QPoint body(20, 30);
    const QPoint box(44, 9);
    const struct {
        const char* Name;
        uint32_t FirstPress;
        uint32_t FirstRelease;
        uint32_t SecondPress;
        uint32_t SecondRelease;
        TDropZoneAction Expected;
    } cases[] = {
        // The first press moves; its release is the move's, and the gap is timed from it.
        {"double click", 1000, 1080, 1150, 1200, TDropZoneAction::PublishScreen},
        {"first press held 120 ms, gap 160 ms", 1000, 1120, 1280, 1290,
         TDropZoneAction::PublishScreen},
        {"gap of 250 ms", 1000, 1120, 1370, 1380, TDropZoneAction::PublishScreen},
        {"second release at 249 ms", 1000, 1050, 1100, 1349, TDropZoneAction::PublishScreen},
        {"second release at 250 ms", 1000, 1050, 1100, 1350, TDropZoneAction::None},
        // A press 251 ms after the last release starts a move again.
        {"two slow clicks", 1000, 1050, 1301, 1310, TDropZoneAction::None},
        // Ticks wrap around.
        {"across the wrap", 0xffffff00u, 0xffffff40u, 0xffffff80u, 0x10u,
         TDropZoneAction::PublishScreen},
    };
    for (const auto& c : cases) {
        TDropZoneClicks clicks;
        EXPECT_EQ(clicks.LeftPress(c.FirstPress, body), TDropZoneAction::Move) << c.Name;
        EXPECT_EQ(clicks.LeftRelease(c.FirstRelease, body), TDropZoneAction::None) << c.Name;
        clicks.LeftPress(c.SecondPress, body);
        EXPECT_EQ(clicks.LeftRelease(c.SecondRelease, body), c.Expected) << c.Name;
    }
    // The close box never moves; a release on it toggles the zone, also as a double click.
    TDropZoneClicks clicks;
    EXPECT_EQ(clicks.LeftPress(5000, box), TDropZoneAction::None);
    EXPECT_EQ(clicks.LeftRelease(5010, box), TDropZoneAction::ToggleZone);
    EXPECT_EQ(clicks.LeftPress(5100, box), TDropZoneAction::None);
    EXPECT_EQ(clicks.LeftRelease(5110, box), TDropZoneAction::ToggleZone);
    for (const QPoint& edge : {QPoint(44, 3), QPoint(50, 9)}) {
        EXPECT_TRUE(TDropZoneClicks::InCloseBox(edge));
    }
    for (const QPoint& outside : {QPoint(43, 5), QPoint(51, 5), QPoint(47, 2), QPoint(47, 10)}) {
        EXPECT_FALSE(TDropZoneClicks::InCloseBox(outside));
    }
    EXPECT_EQ(TDropZoneClicks::RightRelease(), TDropZoneAction::ShowMenu);
}

class DropBoxFormTest : public ::testing::Test {
protected:
    DropBoxFormTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        TDropBoxCommands commands;
        commands.PublishScreen = [this] { FDone.append(QStringLiteral("screen")); };
        commands.PublishClipboard = [this] { FDone.append(QStringLiteral("clipboard")); };
        commands.AskAndPublishFiles = [this] { FDone.append(QStringLiteral("ask")); };
        commands.PublishFiles = [this](const QString& AFiles) {
            FDone.append(QStringLiteral("files:") + QString(AFiles).replace(u'\r', u'|'));
        };
        commands.ShowMenu = [this] { FDone.append(QStringLiteral("menu")); };
        FForm = MakeForm<TGRWDropBoxForm>(FConfig, commands);
    }

    IPtr<TGrabwireConfig> FConfig;
    QStringList FDone;
    std::unique_ptr<TGRWDropBoxForm> FForm;
};

TEST_F(DropBoxFormTest, HotKeys_Should_RunTheirCommands_AndTheFourthTogglesTheZone)
{
    FForm->ShowZone();
    ASSERT_TRUE(FForm->isVisible());
    for (const int id : {1, 2, 3, 5, 0}) {
        FForm->HotKeyPressed(id);
    }
    EXPECT_EQ(FDone,
              (QStringList{QStringLiteral("screen"), QStringLiteral("clipboard"),
                           QStringLiteral("ask")}));

    FForm->HotKeyPressed(4);
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_FALSE(FForm->DropWindowChecked());
    EXPECT_FALSE(FConfig->GetShowDropBox());
    FForm->HotKeyPressed(4);
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FConfig->GetShowDropBox());
}

TEST(DropBoxFormCommandsTest, ACommandUnderWay_Should_TurnAwayFurtherHotKeys)
{
    const auto config = MakeIntf<TGrabwireConfig>();
    QStringList done;
    std::unique_ptr<TGRWDropBoxForm> form;
    TDropBoxCommands commands;
    // A capture whose selection is open while the user presses the clipboard hotkey.
    commands.PublishScreen = [&] {
        done.append(QStringLiteral("screen"));
        form->HotKeyPressed(2);
    };
    commands.PublishClipboard = [&] { done.append(QStringLiteral("clipboard")); };
    form = MakeForm<TGRWDropBoxForm>(config, commands);
    form->HotKeyPressed(1);
    EXPECT_EQ(done, QStringList(QStringLiteral("screen")));
    // Once it has ended, the next hotkey works again.
    form->HotKeyPressed(2);
    EXPECT_EQ(done, (QStringList{QStringLiteral("screen"), QStringLiteral("clipboard")}));
}

// The program shows its tray icon before the window exists: the window takes that icon over, and
// its clicks reach the window's commands.
TEST(DropBoxFormTrayTest, TheIconShownFirst_Should_BeTheWindowsOwn)
{
    const auto config = MakeIntf<TGrabwireConfig>();
    QStringList done;
    TDropBoxCommands commands;
    commands.PublishScreen = [&] { done.append(QStringLiteral("screen")); };
    commands.ShowMenu = [&] { done.append(QStringLiteral("menu")); };
    auto icon = std::make_unique<TTrayIcon>(TrayVersionHint());
    TTrayIcon* shown = icon.get();
    const auto form = MakeForm<TGRWDropBoxForm>(config, commands, std::move(icon));
    EXPECT_EQ(&form->TrayIcon(), shown);
    EXPECT_TRUE(shown->ToolTip().startsWith(QStringLiteral("Grabwire ")));
    Q_EMIT shown->LeftClicked();
    Q_EMIT shown->RightClicked();
    EXPECT_EQ(done, (QStringList{QStringLiteral("screen"), QStringLiteral("menu")}));
}

// The program's fonts are loaded with the first window that shows text, once; the drop zone,
// made at every start, shows none and leaves them unloaded.
TEST(DropBoxFormTrayTest, TheProgramFonts_Should_WaitForTheFirstWindowWithText)
{
    int loads = 0;
    SetProgramFontsLoader([&loads] { ++loads; });
    const auto config = MakeIntf<TGrabwireConfig>();
    const auto zone = MakeForm<TGRWDropBoxForm>(config, TDropBoxCommands{});
    EXPECT_EQ(loads, 0);
    const auto first = MakeForm<TCustomGRWForm>();
    const auto second = MakeForm<TCustomGRWForm>();
    EXPECT_EQ(loads, 1);
    SetProgramFontsLoader({});
}

TEST_F(DropBoxFormTest, ShowZone_Should_KeepTheZoneHidden_When_TheSettingSaysSo)
{
    FConfig->SetShowDropBox(false);
    FForm->ShowZone();
    EXPECT_FALSE(FForm->isVisible());
    EXPECT_FALSE(FForm->DropWindowChecked());
}

TEST_F(DropBoxFormTest, DroppedFiles_Should_BePublishedTogether_InOrder)
{
    QTemporaryDir folder;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("a b.png"))),
                  QUrl(QStringLiteral("https://example.test/page")),
                  QUrl::fromLocalFile(folder.filePath(QStringLiteral("c.txt")))});
    EXPECT_TRUE(FForm->DropFiles(&data));
    EXPECT_EQ(FDone,
              QStringList(QStringLiteral("files:") + folder.filePath(QStringLiteral("a b.png"))
                          + u'|' + folder.filePath(QStringLiteral("c.txt"))));

    // Nothing but links: nothing is published.
    QMimeData links;
    links.setUrls({QUrl(QStringLiteral("https://example.test/page"))});
    EXPECT_FALSE(FForm->DropFiles(&links));
    EXPECT_EQ(FDone.size(), 1);
}

TEST_F(DropBoxFormTest, Welcome_Should_NameTheFirstThreeHotKeys)
{
    const auto localizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
    localizer->SetLocaleID(1033);
    SetStrLibLocalizer(localizer);
    FForm->ShowWelcome();
    SetStrLibLocalizer({});
    ASSERT_TRUE(test::WaitUntil([&] { return !FForm->TrayIcon().LastBalloonInfo().isEmpty(); }));
    const QString info = FForm->TrayIcon().LastBalloonInfo();
    EXPECT_EQ(FForm->TrayIcon().LastBalloonTitle(), QStringLiteral("Grabwire"));
    for (const int value : {2113, 3137, 2369}) {
        EXPECT_TRUE(info.contains(HotKeyToStr(value))) << info.toStdString() << value;
    }
}

TEST_F(DropBoxFormTest, TheEngine_Should_ReachTheTrayAndTheZone_ThroughItsPresenter)
{
    const auto presenter = MakeIntf<TTrayPresenter>(FForm.get());
    FForm->ShowZone();
    presenter->SetProgressLabel(QStringLiteral("42%"), true);
    EXPECT_EQ(FForm->lblProgress.text(), QStringLiteral("42%"));
    EXPECT_TRUE(FForm->lblProgress.isVisibleTo(FForm.get()));
    presenter->HideDropZone(true);
    EXPECT_FALSE(FForm->isVisible());
    presenter->TrayStart();
    EXPECT_EQ(FForm->TrayIcon().AnimationState(), 1);
    presenter->TrayTip(QStringLiteral("Done"), QStringLiteral("Upload"),
                       QStringLiteral("http://example.test/f/1"), 1);
    ASSERT_TRUE(test::WaitUntil(
        [&] { return FForm->TrayIcon().TrayURL() == QStringLiteral("http://example.test/f/1"); }));
    // Once the window is gone the presenter does nothing.
    FForm.reset();
    presenter->TrayStop();
    presenter->HideDropZone(false);
}

TEST_F(DropBoxFormTest, ACapturesHide_Should_KeepTheZoneHidden_AndLeaveTheUsersChoiceToTheUser)
{
    const auto presenter = MakeIntf<TTrayPresenter>(FForm.get());
    const struct {
        const char* Name;
        bool Shown;
        int TogglesDuringTheCapture;
        bool After;
    } cases[] = {
        {"shown", true, 0, true},
        {"hidden", false, 0, false},
        {"hidden, then shown during the capture", false, 1, true},
        {"shown, then hidden during the capture", true, 1, false},
        {"shown, toggled twice during the capture", true, 2, true},
    };
    for (const auto& c : cases) {
        FConfig->SetShowDropBox(c.Shown);
        FForm->ShowZone();
        presenter->HideDropZone(true);
        EXPECT_FALSE(FForm->isVisible()) << c.Name;
        for (int i = 0; i < c.TogglesDuringTheCapture; ++i) {
            FForm->HotKeyPressed(4);
            // Never over the capture.
            EXPECT_FALSE(FForm->isVisible()) << c.Name;
        }
        EXPECT_EQ(FForm->DropWindowChecked(), c.After) << c.Name;
        presenter->HideDropZone(false);
        EXPECT_EQ(FForm->isVisible(), c.After) << c.Name;
        EXPECT_EQ(FConfig->GetShowDropBox(), c.After) << c.Name;
        EXPECT_EQ(FForm->DropWindowChecked(), c.After) << c.Name;
    }
}

} // namespace
} // namespace grabwire
