// The settings window on the offscreen platform, against the service stand-in: the hotkey
// boxes' recording (without their widget, and through key events), the server list, the
// server check on the stand-in's FTP accounts, sign-in and sign-out, what the window stores and
// the language change. Its work on a real desktop is tested by tests/e2e/settings_e2e.sh.

#include "UI/ConfigForm.h"

#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "Logic/ServiceQueries.h"
#include "ServiceStub.h"
#include "TestEnvironment.h"
#include "Utils/Localizer.h"
#include "Utils/OperationThread.h"
#include "Utils/Utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <set>

namespace grabwire {
namespace {

// --- the hotkey box without its widget ----------------------------------------------------------

class HotKeyEditTest : public ::testing::Test {
protected:
    HotKeyEditTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(FLocalizer);
    }
    ~HotKeyEditTest() override { SetStrLibLocalizer({}); }

    THotKeyEdit Edit(int ANumber)
    {
        return THotKeyEdit(ANumber, FConfig,
                           [this](int, int AValue) { return FRefused.count(AValue) == 0; });
    }

    IPtr<TGrabwireConfig> FConfig;
    IPtr<TLocalizer> FLocalizer;
    // What "the system" refuses to grant.
    std::set<int> FRefused;
};

constexpr int kCtrl = hkmCtrl << 8;
constexpr int kShift = hkmShift << 8;
constexpr int kAlt = hkmAlt << 8;
constexpr int kWin = hkmWin << 8;

TEST(MapKeyToLatin, Should_ReadCyrillicLettersAsTheLatinKeys)
{
    const struct {
        int Key;
        char16_t Char;
        int Expected;
    } cases[] = {
        {0, u'й', 'Q'}, {0, u'Й', 'Q'}, {0, u'ь', 'M'}, {0, u'ф', 'A'}, {0, u'q', 'Q'},
        {0, u'ё', 0},   {0, u'1', 0},   {65, u'ф', 65}, {0, 0, 0},      {112, 0, 112},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapKeyToLatin(c.Key, QChar(c.Char)), c.Expected)
            << c.Key << " " << static_cast<int>(c.Char);
    }
}

TEST_F(HotKeyEditTest, ACombinationReleased_Should_BeStored_AndALetterAloneNever)
{
    const struct {
        const char* Name;
        int Number;
        int Key;
        THotKeyModifiers Held;
        THotKeyRelease Release;
        int Stored; // 0: the default stays
        THotKeyLook Look;
    } cases[] = {
        {"ctrl+shift+x",
         1,
         'X',
         {true, true, false, false},
         THotKeyRelease::Stored,
         kCtrl | kShift | 'X',
         THotKeyLook::Valid},
        {"letter alone", 1, 'A', {}, THotKeyRelease::None, 0, THotKeyLook::Error},
        {"alt+f5",
         2,
         116,
         {false, false, true, false},
         THotKeyRelease::Stored,
         kAlt | 116,
         THotKeyLook::Valid},
        {"win+e in a global box",
         3,
         'E',
         {false, false, false, true},
         THotKeyRelease::Stored,
         kWin | 'E',
         THotKeyLook::Valid},
        // Boxes 5 and 6 are keys inside the send windows: the Win key does not count there.
        {"win+e in box 5",
         5,
         'E',
         {false, false, false, true},
         THotKeyRelease::None,
         0,
         THotKeyLook::Error},
        {"ctrl+enter",
         6,
         13,
         {false, true, false, false},
         THotKeyRelease::Stored,
         kCtrl | 13,
         THotKeyLook::Valid},
        {"a digit is no hotkey key",
         1,
         '5',
         {false, true, false, false},
         THotKeyRelease::None,
         0,
         THotKeyLook::Error},
    };
    for (const auto& c : cases) {
        FConfig = MakeIntf<TGrabwireConfig>();
        const int before = FConfig->GetHotKey(c.Number);
        THotKeyEdit edit = Edit(c.Number);
        edit.Enter(QStringLiteral("press"));
        EXPECT_EQ(edit.Text(), QStringLiteral("press")) << c.Name;
        edit.KeyDown(c.Key, c.Held);
        EXPECT_EQ(edit.Look(), c.Look) << c.Name;
        EXPECT_EQ(edit.KeyUp(c.Key, c.Held), c.Release) << c.Name;
        EXPECT_EQ(FConfig->GetHotKey(c.Number), c.Stored != 0 ? c.Stored : before) << c.Name;
        edit.Exit();
        EXPECT_EQ(edit.Text(), HotKeyToStr(FConfig->GetHotKey(c.Number))) << c.Name;
    }
}

