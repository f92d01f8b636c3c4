/*
 * Exercises the HTTP and FTP clients and the address checks, with real sockets to servers on the
 * loopback interface. The fixture shares those servers within a suite and gives each test a fresh
 * event recorder; a client built with the recorder reports its progress there, and the test
 * examines the order afterwards. With Apart set, a request runs in a helper program instead of
 * this process. The helper's command is process-wide state, so SetTransferHelper must come before
 * the request, and an empty command afterwards keeps it from reaching later tests.
 */
#include "LoopbackServers.h"
#include "TestEnvironment.h"
#include "Utils/TransferHelper.h"
#include "Utils/WebClient.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace grabwire;

namespace {

// The transfer notifications, in order, as "begin write 1234", "work read 10", "end read".
class TRecordedEvents : public IWebClientEvents {
public:
    void IdWorkBegin(TWorkMode AMode, int64_t AMax) override
    {
        Events.push_back({AMode, 'b', AMax});
    }
    void IdWork(TWorkMode AMode, int64_t ACount) override
    {
        Events.push_back({AMode, 'w', ACount});
    }
    void IdWorkEnd(TWorkMode AMode) override { Events.push_back({AMode, 'e', 0}); }

    // Kind is 'b' for begin, 'w' for work and 'e' for end. Value holds the announced maximum for
    // 'b', the running count for 'w', and a plain 0 for 'e'.
    struct TEvent {
        TWorkMode Mode;
        char Kind;
        int64_t Value;
    };
    std::vector<TEvent> Events;

    // The events of one direction must be: one begin, counts that never fall, one end.
    void ExpectWellFormed(TWorkMode AMode, int64_t AExpectedMax) const
    {
        int begins = 0;
        int ends = 0;
        // Starts below any real count, so a first report of 0 passes the not-falling check.
        // Without a work event it stays at -1, and the final comparison then fails even for an
        // expected size of 0.
        int64_t last = -1;
        for (const TEvent& e : Events) {
            if (e.Mode != AMode) {
                continue;
            }
            if (e.Kind == 'b') {
                ++begins;
                EXPECT_EQ(e.Value, AExpectedMax);
            } else if (e.Kind == 'w') {
                EXPECT_EQ(begins, 1) << "work before begin";
                EXPECT_GE(e.Value, last);
                last = e.Value;
            } else {
                ++ends;
            }
        }
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(last, AExpectedMax);
    }
};

// Shares one set of servers among the tests of a suite. GoogleTest builds a new fixture object for
// each test, so FEvents starts empty, while the static GServers outlives the tests. Suites derived
// from this class inherit the two static functions, so each of them starts and ends its own
// servers through the same pointer.
class WebClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GServers = new test::TLoopbackServers(); }
    static void TearDownTestSuite()
    {
        delete GServers;
        GServers = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(GServers->Ready()); }

    static test::TLoopbackServers* GServers;
    TRecordedEvents FEvents;
};

test::TLoopbackServers* WebClientTest::GServers = nullptr;

TEST_F(WebClientTest, Get_Should_SendTheUserAgentAndBasicCredentialsWithTheFirstRequest)
{
    THttpClient client(&FEvents);
    client.UserAgent = QStringLiteral("GrabwyreUTF1.0.0.1");
    client.BasicUser = QStringLiteral("677565737");
    client.BasicPassword = QStringLiteral("ABC");
    client.CredentialsOrigin = GServers->HttpURL(QStringLiteral("/"));
    // The /echo page gives the request's headers back as lines of text, so the answer shows what
    // was really sent.
    const QString answer
        = QString::fromUtf8(client.Get(GServers->HttpURL(QStringLiteral("/echo"))));
    EXPECT_TRUE(answer.contains(QStringLiteral("User-Agent: GrabwyreUTF1.0.0.1\n")));
    EXPECT_TRUE(answer.contains(QStringLiteral("Authorization: Basic ")
                                + QString::fromLatin1(QByteArray("677565737:ABC").toBase64())
                                + u'\n'));
}

TEST_F(WebClientTest, Get_Should_ReportTheDownloadFromZeroToItsAnnouncedSize)
{
    THttpClient client(&FEvents);
    const QByteArray body = client.Get(GServers->HttpURL(QStringLiteral("/bytes/300000")));
    EXPECT_EQ(body.size(), 300000);
    FEvents.ExpectWellFormed(wmRead, 300000);
}

