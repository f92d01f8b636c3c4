/*
 * Runs web operations from start to finish against a local service stub and, for the proxy tests,
 * a real tinyproxy process. The fixture resets the stub and makes a new configuration and a file
 * to upload. A test builds an operation from these, and RunToEnd turns its outcome into a string:
 * an exit code or an exception message. Several tests then read the stub's record to see how the
 * transfer was made. The proxy tests fill in the configuration before they build the operation.
 */
#include "Classes/Config.h"
#include "Classes/Upload.h"
#include "Logic/ServiceQueries.h"
#include "ChildProcess.h"
#include "ServiceStub.h"
#include "TestEnvironment.h"
#include "Utils/Logger.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace grabwire;

namespace {

// Stores one file on the operation's FTP destination, as a user FTP upload does.
class TFtpStoreOperation : public TWebOperation {
public:
    TFtpStoreOperation(IPtr<IConfig> AConfig, IPtr<IUploadServer> AServer, QString AFile)
        : TWebOperation(std::move(AConfig))
        , FFile(std::move(AFile))
    {
        // This field belongs to the base class, so it cannot be named in the initializer list and
        // is set once the base constructor has run.
        FUploadServer = std::move(AServer);
    }

protected:
    int DoExecute() override
    {
        // The client is prepared before FTPClient() is used. Errors leave this method as
        // exceptions, so the 0 is reached only when both calls have returned.
        PrepareClients();
        FTPClient().Put(FFile, QStringLiteral("clip-test.bin"));
        return 0;
    }

private:
    QString FFile;
};

// Runs an operation on a worker thread of its own and gives its exit code, or the message of
// the exception it ended with.
QString RunToEnd(TOperation& AOperation)
{
    // Stays empty if neither callback runs, and then matches neither "0" nor the "exception: "
    // prefix the tests look for.
    QString result;
    AOperation.OnComplete = [&result](TOperation*, int ACode) { result = QString::number(ACode); };
    AOperation.OnException = [&result](TOperation*, const std::exception& E) {
        result = QStringLiteral("exception: ") + ExceptionMessage(E);
    };
    std::thread worker([&AOperation] {
        // An exception that leaves a std::thread function ends the whole process, so it is caught
        // here and handed to the operation's own reporting, which the tests see through
        // OnException.
        try {
            AOperation.Execute();
        } catch (const std::exception& E) {
            AOperation.ReportException(E);
        }
    });
    // State changes go to the main thread, so it keeps serving them while it waits.
    std::atomic<bool> done{false};
    // Joining the worker blocks, so a second thread does it and raises the flag, leaving the
    // calling thread free to wait in WaitUntil. Joining the watcher afterwards means the worker
    // has ended before result is read and the captured locals go away.
    std::thread watcher([&] {
        worker.join();
        done = true;
    });
    test::WaitUntil([&done] { return done.load(); }, 30000);
    watcher.join();
    return result;
}

class WebOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FStub = test::TServiceStub::Instance();
        ASSERT_NE(FStub, nullptr);
        // The stub is fetched, not created, for each test, so its state is cleared here to keep
        // earlier uploads and requests out of this test's checks.
        FStub->Control(QStringLiteral("/_stub/reset"));
        FConfig = MakeIntf<TGrabwireConfig>();
        QFile file(FDir.filePath(QStringLiteral("picture.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300000, '\xA5'));
    }
    IPtr<IUploadServer> FtpServer(bool APassive,
                                  const QString& APassword = QStringLiteral("ftppass"),
                                  const QString& APath = QStringLiteral("/pub"))
    {
        FServers.push_back(
            MakeIntf<TUploadServer>(ustFTP, QStringLiteral("Mine"), QString(),
                                    QStringLiteral("127.0.0.1:%1").arg(FStub->FtpPort()), APath,
                                    QStringLiteral("ftpuser"), APassword, APassive));
        return IPtr<IUploadServer>(FServers.back().get());
    }

    test::TServiceStub* FStub = nullptr;
    IPtr<TGrabwireConfig> FConfig;
    std::vector<IPtr<TUploadServer>> FServers;
    QTemporaryDir FDir;
};

// The parameter is passed to FtpServer as APassive: true for passive mode, false for active.
class FtpModes : public WebOperationTest, public ::testing::WithParamInterface<bool> { };

TEST_P(FtpModes, PrepareFTP_Should_ConnectEnterThePathAndStoreBinary)
{
    TFtpStoreOperation op(FConfig, FtpServer(GetParam()),
                          FDir.filePath(QStringLiteral("picture.bin")));
    EXPECT_EQ(RunToEnd(op), QStringLiteral("0"));
    const QJsonDocument files = FStub->Control(QStringLiteral("/_stub/ftp"));
    EXPECT_TRUE(QString::fromUtf8(files.toJson()).contains(QStringLiteral("clip-test.bin")));
    bool modeSeen = false;
    for (const QJsonValue& entry :
         FStub->Control(QStringLiteral("/_stub/requests?wait=3")).array()) {
        // The file name alone would not show which mode was used, so the stub's events are
        // searched too: "pasv" is expected for true and "port" for false. One match anywhere in
        // the record is enough.
        const QString event = entry.toObject()[QStringLiteral("event")].toString();
        modeSeen
            = modeSeen || event == (GetParam() ? QStringLiteral("pasv") : QStringLiteral("port"));
    }
    EXPECT_TRUE(modeSeen);
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpModes, ::testing::Values(true, false),
                         ::grabwire::test::TCaseName());

// Each half spoils one setting: first the password with the default path, then the path with the
// right password. The two failures therefore cannot hide each other.
TEST_F(WebOperationTest, PrepareFTP_Should_FailClearly_When_ThePasswordIsWrongOrThePathMissing)
{
    TFtpStoreOperation wrongPassword(FConfig, FtpServer(true, QStringLiteral("nope")),
                                     FDir.filePath(QStringLiteral("picture.bin")));
    EXPECT_TRUE(RunToEnd(wrongPassword).startsWith(QStringLiteral("exception: ")));

    TFtpStoreOperation missingPath(
        FConfig, FtpServer(true, QStringLiteral("ftppass"), QStringLiteral("/nowhere")),
        FDir.filePath(QStringLiteral("picture.bin")));
    EXPECT_TRUE(RunToEnd(missingPath).startsWith(QStringLiteral("exception: ")));
}

// The operation is cancelled without ever being executed, so Cancel has to cope with having no
// connection or progress yet.
TEST_F(WebOperationTest, CancelBeforeConnecting_Should_OnlyChangeTheCancelStatus)
{
    TGetFoldersOperation op(FConfig);
    op.Cancel();
    EXPECT_EQ(op.CancelStatus(), csEnough);
    EXPECT_EQ(op.ProgressMax(), 0);
}

// A real proxy on loopback: tinyproxy with basic authentication.
class TTinyProxy {
public:
    explicit TTinyProxy(const QString& AFolder)
    {
        // Listening on port 0 makes the system pick a free port. The probe is closed before
        // tinyproxy starts, because the proxy has to bind that same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        Port = probe.serverPort();
        probe.close();
        const QString conf = AFolder + QStringLiteral("/tinyproxy.conf");
        QFile file(conf);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
                                  "Allow 127.0.0.1\nBasicAuth proxyuser proxypass\n"
                                  "LogLevel Critical\n")
                       .arg(Port)
                       .toUtf8());
        // Closing flushes the text to disk, so the proxy finds a complete configuration when it
        // starts.
        file.close();
        // With -d tinyproxy stays in the foreground, so the child process held here is the proxy
        // itself and Stop() in the destructor reaches it.
        FProcess = std::make_unique<test::TChildProcess>(
            QStringLiteral("/usr/bin/tinyproxy"),
            QStringList{QStringLiteral("-d"), QStringLiteral("-c"), conf});
        // A started process may not be listening yet. Connecting until it succeeds keeps the first
        // test request from arriving too early.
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

TEST_F(WebOperationTest,
       Requests_Should_GoThroughTheProxy_WithItsCredentialsOnlyWhenAuthorizationIsOn)
{
    TTinyProxy proxy(FDir.path());
    FConfig->SetProxyActive(true);
    FConfig->SetProxyHost(QStringLiteral("127.0.0.1"));
    FConfig->SetProxyPort(proxy.Port);
    FConfig->SetProxyUser(QStringLiteral("proxyuser"));
    FConfig->SetProxyPassword(QStringLiteral("proxypass"));

    // Without authorization the proxy refuses: a clear failure, not a hang.
    FConfig->SetProxyAuthorization(false);
    // User name and password are already set, so the 407 (Proxy Authentication Required) shows
    // that they are held back while authorization is off.
    TGetFoldersOperation refused(FConfig);
    const QString refusal = RunToEnd(refused);
    EXPECT_TRUE(refusal.contains(QStringLiteral("407"))) << refusal.toStdString();

    FConfig->SetProxyAuthorization(true);
    TGetFoldersOperation accepted(FConfig);
    EXPECT_EQ(RunToEnd(accepted), QStringLiteral("0"));
    // The last recorded request is the accepted one. A proxy adds the Via header, so finding it at
    // the stub proves that the request did not go there directly.
    const QJsonObject request
        = FStub->Control(QStringLiteral("/_stub/requests?wait=3")).array().last().toObject();
    EXPECT_TRUE(request[QStringLiteral("headers")].toObject().contains(QStringLiteral("Via")))
        << QJsonDocument(request).toJson().toStdString();
}

// The same passive upload succeeds without a proxy in FtpModes, so the exception here shows that
// the FTP connection goes through the proxy too. No proxy credentials are set.
TEST_F(WebOperationTest, RefusingProxy_Should_FailTheFtpConnection_Clearly)
{
    TTinyProxy proxy(FDir.path());
    FConfig->SetProxyActive(true);
    FConfig->SetProxyHost(QStringLiteral("127.0.0.1"));
    FConfig->SetProxyPort(proxy.Port);
    FConfig->SetProxyAuthorization(false);
    TFtpStoreOperation op(FConfig, FtpServer(true), FDir.filePath(QStringLiteral("picture.bin")));
    EXPECT_TRUE(RunToEnd(op).startsWith(QStringLiteral("exception: ")));
}

} // namespace
