// The desktop notifier and the tray's balloons against a stand-in notification service on a
// private bus of each test: what each Notify call carries, the order and replacement of notices,
// the way back where the service is missing or refuses, and the clicks the service reports.

#include "Platform/DesktopNotifier.h"

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "Classes/Localizer.h"
#include "UI/TrayIcon.h"
#include "Utils/Localizer.h"
#include "unit/UI/UrlCatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

namespace grabwire {
namespace {

// The same string serves as the bus name the service owns and as the interface of its signals, so
// SendActionInvoked passes it where createSignal takes an interface.
const QString kService = QLatin1String(NotificationService);
const QString kPath = QLatin1String(NotificationPath);
// The key under which a service reports a click on the notice itself. In the Actions list it
// stands before its label, as in "default", "Open".
const QString kDefault = QStringLiteral("default");

// A bus daemon of the test's own. Its configuration names no service folders: the machine's own
// notification service is started on demand from those, and no test may ever reach it.
class TPrivateBus {
public:
    // Writes the configuration, starts the daemon and reads the address it prints. A failure at
    // any of these steps leaves FAddress empty; nothing is thrown, and the fixture's SetUp turns
    // it into a test failure through Running().
    TPrivateBus()
    {
        const QString config = FFolder.path() + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        // The socket is made inside the test's own folder. The policy lets every connection own
        // names and reach every other one, because here the notifier, the service and the
        // strangers are all ordinary connections of one user.
        file.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC"
                           " \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:tmpdir=%1</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\"/>\n"
                           "    <allow receive_sender=\"*\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                .arg(FFolder.path())
                .toUtf8());
        // Closing flushes QFile's buffer, so the daemon started next reads the whole
        // configuration.
        file.close();
        // With --nofork the daemon stays the child process itself, so stopping the child ends the
        // bus. --print-address=1 writes the address to descriptor 1, the standard output that
        // ReadLine reads below.
        FDaemon = std::make_unique<test::TChildProcess>(
            QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
            QStringList{QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--config-file=") + config});
        if (FDaemon->Started()) {
            FAddress = QString::fromUtf8(FDaemon->ReadLine(10000).trimmed());
        }
    }
    ~TPrivateBus()
    {
        // Qt keeps named connections in a table for the whole process, where they would outlive
        // this object. The names are dropped here, and the members go afterwards in reverse order:
        // the daemon first, then the folder with its configuration.
        for (const QString& name : FNames) {
            QDBusConnection::disconnectFromBus(name);
        }
    }
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    // Tells only whether an address was read at the start. Stop() does not clear it, so it stays
    // true after the bus has gone.
    bool Running() const { return !FAddress.isEmpty(); }
    // The bus goes away under its connections, as when the session ends.
    void Stop() { FDaemon->Stop(); }

    // A connection of its own, as another process on the bus would have.
    QDBusConnection Connect()
    {
        // connectToBus hands back the existing connection when a name is already in use. The
        // counter is static, so it runs on through all the buses of the process and no test is
        // given a connection to an earlier test's daemon.
        static int counter = 0;
        const QString name = QStringLiteral("grabwire-notifier-test-%1").arg(++counter);
        FNames.append(name);
        return QDBusConnection::connectToBus(FAddress, name);
    }

private:
    // Declared before FDaemon, so that the folder is removed only after the daemon has been
    // destroyed.
    QTemporaryDir FFolder;
    std::unique_ptr<test::TChildProcess> FDaemon;
    QString FAddress;
    QStringList FNames;
};

// Sends a click as a broadcast: the signal names no receiver and reaches each connection that
// listens for it. The bus itself stamps the sender from ABus, so the same id and key can come from
// the service or from a stranger, and only the sender tells them apart.
void SendActionInvoked(const QDBusConnection& ABus, uint AId, const QString& AKey)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    signal << AId << AKey;
    ABus.send(signal);
}

// One Notify call as the service received it, and the id it answered (0: refused).
struct TNotifyCall {
    QString AppName;
    // 0 asks for a new notice; any other value is the id of the notice this one takes the place
    // of.
    uint ReplacesId = 0;
    QString AppIcon;
    QString Summary;
    QString Body;
    QStringList Actions;
    QVariantMap Hints;
    int ExpireTimeout = 0;
    // Not an argument of the call: Notify fills it in. It stays 0 for held notices as well as for
    // refused ones.
    uint Answer = 0;
};

// The desktop's notification service as the notifier sees it: it lists its capabilities, keeps
// every Notify call, answers ids (the same one again when asked to replace, like most servers,
// or a fresh one) or refuses the notices named in Refused, and reports clicks.
class TNotificationService final : public QObject, public QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The object can be called at its path from here on, but the bus name is taken only by
    // Register(). Between the two, a call addressed to the name finds no owner, which is how the
    // tests have a bus without the service.
    TNotificationService(QDBusConnection ABus, QStringList ACapabilities)
        : FBus(std::move(ABus))
        , FCapabilities(std::move(ACapabilities))
    {
        FBus.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
    }
    ~TNotificationService() override
    {
        // Gives up the name, so the bus announces that its owner has gone. The connection itself
        // stays open, which lets a test go on sending from it as the former owner.
        FBus.unregisterService(kService);
        FBus.unregisterObject(kPath);
    }
    TNotificationService(const TNotificationService&) = delete;
    TNotificationService& operator=(const TNotificationService&) = delete;

    // False when another connection owns the name already; the name is not queued for.
    bool Register() { return FBus.registerService(kService); }
    void InvokeAction(uint AId, const QString& AKey) { SendActionInvoked(FBus, AId, AKey); }

