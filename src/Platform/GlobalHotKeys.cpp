#include "Platform/GlobalHotKeys.h"

#include "Platform/DesktopNotice.h"
#include "Platform/PortalShortcuts.h"
#include "Platform/WaylandSession.h"
#include "Platform/XcbConnection.h"
#include "Utils/Logger.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <vector>

namespace grabwire {

namespace {

constexpr uint32_t kNumLockKeySym = 0xff7f;

// The named keys with a keysym of their own (Windows virtual-key code, X keysym).
constexpr std::array<std::pair<uint8_t, uint32_t>, 37> kNamedKeys{{
    {0x08, 0xff08}, // Backspace
    {0x09, 0xff09}, // Tab
    {0x0D, 0xff0d}, // Enter
    {0x13, 0xff13}, // Pause
    {0x1B, 0xff1b}, // Escape
    {0x20, 0x0020}, // Space
    {0x21, 0xff55}, // Page Up
    {0x22, 0xff56}, // Page Down
    {0x23, 0xff57}, // End
    {0x24, 0xff50}, // Home
    {0x25, 0xff51}, // Left
    {0x26, 0xff52}, // Up
    {0x27, 0xff53}, // Right
    {0x28, 0xff54}, // Down
    {0x2C, 0xff61}, // Print Screen
    {0x2D, 0xff63}, // Insert
    {0x2E, 0xffff}, // Delete
    {0x6A, 0xffaa}, // keypad *
    {0x6B, 0xffab}, // keypad +
    {0x6C, 0xffac}, // keypad separator
    {0x6D, 0xffad}, // keypad -
    {0x6E, 0xffae}, // keypad .
    {0x6F, 0xffaf}, // keypad /
    {0x90, 0xff7f}, // Num Lock
    {0x91, 0xff14}, // Scroll Lock
    {0xBA, 0x003b}, // ;
    {0xBB, 0x003d}, // =
    {0xBC, 0x002c}, // ,
    {0xBD, 0x002d}, // -
    {0xBE, 0x002e}, // .
    {0xBF, 0x002f}, // /
    {0xC0, 0x0060}, // `
    {0xDB, 0x005b}, // [
    {0xDC, 0x005c}, // backslash
    {0xDD, 0x005d}, // ]
    {0xDE, 0x0027}, // '
    {0xE2, 0x003c}, // < of the 102nd key
}};

uint16_t ModifierMask(unsigned AModifiers)
{
    uint16_t mask = 0;
    mask |= (AModifiers & hkmAlt) ? XCB_MOD_MASK_1 : 0;
    mask |= (AModifiers & hkmCtrl) ? XCB_MOD_MASK_CONTROL : 0;
    mask |= (AModifiers & hkmShift) ? XCB_MOD_MASK_SHIFT : 0;
    mask |= (AModifiers & hkmWin) ? XCB_MOD_MASK_4 : 0;
    return mask;
}

} // namespace

uint32_t KeySymOfVirtualKey(unsigned AVirtualKey)
{
    if ((AVirtualKey >= '0' && AVirtualKey <= '9')) {
        return AVirtualKey;
    }
    if (AVirtualKey >= 'A' && AVirtualKey <= 'Z') {
        return AVirtualKey - 'A' + 'a';
    }
    if (AVirtualKey >= 0x60 && AVirtualKey <= 0x69) {
        return 0xffb0 + (AVirtualKey - 0x60); // keypad digits
    }
    if (AVirtualKey >= 0x70 && AVirtualKey <= 0x87) {
        return 0xffbe + (AVirtualKey - 0x70); // F1 to F24
    }
    const auto* named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                     [&](const auto& AKey) { return AKey.first == AVirtualKey; });
    return named != kNamedKeys.end() ? named->second : 0;
}

struct TGlobalHotKeys::TDisplay {
    TXcbConnection Connection;
    xcb_window_t Root = XCB_WINDOW_NONE;
    // The modifier bit that Num Lock sets on this keyboard (none when it has no Num Lock).
    uint16_t NumLock = 0;
    uint8_t MinKeyCode = 0;
    uint8_t KeySymsPerCode = 0;
    std::vector<uint32_t> KeySyms;
    std::unique_ptr<QSocketNotifier> Notifier;