TEST_F(HotKeyEditTest, AValueOfAnotherNumber_Should_ShowTheErrorAndText593)
{
    // Box 2 takes what box 1 holds.
    const int taken = FConfig->GetHotKey(1);
    THotKeyEdit edit = Edit(2);
    const int before = FConfig->GetHotKey(2);
    edit.Enter(QString());
    const THotKeyModifiers held{(taken & kShift) != 0, (taken & kCtrl) != 0, (taken & kAlt) != 0,
                                (taken & kWin) != 0};
    edit.KeyDown(taken & 0xFF, held);
    EXPECT_EQ(edit.Look(), THotKeyLook::Error);
    EXPECT_EQ(edit.Text(), HotKeyToStr(taken));
    EXPECT_EQ(edit.KeyUp(taken & 0xFF, held), THotKeyRelease::Refused);
    EXPECT_EQ(edit.Text(), StrLibFormat(593, {HotKeyToStr(taken)}));
    EXPECT_FALSE(edit.Text().isEmpty());
    EXPECT_EQ(FConfig->GetHotKey(2), before);
    EXPECT_EQ(edit.Tag(), 2);
    edit.Exit();
    EXPECT_EQ(edit.Text(), HotKeyToStr(before));
    EXPECT_EQ(edit.Look(), THotKeyLook::Normal);
}

TEST_F(HotKeyEditTest, ACombinationTheSystemRefuses_Should_NotBeStored)
{
    const int value = kCtrl | kAlt | 'K';
    FRefused.insert(value);
    THotKeyEdit edit = Edit(1);
    const int before = FConfig->GetHotKey(1);
    edit.Enter(QString());
    edit.KeyDown('K', {false, true, true, false});
    EXPECT_EQ(edit.Look(), THotKeyLook::Error);
    EXPECT_EQ(edit.Text(), StrLibFormat(593, {HotKeyToStr(value)}));
    edit.KeyUp('K', {false, true, true, false});
    EXPECT_EQ(FConfig->GetHotKey(1), before);
}

TEST_F(HotKeyEditTest, Tab_Should_DropTheCandidate_AndMoveOn)
{
    THotKeyEdit edit = Edit(3);
    const int before = FConfig->GetHotKey(3);
    edit.Enter(QString());
    edit.KeyDown('J', {false, true, false, false});
    EXPECT_EQ(edit.KeyUp(9, {}), THotKeyRelease::FocusNext);
    EXPECT_EQ(edit.Tag(), before * 256 + 3);
    EXPECT_EQ(edit.KeyUp(9, {true, false, false, false}), THotKeyRelease::FocusPrevious);
    EXPECT_EQ(FConfig->GetHotKey(3), before);
}

TEST_F(HotKeyEditTest, PrintScreen_Should_BeTakenOnRelease)
{
    THotKeyEdit edit = Edit(4);
    edit.Enter(QString());
    // The key's press may never arrive: only the modifier's.
    edit.KeyDown(17, {false, true, false, false});
    EXPECT_EQ(edit.KeyUp(44, {false, true, false, false}), THotKeyRelease::Stored);
    EXPECT_EQ(FConfig->GetHotKey(4), kCtrl | 44);
}

