#pragma once

#include "Intf/Config.h"

#include <QChar>
#include <QString>

#include <functional>

namespace grabwire {

// A letter typed on a Cyrillic layout counts as the Latin letter of the same key: AKey unless
// it is 0 and AChar is one of the letters of either layout's main block.
int MapKeyToLatin(int AKey, QChar AChar);

// How a hotkey box looks: its style lookup.
enum class THotKeyLook { Normal, Valid, Error };

// The keys held with a key event.
struct THotKeyModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Win = false;
};

// What a released key asks of the window.
enum class THotKeyRelease { None, Stored, Refused, FocusNext, FocusPrevious };

// One hotkey box of the settings window without its widget: it records the keys pressed while
// it has the focus into a candidate (Tag = candidate x 256 + number) and stores a valid one
// into the hotkey setting of its number. Boxes 1 to 4 are system-wide hotkeys and take the Win
// key; 5 and 6 are keys inside the send windows.
class THotKeyEdit {
public:
    // ATryRegister registers a value as a system-wide hotkey with the box's number for a moment
    // and says whether that worked.
    using TTryRegister = std::function<bool(int ANumber, int AValue)>;

    THotKeyEdit(int ANumber, IPtr<IConfig> AConfig, TTryRegister ATryRegister);

    int Number() const { return FNumber; }
    int Tag() const { return FTag; }
    int Candidate() const { return FTag >> 8; }
    bool Global() const { return FNumber < 5; }
    const QString& Text() const { return FText; }
    THotKeyLook Look() const { return FLook; }

    // Shows the stored value in the normal look.
    void ShowStored();
    // Sets and shows AValue as the stored value (the defaults button).
    void SetStored(int AValue);
    // The box takes the focus: it shows APrompt and starts an empty candidate.
    void Enter(const QString& APrompt);
    // AKey is a virtual-key code (after MapKeyToLatin).
    void KeyDown(int AKey, const THotKeyModifiers& AHeld);
    THotKeyRelease KeyUp(int AKey, const THotKeyModifiers& AHeld);
    // The box loses the focus: a candidate that was not stored gives way to the stored value.
    void Exit();
    // Whether the candidate can be stored: a usable key with a modifier, no other number uses
    // it and the system grants it (a refusal shows text 593).
    bool Validate();

private:
    int Stored() const;
    void SetCandidate(int AValue) { FTag = AValue * 256 + FNumber; }

    int FNumber;
    IPtr<IConfig> FConfig;
    TTryRegister FTryRegister;
    int FTag = 0;
    QString FText;
    THotKeyLook FLook = THotKeyLook::Normal;
};

} // namespace grabwire