    std::vector<TNotifyCall> Calls;
    // Refused and Held are matched against the summary, so a test picks a notice by its title. A
    // title in both lists is held.
    QStringList Refused;
    // Notices taken but never answered, as by a service that hangs.
    QStringList Held;
    // True answers a replacing call with the id it replaces, false with the next fresh id. Tests
    // that must tell an earlier notice from the shown one by id set it to false.
    bool SameIdOnReplace = true;

public Q_SLOTS:
    QStringList GetCapabilities() { return FCapabilities; }

    // QtDBus chooses the slot by its name and argument types, so these eight parameters have to
    // keep the types and the order of the standard Notify call. A call with other types would be
    // answered with an error and never show up in Calls.
    uint Notify(const QString& AAppName, uint AReplacesId, const QString& AAppIcon,
                const QString& ASummary, const QString& ABody, const QStringList& AActions,
                const QVariantMap& AHints, int AExpireTimeout)
    {
        TNotifyCall call{AAppName, AReplacesId, AAppIcon,       ASummary, ABody,
                         AActions, AHints,      AExpireTimeout, 0};
        if (Held.contains(ASummary)) {
            // A delayed reply keeps QtDBus from sending the return value. Nothing else is sent
            // either, so the caller's request stays open until it times out or the connection is
            // lost.
            setDelayedReply(true);
        } else if (Refused.contains(ASummary)) {
            // Without the delayed reply the returned 0 would go out as an ordinary answer too;
            // this way the error is the only reply.
            setDelayedReply(true);
            connection().send(
                message().createErrorReply(QDBusError::Failed, QStringLiteral("Too many notices")));
        } else {
            // The first notice gets 41. A second one that replaces 41 gets 41 again, or 42 when
            // SameIdOnReplace is false. Held and refused notices use up no id.
            call.Answer = AReplacesId != 0 && SameIdOnReplace ? AReplacesId : ++FLastId;
        }
        // Held and refused calls are kept too, so the indexes in Calls follow the order in which
        // the notices arrived, whatever became of them.
        Calls.push_back(call);
        return call.Answer;
    }

private:
    QDBusConnection FBus;
    QStringList FCapabilities;
    // Ids start well above 1, so that no small constant passes for one by chance.
    uint FLastId = 40;
};

// Counts the ActionInvoked signals that reach a connection from any sender: once it has seen
// one, the notifier on the same connection has been handed it too.
class TActionProbe final : public QObject {
    Q_OBJECT

public:
    int Seen = 0;

public Q_SLOTS:
    void ActionInvoked(uint /*AId*/, const QString& /*AKey*/) { ++Seen; }
};

// Sets the fields most tests share. Icon and Clickable keep the defaults of TDesktopNotice, and a
// test that depends on them sets them itself.
TDesktopNotice Notice(const QString& ATitle, const QString& AText = QStringLiteral("text"))
{
    TDesktopNotice notice;
    notice.Title = ATitle;
    notice.Text = AText;
    notice.ClickLabel = QStringLiteral("Open");
    notice.TimeoutMs = 8000;
    return notice;
}

// Joins the fields into one line, so that a single comparison covers them all and a failure prints
// readable text. A clickable notice "first" gives first|text|, the icon's number, then
// |clickable|Open|8000.
std::string Describe(const TDesktopNotice& ANotice)
{
    return (ANotice.Title + u'|' + ANotice.Text + u'|'
            + QString::number(static_cast<int>(ANotice.Icon)) + u'|'
            + (ANotice.Clickable ? QStringLiteral("clickable") : QStringLiteral("plain")) + u'|'
            + ANotice.ClickLabel + u'|' + QString::number(ANotice.TimeoutMs))
        .toStdString();
}

// Keeps the order, so comparing two results checks the sequence as well as the contents.
std::vector<std::string> Describe(const std::vector<TDesktopNotice>& ANotices)
{
    std::vector<std::string> described;
    described.reserve(ANotices.size());
    for (const TDesktopNotice& notice : ANotices) {
        described.push_back(Describe(notice));
    }
    return described;
}

std::vector<QString> Summaries(const std::vector<TNotifyCall>& ACalls)
{
    std::vector<QString> summaries;
    summaries.reserve(ACalls.size());
    for (const TNotifyCall& call : ACalls) {
        summaries.push_back(call.Summary);
    }
    return summaries;
}

// Gives each test its own bus, with the notifier and the service on two connections as if they
// were two processes. Both objects live in the test's thread, so their slots run only while the
// test processes events; between two Show calls in a row neither of them can react.
class TBusFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a bus that is not there. The connections were already made by the member initializers;
        // with no bus they are merely unconnected.
        ASSERT_TRUE(FBus.Running()) << "dbus-daemon did not start";
        ASSERT_TRUE(FClientBus.isConnected());
        ASSERT_TRUE(FServiceBus.isConnected());
    }
    void TearDown() override
    {
        // FHandedBack and FClicks are declared after FNotifier and so would be destroyed before
        // it, while its signals still write to them. Ending the notifier here avoids that, and it
        // also goes before the service, so it does not react to the name being given up.
        FNotifier.reset();
        FService.reset();
    }

    // The stand-in on its own connection; ARegister false leaves the bus without the service.
    TNotificationService& StartService(const QStringList& ACapabilities, bool ARegister = true)
    {
        FService = std::make_unique<TNotificationService>(FServiceBus, ACapabilities);
        if (ARegister) {
            EXPECT_TRUE(FService->Register());
        }
        return *FService;
    }

    TDesktopNotifier& StartNotifier()
    {
        // The notifier is returned with both signals already connected, so nothing it reports
        // after the first Show is missed. The connections last as long as the notifier does.
        FNotifier = std::make_unique<TDesktopNotifier>(FClientBus);
        QObject::connect(FNotifier.get(), &TDesktopNotifier::Unavailable,
                         [this](const TDesktopNotice& ANotice) { FHandedBack.push_back(ANotice); });
        QObject::connect(FNotifier.get(), &TDesktopNotifier::Clicked, [this] { ++FClicks; });
        return *FNotifier;
    }

    // Counts in AProbe every ActionInvoked signal that reaches the notifier's connection.
    void Listen(TActionProbe& AProbe)
    {
        // The empty sender name accepts the signal from every connection, strangers included. A
        // fatal assertion leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(FClientBus.connect(QString(), kPath, kService, QStringLiteral("ActionInvoked"),
                                       &AProbe, SLOT(ActionInvoked(uint, QString))));
        // The probe's match is in place on the bus once the bus has answered a later call.
        const QDBusMessage pong = FClientBus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        ASSERT_EQ(pong.type(), QDBusMessage::ReplyMessage) << pong.errorMessage().toStdString();
    }

    // Shows ANotice and waits until the service has it; the call as the service received it.
    TNotifyCall ShowAndReceive(const TDesktopNotice& ANotice)
    {
        // The count is taken before Show because earlier calls may be in the list. The last call
        // is what gets returned, so no other notice may be on its way. The notifier may not have
        // seen the answer yet; tests that need it wait for ShownId afterwards.
        const size_t before = FService->Calls.size();
        FNotifier->Show(ANotice);
        if (!test::WaitUntil([&] { return FService->Calls.size() > before; })) {
            // The function returns a value, so a fatal assertion cannot be used. It records the
            // failure and returns an empty call, and the caller's checks go on with that.
            ADD_FAILURE() << "the service never received " << Describe(ANotice);
            return {};
        }
        return FService->Calls.back();
    }

    // Has to be declared before the connections: their initializers call Connect() on it, and it
    // is destroyed after them.
    TPrivateBus FBus;
    QDBusConnection FClientBus = FBus.Connect();
    QDBusConnection FServiceBus = FBus.Connect();
    std::unique_ptr<TNotificationService> FService;
    std::unique_ptr<TDesktopNotifier> FNotifier;
    std::vector<TDesktopNotice> FHandedBack;
    int FClicks = 0;
};