TEST_F(HotKeyEditTest, AValidCandidateNeverReleased_Should_GiveWayToTheStoredValueOnExit)
{
    THotKeyEdit edit = Edit(1);
    const int before = FConfig->GetHotKey(1);
    edit.Enter(QString());
    edit.KeyDown('Y', {false, true, true, false});
    EXPECT_EQ(edit.Look(), THotKeyLook::Valid);
    edit.Exit();
    EXPECT_EQ(edit.Text(), HotKeyToStr(before));
    EXPECT_EQ(FConfig->GetHotKey(1), before);
}

// --- the window ---------------------------------------------------------------------------------

class ConfigFormTest : public ::testing::Test {
protected:
    ConfigFormTest()
    {
        FStub = test::TServiceStub::Instance();
        FConfig = MakeIntf<TGrabwireConfig>();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        FConfig->SetLanguage(1033);
        SetStrLibLocalizer(FLocalizer);
        FThread = TThread::Create<TOperationThread<TWebOperation>>();
        TConfigCommands commands;
        commands.RegisterHotKeys = [this] { ++FRegistrations; };
        commands.UnregisterHotKeys = [this] { --FRegistrations; };
        commands.ShowDropZone = [this](bool AOn) { FZone.push_back(AOn); };
        commands.SendQuery = [this](std::unique_ptr<TWebOperation> AOperation) {
            ++FQueriesSent;
            AOperation->OnComplete
                = [this, complete = AOperation->OnComplete](TOperation* AOp, int ACode) {
                      complete(AOp, ACode);
                      ++FQueriesDone;
                  };
            FThread->SendCommand(std::move(AOperation));
        };
        commands.ApplyAutoStart = [this](bool AOn) { FAutoStart.push_back(AOn); };
        commands.TrayTip = [this](const QString& AInfo, const QString&, const QString&, int) {
            FTips.append(AInfo);
        };
        FForm = MakeForm<TConfigForm>(FConfig, FLocalizer, commands);
    }
    ~ConfigFormTest() override
    {
        FForm.reset();
        FThread.reset();
        SetStrLibLocalizer({});
    }

    // Runs AAction, which opens a modal message, and returns the message's text (closing it).
    QString MessageOf(const std::function<void()>& AAction, int ATimeoutMs = 20000)
    {
        QString text;
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* message = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget())) {
                text = message->lblMessage.text();
                seen = true;
                message->SetModalResult(mrOk);
            }
        });
        poll.start();
        AAction();
        EXPECT_TRUE(test::WaitUntil([&] { return seen; }, ATimeoutMs));
        return text;
    }
    // Waits until the service's queries of the window have been answered.
    void WaitForQueries()
    {
        EXPECT_TRUE(test::WaitUntil([&] { return FQueriesDone == FQueriesSent; }, 20000));
        QApplication::processEvents();
    }

    test::TServiceStub* FStub = nullptr;
    test::TIsolatedEnvironment FEnvironment;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TLocalizer> FLocalizer;
    std::unique_ptr<TOperationThread<TWebOperation>> FThread;
    int FRegistrations = 0;
    std::atomic<int> FQueriesSent{0};
    std::atomic<int> FQueriesDone{0};
    std::vector<bool> FZone;
    std::vector<bool> FAutoStart;
    QStringList FTips;
    std::unique_ptr<TConfigForm> FForm;
};

