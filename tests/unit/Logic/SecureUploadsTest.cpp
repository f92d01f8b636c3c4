/*
 * Uploads generated bytes over SFTP and FTPS to servers started for the tests, then checks the
 * exit code, the result link, the stored file and the questions asked about the server's identity.
 * A test gets a server entry from Server() and hands it to Upload(), which runs one operation on a
 * thread of its own and returns the outcome. A scripted user answers the identity questions; the
 * known-hosts file and the certificate pinned in the server entry carry its answers to the next
 * upload. The servers are shared by a test suite, while configuration, history and target folder
 * are new for each test. The logger, localizer and trust questions are global hooks, so they are
 * set before an upload and cleared after the test.
 */
#include "Classes/Config.h"
#include "Classes/Localizer.h"
#include "Classes/UploadHistory.h"
#include "Logic/ServerCheck.h"
#include "Logic/ServerTrust.h"
#include "Logic/UploadOperations.h"
#include "SecureServers.h"
#include "TestEnvironment.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <mutex>

using namespace grabwire;

namespace {

// The user, as the tests script it: each question is answered with the next answer, and
// recorded with its fingerprint and the thread it was asked on.
class TScriptedUser : public TInterfacedObjectADC, public ITrustQuestions {
public:
    bool AcceptHostKey(const QString& /*AServerName*/, const QString& AHost,
                       const QString& AKeyType, const QString& AFingerprint) override
    {
        Questions.push_back(QStringLiteral("host key %1 %2 %3").arg(AHost, AKeyType, AFingerprint));
        return Answer();
    }
    bool TrustCertificate(const QString& /*AServerName*/, const QString& AHost,
                          const QString& /*AProblem*/, const QString& /*ASubject*/,
                          const QString& /*AIssuer*/, const QString& AFingerprint) override
    {
        Questions.push_back(QStringLiteral("certificate %1 %2").arg(AHost, AFingerprint));
        return Answer();
    }

    // One standing answer, given to all questions until a test changes it. The default refuses.
    bool Answers = false;
    QStringList Questions;
    // Once false it stays false, so one question asked on another thread is enough to fail the
    // check.
    bool AllOnMainThread = true;

private:
    bool Answer()
    {
        AllOnMainThread = AllOnMainThread && IsMainThread();
        return Answers;
    }
};

struct TOutcome {
    // -100 means not finished yet. Upload() waits for it to change, and a timeout leaves it in
    // place, where it matches none of the expected codes.
    int ExitCode = -100;
    QString Info;
    QString ResultURL;
};

QByteArray Noise(qsizetype ASize)
{
    // The seed is fixed, so the same size always gives the same bytes and a stored file can be
    // compared exactly. bounded(256) yields 0 to 255, which covers all byte values, zero and line
    // ends included.
    QByteArray data(ASize, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& c : data) {
        c = static_cast<char>(generator.bounded(256));
    }
    return data;
}

class SecureUploadsTest : public ::testing::Test {
protected:
    // Runs once per test suite, and each derived fixture is a suite of its own, so the servers are
    // started and stopped again for each of them.
    static void SetUpTestSuite() { GServers = new test::TSecureServers(); }
    static void TearDownTestSuite()
    {
        delete GServers;
        GServers = nullptr;
    }