class DesktopNotifierTest : public TBusFixture { };

// One row of the table below: the notice's settings and the service's capabilities go in, the icon
// name and the action list are what must come out. Name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct TFieldsCase {
    const char* Name;
    TNoticeIcon Icon;
    bool Clickable;
    QStringList Capabilities;
    // Must reach the service unchanged. -1 and 0 have meanings of their own there, the service's
    // own choice and no expiry, so neither may be replaced by a default.
    int TimeoutMs;
    QString IconName;
    QStringList Actions;
};

class DesktopNotifierFieldsTest : public TBusFixture,
                                  public ::testing::WithParamInterface<TFieldsCase> { };

TEST_P(DesktopNotifierFieldsTest, ANotice_Should_ReachTheServiceWithItsFields_When_ShownOnTheBus)
{
    const TFieldsCase& row = GetParam();
    StartService(row.Capabilities);
    StartNotifier();
    TDesktopNotice notice = Notice(QStringLiteral("Upload finished"),
                                   QStringLiteral("Uploaded\r\nto the server\r\nhttp://x.test/a"));
    notice.Icon = row.Icon;
    notice.Clickable = row.Clickable;
    notice.TimeoutMs = row.TimeoutMs;

    const TNotifyCall call = ShowAndReceive(notice);
    EXPECT_EQ(call.AppName, QStringLiteral("Grabwire"));
    EXPECT_EQ(call.ReplacesId, 0U);
    EXPECT_EQ(call.AppIcon, row.IconName);
    EXPECT_EQ(call.Summary, QStringLiteral("Upload finished"));
    // The service breaks lines at LF alone.
    EXPECT_EQ(call.Body, QStringLiteral("Uploaded\nto the server\nhttp://x.test/a"));
    EXPECT_EQ(call.Actions, row.Actions);
    EXPECT_EQ(call.ExpireTimeout, row.TimeoutMs);
    EXPECT_EQ(call.Hints.value(QStringLiteral("desktop-entry")), QStringLiteral("grabwire"));
    // The urgency hint is a byte on the wire; servers read no other type.
    const QVariant urgency = call.Hints.value(QStringLiteral("urgency"));
    // typeName() is null when the hint is absent; EXPECT_STREQ reports that as a mismatch and does
    // not crash.
    EXPECT_STREQ(urgency.typeName(), "uchar");
    // The urgency is 1, normal, in every row, for errors and warnings as well.
    EXPECT_EQ(urgency.toUInt(), 1U);
    // ShownId takes the service's answer only once the reply has come back, which is later than
    // the arrival of the call.
    ASSERT_TRUE(test::WaitUntil([&] { return FNotifier->ShownId() == call.Answer; }));
    EXPECT_TRUE(FHandedBack.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DesktopNotifierFieldsTest,
    ::testing::Values(
        TFieldsCase{"Information", TNoticeIcon::niInformation, false,
                    QStringList{QStringLiteral("actions")}, 10000,
                    QStringLiteral("dialog-information"), QStringList{}},
        TFieldsCase{"WarningWithAction", TNoticeIcon::niWarning, true,
                    QStringList{QStringLiteral("actions")}, 3000, QStringLiteral("dialog-warning"),
                    QStringList{QStringLiteral("default"), QStringLiteral("Open")}},
        // A service without actions would show the default action's label as a button or
        // ignore it; it gets none.
        TFieldsCase{"ErrorWhereTheServiceHasNoActions", TNoticeIcon::niError, true,
                    QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}, -1,
                    QStringLiteral("dialog-error"), QStringList{}},
        TFieldsCase{"NoIconWithAction", TNoticeIcon::niNone, true,
                    QStringList{QStringLiteral("body-markup"), QStringLiteral("actions")}, 0,
                    QString(), QStringList{QStringLiteral("default"), QStringLiteral("Open")}}),
    [](const ::testing::TestParamInfo<TFieldsCase>& AInfo) { return AInfo.param.Name; });