TEST_F(ConfigFormTest, Servers_Should_AddUpToNine_AndDeleteSelectsTheRowThatTakesThePlace)
{
    ASSERT_EQ(FConfig->GetLastServerIndex(), 0);
    EXPECT_TRUE(FForm->rbSrvGrabwire.isChecked());
    for (int n = 1; n <= TConfigForm::MaxServers; ++n) {
        FForm->btnSrvAdd.click();
        EXPECT_EQ(FConfig->GetLastServerIndex(), n);
        FForm->edtSrvName.setText(QStringLiteral("S%1").arg(n));
        Q_EMIT FForm->edtSrvName.textEdited(FForm->edtSrvName.text());
    }
    EXPECT_EQ(FConfig->GetUploadServers()->Count(), TConfigForm::MaxServers);
    EXPECT_TRUE(FForm->btnSrvAdd.isHidden());
    ASSERT_EQ(FForm->ServerRows().size(), 9u);
    EXPECT_EQ(FForm->ServerRows().at(8)->rb.text(), QStringLiteral("S9"));

    // The middle row: the server after it moves into its place and is selected.
    FForm->ServerRows().at(4)->rb.setChecked(true);
    EXPECT_EQ(FForm->EditServer()->GetName(), QStringLiteral("S5"));
    FForm->btnSrvDel.click();
    EXPECT_FALSE(FForm->btnSrvAdd.isHidden());
    EXPECT_EQ(FConfig->GetLastServerIndex(), 5);
    EXPECT_EQ(FForm->ServerRows().at(4)->rb.text(), QStringLiteral("S6"));
    EXPECT_EQ(FForm->ServerRows().at(4)->rb.objectName(), QStringLiteral("rbSrv5"));

    // The last row: the one before it.
    FForm->ServerRows().back()->rb.setChecked(true);
    FForm->btnSrvDel.click();
    EXPECT_EQ(FConfig->GetLastServerIndex(), 7);
    while (FConfig->GetUploadServers()->Count() > 0) {
        FForm->ServerRows().back()->rb.setChecked(true);
        FForm->btnSrvDel.click();
    }
    EXPECT_EQ(FConfig->GetLastServerIndex(), 0);
    EXPECT_TRUE(FForm->rbSrvGrabwire.isChecked());
    // The service row has nothing to delete.
    FForm->btnSrvDel.click();
    EXPECT_EQ(FConfig->GetUploadServers()->Count(), 0);
}

TEST_F(ConfigFormTest, ServerDetails_Should_ReachTheServerAtEveryKeystroke)
{
    FForm->show();
    FForm->tcConfig.setCurrentWidget(&FForm->tabServers);
    FForm->btnSrvAdd.click();
    const IPtr<IUploadServer> server = FForm->EditServer();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->GetBaseURL(), QStringLiteral("http://"));
    FForm->edtSrvAddress.setFocus();
    QTest::keyClicks(&FForm->edtSrvAddress, QStringLiteral("ftp.example"));
    EXPECT_EQ(server->GetURL(), QStringLiteral("ftp.example"));
    QTest::keyClicks(&FForm->edtSrvPassword, QStringLiteral("pw"));
    EXPECT_EQ(server->GetPassword(), QStringLiteral("pw"));
    QTest::mouseClick(&FForm->chkSrvPassiveMode, Qt::LeftButton);
    EXPECT_TRUE(server->GetPassive());
    QTest::keyClicks(&FForm->edtSrvName, QStringLiteral("X"));
    EXPECT_EQ(FForm->ServerRows().at(0)->rb.text(), server->GetName());
}

TEST_F(ConfigFormTest, ServerCheck_Should_MakeTheServerTheDestination_OnlyWhenItSucceeds)
{
    ASSERT_NE(FStub, nullptr);
    FForm->btnSrvAdd.click();
    const IPtr<IUploadServer> server = FForm->EditServer();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(FStub->FtpPort());
    const struct {
        const char* Name;
        const char* User;
        const char* Password;
        const char* Folder;
        int TextId;
        bool Checked;
    } cases[] = {
        {"good", "ftpuser", "ftppass", "/pub", 583, true},
        {"wrong password", "ftpuser", "wrong", "/pub", 594, false},
        {"missing folder", "ftpuser", "ftppass", "/nowhere", 595, false},
    };
    for (const auto& c : cases) {
        FConfig->SetLastServerIndex(0);
        FForm->edtSrvAddress.setText(address);
        FForm->edtSrvUserName.setText(QString::fromLatin1(c.User));
        FForm->edtSrvPassword.setText(QString::fromLatin1(c.Password));
        FForm->edtSrvFolder.setText(QString::fromLatin1(c.Folder));
        const QString text = MessageOf([&] { FForm->btnSrvCheck.click(); });
        EXPECT_TRUE(text.startsWith(StrLib(c.TextId))) << c.Name << ": " << text.toStdString();
        EXPECT_EQ(server->GetChecked(), c.Checked) << c.Name;
        EXPECT_EQ(FConfig->GetLastServerIndex(), c.Checked ? 1 : 0) << c.Name;
        EXPECT_FALSE(FForm->ServerCheckRunning());
    }
}

