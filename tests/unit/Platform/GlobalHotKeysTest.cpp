// The keys of hotkey values, and the hotkeys where Qt draws on no X display (the tests' offscreen
// platform). Their work on a real X screen is tested by tests/e2e/hotkeys_e2e.sh.

#include "Platform/GlobalHotKeys.h"
#include "Platform/PortalShortcuts.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace grabwire {
namespace {

TEST(GlobalHotKeysTest, KeySymOfVirtualKey_Should_NameTheKeysOfHotKeyValues)
{
    // Letters map to the lower-case keysym, 'A' to 'a'. Function keys run in step in both
    // numberings: F12 is 0x70 + 11, giving 0xffbe + 11 = 0xffc9, and F24 is 0x70 + 23, giving
    // 0xffd5. The next value, 0x88, must already give 0, the answer for no usable key.
    const struct {
        unsigned VirtualKey;
        uint32_t KeySym;
        const char* Name;
    } cases[] = {
        {'A', 'a', "A"},
        {'Z', 'z', "Z"},
        {'0', '0', "0"},
        {'9', '9', "9"},
        {0x70, 0xffbe, "F1"},
        {0x7B, 0xffc9, "F12"},
        {0x87, 0xffd5, "F24"},
        {0x0D, 0xff0d, "Enter"},
        {0x2C, 0xff61, "Print Screen"},
        {0x60, 0xffb0, "keypad 0"},
        {0x69, 0xffb9, "keypad 9"},
        {0x2E, 0xffff, "Delete"},
        {0xBA, ';', ";"},
        {0xDE, '\'', "'"},
        {0x00, 0, "no key"},
        {0x88, 0, "after F24"},
        {0xFF, 0, "0xFF"},
        {0x5B, 0, "Win, only a modifier"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeySymOfVirtualKey(c.VirtualKey), c.KeySym) << c.Name;
    }
}

TEST(GlobalHotKeysTest, PortalTrigger_Should_NameTheCombinationAsTheShortcutsPortalDoes)
{
    // The modifiers come out in a fixed order, so Win with Ctrl reads CTRL+LOGO. A key without a
    // name empties the whole trigger, even when a modifier is set.
    const struct {
        unsigned Modifiers;
        unsigned VirtualKey;
        const char* Trigger;
    } cases[] = {
        {hkmCtrl | hkmShift, 0x2C, "CTRL+SHIFT+Print"},
        {hkmAlt, 'A', "ALT+a"},
        {hkmWin | hkmCtrl, 0x70, "CTRL+LOGO+F1"},
        {0, 0x7B, "F12"},
        {hkmCtrl, 0x07, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortalTrigger(c.Modifiers, c.VirtualKey), QString::fromLatin1(c.Trigger))
            << c.Trigger;
    }
}

TEST(GlobalHotKeysTest, RegisterHotKey_Should_BeRefused_When_QtHasNoX11Display)
{
    // On an X display the registration could succeed, so the expectations below would not hold.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TGlobalHotKeys hotKeys;
    EXPECT_FALSE(hotKeys.RegisterHotKey(1, hkmWin, 'A'));
    // A refused registration leaves nothing under its number to remove.
    EXPECT_FALSE(hotKeys.UnregisterHotKey(1));
}

} // namespace
} // namespace grabwire