TEST_F(WebClientTest, PostMultipart_Should_SendTheFieldsInOrder_AndReportUploadThenAnswer)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(200000, 'p'));
    // Closed before the request, so that no bytes are still in the buffer when the client reads
    // the file by its name.
    out.close();

    THttpClient client(&FEvents);
    const QString answer = QString::fromUtf8(
        client.PostMultipart(GServers->HttpURL(QStringLiteral("/echo")),
                             {{QStringLiteral("file"),
                               {},
                               file,
                               QStringLiteral("clip.png"),
                               QStringLiteral("image/png"),
                               {}},
                              {QStringLiteral("caption"),
                               QByteArray("Fenster – Titel"),
                               {},
                               {},
                               QStringLiteral("text/plain"),
                               QStringLiteral("utf-8")},
                              {QStringLiteral("expire"), QByteArray("7"), {}, {}, {}, {}}}));

    const qsizetype fileAt = answer.indexOf(QStringLiteral("name=\"file\"; filename=\"clip.png\""));
    const qsizetype captionAt = answer.indexOf(QStringLiteral("name=\"caption\""));
    const qsizetype expireAt = answer.indexOf(QStringLiteral("name=\"expire\""));
    // A missing text gives -1, so this check proves that the file part is there, and each later
    // one proves both that its part is present and that it follows the one before.
    EXPECT_GE(fileAt, 0);
    EXPECT_GT(captionAt, fileAt);
    EXPECT_GT(expireAt, captionAt);
    EXPECT_TRUE(answer.contains(QStringLiteral("Content-Type: text/plain; charset=utf-8")));
    EXPECT_TRUE(answer.contains(QStringLiteral("Fenster – Titel")));

    // The request body first, then the answer, each from its start.
    ASSERT_FALSE(FEvents.Events.empty());
    EXPECT_EQ(FEvents.Events.front().Mode, wmWrite);
    const auto firstRead = std::find_if(FEvents.Events.begin(), FEvents.Events.end(),
                                        [](const auto& e) { return e.Mode == wmRead; });
    ASSERT_NE(firstRead, FEvents.Events.end());
    EXPECT_EQ(firstRead->Kind, 'b');
    EXPECT_TRUE(std::none_of(firstRead, FEvents.Events.end(),
                             [](const auto& e) { return e.Mode == wmWrite; }));
    // Multipart headers and boundaries add to the size, so the total is taken from the begin
    // event. The counts must then reach it, and it must exceed the 200000 bytes of the file alone.
    int64_t sent = 0;
    for (const auto& e : FEvents.Events) {
        if (e.Mode == wmWrite && e.Kind == 'b') {
            sent = e.Value;
        }
    }
    FEvents.ExpectWellFormed(wmWrite, sent);
    EXPECT_GT(sent, 200000);
}

TEST_F(WebClientTest, Abort_Should_EndABlockedTransferAtOnce)
{
    // In this process, and in the transfer helper (this test program, started as the program
    // starts itself).
    SetTransferHelper({QByteArrayLiteral("/proc/self/exe"), TransferHelperArgument});
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "in the helper" : "in this process");
        THttpClient client(&FEvents);
        client.Apart = apart;
        // Calls Abort from another thread while Get is blocked in this one. The thread holds the
        // client by reference, so it must be joined before the client goes out of scope at the end
        // of the loop body.
        std::thread canceller([&client] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            client.Abort();
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_THROW(client.Get(GServers->HttpURL(QStringLiteral("/slow"))), EWebClientError);
        // EXPECT_THROW does not leave the function when it fails, so the join is reached in either
        // case. Destroying a thread that is still joinable would end the whole program.
        canceller.join();
        // The server would trickle for 30 s; a closed socket or an ended helper ends the wait
        // long before that.
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_FALSE(client.Connected());
        // An abort is final for its client: a later Get must fail too, even for a page that would
        // answer at once.
        EXPECT_THROW(client.Get(GServers->HttpURL(QStringLiteral("/echo"))), EWebClientError);
    }
    SetTransferHelper({});
}

TEST_F(WebClientTest, Get_Should_RaiseTheStatus_When_TheServerAnswersWithAnError)
{
    THttpClient client(nullptr);
    try {
        client.Get(GServers->HttpURL(QStringLiteral("/missing")));
        FAIL() << "no error";
    } catch (const EHTTPProtocolError& E) {
        EXPECT_EQ(E.ResponseCode(), 404);
    }
}