TEST_F(ConfigFormTest, SignIn_Should_TakeTheAccount_AndARefusalShows551)
{
    ASSERT_NE(FStub, nullptr);
    WaitForQueries();
    FForm->edtPrfUserName.setText(QStringLiteral("tester"));
    FForm->edtPrfPassword.setText(QStringLiteral("wrong"));
    EXPECT_EQ(MessageOf([&] { FForm->btnPrfSignIn.click(); }), StrLib(551));
    EXPECT_FALSE(FConfig->GetGRWUserActive());
    EXPECT_TRUE(FForm->loPrfInfo.isHidden());

    FForm->edtPrfPassword.setText(QStringLiteral(" secret "));
    FForm->btnPrfSignIn.click();
    EXPECT_TRUE(test::WaitUntil([&] { return FConfig->GetGRWUserActive(); }, 20000));
    WaitForQueries();
    EXPECT_EQ(FConfig->GetGRWUser(), QStringLiteral("tester"));
    EXPECT_EQ(FConfig->GetGRWPassword(), QStringLiteral("secret"));
    EXPECT_FALSE(FForm->loPrfInfo.isHidden());
    EXPECT_TRUE(FForm->loPrfLogin.isHidden());
    EXPECT_EQ(FForm->lblPrfLoginName.text(), QStringLiteral("tester"));
    // The sign-in fetched the account's folders.
    EXPECT_TRUE(test::WaitUntil([&] { return FConfig->GetUploadFolders().contains(u"Work"); }));

    FForm->cmbSettExpire.setCurrentIndex(1);
    EXPECT_EQ(FConfig->GetLastExpire(), 1);
    FForm->SignOut();
    EXPECT_FALSE(FConfig->GetGRWUserActive());
    EXPECT_TRUE(FConfig->GetGRWUser().isEmpty());
    EXPECT_TRUE(FConfig->GetUploadFolders().isEmpty());
    EXPECT_EQ(FConfig->GetLastExpire(), 3);
    EXPECT_EQ(FForm->cmbSettExpire.currentIndex(), 3);
    EXPECT_FALSE(FForm->loPrfLogin.isHidden());
}

TEST_F(ConfigFormTest, ASocialSignInKey_Should_SignTheAccountIn_AndAnUnknownKeyShowsTheMessage)
{
    ASSERT_NE(FStub, nullptr);
    WaitForQueries();
    auto unknown = std::make_unique<TLoginSocialOperation>(FConfig, QStringLiteral("nosuchkey"));
    unknown->OnComplete = FForm->CompletionEvent();
    const QString refusal = MessageOf([&] { FThread->SendCommand(std::move(unknown)); });
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(FConfig->GetGRWUserActive());

    auto known = std::make_unique<TLoginSocialOperation>(FConfig, QStringLiteral("testerkey"));
    known->OnComplete = FForm->CompletionEvent();
    FThread->SendCommand(std::move(known));
    EXPECT_TRUE(test::WaitUntil([&] { return FConfig->GetGRWUserActive(); }, 20000));
    EXPECT_EQ(FConfig->GetGRWUser(), QStringLiteral("tester"));
    EXPECT_EQ(FTips, QStringList{StrLib(586)});
    EXPECT_FALSE(FForm->loPrfInfo.isHidden());
}

