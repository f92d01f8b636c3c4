/*
 * Runs the service's queries against a stub server and checks both sides: what an operation
 * reports and what the server saw. A test may first plant a fault in the stub or sign in through
 * the config, then passes an operation to Run, which carries it out on an operation thread and
 * copies the results out before the operation is freed. Afterwards the test looks at the outcome,
 * the config, the stub's recorded requests or the log file. The last tests call the answer-parsing
 * and masking functions directly, without a server.
 */
#include "Classes/Config.h"
#include "Logic/ServiceQueries.h"
#include "ServiceStub.h"
#include "TestEnvironment.h"
#include "Utils/Logger.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

using namespace grabwire;

namespace {

// What an operation ended with, copied out on its thread before it is freed.
struct TOutcome {
    // A value that no test expects, so an operation that never completed is not taken for one that
    // ended with a real code.
    int ExitCode = -100;
    QString Info;
    QString Exception;
    std::vector<int> Progress;
};

class ServiceQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stub is shared between tests, so it is told to reset before use; faults and recorded
        // requests belong to one test. If there is no stub, the fatal ASSERT keeps the test body
        // from running.
        FStub = test::TServiceStub::Instance();
        ASSERT_NE(FStub, nullptr);
        FStub->Control(QStringLiteral("/_stub/reset"));
        FConfig = MakeIntf<TGrabwireConfig>();
        SetVxLogger(MakeIntf<TVxLogger>(FLogDir.path(), QStringLiteral("Test.log"), false, false,
                                        TVxLogger::MaxFileSizeLimit));
    }
    // Takes the global logger away while FLogDir still exists; the directory is deleted with the
    // fixture, after TearDown.
    void TearDown() override { SetVxLogger({}); }

    // Has to come before Run. Without it GetFolders asks as the guest account, while CheckLogin
    // brings credentials of its own.
    void SignIn(const QString& AUser, const QString& APassword)
    {
        FConfig->SetGRWUserActive(true);
        FConfig->SetGRWUser(AUser);
        FConfig->SetGRWPassword(APassword);
    }

    // Runs the operation on an operation thread; AInspect reads its results before it is freed.
    template <class T>
    TOutcome Run(std::unique_ptr<T> AOperation,
                 std::type_identity_t<std::function<void(T&)>> AInspect = {},
                 std::type_identity_t<std::function<void(T&)>> AWhileRunning = {})
    {
        // The callbacks refer to these locals, so Run must not return while the operation can
        // still call them. T is deduced from AOperation alone: type_identity_t keeps the two
        // function parameters out of deduction, which lets a caller pass a bare lambda or {}.
        std::mutex lock;
        TOutcome outcome;
        std::atomic<bool> done{false};
        AOperation->OnStateChange
            = [&](TOperation*, const QString&, const QString&, int AProgress) {
                  std::lock_guard guard(lock);
                  outcome.Progress.push_back(AProgress);
              };
        // The operation is freed after it completes, so what a test wants from it is taken here.
        // done is set last: whoever sees it true knows that the code, the text and AInspect's
        // results are in place.
        AOperation->OnComplete = [&](TOperation* AOp, int ACode) {
            std::lock_guard guard(lock);
            outcome.ExitCode = ACode;
            outcome.Info = AOp->Info();
            if (AInspect) {
                AInspect(static_cast<T&>(*AOp));
            }
            done = true;
        };
        // Kept apart from Info, so a test can tell a failure by exception from a refusal. The
        // malformed-answer test relies on both this callback and OnComplete being called for one
        // operation.
        AOperation->OnException = [&](TOperation*, const std::exception& E) {
            std::lock_guard guard(lock);
            outcome.Exception = ExceptionMessage(E);
        };
        // Declared after the locals used by the callbacks, so it goes out of scope before they do.
        auto thread = TThread::Create<TOperationThread<TWebOperation>>();
        // AOperation is empty once it has been moved into SendCommand. The raw pointer is kept
        // just to recognise the operation when it becomes current.
        T* raw = AOperation.get();
        thread->SendCommand(std::move(AOperation));
        // The operation must have become current before WithCurrentOperation can hand it to the
        // test. It also has to last long enough to be seen, which is why the cancel test slows the
        // server down first.
        if (AWhileRunning) {
            EXPECT_TRUE(test::WaitUntil([&] { return thread->CurrentOperation() == raw; }));
            thread->WithCurrentOperation(
                [&](TWebOperation* AOp) { AWhileRunning(static_cast<T&>(*AOp)); });
        }
        // Freed right after completion: the queue is empty and nothing runs.
        EXPECT_TRUE(
            test::WaitUntil([&] { return done && thread->CurrentOperation() == nullptr; }, 20000));
        // done turns true while OnComplete still holds the lock. Taking it here waits for the
        // callback to let go, and it stays held until outcome has been returned.
        std::lock_guard guard(lock);
        return outcome;
    }

    QJsonArray Requests() const
    {
        return FStub->Control(QStringLiteral("/_stub/requests?wait=5")).array();
    }
    QJsonObject LastRequest() const
    {
        // Without a request an empty object comes back, so lookups yield empty strings and false.
        // A check that something is absent therefore needs other proof that a request was made,
        // such as the exit code.
        const QJsonArray requests = Requests();
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
    }
    QString Log() const
    {
        // SetUp names the log Test.log, but the file on disk is Test.log.log.
        return QString::fromUtf8(test::ReadAll(FLogDir.filePath(QStringLiteral("Test.log.log"))));
    }

    // Not owned: Instance hands out the stub and the fixture never deletes it.
    test::TServiceStub* FStub = nullptr;
    IPtr<TGrabwireConfig> FConfig;
    QTemporaryDir FLogDir;
};

