// The settings window's server details for the kinds of server: the protocol chooser and the
// fields it shows, and the check of SFTP and FTPS servers (real sshd and pyftpdlib over TLS on
// loopback) with the identity questions the user answers in the program's own question window.

#include "UI/ConfigForm.h"

#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "Logic/ServerTrust.h"
#include "Logic/WebOperation.h"
#include "SecureServers.h"
#include "TestEnvironment.h"
#include "UI/DialogForms.h"
#include "UI/TrustQuestions.h"
#include "Utils/Localizer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <iostream>

namespace grabwire {
namespace {

// Plays the user in the settings window's server tab: helpers choose a protocol, type into fields
// and press the check button, while a timer answers the modal windows this opens. The test servers
// are started once for the suite and shared through GServers; configuration, localizer and form
// are new for each test. The localizer and the trust questions are global, so the constructor sets
// them before it builds the form and the destructor clears them after the form is gone. A test
// adds a server, chooses its kind, fills in the address and then calls Check.
class ServerKindsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GServers = new test::TSecureServers(); }
    static void TearDownTestSuite()
    {
        delete GServers;
        GServers = nullptr;
    }

    ServerKindsTest()
    {
        FConfig = MakeIntf<TGrabwireConfig>();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        FConfig->SetLanguage(1033);
        SetStrLibLocalizer(FLocalizer);
        SetTrustQuestions(MakeIntf<TTrustQuestions>());
        TConfigCommands commands;
        commands.SendQuery = [](std::unique_ptr<TWebOperation>) {};
        commands.ApplyAutoStart = [](bool) {};
        FForm = MakeForm<TConfigForm>(FConfig, FLocalizer, commands);
        FForm->show();
        FForm->tcConfig.setCurrentWidget(&FForm->tabServers);
    }
    ~ServerKindsTest() override
    {
        // The form goes first, while the localizer and the questions it was built with are still
        // set.
        FForm.reset();
        SetTrustQuestions({});
        SetStrLibLocalizer({});
    }

    void NeedServers()
    {
        if (!GServers->SkipReason.isEmpty()) {
            GTEST_SKIP() << GServers->SkipReason.toStdString();
        }
        ASSERT_TRUE(GServers->Failure.isEmpty()) << GServers->Failure.toStdString();
    }
    // The kind is looked up by the number stored with the entry, so the order of the entries does
    // not matter; findData gives -1 for a kind that is not offered.
    void ChooseKind(TUploadServerType AKind)
    {
        const int index = FForm->cmbSrvKind.findData(int(AKind));
        ASSERT_GE(index, 0);
        FForm->cmbSrvKind.setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        Q_EMIT FForm->cmbSrvKind.activated(index);
    }
    static void Type(QLineEdit& AField, const QString& AText)
    {
        AField.setText(AText);
        // As with the chooser, setText alone does not emit textEdited, which Qt keeps for typing.
        Q_EMIT AField.textEdited(AText);
    }
    // Asks whether the field would be seen if the details panel were, so the answer does not
    // depend on the panel or the tab around it being on screen.
    bool Shown(QWidget& AField) const { return AField.isVisibleTo(&FForm->pnlSrvDetails); }

    // How a question window is answered.
    enum TAnswer { No, Yes, Enter };