struct TMarkupCase {
    const char* Name;
    QStringList Capabilities;
    QString Body;
};

class DesktopNotifierMarkupTest : public TBusFixture,
                                  public ::testing::WithParamInterface<TMarkupCase> { };

TEST_P(DesktopNotifierMarkupTest, TheBody_Should_BeEscaped_When_TheServiceReadsMarkup)
{
    StartService(GetParam().Capabilities);
    StartNotifier();
    // An entity in the text stays one the user sees, the ampersand is escaped first; the summary
    // is plain text for every service.
    const TNotifyCall call = ShowAndReceive(
        Notice(QStringLiteral("Fish & <Chips>"), QStringLiteral("a&b <c>\r\nx &lt; y")));
    // The text a&b <c> becomes a&amp;b &lt;c&gt;, and &lt; becomes &amp;lt;. Were the ampersand
    // escaped last, <c> would turn into &amp;lt;c&amp;gt; and the user would see the entities.
    // CRLF becomes LF with markup and without it.
    EXPECT_EQ(call.Body, GetParam().Body);
    EXPECT_EQ(call.Summary, QStringLiteral("Fish & <Chips>"));
}

INSTANTIATE_TEST_SUITE_P(
    Services, DesktopNotifierMarkupTest,
    ::testing::Values(
        TMarkupCase{"WithMarkup",
                    QStringList{QStringLiteral("actions"), QStringLiteral("body-markup")},
                    QStringLiteral("a&amp;b &lt;c&gt;\nx &amp;lt; y")},
        TMarkupCase{"WithoutMarkup", QStringList{QStringLiteral("actions"), QStringLiteral("body")},
                    QStringLiteral("a&b <c>\nx &lt; y")}),
    [](const ::testing::TestParamInfo<TMarkupCase>& AInfo) { return AInfo.param.Name; });

class DesktopNotifierOrderTest : public TBusFixture, public ::testing::WithParamInterface<bool> { };

// The parameter is SameIdOnReplace. When it is true the answers are 41, 41, 41 and the calls
// replace 0, 41, 41; when false the answers are 41, 42, 43 and the calls replace 0, 41, 42. The
// second form catches a notifier that holds on to the first id.
TEST_P(DesktopNotifierOrderTest, NoticesShownAtOnce_Should_ArriveInOrder_When_EachReplacesTheLast)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    service.SameIdOnReplace = GetParam();
    TDesktopNotifier& notifier = StartNotifier();
    notifier.Show(Notice(QStringLiteral("first")));
    notifier.Show(Notice(QStringLiteral("second")));
    notifier.Show(Notice(QStringLiteral("third")));

    // The count is tested first, so Calls[2] is read only once it exists. When ids are kept,
    // ShownId equals 41 from the first answer on, and the count alone decides.
    ASSERT_TRUE(test::WaitUntil([&] {
        return service.Calls.size() >= 3 && notifier.ShownId() == service.Calls[2].Answer;
    }));
    ASSERT_EQ(service.Calls.size(), 3U);
    EXPECT_EQ(Summaries(service.Calls),
              (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second"),
                                    QStringLiteral("third")}));
    // Each waits for the answer to the one before, whose id it replaces.
    EXPECT_EQ(service.Calls[0].ReplacesId, 0U);
    EXPECT_NE(service.Calls[0].Answer, 0U);
    EXPECT_EQ(service.Calls[1].ReplacesId, service.Calls[0].Answer);
    EXPECT_EQ(service.Calls[2].ReplacesId, service.Calls[1].Answer);
    EXPECT_TRUE(FHandedBack.empty());
}

INSTANTIATE_TEST_SUITE_P(Services, DesktopNotifierOrderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                             return std::string(AInfo.param ? "KeepingTheId" : "GivingNewIds");
                         });