    void SetUp() override
    {
        // A skip reason means the servers cannot run here and the test is skipped; a failure means
        // they should have run and the test fails. Either way SetUp ends early with the members
        // below still null, and TearDown still runs, so it may touch nothing but the global hooks.
        if (!GServers->SkipReason.isEmpty()) {
            GTEST_SKIP() << GServers->SkipReason.toStdString();
        }
        ASSERT_TRUE(GServers->Failure.isEmpty()) << GServers->Failure.toStdString();
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
        FConfig = MakeIntf<TGrabwireConfig>();
        // Clears what an earlier test left, above all the known-hosts file: a key remembered there
        // would spare the question that a first use has to ask. The temporary folder is made after
        // this, since TempFile() writes into it.
        QDir(FConfig->GetPathAppData()).removeRecursively();
        QDir().mkpath(FConfig->GetPathTemp());
        FHistory = MakeIntf<TUploadHistory>(FConfig->GetPathAppData());
        FLocalizer = MakeIntf<TLocalizer>();
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(IPtr<ILocalizer>(FLocalizer.get()));
        FUser = MakeIntf<TScriptedUser>();
        // Installed globally, because the question comes up deep inside an upload and not in a
        // call that the test makes itself.
        SetTrustQuestions(IPtr<ITrustQuestions>(FUser.get()));
        // Uploads are told apart by their time stamp: a folder of each test's own.
        FFolder = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // Both servers get the folder, so a test can use either kind. The name is 't' and 12 hex
        // digits of a new UUID, so mkdir, which fails on an existing folder, is expected to
        // succeed.
        for (const QString& root : {GServers->SftpHome, GServers->FtpsRoot}) {
            ASSERT_TRUE(QDir(root + QStringLiteral("/incoming")).mkdir(FFolder));
            // sshd's user writes there, which is not this process's user.
            QFile::setPermissions(root + QStringLiteral("/incoming/") + FFolder,
                                  QFileDevice::Permissions(0x7777));
        }
    }
    void TearDown() override
    {
        // The hooks are global and would otherwise keep this test's objects in use after the
        // fixture is gone.
        SetTrustQuestions({});
        SetStrLibLocalizer({});
        SetVxLogger({});
    }

    IPtr<IUploadServer> Server(TUploadServerType AKind, const QString& APath = {})
    {
        // The kind decides the address and the user name; the password is the same for both. A
        // null path means the test's own folder, while a path that is empty but not null would be
        // used as given.
        const bool sftp = AKind == ustSFTP;
        const IPtr<IUploadServerList> servers = FConfig->GetUploadServers();
        return servers->Add(AKind, QStringLiteral("Mine"), QStringLiteral("https://shots.test/s"),
                            sftp ? GServers->SftpAddress() : GServers->FtpsAddress(),
                            APath.isNull() ? QStringLiteral("incoming/") + FFolder : APath,
                            sftp ? GServers->User : QStringLiteral("tester"), GServers->Password,
                            true);
    }
    QString Stored(TUploadServerType AKind) const
    {
        // The same folder that the server knows as "incoming/<FFolder>", seen on the local disk,
        // so a test can inspect what was stored without going through the protocol.
        return (AKind == ustSFTP ? GServers->SftpHome : GServers->FtpsRoot)
            + QStringLiteral("/incoming/") + FFolder;
    }
    QStringList StoredFiles(TUploadServerType AKind) const
    {
        return QDir(Stored(AKind)).entryList(QDir::Files);
    }
    QString TempFile(const QByteArray& AContent) const
    {
        // Lies in the configuration's temporary folder under a UUID name. The upload has to delete
        // it: the cancel test expects that folder to be empty afterwards.
        const QString name = FConfig->GetPathTemp()
            + QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".png");
        QFile file(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
        return name;
    }
    QString KnownHosts() const
    {
        return QString::fromUtf8(test::ReadAll(KnownHostsFileName(*FConfig)));
    }