    // Checks the server; each question window that opens is answered by AAnswers in turn (no
    // answer left: No). Returns the questions' texts and the closing message's text.
    std::pair<QStringList, QString> Check(QList<TAnswer> AAnswers)
    {
        QStringList questions;
        QString message;
        // Declared after the strings its handler writes to, so the timer is destroyed before them.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* question = dynamic_cast<TConfirmForm*>(modal)) {
                // A question that is not on screen is left for a later tick, so it cannot use up
                // an answer.
                if (!question->isVisible()) {
                    return;
                }
                questions.append(question->lblMessage.text());
                const TAnswer answer = AAnswers.isEmpty() ? No : AAnswers.takeFirst();
                EXPECT_EQ(question->btnOk.text(), StrLib(2088));
                // Enter goes to whichever button has the focus and not to a fixed one, so this
                // answer shows what the window does by default.
                if (answer == Enter) {
                    // Where the key goes: the button that has the window's focus.
                    QWidget* focus = question->focusWidget();
                    QTest::keyClick(focus != nullptr ? focus : question, Qt::Key_Return);
                } else {
                    (answer == Yes ? question->btnOk : question->btnCancel).click();
                }
            } else if (auto* form = dynamic_cast<TMessageForm*>(modal)) {
                message = form->lblMessage.text();
                // Ends the closing message. Its text is already stored, which is what the wait
                // below looks for.
                form->SetModalResult(mrOk);
            }
        });
        poll.start();
        FForm->btnSrvCheck.click();
        // Waits up to 30 seconds for the closing message, since the check talks to a real server
        // and may stop for several questions.
        EXPECT_TRUE(test::WaitUntil([&] { return !message.isEmpty(); }, 30000));
        return {questions, message};
    }
    void FillAddress(TUploadServerType AKind)
    {
        // The two servers have different accounts: SFTP takes the user name given by GServers,
        // FTPS the fixed name tester. The password is common to both.
        const bool sftp = AKind == ustSFTP;
        Type(FForm->edtSrvAddress, sftp ? GServers->SftpAddress() : GServers->FtpsAddress());
        Type(FForm->edtSrvUserName, sftp ? GServers->User : QStringLiteral("tester"));
        Type(FForm->edtSrvPassword, GServers->Password);
        Type(FForm->edtSrvFolder, QStringLiteral("incoming"));
    }

    static test::TSecureServers* GServers;
    // Members are built before the constructor's body runs, so this is in place when the
    // configuration is created there.
    test::TIsolatedEnvironment FEnvironment;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TLocalizer> FLocalizer;
    std::unique_ptr<TConfigForm> FForm;
};

test::TSecureServers* ServerKindsTest::GServers = nullptr;

TEST_F(ServerKindsTest, TheProtocol_Should_BeStoredInTheServer_AndShowItsOwnFields)
{
    FForm->btnSrvAdd.click();
    const IPtr<IUploadServer> server = FForm->EditServer();
    ASSERT_TRUE(server);
    // A new server is a plain FTP server, as before.
    EXPECT_EQ(server->GetKind(), ustFTP);
    EXPECT_EQ(FForm->cmbSrvKind.currentData().toInt(), int(ustFTP));
    ASSERT_EQ(FForm->cmbSrvKind.count(), 3);
    // The three entries take the strings 2080, 2081 and 2082 in this order.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FForm->cmbSrvKind.itemText(i), StrLib(2080 + i));
    }
    EXPECT_TRUE(Shown(FForm->chkSrvPassiveMode));
    EXPECT_FALSE(Shown(FForm->edtSrvKeyFile));

    ChooseKind(ustSFTP);
    EXPECT_EQ(server->GetKind(), ustSFTP);
    EXPECT_FALSE(Shown(FForm->chkSrvPassiveMode));
    EXPECT_TRUE(Shown(FForm->edtSrvKeyFile));
    EXPECT_TRUE(Shown(FForm->edtSrvKeyPassphrase));
    EXPECT_EQ(FForm->edtSrvKeyPassphrase.echoMode(), QLineEdit::Password);
    Type(FForm->edtSrvKeyFile, QStringLiteral("/home/me/.ssh/id_ed25519"));
    Type(FForm->edtSrvKeyPassphrase, QStringLiteral("words"));
    EXPECT_EQ(server->GetKeyFile(), QStringLiteral("/home/me/.ssh/id_ed25519"));
    EXPECT_EQ(server->GetKeyPassphrase(), QStringLiteral("words"));
    Type(FForm->edtSrvName, QStringLiteral("My SFTP"));
    Type(FForm->edtSrvAddress, QStringLiteral("sftp.example:2222"));
    Type(FForm->edtSrvBaseURL, QStringLiteral("https://example.org/shots"));
    Type(FForm->edtSrvFolder, QStringLiteral("public_html/shots"));
    Type(FForm->edtSrvUserName, QStringLiteral("me"));
    QApplication::processEvents();
    // A picture of the details as the user sees them, for a look by eye.
    const QString picture
        = QDir::temp().filePath(QStringLiteral("grabwire-server-details-sftp.png"));
    // Written under a fixed name to the temporary folder and left there, so the next run replaces
    // it.
    EXPECT_TRUE(FForm->grab().save(picture));
    std::cout << "server details: " << picture.toStdString() << '\n';

    // Another server, and back: the fields show each server's own kind.
    FForm->btnSrvAdd.click();
    ChooseKind(ustFTPS);
    EXPECT_EQ(FForm->EditServer()->GetKind(), ustFTPS);
    EXPECT_TRUE(Shown(FForm->chkSrvPassiveMode));
    EXPECT_FALSE(Shown(FForm->edtSrvKeyPassphrase));
    // An FTPS server has no key file. Either an empty field or a hidden one will do, but the first
    // server's path must not be seen here.
    EXPECT_TRUE(FForm->edtSrvKeyFile.text().isEmpty() || !Shown(FForm->edtSrvKeyFile));
    // Row 0 is the SFTP server added first; selecting it must bring back its kind and its key
    // fields.
    FForm->ServerRows().at(0)->rb.setChecked(true);
    EXPECT_EQ(FForm->cmbSrvKind.currentData().toInt(), int(ustSFTP));
    EXPECT_EQ(FForm->edtSrvKeyFile.text(), QStringLiteral("/home/me/.ssh/id_ed25519"));
    EXPECT_TRUE(Shown(FForm->edtSrvKeyFile));

    // Stored with the settings.
    FConfig->Save();
    // A second configuration object has nothing in memory, so the values below can only come from
    // what Save stored.
    const IPtr<TGrabwireConfig> reread = MakeIntf<TGrabwireConfig>();
    reread->Load();
    EXPECT_EQ(reread->GetUploadServers()->Items(0)->GetKind(), ustSFTP);
    EXPECT_EQ(reread->GetUploadServers()->Items(1)->GetKind(), ustFTPS);
    EXPECT_EQ(reread->GetUploadServers()->Items(0)->GetKeyPassphrase(), QStringLiteral("words"));
}

