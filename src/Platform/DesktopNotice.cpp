#include "Platform/DesktopNotice.h"

#include "Platform/DesktopNotifier.h"
#include "Utils/Logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSet>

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
    TDesktopNotice notice;
    notice.Title = QStringLiteral("Grabwire");
    notice.Text = AText;
    // Nobody waits for the answer: a desktop without a notification service only loses the
    // balloon, the log keeps the text.
    bus.send(NotifyMessage(notice, 0, false));
}

} // namespace grabwire
