#include "Platform/DesktopPortal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace grabwire {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// A request nobody answers (a portal that hangs) must not hold the program for ever.
constexpr int kRequestLimitMs = 120000;

} // namespace

void TPortalResponse::OnResponse(uint AResponse, const QVariantMap& AResults)
{
    Answered = true;
    Response = AResponse;
    Results = AResults;
    FLoop.quit();
}

bool PortalOffers(const QString& AInterface)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << AInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

TPortalAnswer CallPortalRequest(const QString& AInterface, const QString& AMethod,
                                QVariantList AArguments)
{
    TPortalAnswer answer;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer.Error = QStringLiteral("no session bus");
        return answer;
    }
    if (AArguments.isEmpty() || AArguments.last().typeId() != QMetaType::QVariantMap) {
        answer.Error = QStringLiteral("no options given");
        return answer;
    }
    // The request's object is known before the call, so its answer cannot be missed.
    const QString token = QStringLiteral("grabwire_") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString requestPath
        = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    QVariantMap options = AArguments.last().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    AArguments.last() = options;

    QEventLoop loop;
    TPortalResponse response(loop);
    const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
    if (!bus.connect(kPortalService, requestPath, requestInterface, QStringLiteral("Response"),
                     &response, SLOT(OnResponse(uint, QVariantMap)))) {
        answer.Error = QStringLiteral("the portal's answer cannot be received");
        return answer;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, AInterface, AMethod);
    call.setArguments(AArguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        bus.disconnect(kPortalService, requestPath, requestInterface, QStringLiteral("Response"),
                       &response, SLOT(OnResponse(uint, QVariantMap)));
        answer.Error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        if (answer.Error.isEmpty()) {
            answer.Error = QStringLiteral("no answer");
        }
        return answer;
    }
    if (!response.Answered) {
        // A portal that goes away while the request runs ends the wait as well.
        QDBusServiceWatcher watcher(kPortalService, bus,
                                    QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop,
                         &QEventLoop::quit);
        // A timer of our own, not a single shot of Qt's: this code may run in the capture library,
        // and a connection Qt deletes later would call into it after it is unloaded.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(kRequestLimitMs);
        loop.exec();
    }
    bus.disconnect(kPortalService, requestPath, requestInterface, QStringLiteral("Response"),
                   &response, SLOT(OnResponse(uint, QVariantMap)));
    if (!response.Answered) {
        answer.Error = QStringLiteral("the portal did not answer");
        return answer;
    }
    answer.Response = response.Response;
    answer.Results = response.Results;
    return answer;
}

QString NoScreenshotText(const QString& AError)
{
    return QStringLiteral("The desktop gave no screenshot (%1). On Wayland Grabwire takes the "
                          "screen through the desktop's screenshot portal: install "
                          "xdg-desktop-portal with your desktop's backend (for example "
                          "xdg-desktop-portal-gnome, -kde or -wlr).")
        .arg(AError);
}

QImage PortalScreenshot(bool AInteractive, QString& AError)
{
    AError.clear();
    const QVariantMap options{{QStringLiteral("interactive"), AInteractive},
                              {QStringLiteral("modal"), true}};
    const TPortalAnswer answer
        = CallPortalRequest(QStringLiteral("org.freedesktop.portal.Screenshot"),
                            QStringLiteral("Screenshot"), {QString(), options});
    if (!answer.Error.isEmpty()) {
        AError = answer.Error;
        return {};
    }
    if (answer.Response == 1) {
        AError = QStringLiteral("cancelled");
        return {};
    }
    if (answer.Response != 0) {
        AError = QStringLiteral("the desktop refused the screenshot");
        return {};
    }
    const QUrl uri(answer.Results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        AError = QStringLiteral("the portal gave no picture file");
        return {};
    }
    const QString fileName = uri.toLocalFile();
    QImage picture(fileName);
    // The file is ours to dispose of: a picture of the screen is not left lying around.
    QFile::remove(fileName);
    if (picture.isNull()) {
        AError = QStringLiteral("the portal's picture cannot be read");
        return {};
    }
    return picture;
}

} // namespace grabwire