TEST_F(ConfigFormTest, ClosingTheWindow_Should_StoreTheProxy_WithItsPasswordProtected)
{
    FForm->show();
    FForm->chkProxyUse.setChecked(true);
    EXPECT_TRUE(FForm->edtProxyHost.isEnabled());
    FForm->edtProxyHost.setText(QStringLiteral("proxy.example"));
    FForm->edtProxyPort.setFocus();
    FForm->edtProxyPort.clear();
    QTest::keyClicks(&FForm->edtProxyPort, QStringLiteral("3a1x28"));
    EXPECT_EQ(FForm->edtProxyPort.text(), QStringLiteral("3128"));
    FForm->chkProxyAuthorization.setChecked(true);
    FForm->edtProxyUserName.setText(QStringLiteral("proxyuser"));
    FForm->edtProxyPassword.setText(QStringLiteral("Proxy-Secret-77"));
    const int registrations = FRegistrations;
    FForm->close();
    EXPECT_EQ(FRegistrations, registrations);

    EXPECT_TRUE(FConfig->GetProxyActive());
    EXPECT_EQ(FConfig->GetProxyPort(), 3128);
    const QByteArray saved = test::ReadAll(FConfig->GetFileName());
    EXPECT_TRUE(saved.contains("proxy.example"));
    EXPECT_TRUE(saved.contains("proxyuser"));
    EXPECT_FALSE(saved.contains("Proxy-Secret-77"));
    auto reread = MakeIntf<TGrabwireConfig>();
    reread->Load();
    EXPECT_EQ(reread->GetProxyPassword(), QStringLiteral("Proxy-Secret-77"));

    // An empty port box stores 0.
    FForm.reset();
    FForm = MakeForm<TConfigForm>(FConfig, FLocalizer, TConfigCommands{});
    FForm->edtProxyPort.clear();
    FForm->StoreSettings();
    EXPECT_EQ(FConfig->GetProxyPort(), 0);
}

TEST_F(ConfigFormTest, Esc_Should_CloseTheWindowOnItsPress_EvenFromATextBox)
{
    FForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->tcConfig.setCurrentWidget(&FForm->tabProxy);
    FForm->edtProxyHost.setFocus();
    QTest::keyPress(&FForm->edtProxyHost, Qt::Key_Escape);
    EXPECT_FALSE(FForm->isVisible());
    // The release of an Esc pressed elsewhere (a capture it ended) closes nothing.
    FForm->show();
    QTest::keyRelease(FForm.get(), Qt::Key_Escape);
    EXPECT_TRUE(FForm->isVisible());
}

TEST_F(ConfigFormTest, SettingsBoxes_Should_ReachTheSettings_AndAutoStartItsEntry)
{
    FForm->chkSettShowDropZone.setChecked(!FConfig->GetShowDropBox());
    ASSERT_EQ(FZone.size(), 1u);
    EXPECT_EQ(FConfig->GetShowDropBox(), FZone.back());
    FForm->chkSettInstantUpload.setChecked(!FConfig->GetInstantUpload());
    const bool instant = FForm->chkSettInstantUpload.isChecked();
    EXPECT_EQ(FConfig->GetInstantUpload(), instant);
    FForm->cmbSettQuality.setCurrentIndex(2);
    EXPECT_EQ(FConfig->GetUploadFormat(), 2);
    // Auto-start follows the box at once, both ways.
    for (const bool on :
         {!FForm->chkSettAutoStart.isChecked(), FForm->chkSettAutoStart.isChecked()}) {
        FAutoStart.clear();
        FForm->chkSettAutoStart.setChecked(on);
        EXPECT_EQ(FConfig->GetStartWithWindows(), on);
        ASSERT_FALSE(FAutoStart.empty());
        EXPECT_EQ(FAutoStart.back(), on);
    }
    // Each of these saved the file.
    auto reread = MakeIntf<TGrabwireConfig>();
    reread->Load();
    EXPECT_EQ(reread->GetInstantUpload(), instant);
    EXPECT_EQ(reread->GetUploadFormat(), 2);
}

