/*
 * Registers the program's hotkeys with the desktop over D-Bus and turns its activation signals
 * back into command numbers. SetShortcut and RemoveShortcut edit FTriggers and call ScheduleBind,
 * which queues one Bind for the event loop. Bind closes the session in FSession, opens a new one
 * and sends it the whole map; OnActivated then accepts signals of that session only. Without
 * portal support FTriggers is still kept, but nothing is connected or bound.
 */
#include "Platform/PortalShortcuts.h"

#include "Platform/DesktopPortal.h"
#include "Platform/GlobalHotKeys.h"
#include "Utils/Logger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>
#include <QUuid>

#include <xkbcommon/xkbcommon.h>

#include <array>

namespace grabwire {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Bind puts this in front of the command number and OnActivated cuts it off again, so command 3
// travels as "grabwire-hotkey-3".
const QString kShortcutPrefix = QStringLiteral("grabwire-hotkey-");

// One entry of BindShortcuts' a(sa{sv}).
struct TShortcutEntry {
    QString Id;
    QVariantMap Properties;
};

QDBusArgument& operator<<(QDBusArgument& AArgument, const TShortcutEntry& AEntry)
{
    AArgument.beginStructure();
    AArgument << AEntry.Id << AEntry.Properties;
    AArgument.endStructure();
    return AArgument;
}

const QDBusArgument& operator>>(const QDBusArgument& AArgument, TShortcutEntry& AEntry)
{
    AArgument.beginStructure();
    AArgument >> AEntry.Id >> AEntry.Properties;
    AArgument.endStructure();
    return AArgument;
}

QString Description(int AID)
{
    switch (AID) {
    case 1:
        return QStringLiteral("Capture a region of the screen");
    case 2:
        return QStringLiteral("Publish the clipboard");
    case 3:
        return QStringLiteral("Publish files");
    case 4:
        return QStringLiteral("Show or hide the drop zone");
    default:
        return QStringLiteral("Grabwire command %1").arg(AID);
    }
}

} // namespace

} // namespace grabwire

// The macro specialises a Qt template and has to stand at global scope, so the namespace is closed
// here and reopened below.
Q_DECLARE_METATYPE(grabwire::TShortcutEntry)

namespace grabwire {

QString PortalTrigger(unsigned AModifiers, unsigned AVirtualKey)
{
    const uint32_t keySym = KeySymOfVirtualKey(AVirtualKey);
    std::array<char, 64> name{};
    // xkb_keysym_get_name gives the length of the name, or -1 for an invalid keysym, so a key
    // without a usable name ends here whatever its modifiers are.
    if (keySym == 0 || xkb_keysym_get_name(keySym, name.data(), name.size()) <= 0) {
        return {};
    }
    QStringList parts;
    // The order is fixed and the key name comes last: hkmCtrl | hkmAlt with a key named F5 gives
    // "CTRL+ALT+F5".
    if ((AModifiers & hkmCtrl) != 0) {
        parts.append(QStringLiteral("CTRL"));
    }
    if ((AModifiers & hkmAlt) != 0) {
        parts.append(QStringLiteral("ALT"));
    }
    if ((AModifiers & hkmShift) != 0) {
        parts.append(QStringLiteral("SHIFT"));
    }
    if ((AModifiers & hkmWin) != 0) {
        parts.append(QStringLiteral("LOGO"));
    }
    parts.append(QString::fromLatin1(name.data()));
    return parts.join(u'+');
}

TPortalShortcuts::TPortalShortcuts(QObject* AParent)
    : QObject(AParent)
    , FOffered(PortalOffers(kInterface))
{
    // Qt D-Bus must know both types before Bind sends its list, as an argument of an unregistered
    // type cannot be marshalled.
    qDBusRegisterMetaType<TShortcutEntry>();
    qDBusRegisterMetaType<QList<TShortcutEntry>>();
    if (FOffered) {
        // The slot is looked up by this text at run time, so its parameter types must stay in step
        // with the declaration of OnActivated.
        QDBusConnection::sessionBus().connect(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"), kInterface,
            QStringLiteral("Activated"), this,
            SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
}

TPortalShortcuts::~TPortalShortcuts()
{
    CloseSession();
}

void TPortalShortcuts::SetShortcut(int AID, const QString& APreferredTrigger)
{
    FTriggers[AID] = APreferredTrigger;
    ScheduleBind();
}

bool TPortalShortcuts::RemoveShortcut(int AID)
{
    if (FTriggers.erase(AID) == 0) {
        return false;
    }
    ScheduleBind();
    return true;
}

void TPortalShortcuts::ScheduleBind()
{
    // Registrations come in a row (all four at start): they are bound together.
    if (!FOffered || FBindPending) {
        return;
    }
    FBindPending = true;
    // The flag falls before Bind runs, so a change made from then on queues another round. With
    // `this` as context the timer is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        FBindPending = false;
        Bind();
    });
}

void TPortalShortcuts::CloseSession()
{
    if (FSession.isEmpty()) {
        return;
    }
    // Sent without waiting for a reply. Clearing FSession afterwards makes OnActivated ignore
    // signals still under way from the old session.
    QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), FSession,
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    FSession.clear();
}

