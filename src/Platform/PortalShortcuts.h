#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>

namespace grabwire {

// The trigger of a hotkey value as the desktop portal's shortcuts name it ("CTRL+SHIFT+Print"):
// AModifiers are THotKeyModifier flags, AVirtualKey a Windows virtual-key code. Empty when the
// key has no name.
QString PortalTrigger(unsigned AModifiers, unsigned AVirtualKey);

// System-wide shortcuts of a Wayland session through org.freedesktop.portal.GlobalShortcuts: the
// desktop binds them (the user may confirm or change the triggers), we hear their activations.
// Every change binds the whole set again in a new session, once the event loop runs. Main thread
// only.
class TPortalShortcuts final : public QObject {
    Q_OBJECT

public:
    explicit TPortalShortcuts(QObject* AParent = nullptr);
    ~TPortalShortcuts() override;

    TPortalShortcuts(const TPortalShortcuts&) = delete;
    TPortalShortcuts& operator=(const TPortalShortcuts&) = delete;

    // Whether the desktop's portal offers global shortcuts at all.
    bool Offered() const { return FOffered; }
    // Asks for shortcut AID with APreferredTrigger (replacing what AID had).
    void SetShortcut(int AID, const QString& APreferredTrigger);
    // False when AID was not asked for.
    bool RemoveShortcut(int AID);

Q_SIGNALS:
    void Activated(int AID);

private Q_SLOTS:
    void OnActivated(const QDBusObjectPath& ASession, const QString& AShortcut, qulonglong ATime,
                     const QVariantMap& AOptions);

private:
    void ScheduleBind();
    void Bind();
    void CloseSession();

    bool FOffered = false;
    bool FBindPending = false;
    QString FSession;
    std::map<int, QString> FTriggers;
};

} // namespace grabwire