    // The notifier goes before the connection whose socket it watches.
    ~TDisplay() { Notifier.reset(); }

    // The key that gives the keysym: the first whose unshifted symbol it is, else the first
    // that has it at any level (keypad digits sit on the Num Lock level).
    uint8_t KeyCodeOf(uint32_t AKeySym) const
    {
        if (KeySymsPerCode == 0) {
            return 0;
        }
        const size_t codes = KeySyms.size() / KeySymsPerCode;
        for (size_t level = 0; level < KeySymsPerCode; ++level) {
            for (size_t code = 0; code < codes; ++code) {
                if (KeySyms[code * KeySymsPerCode + level] == AKeySym) {
                    return static_cast<uint8_t>(MinKeyCode + code);
                }
            }
        }
        return 0;
    }

    // Each grab is repeated for these lock states, so Caps Lock and Num Lock do not matter.
    std::vector<uint16_t> LockVariants() const
    {
        std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
        if (NumLock != 0 && NumLock != XCB_MOD_MASK_LOCK) {
            variants.push_back(NumLock);
            variants.push_back(static_cast<uint16_t>(NumLock | XCB_MOD_MASK_LOCK));
        }
        return variants;
    }

    uint16_t IgnoredModifiers() const { return static_cast<uint16_t>(XCB_MOD_MASK_LOCK | NumLock); }

    void ReadKeyboard()
    {
        xcb_connection_t* connection = Connection.get();
        const xcb_setup_t* setup = xcb_get_setup(connection);
        MinKeyCode = setup->min_keycode;
        const TXcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(
                connection, setup->min_keycode,
                static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
            nullptr));
        if (mapping) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
            KeySyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
            KeySymsPerCode = mapping->keysyms_per_keycode;
        }
        const uint8_t numLockCode = KeyCodeOf(kNumLockKeySym);
        const TXcbReply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(
            connection, xcb_get_modifier_mapping(connection), nullptr));
        if (!modifiers || numLockCode == 0) {
            return;
        }
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (codes[modifier * perModifier + i] == numLockCode) {
                    NumLock = static_cast<uint16_t>(1u << modifier);
                    return;
                }
            }
        }
    }
};

TGlobalHotKeys::TGlobalHotKeys(QObject* AParent)
    : QObject(AParent)
{
}

TGlobalHotKeys::~TGlobalHotKeys() = default;

TPortalShortcuts* TGlobalHotKeys::Portal()
{
    if (!QtOnWayland()) {
        return nullptr;
    }
    if (!FPortal) {
        FPortal = std::make_unique<TPortalShortcuts>();
        connect(FPortal.get(), &TPortalShortcuts::Activated, this, &TGlobalHotKeys::HotKeyPressed);
    }
    return FPortal.get();
}

bool TGlobalHotKeys::Open()
{
    if (FDisplay) {
        return true;
    }
    auto display = std::make_unique<TDisplay>();
    display->Connection = ConnectToDisplay(display->Root);
    if (!display->Connection) {
        VxLog(QStringLiteral("Global hotkeys: no X11 display"));
        return false;
    }
    display->ReadKeyboard();
    display->Notifier = std::make_unique<QSocketNotifier>(
        xcb_get_file_descriptor(display->Connection.get()), QSocketNotifier::Read);
    connect(display->Notifier.get(), &QSocketNotifier::activated, this,
            &TGlobalHotKeys::ReadEvents);
    FDisplay = std::move(display);
    return true;
}