void TPortalShortcuts::Bind()
{
    // A session's shortcuts are bound once: a changed set takes a new session.
    CloseSession();
    if (FTriggers.empty()) {
        return;
    }
    // Id128 gives 32 hex digits without braces or dashes, which keeps the token within the
    // characters a D-Bus object path element may have.
    const QString sessionToken
        = QStringLiteral("grabwire_") + QUuid::createUuid().toString(QUuid::Id128);
    const TPortalAnswer created
        = CallPortalRequest(kInterface, QStringLiteral("CreateSession"),
                            {QVariantMap{{QStringLiteral("session_handle_token"), sessionToken}}});
    if (!created.Succeeded()) {
        VxLog(QStringLiteral("Global shortcuts: no session (%s)"),
              {created.Error.isEmpty() ? QString::number(created.Response) : created.Error});
        return;
    }
    FSession = created.Results.value(QStringLiteral("session_handle")).toString();
    QList<TShortcutEntry> shortcuts;
    for (const auto& [id, trigger] : FTriggers) {
        QVariantMap properties{{QStringLiteral("description"), Description(id)}};
        if (!trigger.isEmpty()) {
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        }
        shortcuts.append({kShortcutPrefix + QString::number(id), properties});
    }
    const TPortalAnswer bound
        = CallPortalRequest(kInterface, QStringLiteral("BindShortcuts"),
                            {QVariant::fromValue(QDBusObjectPath(FSession)),
                             QVariant::fromValue(shortcuts), QString(), QVariantMap()});
    // After a refusal FSession stays set, so the next Bind or the destructor closes the session.
    if (!bound.Succeeded()) {
        VxLog(QStringLiteral("Global shortcuts: not bound (%s)"),
              {bound.Error.isEmpty() ? QString::number(bound.Response) : bound.Error});
        return;
    }
    VxLog(QStringLiteral("Global shortcuts: %d bound through the desktop portal"),
          {static_cast<int>(shortcuts.size())});
}

void TPortalShortcuts::OnActivated(const QDBusObjectPath& ASession, const QString& AShortcut,
                                   qulonglong ATime, const QVariantMap& AOptions)
{
    Q_UNUSED(ATime);
    Q_UNUSED(AOptions);
    if (ASession.path() != FSession || !AShortcut.startsWith(kShortcutPrefix)) {
        return;
    }
    bool ok = false;
    const int id = AShortcut.mid(kShortcutPrefix.size()).toInt(&ok);
    // Between RemoveShortcut and the queued Bind the old session still lives, so a removed id can
    // arrive here; the lookup drops it.
    if (ok && FTriggers.count(id) != 0) {
        Q_EMIT Activated(id);
    }
}

} // namespace grabwire