TEST_F(WebClientTest, Get_Should_RaiseAClearError_When_NothingListens)
{
    THttpClient client(nullptr);
    try {
        client.Get(QStringLiteral("http://127.0.0.1:1/"));
        FAIL() << "no error";
    } catch (const EWebClientError& E) {
        EXPECT_FALSE(E.Message().isEmpty());
    }
}

TEST_F(WebClientTest, GetToDevice_Should_StreamTheAnswer_AndGiveTheAnnouncedSize)
{
    THttpClient client(nullptr);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(client.GetToDevice(GServers->HttpURL(QStringLiteral("/bytes/5000")), buffer), 5000);
    EXPECT_EQ(buffer.data(), QByteArray(5000, 'b'));
}

TEST_F(WebClientTest, Credentials_Should_GoOnlyToTheirOwnOrigin)
{
    const QString port = GServers->HttpURL({}).section(u':', -1);
    const struct {
        const char* Name;
        QString Origin;
        QString Address;
        bool Sent;
    } cases[] = {
        {"SameOrigin", GServers->HttpURL(QStringLiteral("/")),
         GServers->HttpURL(QStringLiteral("/echo")), true},
        // The same server by another name is another origin.
        {"OtherHostName", GServers->HttpURL(QStringLiteral("/")),
         QStringLiteral("http://localhost:%1/echo").arg(port), false},
        {"NoOrigin", QString(), GServers->HttpURL(QStringLiteral("/echo")), false},
        // A user name in the address does not make it the origin's.
        {"UserInfoLookalike", QStringLiteral("http://localhost:%1/").arg(port),
         QStringLiteral("http://localhost:%1@127.0.0.1:%1/echo").arg(port), false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Name);
        THttpClient client(nullptr);
        client.BasicUser = QStringLiteral("6775657374");
        client.BasicPassword = QStringLiteral("6775657374");
        client.CredentialsOrigin = one.Origin;
        const QString answer = QString::fromUtf8(client.Get(one.Address));
        // Proves that the echo arrived; without it, an empty answer would pass the cases that
        // expect no credentials.
        EXPECT_TRUE(answer.contains(QStringLiteral("Host: ")));
        EXPECT_EQ(
            answer.contains(QStringLiteral("Authorization: Basic ")
                            + QString::fromLatin1(QByteArray("6775657374:6775657374").toBase64())),
            one.Sent)
            << answer.toStdString();
    }
}

// The pairs cover what a plain text comparison gets wrong. Port 80 is the default for http and
// host names ignore case, so different spellings match, while a longer host name or an address
// inside a query does not. Two empty strings are equal as text, yet share no origin.
TEST(WebAddresses, SameOrigin_Should_CompareSchemeHostAndPort)
{
    const struct {
        const char* First;
        const char* Second;
        bool Same;
    } cases[] = {
        {"http://grabwire.test/", "http://grabwire.test/upload/?mode=getfolders", true},
        {"http://grabwire.test/", "http://GRABWIRE.test:80/qr/a.png", true},
        {"http://grabwire.test:8080/", "http://grabwire.test/", false},
        {"http://grabwire.test/", "https://grabwire.test/", false},
        {"http://grabwire.test/", "http://grabwire.test.evil/", false},
        {"http://grabwire.test/", "http://evil.test/?http://grabwire.test/", false},
        {"http://grabwire.test/", "not an address", false},
        {"", "", false},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(SameOrigin(QString::fromUtf8(one.First), QString::fromUtf8(one.Second)), one.Same)
            << one.First << " " << one.Second;
    }
}

// Capitals in the scheme and blanks around the address are accepted. The refused strings have
// another scheme, no host, or no scheme at all.
TEST(WebAddresses, IsWebAddress_Should_TakeOnlyHttpAndHttpsLinksWithAHost)
{
    for (const char* good : {"http://grabwire.test/f/abc", "https://grabwire.test/f/abc?x=1",
                             "HTTP://grabwire.test/", " http://127.0.0.1:8080/g/x "}) {
        EXPECT_TRUE(IsWebAddress(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"javascript:alert(document.cookie)", "file:///etc/passwd",
                            "smb://host/share", "ftp://host/file", "data:text/html,<b>x</b>",
                            "http:///no-host", "/f/abc", "", "grabwire.test/f/abc"}) {
        EXPECT_FALSE(IsWebAddress(QString::fromUtf8(bad))) << bad;
    }
}

TEST_F(WebClientTest, AnAnswerAboveTheLimit_Should_BeRefusedClearly)
{
    THttpClient client(nullptr);
    // The limit itself is still allowed: 300000 bytes are refused, exactly 100000 are accepted.
    // Both requests use the same client, so a refused answer, unlike an abort, must leave it
    // usable.
    client.MaxAnswerBytes = 100000;
    try {
        client.Get(GServers->HttpURL(QStringLiteral("/bytes/300000")));
        FAIL() << "no error";
    } catch (const EWebClientError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("larger than 100000 bytes")))
            << E.Message().toStdString();
    }
    // Up to the limit the answer is whole.
    EXPECT_EQ(client.Get(GServers->HttpURL(QStringLiteral("/bytes/100000"))).size(), 100000);
}

