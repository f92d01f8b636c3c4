#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class QDBusError;
class QDBusMessage;
class QDBusServiceWatcher;

namespace grabwire {

// The desktop's notification service on the session bus (org.freedesktop.Notifications).
inline constexpr const char* NotificationService = "org.freedesktop.Notifications";
inline constexpr const char* NotificationPath = "/org/freedesktop/Notifications";

enum class TNoticeIcon { niNone, niInformation, niWarning, niError };

struct TDesktopNotice {
    QString Title;
    QString Text;
    TNoticeIcon Icon = TNoticeIcon::niInformation;
    // Offers the service's default action: a click on the notice is reported.
    bool Clickable = false;
    // Shown with this label where the service shows its actions as buttons or a menu.
    QString ClickLabel;
    int TimeoutMs = -1;
};

// The "Notify" call for ANotice, replacing the service's notice AReplaces (0: a new one). A
// service that reads markup in the body (AMarkup) gets the text with its markup characters
// escaped, so a file name or a link shows as it is.
QDBusMessage NotifyMessage(const TDesktopNotice& ANotice, uint AReplaces, bool AMarkup);

// Shows notices through the desktop's notification service, each in place of this notifier's
// previous one, as a tray balloon replaces the one before. The service shows them in the
// desktop's own look, wherever the desktop puts them, and the program draws no text for them.
// Notices are sent one at a time in the order asked for. Where the bus has no such service, or
// it refuses a notice, Unavailable hands that notice back to be shown another way. Main thread.
class TDesktopNotifier final : public QObject {
    Q_OBJECT

public:
    explicit TDesktopNotifier(QDBusConnection ABus = QDBusConnection::sessionBus(),
                              QObject* AParent = nullptr);
    ~TDesktopNotifier() override;

    TDesktopNotifier(const TDesktopNotifier&) = delete;
    TDesktopNotifier& operator=(const TDesktopNotifier&) = delete;

    void Show(const TDesktopNotice& ANotice);
    // The service's id of the notice shown last, which the next one replaces; 0 before the
    // first, and again once another service has taken the name.
    uint ShownId() const { return FShownId; }

Q_SIGNALS:
    // The user clicked the notice shown last.
    void Clicked();
    void Unavailable(const grabwire::TDesktopNotice& ANotice);

private Q_SLOTS:
    void CapabilitiesAnswered(const QDBusMessage& AReply);
    void CapabilitiesRefused(const QDBusError& AError);
    void Notified(const QDBusMessage& AReply);
    void NotifyRefused(const QDBusError& AError);
    void ActionInvoked(uint AId, const QString& AKey);

private:
    enum class TState { stUnknown, stAsking, stReady };

    void AskCapabilities();
    void SendNext();
    void GiveUpPending();

    QDBusConnection FBus;
    TState FState = TState::stUnknown;
    bool FMarkup = false;
    bool FActions = false;
    bool FListening = false;
    bool FSending = false;
    bool FToldMissing = false;
    std::deque<TDesktopNotice> FPending;
    uint FShownId = 0;
    std::unique_ptr<QDBusServiceWatcher> FOwnerWatch;
};

} // namespace grabwire

Q_DECLARE_METATYPE(grabwire::TDesktopNotice)