TEST_F(ServiceQueriesTest, GetFolders_Should_StoreTheAccountsFolders_SentWithHexCredentials)
{
    SignIn(QStringLiteral("tester"), QStringLiteral("secret"));
    // Filled in by the inspect callback, since the operation no longer exists when Run returns.
    QString folders;
    const TOutcome outcome = Run(std::make_unique<TGetFoldersOperation>(FConfig),
                                 std::function<void(TGetFoldersOperation&)>(
                                     [&](TGetFoldersOperation& AOp) { folders = AOp.Folders(); }));
    EXPECT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString();
    EXPECT_EQ(folders, QStringLiteral("Screenshots\tWork\tFotos äöü"));
    // The operation stores the same list in the config, which is where other tests look for it.
    EXPECT_EQ(FConfig->GetUploadFolders(), folders);

    const QJsonObject request = LastRequest();
    EXPECT_EQ(request[QStringLiteral("target")].toString(),
              QStringLiteral("/upload/?mode=getfolders"));
    EXPECT_EQ(request[QStringLiteral("user_agent")].toString(),
              QStringLiteral("GrabwyreUTF1.0.0.1"));
    const QJsonObject auth = request[QStringLiteral("auth")].toObject();
    EXPECT_TRUE(auth[QStringLiteral("hex")].toBool());
    EXPECT_EQ(auth[QStringLiteral("user")].toString(), QStringLiteral("tester"));
    EXPECT_TRUE(
        Log().contains(QStringLiteral("TGetFoldersOperation.DoExecute.sResponse: \r\n<xml>")));
}

TEST_F(ServiceQueriesTest, GetFolders_Should_UseTheGuestAccount_When_NobodyIsSignedIn)
{
    const TOutcome outcome = Run(std::make_unique<TGetFoldersOperation>(FConfig));
    EXPECT_EQ(outcome.ExitCode, 0);
    const QJsonObject auth = LastRequest()[QStringLiteral("auth")].toObject();
    // With no SignIn before it, the request must be recognised as the guest's, and the config's
    // folder list stays empty.
    EXPECT_TRUE(auth[QStringLiteral("guest")].toBool());
    EXPECT_EQ(FConfig->GetUploadFolders(), QString());
}

struct TRefusedAnswer {
    const char* Name;
    const char* Fault;
    const char* ExpectedInfo;
};

// Joins the fixture with a parameter, so the test body has both Run and GetParam.
class RefusedAnswers : public ServiceQueriesTest,
                       public ::testing::WithParamInterface<TRefusedAnswer> { };

