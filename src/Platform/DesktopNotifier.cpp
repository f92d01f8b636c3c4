#include "Platform/DesktopNotifier.h"

#include "Utils/Logger.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace grabwire {

namespace {

const QString kProgramName = QStringLiteral("Grabwire");
// The program's desktop entry: the service shows the program's own name and icon with it.
const QString kDesktopEntry = QStringLiteral("grabwire");
const QString kDefaultAction = QStringLiteral("default");
// A service that is started for the first notice answers within this; one that does not is
// taken to be missing, and the notice goes the other way.
constexpr int kCallTimeoutMs = 5000;
// The urgency hint's "normal": the notice goes away by itself like any balloon.
constexpr uchar kNormalUrgency = 1;

QString IconName(TNoticeIcon AIcon)
{
    switch (AIcon) {
    case TNoticeIcon::niInformation:
        return QStringLiteral("dialog-information");
    case TNoticeIcon::niWarning:
        return QStringLiteral("dialog-warning");
    case TNoticeIcon::niError:
        return QStringLiteral("dialog-error");
    case TNoticeIcon::niNone:
        break;
    }
    return {};
}

// The service breaks lines at LF; the program's texts break them with CR LF.
QString BodyText(const QString& AText, bool AMarkup)
{
    QString body = AText;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (AMarkup) {
        body.replace(u'&', QStringLiteral("&amp;"))
            .replace(u'<', QStringLiteral("&lt;"))
            .replace(u'>', QStringLiteral("&gt;"));
    }
    return body;
}

} // namespace

QDBusMessage NotifyMessage(const TDesktopNotice& ANotice, uint AReplaces, bool AMarkup)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QLatin1String(NotificationService), QLatin1String(NotificationPath),
        QLatin1String(NotificationService), QStringLiteral("Notify"));
    const QStringList actions
        = ANotice.Clickable ? QStringList{kDefaultAction, ANotice.ClickLabel} : QStringList{};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry},
                            {QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency)}};
    notify << kProgramName << AReplaces << IconName(ANotice.Icon) << ANotice.Title
           << BodyText(ANotice.Text, AMarkup) << actions << hints << ANotice.TimeoutMs;
    return notify;
}

TDesktopNotifier::TDesktopNotifier(QDBusConnection ABus, QObject* AParent)
    : QObject(AParent)
    , FBus(std::move(ABus))
{
    qRegisterMetaType<TDesktopNotice>();
}

// The bus drops the signal's match itself when this object goes.
TDesktopNotifier::~TDesktopNotifier() = default;

void TDesktopNotifier::Show(const TDesktopNotice& ANotice)
{
    FPending.push_back(ANotice);
    SendNext();
}

void TDesktopNotifier::SendNext()
{
    // An answer still to come keeps the order: what follows waits for it.
    if (FSending || FState == TState::stAsking || FPending.empty()) {
        return;
    }
    if (!FBus.isConnected()) {
        GiveUpPending();
        return;
    }
    if (FState == TState::stUnknown) {
        AskCapabilities();
        return;
    }
    FSending = true;
    const TDesktopNotice& notice = FPending.front();
    TDesktopNotice sent = notice;
    sent.Clickable = notice.Clickable && FActions;
    if (!FBus.callWithCallback(NotifyMessage(sent, FShownId, FMarkup), this,
                               SLOT(Notified(QDBusMessage)), SLOT(NotifyRefused(QDBusError)),
                               kCallTimeoutMs)) {
        FSending = false;
        FState = TState::stUnknown;
        GiveUpPending();
    }
}

void TDesktopNotifier::AskCapabilities()
{
    FState = TState::stAsking;
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QLatin1String(NotificationService), QLatin1String(NotificationPath),
        QLatin1String(NotificationService), QStringLiteral("GetCapabilities"));
    if (!FBus.callWithCallback(ask, this, SLOT(CapabilitiesAnswered(QDBusMessage)),
                               SLOT(CapabilitiesRefused(QDBusError)), kCallTimeoutMs)) {
        FState = TState::stUnknown;
        GiveUpPending();
    }
}

void TDesktopNotifier::CapabilitiesAnswered(const QDBusMessage& AReply)
{
    const QStringList capabilities = AReply.arguments().isEmpty()
        ? QStringList()
        : AReply.arguments().constFirst().toStringList();
    FMarkup = capabilities.contains(QStringLiteral("body-markup"));
    FActions = capabilities.contains(QStringLiteral("actions"));
    if (FActions && !FListening) {
        // Only the service's own signals arrive: the bus matches the sender by its name.
        FListening
            = FBus.connect(QLatin1String(NotificationService), QLatin1String(NotificationPath),
                           QLatin1String(NotificationService), QStringLiteral("ActionInvoked"),
                           this, SLOT(ActionInvoked(uint, QString)));
    }
    if (!FOwnerWatch) {
        // Another service that takes the name may read other capabilities and knows nothing of
        // the notice shown.
        FOwnerWatch = std::make_unique<QDBusServiceWatcher>(
            QLatin1String(NotificationService), FBus, QDBusServiceWatcher::WatchForOwnerChange);
        connect(FOwnerWatch.get(), &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
            if (FState == TState::stReady) {
                FState = TState::stUnknown;
            }
            FShownId = 0;
        });
    }
    FState = TState::stReady;
    SendNext();
}

void TDesktopNotifier::CapabilitiesRefused(const QDBusError& AError)
{
    if (!FToldMissing) {
        FToldMissing = true;
        VxLog(QStringLiteral("No notification service on the desktop: %s"), {AError.message()});
    }
    FState = TState::stUnknown;
    GiveUpPending();
}

void TDesktopNotifier::Notified(const QDBusMessage& AReply)
{
    FSending = false;
    if (!AReply.arguments().isEmpty()) {
        FShownId = AReply.arguments().constFirst().toUInt();
    }
    FPending.pop_front();
    SendNext();
}

void TDesktopNotifier::NotifyRefused(const QDBusError& AError)
{
    VxLog(QStringLiteral("The desktop's notification service refused a notice: %s"),
          {AError.message()});
    FSending = false;
    // The notice shown stays the one the next replaces; a service that has gone is seen by the
    // watch of the name's owner.
    const TDesktopNotice notice = FPending.front();
    FPending.pop_front();
    Q_EMIT Unavailable(notice);
    SendNext();
}

void TDesktopNotifier::GiveUpPending()
{
    std::deque<TDesktopNotice> pending;
    pending.swap(FPending);
    for (const TDesktopNotice& notice : pending) {
        Q_EMIT Unavailable(notice);
    }
}

void TDesktopNotifier::ActionInvoked(uint AId, const QString& AKey)
{
    if (AId != 0 && AId == FShownId && AKey == kDefaultAction) {
        Q_EMIT Clicked();
    }
}

} // namespace grabwire