TEST_F(WebClientTest, AGetThatTrickles_Should_EndAtItsDeadline)
{
    // The server sends a byte every 100 ms, which no stall rule would ever catch.
    THttpClient client(nullptr);
    // The deadline covers the whole request, not the pause between bytes: about seven bytes arrive
    // in 700 ms and the Get still fails. The error gives the time in seconds, hence 0.7.
    client.RequestTimeoutMs = 700;
    try {
        client.Get(GServers->HttpURL(QStringLiteral("/slow")));
        FAIL() << "no error";
    } catch (const EWebClientError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("not complete within 0.7 s")))
            << E.Message().toStdString();
    }
    EXPECT_FALSE(client.Connected());
}

// The transfer helper is this test program, started as the program starts itself.
class ApartGetTest : public WebClientTest {
protected:
    void SetUp() override
    {
        WebClientTest::SetUp();
        SetTransferHelper({QByteArrayLiteral("/proc/self/exe"), TransferHelperArgument});
    }
    void TearDown() override { SetTransferHelper({}); }
};

// What a Get of AAddress gives: the answer, or the words of the error (an HTTP error with its
// status).
QString Outcome(THttpClient& AClient, const QString& AAddress)
{
    // Turns answers and errors alike into one prefixed string, so that two requests can be
    // compared with a single equality. Catch clauses are tried in order, and the first one is the
    // one that keeps the status.
    try {
        return QStringLiteral("answer: ") + QString::fromUtf8(AClient.Get(AAddress));
    } catch (const EHTTPProtocolError& E) {
        return QStringLiteral("status %1: %2").arg(E.ResponseCode()).arg(E.Message());
    } catch (const EWebClientError& E) {
        return QStringLiteral("error: ") + E.Message();
    }
}

// Sends each request twice with the same settings, once from here and once through the helper, and
// compares the outcomes. The helper must therefore honour the settings used here and hand back
// answers, statuses and error words unchanged.
TEST_F(ApartGetTest, TheHelper_Should_AnswerAndFailAsThisProcessDoes)
{
    const struct {
        const char* Name;
        QString Address;
        const char* Expected; // the start of the outcome
        // Whether the whole outcome is the same: libcurl's own words hold timings.
        bool Exact = true;
        int64_t MaxAnswerBytes = 1048576;
        int RequestTimeoutMs = 30000;
    } cases[] = {
        {"HeadersAndCredentials", GServers->HttpURL(QStringLiteral("/echo")),
         "answer: Host: 127.0.0.1:"},
        {"LargeAnswer", GServers->HttpURL(QStringLiteral("/bytes/100000")), "answer: bbb"},
        {"Missing", GServers->HttpURL(QStringLiteral("/missing")), "status 404: HTTP/1.1 404"},
        {"AboveTheLimit", GServers->HttpURL(QStringLiteral("/bytes/300000")),
         "error: The answer is larger than 100000 bytes", true, 100000},
        {"Trickles", GServers->HttpURL(QStringLiteral("/slow")),
         "error: The request was not complete within 0.7 s (", false, 1048576, 700},
        {"NothingListens", QStringLiteral("http://127.0.0.1:1/"), "error: ", false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Name);
        QString outcomes[2];
        for (const bool apart : {false, true}) {
            THttpClient client(nullptr);
            client.Apart = apart;
            client.UserAgent = QStringLiteral("GrabwyreUTF1.0.0.1");
            client.BasicUser = QStringLiteral("677565737");
            client.BasicPassword = QStringLiteral("ABC");
            client.CredentialsOrigin = GServers->HttpURL(QStringLiteral("/"));
            client.MaxAnswerBytes = one.MaxAnswerBytes;
            client.RequestTimeoutMs = one.RequestTimeoutMs;
            outcomes[apart ? 1 : 0] = Outcome(client, one.Address);
        }
        // Both outcomes must start as expected, so two equal but wrong ones do not pass. The
        // failure text is cut to 200 characters because an answer can have 100000.
        for (const QString& outcome : outcomes) {
            EXPECT_TRUE(outcome.startsWith(QLatin1String(one.Expected)))
                << outcome.left(200).toStdString();
        }
        if (one.Exact) {
            EXPECT_EQ(outcomes[1], outcomes[0]);
        }
    }
}