    // Blocks until the operation is over. The callbacks below refer to locals of this function, so
    // it must not return while the operation can still call them.
    TOutcome Upload(const IPtr<IUploadServer>& AServer, const QByteArray& AContent,
                    std::function<void(TOperation*, int)> AOnProgress = {})
    {
        auto operation = std::make_unique<TUploadFileOperation>(
            TUploadContext{IPtr<IConfig>(FConfig.get()),
                           IPtr<IUploadHistory>(FHistory.get()),
                           IPtr<ILocalizer>(FLocalizer.get()),
                           {}},
            MakeIntf<TUploadFile>(AServer, QString(), TempFile(AContent),
                                  QStringLiteral("image/jpeg"), QStringLiteral("clip.png"), 0,
                                  QString(), QString()));
        // The completion callback runs on the operation's thread while this one polls, so both
        // take this lock before they touch the outcome.
        std::mutex lock;
        TOutcome outcome;
        operation->OnStateChange
            = [&](TOperation* AOp, const QString&, const QString&, int AProgress) {
                  // Most tests pass no progress function, and calling an empty std::function
                  // throws.
                  if (AOnProgress) {
                      AOnProgress(AOp, AProgress);
                  }
              };
        operation->OnComplete = [&](TOperation* AOp, int ACode) {
            std::lock_guard guard(lock);
            // Valid because the operation made above is a TUploadFileOperation, which is also a
            // TUploadOperation.
            auto* op = static_cast<TUploadOperation*>(AOp);
            outcome.Info = op->Info();
            outcome.ResultURL = op->ResultURL();
            outcome.ExitCode = ACode;
        };
        auto thread = TThread::Create<TOperationThread<TWebOperation>>();
        thread->SetOnWaitTimeout({});
        // Ownership moves to the thread here, so both callbacks have to be set before this line.
        thread->SendCommand(std::move(operation));
        EXPECT_TRUE(test::WaitUntil(
            [&] {
                std::lock_guard guard(lock);
                // The exit code alone is not enough: it is set inside the completion callback,
                // while the operation is still current. Once there is no current operation, the
                // thread has let go of it and of its references to these locals.
                return outcome.ExitCode != -100 && thread->CurrentOperation() == nullptr;
            },
            60000));
        return outcome;
    }

    static test::TSecureServers* GServers;
    QTemporaryDir FLogDir;
    IPtr<TGrabwireConfig> FConfig;
    IPtr<TUploadHistory> FHistory;
    IPtr<TLocalizer> FLocalizer;
    IPtr<TScriptedUser> FUser;
    QString FFolder;
};

test::TSecureServers* SecureUploadsTest::GServers = nullptr;

// A real HTTP proxy on loopback: tinyproxy with basic authentication, tunnelling to any port.
class TTinyProxy {
public:
    explicit TTinyProxy(const QString& AFolder)
    {
        // Port 0 lets the system choose a free port. The number is read before the socket is
        // closed, and closing it frees the port for the proxy.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        Port = probe.serverPort();
        probe.close();
        const QString conf = AFolder + QStringLiteral("/tinyproxy.conf");
        QFile file(conf);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                  "Allow 127.0.0.1\nBasicAuth proxyuser proxypass\n"
                                  "LogLevel Critical\n")
                       .arg(Port)
                       .toUtf8());
        file.close();
        // -d keeps tinyproxy in the foreground, so the child process is the proxy itself and
        // Stop() ends it. Its configuration lies in the caller's folder, which has to exist until
        // then.
        FProcess = std::make_unique<test::TChildProcess>(
            QStringLiteral("/usr/bin/tinyproxy"),
            QStringList{QStringLiteral("-d"), QStringLiteral("-c"), conf});
        // The process exists before it listens. Connecting again and again, for up to 100 ms each
        // time, holds the test back until the port answers; otherwise a first upload could fail
        // for the wrong reason.
        test::WaitUntil([this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, Port);
            return socket.waitForConnected(100);
        });
    }
    ~TTinyProxy() { FProcess->Stop(); }
    quint16 Port = 0;

private:
    std::unique_ptr<test::TChildProcess> FProcess;
};

// --- SFTP ---------------------------------------------------------------------------------

