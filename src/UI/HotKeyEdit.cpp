/*
 * Turns key events in a hotkey field into one number, with the key code in the low byte and the
 * modifier flags in the four bits above it. KeyDown builds a candidate and shows whether it would
 * be accepted, KeyUp writes an accepted one to the config, and Exit brings the stored one back if
 * the candidate was not kept. Both key handlers rely on Validate, which can also replace the shown
 * text.
 */
#include "UI/HotKeyEdit.h"

#include "Utils/Localizer.h"
#include "Platform/GlobalHotKeys.h"
#include "Utils/Utils.h"

namespace grabwire {

namespace {

constexpr int kEnter = 13;
constexpr int kPrintScreen = 44;
constexpr int kTab = 9;
constexpr int kModifierMask = 0xF00;

bool IsFunctionKey(int AKey)
{
    return AKey >= 112 && AKey <= 123;
}

// Keys a combination may end in.
bool IsHotKeyKey(int AKey)
{
    return AKey == kEnter || AKey == kPrintScreen || (AKey >= 65 && AKey <= 90)
        || IsFunctionKey(AKey);
}

} // namespace

// A nonzero key code passes through unchanged; the character counts only when the code is 0. Both
// strings follow the keyboard's rows, so equal indexes mean the same physical key: 'ф' becomes 'Ф'
// at index 10, which gives 'A' (65). A character in neither string yields 0.
int MapKeyToLatin(int AKey, QChar AChar)
{
    if (AKey != 0 || AChar.isNull()) {
        return AKey;
    }
    static const QString latin = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");
    static const QString cyrillic = QStringLiteral("ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ");
    const QChar c = AChar.toUpper();
    if (latin.contains(c)) {
        return c.unicode();
    }
    const qsizetype at = cyrillic.indexOf(c);
    return at >= 0 ? latin.at(at).unicode() : AKey;
}

THotKeyEdit::THotKeyEdit(int ANumber, IPtr<IConfig> AConfig, TTryRegister ATryRegister)
    : FNumber(ANumber)
    , FConfig(std::move(AConfig))
    , FTryRegister(std::move(ATryRegister))
{
    ShowStored();
}

int THotKeyEdit::Stored() const
{
    return FConfig->GetHotKey(FNumber);
}

void THotKeyEdit::ShowStored()
{
    SetCandidate(Stored());
    FText = HotKeyToStr(Stored());
    FLook = THotKeyLook::Normal;
}

void THotKeyEdit::SetStored(int AValue)
{
    FConfig->SetHotKey(FNumber, AValue);
    ShowStored();
}

void THotKeyEdit::Enter(const QString& APrompt)
{
    FLook = THotKeyLook::Normal;
    FText = APrompt;
    FTag = FNumber;
}

void THotKeyEdit::KeyDown(int AKey, const THotKeyModifiers& AHeld)
{
    const bool usable = AKey == kEnter || AKey == kPrintScreen || (AKey >= 65 && AKey <= 92)
        || IsFunctionKey(AKey);
    if (!usable && !AHeld.Shift && !AHeld.Alt && !AHeld.Ctrl) {
        return;
    }
    int candidate = Candidate();
    if ((AKey >= 'A' && AKey <= 'Z') || AKey == kEnter || AKey == kPrintScreen
        || IsFunctionKey(AKey)) {
        candidate = (candidate & kModifierMask) | AKey;
    }
    int flags = 0;
    if (AHeld.Win && Global()) {
        flags |= hkmWin;
    }
    if (AHeld.Ctrl) {
        flags |= hkmCtrl;
    }
    if (AHeld.Alt) {
        flags |= hkmAlt;
    }
    if (AHeld.Shift) {
        flags |= hkmShift;
    }
    // Only the key survives from the old candidate. The modifiers are those held now, so pressing
    // Ctrl alone keeps the earlier key and drops a Shift already let go.
    candidate = (candidate & 0xFF) | (flags << 8);
    SetCandidate(candidate);
    FText = HotKeyToStr(candidate);
    // Must come after FText is set, since a refused registration puts its message there.
    FLook = Validate() ? THotKeyLook::Valid : THotKeyLook::Error;
}

THotKeyRelease THotKeyEdit::KeyUp(int AKey, const THotKeyModifiers& AHeld)
{
    if (AKey == kTab && !AHeld.Ctrl && !AHeld.Alt) {
        ShowStored();
        return AHeld.Shift ? THotKeyRelease::FocusPrevious : THotKeyRelease::FocusNext;
    }
    int candidate = Candidate();
    // On Windows, Print Screen can arrive as a release without a press, so the key is entered here
    // too, with the candidate's modifiers.
    if (AKey == kPrintScreen) {
        candidate = (candidate & kModifierMask) | kPrintScreen;
        SetCandidate(candidate);
    }
    const int key = candidate & 0xFF;
    if (!(IsHotKeyKey(key) || (key >= 192 && key <= 223)) || (candidate & kModifierMask) == 0) {
        return THotKeyRelease::None;
    }
    if (Validate()) {
        FLook = THotKeyLook::Valid;
        FConfig->SetHotKey(FNumber, candidate);
        return THotKeyRelease::Stored;
    }
    FLook = THotKeyLook::Error;
    // Validate writes this message only when registration is refused; setting it here covers a
    // duplicate as well.
    FText = StrLibFormat(593, {HotKeyToStr(candidate)});
    FTag = FNumber;
    return THotKeyRelease::Refused;
}

void THotKeyEdit::Exit()
{
    // Only a stored combination may stay on show: a valid candidate whose keys were never
    // released is not the hotkey the program registers.
    if (Candidate() != Stored() || !Validate()) {
        ShowStored();
    }
}

bool THotKeyEdit::Validate()
{
    const int candidate = Candidate();
    if (!IsHotKeyKey(candidate & 0xFF) || (candidate & kModifierMask) == 0) {
        return false;
    }
    for (int number = 1; number <= 6; ++number) {
        if (number != FNumber && FConfig->GetHotKey(number) == candidate) {
            return false;
        }
    }
    // Asked last, so a malformed or duplicate combination never reaches the callback. Without a
    // callback, the checks above decide alone.
    if (FTryRegister && !FTryRegister(FNumber, candidate)) {
        FText = StrLibFormat(593, {HotKeyToStr(candidate)});
        FTag = FNumber;
        return false;
    }
    return true;
}

} // namespace grabwire
