#pragma once

#include <QString>

#include <cstdint>

namespace grabwire {

// The selected characters of a text object: SelStart <= SelEnd, and FSetStart tells which end
// moves when the selection is extended.
struct TTextSelectionRange {
    bool FSetStart = false;
    int32_t SelStart = 0;
    int32_t SelEnd = 0;

    bool IsEmpty() const { return SelStart == SelEnd; }
    int32_t Length() const { return SelEnd - SelStart; }
    // Both ends at APos.
    void Clear(int32_t APos);
    // Moves the active end to APos; passing the other end turns the selection round it.
    void SetSelPos(int32_t APos);

    friend bool operator==(const TTextSelectionRange&, const TTextSelectionRange&) = default;
};

// Caret steps through a text whose line breaks are CR LF pairs; a pair is one step. Positions
// are clamped into 0..length.
int32_t CharLeft(const QString& AText, int32_t APos);
int32_t CharRight(const QString& AText, int32_t APos);
// To the start of the previous word, and past the next word: the steps Ctrl+Left and Ctrl+Right
// take. A step never ends inside a CR LF pair.
int32_t WordLeft(const QString& AText, int32_t APos);
int32_t WordRight(const QString& AText, int32_t APos);

// Text from the clipboard with every line break (CR LF, LF or CR) as the CR LF pair the objects
// store, and stored text with the LF line breaks that the desktop's other programs expect.
QString ToStoredLineBreaks(const QString& AText);
QString ToClipboardLineBreaks(const QString& AText);

} // namespace grabwire
