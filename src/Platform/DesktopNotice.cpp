#include "Platform/DesktopNotice.h"

#include "Utils/Logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

namespace grabwire {

void TellOnce(const QString& AKey, const QString& AText)
{
    static QSet<QString> told;
    if (told.contains(AKey)) {
        return;
    }
    told.insert(AKey);
    VxLog(QStringLiteral("Notice: %s"), {AText});
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << QStringLiteral("Grabwire") << 0U << QString() << QStringLiteral("Grabwire") << AText
           << QStringList() << QVariantMap() << -1;
    // Nobody waits for the answer: a desktop without a notification service only loses the
    // balloon, the log keeps the text.
    bus.send(notify);
}

} // namespace grabwire