TEST_F(SecureUploadsTest, SftpFirstUse_Should_AskWithTheFingerprint_StoreTheKey_AndUpload)
{
    FUser->Answers = true;
    const IPtr<IUploadServer> server = Server(ustSFTP);
    const QByteArray content = Noise(70000);
    const TOutcome first = Upload(server, content);
    // The checks below read the question, the stored file and the link, so the test stops here if
    // the upload did not succeed.
    ASSERT_EQ(first.ExitCode, 0) << first.Info.toStdString();
    ASSERT_EQ(FUser->Questions.size(), 1);
    EXPECT_EQ(FUser->Questions[0],
              QStringLiteral("host key [127.0.0.1]:%1 ssh-ed25519 %2")
                  .arg(GServers->SftpPort)
                  .arg(GServers->HostKeyFingerprint));
    EXPECT_TRUE(FUser->AllOnMainThread);
    // OpenSSH's own form: the host with its port, the key's type and its Base64 body.
    EXPECT_TRUE(KnownHosts().startsWith(
        QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 AAAA").arg(GServers->SftpPort)))
        << KnownHosts().toStdString();
    const QStringList files = StoredFiles(ustSFTP);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("clip-")) && files[0].endsWith(".png"));
    EXPECT_EQ(test::ReadAll(Stored(ustSFTP) + u'/' + files[0]), content);
    EXPECT_EQ(first.ResultURL, QStringLiteral("https://shots.test/s/") + files[0]);

    // A known key is not asked about again.
    QDir(Stored(ustSFTP)).removeRecursively();
    // Emptied between the uploads, because the stored name is built from a time stamp and two
    // quick uploads could otherwise collide.
    QDir().mkpath(Stored(ustSFTP));
    // The new folder needs the open permissions again: 0x7777 grants read, write and execute to
    // owner, user, group and others.
    QFile::setPermissions(Stored(ustSFTP), QFileDevice::Permissions(0x7777));
    const TOutcome second = Upload(server, content);
    EXPECT_EQ(second.ExitCode, 0) << second.Info.toStdString();
    // Still the one question from the first upload. The user would have said yes again, so the
    // count is what shows that the stored key was used.
    EXPECT_EQ(FUser->Questions.size(), 1);
}

TEST_F(SecureUploadsTest, SftpHostKeyNotAccepted_Should_RefuseAndSendNothing)
{
    FUser->Answers = false;
    const TOutcome outcome = Upload(Server(ustSFTP), Noise(1000));
    EXPECT_EQ(outcome.ExitCode, UPLOAD_SERVER_REFUSED);
    EXPECT_TRUE(outcome.Info.contains(
        StrLibFormat(2091, {QStringLiteral("[127.0.0.1]:%1").arg(GServers->SftpPort)})))
        << outcome.Info.toStdString();
    EXPECT_EQ(FUser->Questions.size(), 1);
    // The file does not exist at all, since SetUp removed it and a refused key is not written
    // down.
    EXPECT_FALSE(QFile::exists(KnownHostsFileName(*FConfig)));
    EXPECT_TRUE(StoredFiles(ustSFTP).isEmpty());
}

TEST_F(SecureUploadsTest, SftpChangedHostKey_Should_BeRefusedWithoutAQuestion)
{
    FUser->Answers = true;
    // The key on record for this address is another one: the server's key has changed.
    QDir().mkpath(FConfig->GetPathAppData());
    QFile known(KnownHostsFileName(*FConfig));
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    // The form is "[address]:port type key". The address is the real server's, so the entry is
    // found, but its key is a different one.
    known.write(QStringLiteral("[127.0.0.1]:%1 %2\n")
                    .arg(GServers->SftpPort)
                    .arg(GServers->OtherHostKey)
                    .toUtf8());
    known.close();
    const QByteArray before = test::ReadAll(KnownHostsFileName(*FConfig));

    const TOutcome outcome = Upload(Server(ustSFTP), Noise(1000));
    EXPECT_EQ(outcome.ExitCode, UPLOAD_SERVER_REFUSED);
    EXPECT_TRUE(outcome.Info.contains(GServers->HostKeyFingerprint)) << outcome.Info.toStdString();
    EXPECT_TRUE(outcome.Info.contains(KnownHostsFileName(*FConfig)));
    // The user would have accepted, so an empty list shows that a changed key is refused without
    // leaving the choice to them.
    EXPECT_TRUE(FUser->Questions.isEmpty());
    // The entry on record must survive byte for byte: a refusal may neither replace the old key
    // nor add the new one.
    EXPECT_EQ(test::ReadAll(KnownHostsFileName(*FConfig)), before);
    EXPECT_TRUE(StoredFiles(ustSFTP).isEmpty());

    // The same refusal in the settings window's check.
    TServerCheckFields fields;
    fields.Kind = ustSFTP;
    fields.Address = GServers->SftpAddress();
    fields.UserName = GServers->User;
    fields.Password = GServers->Password;
    const TServerCheckResult check = CheckFtpServer(*FConfig, fields);
    EXPECT_EQ(check.Step, TServerCheckStep::IdentityRefused);
    EXPECT_TRUE(check.Error.contains(GServers->HostKeyFingerprint));
}

