#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace grabwire {

// The modifier flags of a hotkey value's high byte.
enum THotKeyModifier : unsigned {
    hkmAlt = 1,
    hkmCtrl = 2,
    hkmShift = 4,
    hkmWin = 8,
};

// The X keysym of a Windows virtual-key code (letters and digits, function keys, Enter, Print
// and the other named keys, the number pad and the punctuation keys of a US layout); 0 for a
// code without one.
uint32_t KeySymOfVirtualKey(unsigned AVirtualKey);

class TPortalShortcuts;

// System-wide hotkeys on the X display Qt uses. Each registration is a passive grab of the key
// with exactly its modifiers (Alt = Mod1, Win = Mod4) on the root window, repeated with
// Caps Lock and Num Lock, on a connection of its own: the presses reach only us, and every grab
// ends with the connection when the object goes. In a Wayland session they are the desktop
// portal's global shortcuts, with the stored combinations as the preferred triggers; where the
// desktop offers none, every registration is refused and the user is told once how to bind the
// command line instead. Main thread only.
class TGlobalHotKeys final : public QObject {
    Q_OBJECT

public:
    explicit TGlobalHotKeys(QObject* AParent = nullptr);
    ~TGlobalHotKeys() override;

    TGlobalHotKeys(const TGlobalHotKeys&) = delete;
    TGlobalHotKeys& operator=(const TGlobalHotKeys&) = delete;

    // Registers hotkey AID for the modifier flags and the virtual-key code (replacing what AID
    // had). False, and nothing registered, where there is no X11 display (nor global shortcuts
    // of a Wayland desktop), when the key has no key on this keyboard, or when another program
    // holds the combination.
    bool RegisterHotKey(int AID, unsigned AModifiers, unsigned AVirtualKey);
    // False when AID was not registered.
    bool UnregisterHotKey(int AID);
    // Whether hotkeys can be had here at all (an X11 display, or a Wayland desktop's global
    // shortcuts).
    bool Available() const;

Q_SIGNALS:
    // A registered hotkey was pressed (also for each auto-repeat of a held key).
    void HotKeyPressed(int AID);

private:
    struct TDisplay;
    struct TGrab {
        uint8_t KeyCode = 0;
        uint16_t Modifiers = 0;
    };

    bool Open();
    // The portal's shortcuts in a Wayland session (made at the first use); null elsewhere.
    TPortalShortcuts* Portal();
    void Ungrab(const TGrab& AGrab);
    void ReadEvents();

    std::unique_ptr<TDisplay> FDisplay;
    std::map<int, TGrab> FGrabs;
    std::unique_ptr<TPortalShortcuts> FPortal;
    std::map<int, QString> FPortalTriggers;
};

} // namespace grabwire