TEST_F(DesktopNotifierTest, Notices_Should_ComeBackInOrder_When_NoServiceIsOnTheBus)
{
    // The object is there but does not own the name, so each call to the name fails on the bus.
    TNotificationService& service = StartService({QStringLiteral("actions")}, false);
    TDesktopNotifier& notifier = StartNotifier();
    // The three differ in icon, clickability, timeout and line breaks. The comparison through
    // Describe then shows that each comes back exactly as it was given, with CRLF and without the
    // changes made for the service.
    std::vector<TDesktopNotice> shown{Notice(QStringLiteral("first")),
                                      Notice(QStringLiteral("second"), QStringLiteral("a\r\nb")),
                                      Notice(QStringLiteral("third"))};
    shown[1].Icon = TNoticeIcon::niWarning;
    shown[1].Clickable = true;
    shown[2].Icon = TNoticeIcon::niNone;
    shown[2].TimeoutMs = -1;
    for (const TDesktopNotice& notice : shown) {
        notifier.Show(notice);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return FHandedBack.size() >= 3; }));
    EXPECT_EQ(Describe(FHandedBack), Describe(shown));
    EXPECT_EQ(notifier.ShownId(), 0U);

    // A service that comes later gets the next notice.
    ASSERT_TRUE(service.Register());
    const TNotifyCall call = ShowAndReceive(Notice(QStringLiteral("fourth")));
    EXPECT_EQ(call.Summary, QStringLiteral("fourth"));
    EXPECT_EQ(call.ReplacesId, 0U);
    ASSERT_TRUE(test::WaitUntil([&] { return notifier.ShownId() == call.Answer; }));
    // The three notices handed back earlier are not sent again once the service appears.
    EXPECT_EQ(service.Calls.size(), 1U);
    EXPECT_EQ(FHandedBack.size(), 3U);
}

TEST_F(DesktopNotifierTest, ANotice_Should_ComeBackAtOnce_When_TheBusIsNotConnected)
{
    // No connection was ever made under this name, so the object is valid to use but not
    // connected.
    TDesktopNotifier notifier{QDBusConnection(QStringLiteral("nothing"))};
    std::vector<TDesktopNotice> handedBack;
    QObject::connect(&notifier, &TDesktopNotifier::Unavailable,
                     [&](const TDesktopNotice& ANotice) { handedBack.push_back(ANotice); });
    TDesktopNotice first = Notice(QStringLiteral("first"));
    first.Clickable = true;
    notifier.Show(first);
    // No events are processed between Show and this check: Unavailable has to be emitted from
    // within Show itself.
    ASSERT_EQ(handedBack.size(), 1U);
    EXPECT_EQ(Describe(handedBack[0]), Describe(first));
    notifier.Show(Notice(QStringLiteral("second")));
    ASSERT_EQ(handedBack.size(), 2U);
    EXPECT_EQ(handedBack[1].Title, QStringLiteral("second"));
}

TEST_F(DesktopNotifierTest, ARefusedNotice_Should_ComeBack_When_TheServiceAnswersWithAnError)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    service.Refused = QStringList{QStringLiteral("refused")};
    TDesktopNotifier& notifier = StartNotifier();
    TDesktopNotice refused = Notice(QStringLiteral("refused"), QStringLiteral("x\r\ny"));
    refused.Icon = TNoticeIcon::niError;
    refused.Clickable = true;
    notifier.Show(Notice(QStringLiteral("before")));
    notifier.Show(refused);
    notifier.Show(Notice(QStringLiteral("after")));

    // The third answer comes after the refusal, so once ShownId matches it the refused notice must
    // have been handed back. The answers are 41, 0 and 41.
    ASSERT_TRUE(test::WaitUntil([&] {
        return service.Calls.size() >= 3 && notifier.ShownId() == service.Calls[2].Answer;
    }));
    EXPECT_EQ(Summaries(service.Calls),
              (std::vector<QString>{QStringLiteral("before"), QStringLiteral("refused"),
                                    QStringLiteral("after")}));
    // Only the refused one comes back, as it was asked for; the one after it is tried again on
    // the service.
    ASSERT_EQ(FHandedBack.size(), 1U);
    EXPECT_EQ(Describe(FHandedBack[0]), Describe(refused));
    EXPECT_NE(service.Calls[2].Answer, 0U);
}

// The service still shows the notice before the refused one: the next replaces it, rather than
// standing beside it.
TEST_F(DesktopNotifierTest, TheNoticeAfterARefusedOne_Should_ReplaceTheOneShown)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    service.Refused = QStringList{QStringLiteral("refused")};
    TDesktopNotifier& notifier = StartNotifier();
    notifier.Show(Notice(QStringLiteral("shown")));
    notifier.Show(Notice(QStringLiteral("refused")));
    notifier.Show(Notice(QStringLiteral("after")));
    ASSERT_TRUE(test::WaitUntil([&] {
        return service.Calls.size() >= 3 && notifier.ShownId() == service.Calls[2].Answer;
    }));
    EXPECT_EQ(service.Calls[1].ReplacesId, service.Calls[0].Answer);
    // A refusal changes nothing on the screen, so the id 41 from the first notice has to survive
    // it. Forgetting it would make the third call carry 0 and open a second notice.
    EXPECT_EQ(service.Calls[2].ReplacesId, service.Calls[0].Answer);
}

// A notice on its way when the bus goes comes back before the ones shown after it.
TEST_F(DesktopNotifierTest, Notices_Should_ComeBackInOrder_When_TheBusGoesWithANoticeOnItsWay)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    service.Held = QStringList{QStringLiteral("held")};
    TDesktopNotifier& notifier = StartNotifier();
    notifier.Show(Notice(QStringLiteral("held")));
    // Waiting for the arrival makes sure the call has left the notifier and is unanswered when the
    // bus stops.
    ASSERT_TRUE(test::WaitUntil([&] { return service.Calls.size() == 1; }));

    FBus.Stop();
    // From here on Show finds no connection, the case in which a lone notice comes back at once.
    // The later two must still wait behind the held one.
    ASSERT_TRUE(test::WaitUntil([&] { return !FClientBus.isConnected(); }));
    notifier.Show(Notice(QStringLiteral("later")));
    notifier.Show(Notice(QStringLiteral("last")));
    ASSERT_TRUE(test::WaitUntil([&] { return FHandedBack.size() >= 3; }, 10000));
    std::vector<QString> titles;
    for (const TDesktopNotice& notice : FHandedBack) {
        titles.push_back(notice.Title);
    }
    EXPECT_EQ(titles,
              (std::vector<QString>{QStringLiteral("held"), QStringLiteral("later"),
                                    QStringLiteral("last")}));
}