TEST_F(SecureUploadsTest, SftpWithThePrivateKey_Should_Upload_AndAWrongPassphraseFail)
{
    FUser->Answers = true;
    const IPtr<IUploadServer> server = Server(ustSFTP);
    // The password is wrong: the key alone logs in.
    server->SetPassword(QStringLiteral("not-it"));
    server->SetKeyFile(GServers->KeyFile);
    server->SetKeyPassphrase(GServers->Passphrase);
    const TOutcome outcome = Upload(server, Noise(5000));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Info.toStdString();
    EXPECT_EQ(StoredFiles(ustSFTP).size(), 1);

    // The password is still wrong from above, so with the key locked there is no other way to log
    // in.
    server->SetKeyPassphrase(QStringLiteral("wrong words"));
    const TOutcome refused = Upload(server, Noise(5000));
    // A failed login is UPLOAD_NOT_SENT, while UPLOAD_SERVER_REFUSED is kept for a server whose
    // identity was not accepted.
    EXPECT_EQ(refused.ExitCode, UPLOAD_NOT_SENT);
    // The one file is from the first upload; the failed one added nothing.
    EXPECT_EQ(StoredFiles(ustSFTP).size(), 1);
}

// --- both protocols -----------------------------------------------------------------------

struct TFailureCase {
    const char* Name;
    TUploadServerType Kind;
    bool WrongPassword;
    const char* Folder; // null: the test's own folder
};

class SecureUploadFailures : public SecureUploadsTest,
                             public ::testing::WithParamInterface<TFailureCase> { };

TEST_P(SecureUploadFailures, Should_FailWithoutStoringAnything)
{
    const TFailureCase& c = GetParam();
    // Accepts the server's identity, so the case gets past that step and fails at the login or the
    // folder, as intended.
    FUser->Answers = true;
    const IPtr<IUploadServer> server
        = Server(c.Kind, c.Folder != nullptr ? QString::fromUtf8(c.Folder) : QString());
    if (c.WrongPassword) {
        server->SetPassword(QStringLiteral("wrong"));
    }
    const TOutcome outcome = Upload(server, Noise(3000));
    EXPECT_EQ(outcome.ExitCode, UPLOAD_NOT_SENT);
    // Compared as a whole: the user reads just the general failure text, without the protocol's
    // own reason.
    EXPECT_EQ(outcome.Info, StrLib(83));
    EXPECT_TRUE(outcome.ResultURL.isEmpty());
    EXPECT_TRUE(StoredFiles(c.Kind).isEmpty());

    // The settings window's check tells the step that failed.
    TServerCheckFields fields;
    const TFileServerAccess access = AccessOf(*server);
    // Copies the access part that the server entry and the check have in common. The folder is not
    // in it and is set separately on the next line.
    static_cast<TFileServerAccess&>(fields) = access;
    fields.Folder = server->GetPath();
    const TServerCheckResult check = CheckFtpServer(*FConfig, fields);
    // The steps run in order: with a wrong password the check ends at the connection and does not
    // reach the folder, while a missing folder is noticed only after a successful login.
    EXPECT_EQ(check.Step,
              c.WrongPassword ? TServerCheckStep::ConnectFailed : TServerCheckStep::FolderFailed)
        << check.Error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecureUploadFailures,
    ::testing::Values(TFailureCase{"SftpWrongPassword", ustSFTP, true, nullptr},
                      TFailureCase{"SftpMissingFolder", ustSFTP, false, "incoming/none/here"},
                      TFailureCase{"FtpsWrongPassword", ustFTPS, true, nullptr},
                      TFailureCase{"FtpsMissingFolder", ustFTPS, false, "/none/here"}),
    [](const ::testing::TestParamInfo<TFailureCase>& AInfo) { return AInfo.param.Name; });