// A command can fail as a helper in three ways here: it cannot be started, it ends with success
// but without an answer, or it ends with an error. In the last case, what the program wrote to its
// error output becomes part of the message.
TEST_F(WebClientTest, AHelperThatIsNotOne_Should_FailClearly)
{
    const struct {
        const char* Name;
        std::vector<QByteArray> Command;
        const char* Words;
    } cases[] = {
        {"Missing", {QByteArrayLiteral("/nonexistent/grabwire")}, "could not be started"},
        {"AnswersNothing", {QByteArrayLiteral("/bin/true")}, "failed (exit code 0)"},
        {"Fails",
         {QByteArrayLiteral("/bin/sh"), QByteArrayLiteral("-c"),
          QByteArrayLiteral("echo broken >&2; exit 4")},
         "failed (exit code 4): broken"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Name);
        SetTransferHelper(one.Command);
        THttpClient client(nullptr);
        client.Apart = true;
        try {
            client.Get(GServers->HttpURL(QStringLiteral("/echo")));
            // Unlike FAIL, this does not return, so the remaining cases still run and the helper
            // command is cleared after the loop.
            ADD_FAILURE() << "no error";
        } catch (const EWebClientError& E) {
            EXPECT_TRUE(E.Message().contains(QLatin1String(one.Words)))
                << E.Message().toStdString();
        }
    }
    SetTransferHelper({});
    // Without a helper the request runs here.
    THttpClient client(nullptr);
    client.Apart = true;
    EXPECT_FALSE(client.Get(GServers->HttpURL(QStringLiteral("/echo"))).isEmpty());
}

class FtpClientTest : public WebClientTest, public ::testing::WithParamInterface<bool> { };

TEST_P(FtpClientTest, Put_Should_StoreTheFileInTheFolder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("local.bin"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray content(100000, '\0');
    // Since 7 is odd, its multiples modulo 256 run through all 256 byte values. Index 38 gives
    // 266, stored as 10 (line feed), and index 75 gives 525, stored as 13 (carriage return).
    for (int i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7); // binary: a text-mode transfer would change it
    }
    out.write(content);
    out.close();

    TFtpClient client(&FEvents);
    client.Host = GServers->FtpHost();
    client.Passive = GetParam();
    client.User = QStringLiteral("tester");
    client.Password = QStringLiteral("secret");
    // Host and login must be set before Connect, and ChangeDir must come before Put, which gets a
    // bare name and stores it in the current folder.
    client.Connect();
    client.ChangeDir(QStringLiteral("/incoming/"));
    // Both modes store into the same server folder, so each has its own name; a file left by one
    // run cannot pass for the other's.
    const QString name = QStringLiteral("clip-%1.bin").arg(GetParam() ? "passive" : "active");
    client.Put(file, name);
    EXPECT_EQ(test::ReadAll(GServers->FtpRoot() + QStringLiteral("/incoming/") + name), content);
    FEvents.ExpectWellFormed(wmWrite, content.size());
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpClientTest, ::testing::Values(true, false),
                         ::grabwire::test::TCaseName());

TEST_F(WebClientTest, Ftp_Should_Fail_When_ThePasswordIsWrongOrTheFolderMissing)
{
    TFtpClient client(nullptr);
    client.Host = GServers->FtpHost();
    client.User = QStringLiteral("tester");
    client.Password = QStringLiteral("wrong");
    EXPECT_THROW(client.Connect(), EWebClientError);

    // The same client is used again after the refused login, so a failed Connect must leave it
    // able to connect with the right password.
    client.Password = QStringLiteral("secret");
    client.Connect();
    EXPECT_THROW(client.ChangeDir(QStringLiteral("/no/such/folder")), EWebClientError);
}

} // namespace