// Answers of the wrong kind end with -1 and their own text as Info.
TEST_P(RefusedAnswers, GetFolders_Should_EndWithMinusOne)
{
    FStub->Control(QString::fromLatin1(GetParam().Fault));
    const TOutcome outcome = Run(std::make_unique<TGetFoldersOperation>(FConfig));
    EXPECT_EQ(outcome.ExitCode, -1);
    EXPECT_EQ(outcome.Info, QString::fromUtf8(GetParam().ExpectedInfo));
}

// The declaration row is well-formed XML, percent-encoded for the stub's query, and still ends as
// a refusal with its whole text as Info. In the error row Info is just the message, Down.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedAnswers,
    ::testing::Values(
        TRefusedAnswer{"notxml", "/_stub/fault?kind=notxml&text=Busy", "Busy"},
        TRefusedAnswer{
            "declaration",
            "/_stub/fault?kind=raw&body=%3C%3Fxml%20version%3D%221.0%22%3F%3E%3Cxml%2F%3E",
            "<?xml version=\"1.0\"?><xml/>"},
        TRefusedAnswer{"error", "/_stub/fault?kind=error&message=Down", "Down"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ServiceQueriesTest, CheckLogin_Should_SendItsOwnCredentials_AndReportARefusal)
{
    // Nobody is signed in through the config; the name and password go in through the constructor,
    // so a login can be checked without being stored first.
    const TOutcome good = Run(std::make_unique<TCheckLoginOperation>(
        FConfig, QStringLiteral("tester"), QStringLiteral("secret")));
    EXPECT_EQ(good.ExitCode, 0);
    EXPECT_EQ(FConfig->GetUploadFolders(), QStringLiteral("Screenshots\tWork\tFotos äöü"));
    EXPECT_EQ(LastRequest()[QStringLiteral("target")].toString(),
              QStringLiteral("/upload/?mode=authorize"));

    const TOutcome bad = Run(std::make_unique<TCheckLoginOperation>(
        FConfig, QStringLiteral("tester"), QStringLiteral("wrong")));
    EXPECT_EQ(bad.ExitCode, -1);
    EXPECT_EQ(bad.Info, QStringLiteral("Wrong login or password"));
}

TEST_F(ServiceQueriesTest, GetPromo_Should_ReadTheFiguresTheAreasAndTheBanner)
{
    SignIn(QStringLiteral("tester"), QStringLiteral("secret"));
    IPtr<IPromoData> promo;
    const TOutcome outcome
        = Run(std::make_unique<TGetPromoOperation>(FConfig, QStringLiteral("Русский")),
              std::function<void(TGetPromoOperation&)>(
                  [&](TGetPromoOperation& AOp) { promo = AOp.PromoData(); }));
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Exception.toStdString();
    ASSERT_TRUE(promo);
    // A banner of 468 by 60 has points from (0, 0) to (467, 59). Those two corners must lead to
    // different addresses, and x = 468 is already outside and gives an empty one.
    EXPECT_EQ(promo->GetImage().size(), QSize(468, 60));
    EXPECT_EQ(promo->GetSpaceTotal(), 1024);
    EXPECT_EQ(int32_t(promo->GetMap()->Count()), 2);
    const QString left = promo->URLAt(0, 0);
    EXPECT_FALSE(left.isEmpty());
    EXPECT_NE(promo->URLAt(467, 59), left);
    EXPECT_EQ(promo->URLAt(468, 30), QString()); // the right edge is outside
    // The language is sent as percent-encoded UTF-8: its first letter, U+0420, becomes %D0%A0.
    EXPECT_TRUE(Requests().first().toObject()[QStringLiteral("target")].toString().endsWith(
        QStringLiteral("&language=%D0%A0%D1%83%D1%81%D1%81%D0%BA%D0%B8%D0%B9")));
}

TEST_F(ServiceQueriesTest, CheckUpdate_Should_ReadTheOfferedVersion_WithoutSendingCredentials)
{
    IPtr<IVersion> version;
    const TOutcome outcome = Run(std::make_unique<TCheckUpdateOperation>(FConfig, true),
                                 std::function<void(TCheckUpdateOperation&)>(
                                     [&](TCheckUpdateOperation& AOp) { version = AOp.Version(); }));
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(version->GetVersion(), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(version->GetSize(), 262144);
    EXPECT_TRUE(version->GetURL().endsWith(QStringLiteral("/download/GrabwireSetup.sh")));
    // Nobody is signed in, and unlike GetFolders this query must not fall back on the guest
    // account: no credentials may be present at all.
    EXPECT_FALSE(
        LastRequest()[QStringLiteral("auth")].toObject()[QStringLiteral("present")].toBool());
}

TEST_F(ServiceQueriesTest, MalformedAnswer_Should_EndTheOperationThroughItsExceptionPath)
{
    // The body decodes to an xml element holding a version element with the text 2, cut off before
    // either is closed. Parsing fails, so the error arrives through OnException, with -1 as the
    // code as for a refusal.
    FStub->Control(QStringLiteral("/_stub/fault?kind=raw&body=%3Cxml%3E%3Cversion%3E2"));
    const TOutcome outcome = Run(std::make_unique<TCheckUpdateOperation>(FConfig, false));
    EXPECT_EQ(outcome.ExitCode, -1);
    EXPECT_FALSE(outcome.Exception.isEmpty());
}

TEST_F(ServiceQueriesTest, Download_Should_WriteTheFile_OnlyWhenItsSizeIsRight)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("GrabwireSetup.sh"));
    const QString url = FStub->URL(QStringLiteral("/download/GrabwireSetup.sh"));

    const TOutcome good
        = Run(std::make_unique<TDownloadFileOperation>(FConfig, url, target, 262144));
    EXPECT_EQ(good.ExitCode, 0);
    EXPECT_EQ(QFileInfo(target).size(), 262144);
    // back() on an empty vector is undefined, hence the ASSERT. The values may repeat but must not
    // fall, and the last one is 100.
    ASSERT_FALSE(good.Progress.empty());
    EXPECT_TRUE(std::is_sorted(good.Progress.begin(), good.Progress.end()));
    EXPECT_EQ(good.Progress.back(), 100);

    // Without this the file of the first run could still be there, and the final check would say
    // nothing about the second run.
    QFile::remove(target);
    FStub->Control(QStringLiteral("/_stub/fault?kind=wrongsize&path=/download/"));
    const TOutcome wrong
        = Run(std::make_unique<TDownloadFileOperation>(FConfig, url, target, 262144));
    EXPECT_EQ(wrong.ExitCode, -1);
    EXPECT_EQ(wrong.Info, QStringLiteral("Wrong size"));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ServiceQueriesTest, CancelMidDownload_Should_EndWith1223AtOnce_AndCloseTheConnection)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("GrabwireSetup.sh"));
    // Slows the answer so that the download is still running when the test cancels it; at full
    // speed it could finish first.
    FStub->Control(QStringLiteral("/_stub/fault?kind=slow&rate=20000&path=/download/"));
    QElapsedTimer timer;
    const TOutcome outcome = Run(
        std::make_unique<TDownloadFileOperation>(
            FConfig, FStub->URL(QStringLiteral("/download/GrabwireSetup.sh")), target, 262144),
        {}, [&](TDownloadFileOperation& AOp) {
            // Wait until bytes flow, then cancel as the menu window would.
            EXPECT_TRUE(test::WaitUntil([&] { return AOp.ProgressCount() > 0; }));
            // Started right before Cancel, so the time covers the cancelling and the end of the
            // operation but not the wait for the first bytes.
            timer.start();
            AOp.Cancel();
        });
    EXPECT_EQ(outcome.ExitCode, ERROR_CANCELLED);
    // 262144 bytes at 20000 per second would take 13 s.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(QFile::exists(target));
    // Shows from the server's side that the client dropped the connection instead of reading on to
    // the end.
    EXPECT_EQ(LastRequest()[QStringLiteral("outcome")].toString(), QStringLiteral("client-closed"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Cancel HTTP upload")));
}

TEST_F(ServiceQueriesTest, LoginSocial_Should_TakeTheAccount_AndNeverLogItsPassword)
{
    QString login;
    QString password;
    const TOutcome outcome
        = Run(std::make_unique<TLoginSocialOperation>(FConfig, QStringLiteral("testerkey")),
              std::function<void(TLoginSocialOperation&)>([&](TLoginSocialOperation& AOp) {
                  login = AOp.Response()->GetLogin();
                  password = AOp.Response()->GetPassword();
              }));
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(login, QStringLiteral("tester"));
    EXPECT_EQ(password, QStringLiteral("secret"));
    // Proves that the answer was logged at all; with an empty log the check for the missing
    // password would pass for nothing. The account still gets the real password, so masking
    // applies to the logged text alone.
    EXPECT_TRUE(Log().contains(QStringLiteral("TLoginSocialOperation.DoExecute.sResponse: ")));
    EXPECT_TRUE(Log().contains(QStringLiteral("<password>***</password>")));
    EXPECT_FALSE(Log().contains(QStringLiteral("secret")));
}

TEST_F(ServiceQueriesTest, LoginSocial_Should_EndWithMinusThree_When_TheKeyIsUnknown)
{
    // The key holds a query of its own. Sent unescaped, it would add a second key parameter with
    // the valid value testerkey; escaped, it is one unknown key and the operation ends with -3.
    const TOutcome outcome = Run(
        std::make_unique<TLoginSocialOperation>(FConfig, QStringLiteral("nobody&key=testerkey")));
    EXPECT_EQ(outcome.ExitCode, -3);
    EXPECT_FALSE(outcome.Info.isEmpty());
}

struct THostileQuery {
    const char* Name;
    const char* Fault;
    const char* Said; // what the failure must name
};

class HostileQueries : public ServiceQueriesTest,
                       public ::testing::WithParamInterface<THostileQuery> { };

TEST_P(HostileQueries, AnAnswerWithoutBounds_Should_EndTheQuerySoon_WithAClearError)
{
    FStub->Control(QString::fromLatin1(GetParam().Fault));
    SignIn(QStringLiteral("tester"), QStringLiteral("secret"));
    // A list from earlier, which a failed query must leave as it was.
    FConfig->SetUploadFolders(QStringLiteral("Kept"));
    // Built outside Run, because its limits have to be set before the operation starts. The
    // timeout of 1500 ms is what the Trickle row's text reports as 1.5 s.
    auto operation = std::make_unique<TGetFoldersOperation>(FConfig);
    // Small limits, so the test takes seconds.
    operation->Limits.QueryTimeoutMs = 1500;
    const TOutcome outcome = Run(std::move(operation));
    EXPECT_EQ(outcome.ExitCode, -1);
    EXPECT_TRUE(outcome.Exception.contains(QString::fromUtf8(GetParam().Said)))
        << outcome.Exception.toStdString();
    EXPECT_EQ(FConfig->GetUploadFolders(), QStringLiteral("Kept"));
    const QJsonObject request = LastRequest();
    EXPECT_EQ(request[QStringLiteral("outcome")].toString(), QStringLiteral("client-closed"));
    // The client stops at 1048576 bytes, but the server can send more before it notices, as
    // buffers in between fill up. The bound is therefore loose and shows just that the sending
    // stopped.
    EXPECT_LT(request[QStringLiteral("bytes_out")].toDouble(), 50e6);
}

// The size limit must hold whether or not the server announces a length, and for an answer that
// never ends. Trickle sends too slowly to reach it, so there the time limit has to act.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileQueries,
    ::testing::Values(THostileQuery{"Huge", "/_stub/fault?kind=huge",
                                    "The answer is larger than 1048576 bytes"},
                      THostileQuery{"HugeWithoutLength", "/_stub/fault?kind=huge&announce=0",
                                    "The answer is larger than 1048576 bytes"},
                      THostileQuery{"Endless", "/_stub/fault?kind=endless",
                                    "The answer is larger than 1048576 bytes"},
                      THostileQuery{"Trickle", "/_stub/fault?kind=trickle&interval=500",
                                    "The request was not complete within 1.5 s"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ServiceQueriesTest, ALongAnswer_Should_ReachTheLogOnlyInItsFirstKilobytes)
{
    // 300000 is below the limit of 1048576, so the size alone does not end the query and just the
    // log entry is cut. The entry names the full length, and the whole log stays under 20000
    // characters.
    FStub->Control(QStringLiteral("/_stub/fault?kind=huge&size=300000"));
    Run(std::make_unique<TGetFoldersOperation>(FConfig));
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("TGetFoldersOperation.DoExecute.sResponse: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("300000 characters in all")));
    EXPECT_LT(log.size(), 20000);
}

TEST_F(ServiceQueriesTest, ALongRefusal_Should_ReachTheMessageOnlyInItsFirstKilobytes)
{
    // A refusal is shown to the user as it came, and messages are logged: it is cut as well.
    FStub->Control(QStringLiteral("/_stub/fault?kind=raw&body=") + QString(20000, u'a'));
    const TOutcome outcome = Run(std::make_unique<TGetFoldersOperation>(FConfig));
    EXPECT_EQ(outcome.ExitCode, -1);
    // Text that is not XML becomes Info. Its first 4096 characters are kept, and with a total
    // below 4200 at most 103 remain for the note on the full length.
    EXPECT_TRUE(outcome.Info.startsWith(QString(4096, u'a')));
    EXPECT_LT(outcome.Info.size(), 4200);
    EXPECT_TRUE(outcome.Info.contains(QStringLiteral("20000 characters in all")));
}

TEST_F(ServiceQueriesTest, ADownloadFromAnotherHost_Should_NeverGetTheAccountsCredentials)
{
    // The other host asks for credentials, as the service's own pages do.
    SignIn(QStringLiteral("tester"), QStringLiteral("secret"));
    const int foreign = FStub->Control(QStringLiteral("/_stub/config"))
                            .object()[QStringLiteral("foreign_port")]
                            .toInt();
    ASSERT_GT(foreign, 0);
    QTemporaryDir dir;
    const TOutcome outcome = Run(std::make_unique<TDownloadFileOperation>(
        FConfig, QStringLiteral("http://127.0.0.1:%1/upload/?mode=getfolders").arg(foreign),
        dir.filePath(QStringLiteral("file")), 10));
    EXPECT_NE(outcome.ExitCode, 0);
    const QJsonArray requests = Requests();
    // Over an empty array the loop would check nothing and the test would pass.
    ASSERT_FALSE(requests.isEmpty());
    for (const QJsonValue& value : requests) {
        const QJsonObject request = value.toObject();
        EXPECT_EQ(request[QStringLiteral("listener")].toString(), QStringLiteral("foreign"));
        EXPECT_FALSE(
            request[QStringLiteral("auth")].toObject()[QStringLiteral("present")].toBool());
    }
    // The service's own address still gets them.
    ASSERT_EQ(Run(std::make_unique<TGetFoldersOperation>(FConfig)).ExitCode, 0);
    // Shows that the credentials were withheld because of the host and not because the sign-in had
    // no effect.
    EXPECT_TRUE(LastRequest()[QStringLiteral("auth")].toObject()[QStringLiteral("ok")].toBool());
}

TEST(ServiceAnswers, FolderListOf_Should_TakeTheFirstChildsText)
{
    EXPECT_EQ(FolderListOf(QStringLiteral("<xml><folders>A\tB</folders></xml>")),
              QStringLiteral("A\tB"));
    // An empty element gives an empty string and no error; in the next check the entity is decoded
    // to a plain ampersand.
    EXPECT_EQ(FolderListOf(QStringLiteral("<xml><folders/></xml>")), QString());
    EXPECT_EQ(FolderListOf(QStringLiteral("<xml><folders>Tom &amp; Jerry</folders></xml>")),
              QStringLiteral("Tom & Jerry"));
}

TEST(ServiceAnswers, MaskSecrets_Should_HideEveryPasswordElement)
{
    // The element name matches in any case, attributes are kept, and text outside the password
    // elements, such as the login, is untouched.
    EXPECT_EQ(
        MaskSecrets(QStringLiteral(
            "<xml><login>a</login><password>p1</password><PASSWORD x=\"1\">p2</PASSWORD></xml>")),
        QStringLiteral(
            "<xml><login>a</login><password>***</password><PASSWORD x=\"1\">***</PASSWORD></xml>"));
}

// A pattern masked the answers' passwords before the scan did: the text of each element it
// found, whatever the case, became "***".
TEST(ServiceAnswers, MaskSecrets_Should_HideWhatThePatternHid)
{
    // The two groups keep the tags while the text between them is replaced. The name must be
    // followed by white space or the closing bracket, so passwordx is no match. The opening tag
    // ends at its first closing bracket even inside quotes, so with the attribute x="a>b" the
    // masked text begins at b.
    const QRegularExpression pattern(QStringLiteral("(<password(?:\\s[^>]*)?>)[^<]*(</password>)"),
                                     QRegularExpression::CaseInsensitiveOption);
    // The expected results are not written down, as the pattern computes them; a new row needs
    // just its input. The rows probe places where a scan could differ: kinds of white space
    // including U+00A0 and U+0085, unclosed and nested tags, mixed case, and the long s, U+017F,
    // which Unicode case folding equates with s.
    const QStringList answers{
        QString(),
        QStringLiteral("<password>p</password>"),
        QStringLiteral("<password></password>"),
        QStringLiteral("<xml><password>p1</password><login>a</login><password>p2</password></xml>"),
        QStringLiteral("<password>p1</password><password>p2</password><password>p3</password>"),
        QStringLiteral("<password x=\"1\" y='2'>p</password>"),
        QStringLiteral("<password x=\"a>b\">p</password>"),
        QStringLiteral("<password x=<y>p</password>"),
        QStringLiteral("<password <password>p</password>"),
        QStringLiteral("<password >p</password>"),
        QStringLiteral("<password\tx=\"1\">p</password>"),
        QStringLiteral("<password\n>p</password>"),
        QStringLiteral("<password\r\nx=\"1\">p</password>"),
        QStringLiteral("<password\v>p</password>"),
        QStringLiteral("<password\f>p</password>"),
        QStringLiteral("<password\u00a0x=\"1\">p</password>"),
        QStringLiteral("<password\u0085>p</password>"),
        QStringLiteral("<password\u2003>p</password>"),
        QStringLiteral("<password/>"),
        QStringLiteral("<password />p</password>"),
        QStringLiteral("<passwordx>p</passwordx>"),
        QStringLiteral("<passwordx>p</password>"),
        QStringLiteral("<passwordpassword>p</password>"),
        QStringLiteral("<pass>p</pass><password>q</password>"),
        QStringLiteral("< password>p</password>"),
        QStringLiteral("<<password>p</password>"),
        QStringLiteral("<password>p"),
        QStringLiteral("<password>p</pass"),
        QStringLiteral("<password>p</password"),
        QStringLiteral("<password>p</password >"),
        QStringLiteral("<password>p</passwordx>"),
        QStringLiteral("<password>p</password></password>"),
        QStringLiteral("<password>"),
        QStringLiteral("<password"),
        QStringLiteral("<password "),
        QStringLiteral("<password x"),
        QStringLiteral("</password>"),
        QStringLiteral("<password>a<b>c</password>"),
        QStringLiteral("<password>a<b>c</password><password>d</password>"),
        QStringLiteral("<password><password>p</password>"),
        QStringLiteral("<password>p<password>q</password>"),
        QStringLiteral("<password>p</password><password>q"),
        QStringLiteral("<password>a>b</password>"),
        QStringLiteral("<password>\n\tp\r\n</password>"),
        QStringLiteral("<PaSsWoRd>p</pAsSwOrD>"),
        QStringLiteral("<PASSWORD x=\"1\">p</password>"),
        QStringLiteral("<password>p</PASSWORD>"),
        QStringLiteral("<pa\u017f\u017fword>p</password>"),
        QStringLiteral("<password>p</PA\u017f\u017fWORD>"),
        QStringLiteral("<password>p\u00fc\U0001F600</password>"),
        QStringLiteral("<xml><login>a</login><password>p</password>"),
        QStringLiteral("<xml><login>a</login><password>p</password>\n"),
        QStringLiteral("<xml><login>a</login><password x=\"1\">p</PASSWORD>"),
        QStringLiteral("text before<password>p</password>text after"),
    };
    for (const QString& answer : answers) {
        // replace works in place, so it gets a copy and answer stays whole for the failure
        // message.
        EXPECT_EQ(MaskSecrets(answer),
                  QString(answer).replace(pattern, QStringLiteral("\\1***\\2")))
            << std::unique_ptr<char[]>(QTest::toPrettyUnicode(answer)).get();
    }
}

} // namespace