class SecureUploadCancel : public SecureUploadsTest,
                           public ::testing::WithParamInterface<TUploadServerType> { };

TEST_P(SecureUploadCancel, MidTransfer_Should_End1223_WithTheTemporaryFileGone)
{
    FUser->Answers = true;
    // Files above 3 MiB go only from a signed-in account, to any destination.
    FConfig->SetGRWUserActive(true);
    // Stays at -1 if the condition below is never met, so the test cannot pass by letting the
    // upload simply run through.
    int cancelledAt = -1;
    const TOutcome outcome
        = Upload(Server(GetParam()), Noise(24 * 1024 * 1024), [&](TOperation* AOp, int AProgress) {
              // Strictly between 0 and 100 means some bytes are sent and some are not. The csClear
              // test lets the cancel happen once, at the first such report.
              if (AProgress > 0 && AProgress < 100 && AOp->CancelStatus() == csClear) {
                  cancelledAt = AProgress;
                  AOp->Cancel();
              }
          });
    EXPECT_EQ(outcome.ExitCode, ERROR_CANCELLED) << outcome.Info.toStdString();
    EXPECT_GT(cancelledAt, 0);
    // The source file was in this folder, so the cancelled operation must have deleted it although
    // it did not finish.
    EXPECT_TRUE(QDir(FConfig->GetPathTemp()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(outcome.ResultURL.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SecureUploadCancel, ::testing::Values(ustSFTP, ustFTPS),
                         [](const ::testing::TestParamInfo<TUploadServerType>& AInfo) {
                             return AInfo.param == ustSFTP ? "Sftp" : "Ftps";
                         });

class SecureUploadProxy : public SecureUploadsTest,
                          public ::testing::WithParamInterface<TUploadServerType> { };

TEST_P(SecureUploadProxy, Should_CarryTheUpload_WithItsCredentials)
{
    FUser->Answers = true;
    // A local object, so the proxy is stopped however the test ends. Its configuration goes into
    // the log folder, a fixture member that outlives it.
    TTinyProxy proxy(FLogDir.path());
    FConfig->SetProxyActive(true);
    FConfig->SetProxyHost(QStringLiteral("127.0.0.1"));
    FConfig->SetProxyPort(proxy.Port);
    FConfig->SetProxyUser(QStringLiteral("proxyuser"));
    FConfig->SetProxyPassword(QStringLiteral("proxypass"));
    const IPtr<IUploadServer> server = Server(GetParam());

    // The proxy refuses a tunnel without its credentials: the connection went its way.
    FConfig->SetProxyAuthorization(false);
    // Nothing but the proxy's login differs between this upload and the next, so a failure here
    // and a success there show that the traffic really takes the proxy.
    const TOutcome refused = Upload(server, Noise(2000));
    EXPECT_EQ(refused.ExitCode, UPLOAD_NOT_SENT);
    EXPECT_TRUE(StoredFiles(GetParam()).isEmpty());

    FConfig->SetProxyAuthorization(true);
    const TOutcome outcome = Upload(server, Noise(300000));
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Info.toStdString();
    EXPECT_EQ(StoredFiles(GetParam()).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SecureUploadProxy, ::testing::Values(ustSFTP, ustFTPS),
                         [](const ::testing::TestParamInfo<TUploadServerType>& AInfo) {
                             return AInfo.param == ustSFTP ? "Sftp" : "Ftps";
                         });

// --- FTPS ---------------------------------------------------------------------------------

TEST_F(SecureUploadsTest, FtpsSelfSignedCertificate_Should_BeRefusedUntilTrusted_ThenPinned)
{
    const IPtr<IUploadServer> server = Server(ustFTPS);
    const QByteArray content = Noise(200000);

    FUser->Answers = false;
    const TOutcome refused = Upload(server, content);
    // The question was asked and declined, which counts as a refusal by identity and not as a
    // transfer that failed.
    EXPECT_EQ(refused.ExitCode, UPLOAD_SERVER_REFUSED);
    EXPECT_TRUE(refused.Info.contains(GServers->FtpsAddress())) << refused.Info.toStdString();
    ASSERT_EQ(FUser->Questions.size(), 1);
    EXPECT_EQ(FUser->Questions[0],
              QStringLiteral("certificate %1 %2")
                  .arg(GServers->FtpsAddress(), GServers->CertificateFingerprint));
    // Declining must leave no pin behind, or the next upload would pass without a question.
    EXPECT_TRUE(server->GetTrustedCertificate().isEmpty());
    EXPECT_TRUE(StoredFiles(ustFTPS).isEmpty());

    FUser->Answers = true;
    const TOutcome trusted = Upload(server, content);
    ASSERT_EQ(trusted.ExitCode, 0) << trusted.Info.toStdString();
    // The accepted certificate is kept in the server entry itself, unlike SSH keys, which go into
    // the known-hosts file.
    EXPECT_EQ(server->GetTrustedCertificate(), GServers->CertificateFingerprint);
    const QStringList files = StoredFiles(ustFTPS);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(test::ReadAll(Stored(ustFTPS) + u'/' + files[0]), content);
    EXPECT_EQ(trusted.ResultURL, QStringLiteral("https://shots.test/s/") + files[0]);

    // Pinned, it is asked about no more.
    FUser->Answers = false;
    // Removed first, so a second upload with the same time stamp in its name cannot meet the
    // earlier file.
    QFile::remove(Stored(ustFTPS) + u'/' + files[0]);
    EXPECT_EQ(Upload(server, content).ExitCode, 0);
    // Two in all: the declined question and the accepted one. The answer is "no" again by now, so
    // a third question would also have made the upload fail.
    EXPECT_EQ(FUser->Questions.size(), 2);
}

TEST_F(SecureUploadsTest, FtpsCertificateOtherThanThePinnedOne_Should_BeRefusedWithoutAQuestion)
{
    FUser->Answers = true;
    const IPtr<IUploadServer> server = Server(ustFTPS);
    // Has the form of a fingerprint, 32 byte pairs with colons (00 to FF in steps of 11, twice),
    // but is not the server's.
    const QString other = QStringLiteral(
        "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:"
        "DD:EE:FF");
    server->SetTrustedCertificate(other);
    const TOutcome outcome = Upload(server, Noise(1000));
    EXPECT_EQ(outcome.ExitCode, UPLOAD_SERVER_REFUSED);
    EXPECT_TRUE(outcome.Info.contains(StrLibFormat(2093, {GServers->FtpsAddress()})))
        << outcome.Info.toStdString();
    EXPECT_TRUE(FUser->Questions.isEmpty());
    // The refusal leaves the old pin in place, so the same upload would be refused again.
    EXPECT_EQ(server->GetTrustedCertificate(), other);
    EXPECT_TRUE(StoredFiles(ustFTPS).isEmpty());

    // The settings window's check is where the user may trust the new certificate.
    TServerCheckFields fields;
    // Takes the mismatching pin along, so the check starts from the same state in which the upload
    // was refused.
    static_cast<TFileServerAccess&>(fields) = AccessOf(*server);
    fields.Folder = server->GetPath();
    const TServerCheckResult check = CheckFtpServer(*FConfig, fields);
    EXPECT_EQ(check.Step, TServerCheckStep::Success) << check.Error.toStdString();
    // The newly accepted fingerprint comes back in the check's result.
    EXPECT_EQ(check.TrustedCertificate, GServers->CertificateFingerprint);
    // The upload asked nothing, so this one question came from the check.
    EXPECT_EQ(FUser->Questions.size(), 1);
}

} // namespace