// Another service that takes the name reads its own capabilities and shows none of the first's
// notices.
TEST_F(DesktopNotifierTest, ANewService_Should_BeAskedAgain_When_ItTakesTheName)
{
    StartService({QStringLiteral("actions"), QStringLiteral("body-markup")});
    TDesktopNotifier& notifier = StartNotifier();
    const TNotifyCall first
        = ShowAndReceive(Notice(QStringLiteral("first"), QStringLiteral("a&b")));
    EXPECT_EQ(first.Body, QStringLiteral("a&amp;b"));
    ASSERT_TRUE(test::WaitUntil([&] { return notifier.ShownId() == first.Answer; }));

    // Gives up the name, and another connection takes it, as when one notification program takes
    // over from another.
    FService.reset();
    QDBusConnection otherBus = FBus.Connect();
    TNotificationService other(otherBus, {QStringLiteral("actions")});
    ASSERT_TRUE(other.Register());
    // The notifier learns of the change of owner through the bus, some time after Register()
    // returns. Its shown id going to 0 is the sign that it has; a notice sent before that could
    // still carry the old id or the old escaping.
    ASSERT_TRUE(test::WaitUntil([&] { return notifier.ShownId() == 0; }));
    notifier.Show(Notice(QStringLiteral("second"), QStringLiteral("a&b")));
    ASSERT_TRUE(test::WaitUntil([&] { return !other.Calls.empty(); }));
    // The first service reads markup and got a&amp;b; this one does not and must get the plain
    // text. Capabilities remembered from the first would show up here.
    EXPECT_EQ(other.Calls[0].Body, QStringLiteral("a&b"));
    EXPECT_EQ(other.Calls[0].ReplacesId, 0U);
    EXPECT_TRUE(FHandedBack.empty());
}