TEST_F(ConfigFormTest, TheLanguage_Should_ChangeEveryTextOfTheWindowAtOnce)
{
    const QString englishTab = FForm->tcConfig.tabText(0);
    const QString englishCheck = FForm->btnSrvCheck.text();
    int russian = -1;
    for (int i = 0; i < FForm->cmbSettLng.count(); ++i) {
        if (FLocalizer->Languages()->Items(i)->LocaleID() == 1049) {
            russian = i;
        }
    }
    ASSERT_GE(russian, 0);
    FForm->cmbSettLng.setCurrentIndex(russian);
    EXPECT_EQ(FConfig->GetLanguage(), 1049);
    EXPECT_EQ(FLocalizer->GetLocaleID(), 1049);
    EXPECT_NE(FForm->tcConfig.tabText(0), englishTab);
    EXPECT_EQ(FForm->tcConfig.tabText(0), FLocalizer->Text(537));
    EXPECT_EQ(FForm->btnSrvCheck.text(), FLocalizer->Text(580));
    EXPECT_NE(FForm->btnSrvCheck.text(), englishCheck);
    EXPECT_EQ(FForm->cmbSettExpire.itemText(0), FLocalizer->Text(358));
    EXPECT_EQ(FForm->cmbSettQuality.itemText(0), FLocalizer->Text(548));
}

TEST_F(ConfigFormTest, HotKeyBox_Should_RecordKeyEvents_AndGiveTheHotKeysBack)
{
    FForm->show();
    FForm->tcConfig.setCurrentWidget(&FForm->tabHotKeys);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    FForm->activateWindow();
    THotKeyBox& box = FForm->HotKeyBox(1);
    const int before = FConfig->GetHotKey(1);
    box.setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return box.hasFocus(); }));
    EXPECT_EQ(FRegistrations, -1);
    EXPECT_EQ(box.text(), StrLib(552));

    QTest::keyPress(&box, Qt::Key_A);
    QTest::keyRelease(&box, Qt::Key_A);
    EXPECT_EQ(box.text(), QStringLiteral("A"));
    EXPECT_EQ(box.property("styleLookup").toString(), QStringLiteral("editerrorstyle"));
    EXPECT_EQ(FConfig->GetHotKey(1), before);

    QTest::keyPress(&box, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(box.property("styleLookup").toString(), QStringLiteral("editvalidstyle"));
    QTest::keyRelease(&box, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(FConfig->GetHotKey(1), kCtrl | kShift | 'G');
    // Stored: the focus moved on and the hotkeys are the tray's again.
    EXPECT_TRUE(test::WaitUntil([&] { return FForm->btnHKSetDefault.hasFocus(); }));
    EXPECT_EQ(FRegistrations, 0);
    EXPECT_EQ(box.text(), HotKeyToStr(kCtrl | kShift | 'G'));

    // Tab in a box goes to the next box and stores nothing.
    FForm->HotKeyBox(6).setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return FForm->HotKeyBox(6).hasFocus(); }));
    QTest::keyPress(&FForm->HotKeyBox(6), Qt::Key_Tab);
    QTest::keyRelease(&FForm->HotKeyBox(6), Qt::Key_Tab);
    EXPECT_TRUE(test::WaitUntil([&] { return FForm->HotKeyBox(1).hasFocus(); }));
    EXPECT_EQ(FRegistrations, -1);

    FForm->btnHKSetDefault.click();
    EXPECT_EQ(FConfig->GetHotKey(1), 2113);
    EXPECT_EQ(FConfig->GetHotKey(6), 525);
}

} // namespace
} // namespace grabwire