bool TGlobalHotKeys::RegisterHotKey(int AID, unsigned AModifiers, unsigned AVirtualKey)
{
    UnregisterHotKey(AID);
    if (TPortalShortcuts* portal = Portal()) {
        if (!portal->Offered()) {
            TellOnce(QStringLiteral("WaylandHotKeys"),
                     QStringLiteral("This desktop offers no global shortcuts to programs, so "
                                    "Grabwire's hotkeys do not work here. Bind the command line "
                                    "in the desktop's keyboard settings instead, e.g. "
                                    "\"grabwire --region\", \"grabwire --clipboard\" or "
                                    "\"grabwire --window\"."));
            return false;
        }
        const QString trigger = PortalTrigger(AModifiers, AVirtualKey);
        const bool taken
            = std::any_of(FPortalTriggers.begin(), FPortalTriggers.end(),
                          [&](const auto& AEntry) { return AEntry.second == trigger; });
        if (trigger.isEmpty() || taken) {
            return false;
        }
        FPortalTriggers[AID] = trigger;
        portal->SetShortcut(AID, trigger);
        return true;
    }
    if (!Open()) {
        return false;
    }
    const uint32_t keySym = KeySymOfVirtualKey(AVirtualKey);
    const uint8_t keyCode = keySym != 0 ? FDisplay->KeyCodeOf(keySym) : 0;
    if (keyCode == 0) {
        VxLog(QStringLiteral("Global hotkeys: no key for the virtual-key code %d"),
              {static_cast<int>(AVirtualKey)});
        return false;
    }
    const TGrab grab{keyCode, ModifierMask(AModifiers)};
    // One combination belongs to one identifier, as with any other program.
    if (std::any_of(FGrabs.begin(), FGrabs.end(), [&](const auto& AEntry) {
            return AEntry.second.KeyCode == grab.KeyCode
                && AEntry.second.Modifiers == grab.Modifiers;
        })) {
        return false;
    }
    xcb_connection_t* connection = FDisplay->Connection.get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const uint16_t locks : FDisplay->LockVariants()) {
        cookies.push_back(xcb_grab_key_checked(
            connection, 1, FDisplay->Root, static_cast<uint16_t>(grab.Modifiers | locks),
            grab.KeyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        const TXcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        refused = refused || error != nullptr;
    }
    if (refused) {
        // Another program holds the combination (in one of its lock states): none of ours stays.
        Ungrab(grab);
        return false;
    }
    FGrabs[AID] = grab;
    // Waiting for the grabs' answers may have queued key presses the notifier will not see.
    QMetaObject::invokeMethod(this, &TGlobalHotKeys::ReadEvents, Qt::QueuedConnection);
    return true;
}

bool TGlobalHotKeys::Available() const
{
    if (FPortal) {
        return FPortal->Offered();
    }
    return FDisplay != nullptr || QtOnX11();
}

bool TGlobalHotKeys::UnregisterHotKey(int AID)
{
    if (FPortal) {
        FPortalTriggers.erase(AID);
        return FPortal->RemoveShortcut(AID);
    }
    const auto found = FGrabs.find(AID);
    if (found == FGrabs.end()) {
        return false;
    }
    Ungrab(found->second);
    FGrabs.erase(found);
    return true;
}

void TGlobalHotKeys::Ungrab(const TGrab& AGrab)
{
    if (!FDisplay) {
        return;
    }
    xcb_connection_t* connection = FDisplay->Connection.get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const uint16_t locks : FDisplay->LockVariants()) {
        cookies.push_back(xcb_ungrab_key_checked(connection, AGrab.KeyCode, FDisplay->Root,
                                                 static_cast<uint16_t>(AGrab.Modifiers | locks)));
    }
    // Waited for: the combination is free for another connection (another program, or the
    // settings window's trial) once this returns, not only once the server reads the request.
    for (const xcb_void_cookie_t cookie : cookies) {
        const TXcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    }
}

void TGlobalHotKeys::ReadEvents()
{
    if (!FDisplay) {
        return;
    }
    xcb_connection_t* connection = FDisplay->Connection.get();
    std::vector<int> pressed;
    while (const TXcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
            continue;
        }
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        // Only the keyboard modifiers count; the lock states and held buttons do not.
        const uint16_t modifiers = press->state & 0xff & ~FDisplay->IgnoredModifiers();
        for (const auto& [id, grab] : FGrabs) {
            if (grab.KeyCode == press->detail && grab.Modifiers == modifiers) {
                pressed.push_back(id);
            }
        }
    }
    if (xcb_connection_has_error(connection)) {
        VxLog(QStringLiteral("Global hotkeys: the connection to the X display broke"));
        FGrabs.clear();
        FDisplay.reset();
    }
    // Reported after reading, as a receiver may register or unregister hotkeys.
    for (const int id : pressed) {
        Q_EMIT HotKeyPressed(id);
    }
}

} // namespace grabwire