TEST_F(DesktopNotifierTest, AClick_Should_BeReportedOnce_When_TheServiceInvokesTheShownNotice)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    // With fresh ids the first notice gets 41 and the last 42, so the click has to be matched with
    // the latest answer.
    service.SameIdOnReplace = false;
    service.Refused = QStringList{QStringLiteral("refused")};
    TDesktopNotifier& notifier = StartNotifier();
    TActionProbe probe;
    ASSERT_NO_FATAL_FAILURE(Listen(probe));
    TDesktopNotice clickable = Notice(QStringLiteral("clickable"));
    clickable.Clickable = true;
    // A refusal on the way leaves the notifier listening once.
    notifier.Show(clickable);
    notifier.Show(Notice(QStringLiteral("refused")));
    notifier.Show(clickable);
    ASSERT_TRUE(test::WaitUntil([&] {
        return service.Calls.size() >= 3 && notifier.ShownId() == service.Calls[2].Answer;
    }));
    const uint shown = notifier.ShownId();

    service.InvokeAction(shown, kDefault);
    // Waiting for the probe as well, and then processing what is left, gives a second report time
    // to arrive. A notifier subscribed twice would count 2 here.
    ASSERT_TRUE(test::WaitUntil([&] { return FClicks >= 1 && probe.Seen >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(FClicks, 1);
}

// Each value spoils one part of a genuine click, its id, its key or its sender, and leaves the
// others right. A notifier that skips one of the checks therefore fails in its own case.
enum class TStrangeAction { saAnotherId, saEarlierId, saAnotherKey, saAnotherSender };

class DesktopNotifierClickTest : public TBusFixture,
                                 public ::testing::WithParamInterface<TStrangeAction> { };

TEST_P(DesktopNotifierClickTest, AnActionSignal_Should_BeIgnored_When_NotTheShownNoticesClick)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    service.SameIdOnReplace = false;
    TDesktopNotifier& notifier = StartNotifier();
    TActionProbe probe;
    ASSERT_NO_FATAL_FAILURE(Listen(probe));
    TDesktopNotice clickable = Notice(QStringLiteral("first"));
    clickable.Clickable = true;
    notifier.Show(clickable);
    clickable.Title = QStringLiteral("second");
    notifier.Show(clickable);
    ASSERT_TRUE(test::WaitUntil([&] {
        return service.Calls.size() >= 2 && notifier.ShownId() == service.Calls[1].Answer;
    }));
    const uint shown = notifier.ShownId();
    // The ids are 41 and 42. If they were equal, the earlier notice's signal would be a genuine
    // click and that case would prove nothing.
    ASSERT_NE(shown, service.Calls[0].Answer);

    QDBusConnection stranger = FBus.Connect();
    switch (GetParam()) {
    case TStrangeAction::saAnotherId:
        // That is 49 when 42 is shown, an id this service never gave out.
        service.InvokeAction(shown + 7, kDefault);
        break;
    case TStrangeAction::saEarlierId:
        service.InvokeAction(service.Calls[0].Answer, kDefault);
        break;
    case TStrangeAction::saAnotherKey:
        service.InvokeAction(shown, QStringLiteral("open"));
        break;
    case TStrangeAction::saAnotherSender:
        // Any program on the bus may send this signal; only the service's own count.
        ASSERT_TRUE(stranger.isConnected());
        SendActionInvoked(stranger, shown, kDefault);
        break;
    }
    // An ignored signal leaves nothing to wait for in the notifier. The probe on the same
    // connection shows that it has arrived, so the zero below means ignored and not merely late.
    ASSERT_TRUE(test::WaitUntil([&] { return probe.Seen >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(FClicks, 0);

    // The service's own click after it still comes through, once.
    service.InvokeAction(shown, kDefault);
    // The probe must now have seen both signals. This half also rules out a notifier that passed
    // the first check because it had stopped listening.
    ASSERT_TRUE(test::WaitUntil([&] { return probe.Seen >= 2 && FClicks >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(FClicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, DesktopNotifierClickTest,
                         ::testing::Values(TStrangeAction::saAnotherId, TStrangeAction::saEarlierId,
                                           TStrangeAction::saAnotherKey,
                                           TStrangeAction::saAnotherSender),
                         [](const ::testing::TestParamInfo<TStrangeAction>& AInfo) {
                             switch (AInfo.param) {
                             case TStrangeAction::saAnotherId:
                                 return std::string("AnotherId");
                             case TStrangeAction::saEarlierId:
                                 return std::string("TheReplacedNoticesId");
                             case TStrangeAction::saAnotherKey:
                                 return std::string("AnotherKey");
                             case TStrangeAction::saAnotherSender:
                                 return std::string("AnotherSender");
                             }
                             return std::string("Unknown");
                         });

// A notification service that restarts comes back as another connection: from then on the clicks
// are its, and the one that held the name before is a stranger.
TEST_F(DesktopNotifierTest, AClick_Should_BeTakenFromTheNamesPresentOwner_When_TheServiceRestarted)
{
    StartService({QStringLiteral("actions")});
    TDesktopNotifier& notifier = StartNotifier();
    TActionProbe probe;
    ASSERT_NO_FATAL_FAILURE(Listen(probe));
    TDesktopNotice clickable = Notice(QStringLiteral("before"));
    clickable.Clickable = true;
    const TNotifyCall before = ShowAndReceive(clickable);
    ASSERT_TRUE(test::WaitUntil([&] { return notifier.ShownId() == before.Answer; }));

    // Only the name is given up. FServiceBus stays connected and later sends as the former owner.
    FService.reset();
    QDBusConnection restartedBus = FBus.Connect();
    TNotificationService restarted(restartedBus, {QStringLiteral("actions")});
    // Each service counts its ids from 40, so this one answers 41, the same id the first service
    // gave. The id therefore cannot tell the two apart, and only the sender can.
    restarted.SameIdOnReplace = false;
    ASSERT_TRUE(restarted.Register());
    clickable.Title = QStringLiteral("after");
    notifier.Show(clickable);
    ASSERT_TRUE(test::WaitUntil([&] {
        return !restarted.Calls.empty() && notifier.ShownId() == restarted.Calls[0].Answer;
    }));
    const uint shown = notifier.ShownId();
    EXPECT_EQ(restarted.Calls[0].Summary, QStringLiteral("after"));

    // Carries the right id and the right key, so the notifier can reject it only by comparing the
    // sender with the present owner of the name.
    SendActionInvoked(FServiceBus, shown, kDefault);
    ASSERT_TRUE(test::WaitUntil([&] { return probe.Seen >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(FClicks, 0);
    restarted.InvokeAction(shown, kDefault);
    ASSERT_TRUE(test::WaitUntil([&] { return probe.Seen >= 2 && FClicks >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(FClicks, 1);
}

// The tray's balloons through the service, with the program's English texts.
class TrayIconNotificationTest : public TBusFixture {
protected:
    void SetUp() override
    {
        TBusFixture::SetUp();
        FLocalizer = MakeIntf<TLocalizer>(QStringLiteral(GRABWIRE_LANGUAGES_DIR));
        FLocalizer->SetLocaleID(1033);
        SetStrLibLocalizer(FLocalizer);
        // QDesktopServices now passes http links to FCatcher, so a click in a test is recorded and
        // no browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &FCatcher, "Open");
    }
    void TearDown() override
    {
        // The handler and the localizer are global to the process. The handler points at FCatcher,
        // which dies with the fixture, so it has to be removed before that, and later tests must
        // not inherit either of them.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        SetStrLibLocalizer({});
        TBusFixture::TearDown();
    }

    IPtr<TLocalizer> FLocalizer;
    std::vector<QUrl> FOpened;
    TUrlCatcher FCatcher{[this](const QUrl& AUrl) { FOpened.push_back(AUrl); }};
};

TEST_F(TrayIconNotificationTest, ABalloonWithALink_Should_OpenTheLink_When_TheServiceReportsAClick)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    TTrayIcon tray(QStringLiteral("Grabwire"), FClientBus);
    // The text is 310 units long and the title 107; the service must get both cut to the tray's
    // limits.
    const QString info = QStringLiteral("Uploaded: ") + QString(300, u'i');
    const QString title = QStringLiteral("Upload ") + QString(100, u't');
    tray.TrayTip(info, title, QStringLiteral("http://example.test/a"), 1);

    ASSERT_TRUE(test::WaitUntil([&] { return !service.Calls.empty(); }));
    const TNotifyCall& call = service.Calls[0];
    EXPECT_EQ(call.Summary, title.left(TTrayIcon::TitleLimit));
    EXPECT_EQ(call.Body, info.left(TTrayIcon::InfoLimit));
    EXPECT_EQ(call.Summary, tray.LastBalloonTitle());
    EXPECT_EQ(call.Body, tray.LastBalloonInfo());
    EXPECT_EQ(call.AppIcon, QStringLiteral("dialog-information"));
    EXPECT_EQ(call.Actions, (QStringList{QStringLiteral("default"), QStringLiteral("Link")}));
    EXPECT_EQ(call.ExpireTimeout, 10000);
    // Showing a balloon must not open its link; only the click below may do that.
    EXPECT_TRUE(FOpened.empty());

    // The answer to Notify and this signal leave the service on one connection, and the bus keeps
    // their order. The reply with the id thus reaches the tray's connection before the click that
    // refers to it.
    service.InvokeAction(call.Answer, kDefault);
    ASSERT_TRUE(test::WaitUntil([&] { return !FOpened.empty(); }));
    EXPECT_EQ(FOpened, (std::vector<QUrl>{QUrl(QStringLiteral("http://example.test/a"))}));
}

// The limits count UTF-16 units: a character that would be cut in half is left out whole.
TEST_F(TrayIconNotificationTest, ABalloonsTexts_Should_NotEndInHalfACharacter_When_Cut)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    TTrayIcon tray(QStringLiteral("Grabwire"), FClientBus);
    // This character takes two UTF-16 units, a surrogate pair.
    const QString smile = QStringLiteral("\U0001F600");
    // One unit longer than the limit: a plain cut would keep the first half of the pair. The whole
    // character has to go, which leaves InfoLimit - 1 units.
    const QString info = QString(TTrayIcon::InfoLimit - 1, u'a') + smile;
    // Also one unit too long, but here the cut falls right behind the pair, so only the x is lost
    // and the title fills its limit exactly.
    const QString title = QString(TTrayIcon::TitleLimit - 2, u't') + smile + QStringLiteral("x");
    tray.TrayTip(info, title, QString(), 1);
    ASSERT_TRUE(test::WaitUntil([&] { return !service.Calls.empty(); }));
    EXPECT_EQ(service.Calls[0].Body, QString(TTrayIcon::InfoLimit - 1, u'a'));
    // One that fits exactly stays.
    EXPECT_EQ(service.Calls[0].Summary, QString(TTrayIcon::TitleLimit - 2, u't') + smile);
}

TEST_F(TrayIconNotificationTest,
       Balloons_Should_CarryTheIconOfTheirFlagsAndAnActionOnlyWithALink_When_ShownByTheService)
{
    TNotificationService& service = StartService({QStringLiteral("actions")});
    TTrayIcon tray(QStringLiteral("Grabwire"), FClientBus);
    TActionProbe probe;
    ASSERT_NO_FATAL_FAILURE(Listen(probe));
    // The last argument picks the icon: 0 none, 1 information, 2 warning, 3 error. Links are given
    // to 0 and 2 only, so the icon and the action are seen to be independent of each other.
    // TrayTipError takes no such argument and has to give the error icon by itself.
    tray.TrayTip(QStringLiteral("zero"), QStringLiteral("Upload"),
                 QStringLiteral("http://example.test/0"), 0);
    tray.TrayTip(QStringLiteral("one"), QStringLiteral("Upload"), QString(), 1);
    tray.TrayTip(QStringLiteral("two"), QStringLiteral("Upload"),
                 QStringLiteral("http://example.test/2"), 2);
    tray.TrayTip(QStringLiteral("three"), QStringLiteral("Upload"), QString(), 3);
    tray.TrayTipError(QStringLiteral("failed"), QStringLiteral("Upload"), QString());
    ASSERT_TRUE(test::WaitUntil([&] { return service.Calls.size() >= 5; }));

    const QStringList link{QStringLiteral("default"), QStringLiteral("Link")};
    const std::vector<std::pair<QString, QStringList>> expected{
        {QString(), link},
        {QStringLiteral("dialog-information"), {}},
        {QStringLiteral("dialog-warning"), link},
        {QStringLiteral("dialog-error"), {}},
        {QStringLiteral("dialog-error"), {}}};
    // Fatal, because the loop indexes both lists by the same position.
    ASSERT_EQ(service.Calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(service.Calls[i].AppIcon, expected[i].first)
            << service.Calls[i].Body.toStdString();
        EXPECT_EQ(service.Calls[i].Actions, expected[i].second)
            << service.Calls[i].Body.toStdString();
    }
    EXPECT_EQ(service.Calls[4].Body, QStringLiteral("failed"));

    // A click on the balloon without a link opens nothing, not the link of an earlier one.
    service.InvokeAction(service.Calls[4].Answer, kDefault);
    // The signal names the shown notice and the right key, so it counts as a click on it. The
    // probe shows that it arrived before FOpened is checked for staying empty.
    ASSERT_TRUE(test::WaitUntil([&] { return probe.Seen >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(FOpened.empty());
    tray.TrayTip(QStringLiteral("linked"), QStringLiteral("Upload"),
                 QStringLiteral("http://example.test/last"), 1);
    ASSERT_TRUE(test::WaitUntil([&] { return service.Calls.size() >= 6; }));
    service.InvokeAction(service.Calls[5].Answer, kDefault);
    ASSERT_TRUE(test::WaitUntil([&] { return !FOpened.empty(); }));
    // Comparing the whole list shows that the link was opened once, and that neither of the two
    // earlier links was opened along with it.
    EXPECT_EQ(FOpened, (std::vector<QUrl>{QUrl(QStringLiteral("http://example.test/last"))}));
}

} // namespace
} // namespace grabwire

#include "DesktopNotifierTest.moc"
