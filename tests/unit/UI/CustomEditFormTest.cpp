// The send window base on the offscreen platform: numbered captions, the destination, storage
// time, folder and password choices and their memory, the send key, Esc and the minimum size.

#include "UI/CustomEditForm.h"
#include "UI/KeyMatch.h"

#include "Classes/Config.h"
#include "Classes/WindowManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

namespace grabwire {
namespace {

// A send window whose Send only counts, and says what the test wants.
class TSampleEditForm final : public TCustomEditForm {
public:
    using TCustomEditForm::TCustomEditForm;
    bool Send() override
    {
        ++FSends;
        return FAccept;
    }
    int FSends = 0;
    bool FAccept = true;
};

class CustomEditFormTest : public ::testing::Test {
protected:
    CustomEditFormTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
        servers
            ->Add(ustFTP, QStringLiteral("A"), QStringLiteral("http://a"), QString(),
                  QStringLiteral("/"), QStringLiteral("u"), QStringLiteral("p"), true)
            ->SetChecked(false);
        servers
            ->Add(ustFTP, QStringLiteral("B"), QStringLiteral("http://b"), QString(),
                  QStringLiteral("/"), QStringLiteral("u"), QStringLiteral("p"), true)
            ->SetChecked(true);
    }
    std::unique_ptr<TSampleEditForm> Open() { return MakeForm<TSampleEditForm>(FConfig); }

    IPtr<TGrabwireConfig> FConfig;
};

TEST_F(CustomEditFormTest, Captions_Should_NumberTheOpenWindows_WithoutReusingLowerNumbers)
{
    auto first = Open();
    auto second = Open();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Grabwire (1)"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Grabwire (2)"));
    first.reset();
    auto third = Open();
    EXPECT_EQ(third->windowTitle(), QStringLiteral("Grabwire (3)"));
    second.reset();
    third.reset();
    EXPECT_EQ(WindowManager().Count(), 0);
    EXPECT_EQ(Open()->windowTitle(), QStringLiteral("Grabwire (1)"));
}

TEST_F(CustomEditFormTest, Destinations_Should_ListTheCheckedServers_AndRememberTheChoice)
{
    {
        const auto form = Open();
        ASSERT_EQ(form->cmbServer.count(), 2);
        EXPECT_EQ(form->cmbServer.itemText(1), QStringLiteral("B"));
        EXPECT_EQ(form->cmbServer.currentIndex(), 0);
        EXPECT_FALSE(form->cmbKeepOnServer.isHidden());
        form->cmbServer.setCurrentIndex(1);
        // A user's own server has no storage time and no folders.
        EXPECT_TRUE(form->cmbKeepOnServer.isHidden());
        EXPECT_TRUE(form->cmbFolder.isHidden());
        EXPECT_EQ(form->GetServer()->GetName(), QStringLiteral("B"));
        form->SendAndClose();
        EXPECT_TRUE(form->Sent());
    }
    EXPECT_EQ(FConfig->GetLastServerIndex(), 2);
    EXPECT_EQ(Open()->cmbServer.currentIndex(), 1);

    // A remembered server that is not offered (unchecked or gone) gives the service.
    for (const int last : {1, 5}) {
        FConfig->SetLastServerIndex(last);
        const auto form = Open();
        EXPECT_EQ(form->cmbServer.currentIndex(), 0) << last;
        EXPECT_EQ(form->GetServer()->GetName(),
                  FConfig->GetUploadServers()->GrabwireHTTPServer()->GetName());
    }
}

TEST_F(CustomEditFormTest, Send_Should_KeepTheWindowAndTheChoices_When_TheWindowDeclines)
{
    FConfig->SetLastExpire(1);
    const auto form = Open();
    form->show();
    form->FAccept = false;
    form->cmbKeepOnServer.setCurrentIndex(3);
    form->SendAndClose();
    EXPECT_EQ(form->FSends, 1);
    EXPECT_FALSE(form->Sent());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(FConfig->GetLastExpire(), 1);
    EXPECT_EQ(form->GetExpireDays(), 30);
}