TEST_F(ServerKindsTest, CheckingAnSftpServer_Should_AskAboutItsHostKey_ThenSucceed)
{
    NeedServers();
    FForm->btnSrvAdd.click();
    const IPtr<IUploadServer> server = FForm->EditServer();
    ChooseKind(ustSFTP);
    FillAddress(ustSFTP);

    // Not trusted (Enter alone does not trust): nothing is sent, the server is no destination.
    const auto [refusedQuestions, refusal] = Check({Enter});
    ASSERT_EQ(refusedQuestions.size(), 1);
    EXPECT_TRUE(refusedQuestions[0].contains(GServers->HostKeyFingerprint))
        << refusedQuestions[0].toStdString();
    // Only the start is compared, as more text may follow the general refusal.
    EXPECT_TRUE(refusal.startsWith(StrLib(594))) << refusal.toStdString();
    EXPECT_FALSE(server->GetChecked());
    EXPECT_FALSE(QFile::exists(KnownHostsFileName(*FConfig)));

    // The question comes again because the refusal was not remembered. This time the key is
    // accepted and stored.
    const auto [questions, message] = Check({Yes});
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(message, StrLib(583));
    EXPECT_TRUE(server->GetChecked());
    // The only server in the list has index 1 here and not 0, though it is item 0 of the upload
    // servers.
    EXPECT_EQ(FConfig->GetLastServerIndex(), 1);
    EXPECT_TRUE(QFile::exists(KnownHostsFileName(*FConfig)));

    // Known now: no question.
    const auto [again, message2] = Check({});
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(message2, StrLib(583));
}

TEST_F(ServerKindsTest, CheckingAnFtpsServer_Should_PinTheCertificateTheUserTrusts)
{
    NeedServers();
    FForm->btnSrvAdd.click();
    const IPtr<IUploadServer> server = FForm->EditServer();
    ChooseKind(ustFTPS);
    FillAddress(ustFTPS);
    const auto [questions, message] = Check({Yes});
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(GServers->CertificateFingerprint))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("CN=localhost")));
    EXPECT_EQ(message, StrLib(583));
    // The accepted fingerprint is kept in the server's own settings, while an SFTP host key goes
    // to the known hosts file.
    EXPECT_EQ(server->GetTrustedCertificate(), GServers->CertificateFingerprint);
    EXPECT_TRUE(server->GetChecked());

    // The fingerprint now pinned in the server matches, so the same certificate raises no second
    // question.
    const auto [again, message2] = Check({});
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(message2, StrLib(583));
}

} // namespace
} // namespace grabwire