TEST_F(CustomEditFormTest, Folders_Should_CountOnlyForASignedInUser)
{
    FConfig->SetUploadFolders(QStringLiteral("Work\tHome\t"));
    FConfig->SetLastFolder(QStringLiteral("Home"));
    {
        const auto form = Open();
        EXPECT_EQ(form->cmbFolder.count(), 1);
        form->cmbFolder.setEditText(QStringLiteral("Typed"));
        EXPECT_TRUE(form->GetFolder().isEmpty());
    }
    FConfig->SetGRWUserActive(true);
    const auto form = Open();
    ASSERT_EQ(form->cmbFolder.count(), 3);
    EXPECT_EQ(form->GetFolder(), QStringLiteral("Home"));
    form->cmbFolder.setEditText(QStringLiteral("New folder"));
    EXPECT_EQ(form->GetFolder(), QStringLiteral("New folder"));
    form->cmbFolder.setCurrentIndex(0);
    EXPECT_TRUE(form->GetFolder().isEmpty());
}

TEST_F(CustomEditFormTest, Password_Should_CountOnlyWhileChecked)
{
    const auto form = Open();
    EXPECT_FALSE(form->edtPassword.isEnabled());
    form->edtPassword.setText(QStringLiteral("secret"));
    EXPECT_TRUE(form->GetPassword().isEmpty());
    form->chkPasswordProtection.setChecked(true);
    EXPECT_TRUE(form->edtPassword.isEnabled());
    EXPECT_EQ(form->GetPassword(), QStringLiteral("secret"));
}

TEST_F(CustomEditFormTest, TheSendKey_Should_SendFromAnywhere_AndEscCloses)
{
    FConfig->SetHotKey6Value(525); // Ctrl+Enter
    const auto form = Open();
    form->show();
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &plain);
    EXPECT_EQ(form->FSends, 0);
    QKeyEvent withShift(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(form.get(), &withShift);
    EXPECT_EQ(form->FSends, 1);
    EXPECT_TRUE(form->Sent());

    const auto other = Open();
    other->show();
    // A release whose press went elsewhere (a list or a dialog closed on it) closes nothing.
    QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(other.get(), &escape);
    EXPECT_TRUE(other->isVisible());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&other->cmbFolder, &press);
    QCoreApplication::sendEvent(other.get(), &escape);
    EXPECT_TRUE(other->EscPressed());
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(other->Sent());
}

TEST_F(CustomEditFormTest, Size_Should_StayAtLeast940By540)
{
    const auto form = Open();
    form->resize(500, 300);
    EXPECT_EQ(form->size(), QSize(940, 540));
}

TEST(CustomEditFormEdgesTest, EdgesAt_Should_ResizeFromABandOf20Pixels)
{
    const QSize size(940, 540);
    const struct {
        QPoint At;
        Qt::Edges Expected;
    } cases[] = {
        {{5, 5}, Qt::TopEdge | Qt::LeftEdge},
        {{930, 5}, Qt::TopEdge | Qt::RightEdge},
        {{400, 19}, Qt::TopEdge},
        {{400, 20}, {}},
        {{5, 530}, Qt::BottomEdge | Qt::LeftEdge},
        {{925, 535}, Qt::BottomEdge | Qt::RightEdge},
        {{400, 521}, Qt::BottomEdge},
        {{400, 520}, {}},
        {{19, 300}, Qt::LeftEdge},
        {{921, 300}, Qt::RightEdge},
        {{400, 300}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCustomEditForm::EdgesAt(c.At, size), c.Expected) << c.At.x() << ',' << c.At.y();
    }
}

TEST(KeyMatchTest, KeyMatchesHotKey_Should_NeedTheValuesModifiers_AndItsKey)
{
    const struct {
        int Value;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Text;
        bool Expected;
    } cases[] = {
        {525, Qt::Key_Return, Qt::ControlModifier, "\r", true},
        {525, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "\r", true},
        {525, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, "\r", true},
        {525, Qt::Key_Return, Qt::NoModifier, "\r", false},
        {580, Qt::Key_D, Qt::ControlModifier, "\x04", true}, // Ctrl+D
        {580, Qt::Key_E, Qt::ControlModifier, "\x05", false},
        {0x400 + 0x70, Qt::Key_F1, Qt::ShiftModifier, "", true},
        {0x400 + 0x70, Qt::Key_F1, Qt::NoModifier, "", false},
        {0, Qt::Key_A, Qt::NoModifier, "a", false},
        // The typed character counts as well: "a" is 0x61.
        {0x61, Qt::Key_unknown, Qt::NoModifier, "a", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyMatchesHotKey(c.Value, c.Key, c.Modifiers, QString::fromLatin1(c.Text)),
                  c.Expected)
            << c.Value << ' ' << c.Key;
    }
}

} // namespace
} // namespace grabwire
