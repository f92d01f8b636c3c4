// Typing into text objects: the selection range, caret steps over CR LF pairs and words, the
// clipboard, and the key handling of TGOText.

#include "UI/ImageEditor/TextEditing.h"

#include "Platform/ClipboardText.h"
#include "UI/ImageEditor/EditorKeys.h"
#include "UI/ImageEditor/TextTools.h"

#include <algorithm>

namespace grabwire {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// Punctuation, spaces, underscores and both line break characters count as separators for the word
// steps.
bool IsWordChar(QChar AChar)
{
    return AChar.isLetterOrNumber();
}

// Needs a character on both sides, so the start and the end of the text are never inside a pair.
bool InsidePair(const QString& AText, int32_t APos)
{
    return APos > 0 && APos < AText.size() && AText[APos - 1] == u'\r' && AText[APos] == u'\n';
}

constexpr Qt::KeyboardModifiers ModifierKeys
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

// TTextSelectionRange

void TTextSelectionRange::Clear(int32_t APos)
{
    SelStart = APos;
    SelEnd = APos;
}

void TTextSelectionRange::SetSelPos(int32_t APos)
{
    if (APos < SelStart) {
        // The moving end has passed the fixed start, which now becomes the end: 5..8 extended to 2
        // turns into 2..5.
        if (!IsEmpty() && !FSetStart) {
            SelEnd = SelStart;
        }
        SelStart = APos;
        FSetStart = true;
    } else if (APos > SelEnd) {
        SelEnd = APos;
        FSetStart = false;
    } else if (FSetStart) {
        SelStart = APos;
    } else {
        SelEnd = APos;
    }
}

// Caret steps

int32_t CharLeft(const QString& AText, int32_t APos)
{
    const int32_t pos = std::clamp(APos, 0, int32_t(AText.size()));
    const int32_t step = pos >= 2 && AText[pos - 1] == u'\n' && AText[pos - 2] == u'\r' ? 2 : 1;
    return std::max(pos - step, 0);
}

int32_t CharRight(const QString& AText, int32_t APos)
{
    const int32_t length = int32_t(AText.size());
    const int32_t pos = std::clamp(APos, 0, length);
    const int32_t step = pos + 1 < length && AText[pos] == u'\r' && AText[pos + 1] == u'\n' ? 2 : 1;
    return std::min(pos + step, length);
}

// Starting one position to the left guarantees progress when the caret already stands at a word's
// start. Separators are skipped first, then the word: in "foo, bar" the caret goes from 8 to 5 and
// from there to 0. The result is either 0 or the start of a word, hence never inside a CR LF pair.
int32_t WordLeft(const QString& AText, int32_t APos)
{
    int32_t pos = std::clamp(APos - 1, 0, int32_t(AText.size()));
    while (pos > 0 && !IsWordChar(AText[pos - 1])) {
        --pos;
    }
    while (pos > 0 && IsWordChar(AText[pos - 1])) {
        --pos;
    }
    return pos;
}

// Both loops test the character before pos, so the caret comes to rest behind the first separator
// after the word: in "foo, bar" it goes from 0 to 4. In "ab" CR LF "cd" the loops stop at 3,
// between CR and LF, and the last step moves on to 4.
int32_t WordRight(const QString& AText, int32_t APos)
{
    const int32_t length = int32_t(AText.size());
    int32_t pos = std::clamp(APos + 1, 0, length);
    while (pos < length && !IsWordChar(AText[pos - 1])) {
        ++pos;
    }
    while (pos < length && IsWordChar(AText[pos - 1])) {
        ++pos;
    }
    // A word that ends a line stops the caret behind the line break, never inside it.
    if (InsidePair(AText, pos)) {
        ++pos;
    }
    return pos;
}

QString ToStoredLineBreaks(const QString& AText)
{
    QString text = AText;
    // Pairs must be collapsed first; otherwise the CR and the LF of one pair would each grow into
    // a break of their own. Once only LF is left, the final replacement cannot meet an existing
    // pair.
    text.replace(LineBreak, QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), LineBreak);
    return text;
}

QString ToClipboardLineBreaks(const QString& AText)
{
    QString text = AText;
    text.replace(LineBreak, QStringLiteral("\n"));
    return text;
}

// TGOText key handling

void TGOText::DeleteSelection()
{
    if (FSelection.IsEmpty()) {
        return;
    }
    KeepCaretInText();
    FText.remove(FSelection.SelStart, FSelection.Length());
    FCaretPos = FSelection.SelStart;
    FSelection.Clear(FCaretPos);
}

// Does not remove selected text; callers that replace a selection run DeleteSelection first and
// TryResize afterwards.
void TGOText::InsertAtCaret(const QString& AValue)
{
    KeepCaretInText();
    FText.insert(FCaretPos, AValue);
    FCaretPos += int32_t(AValue.size());
    FSelection.Clear(FCaretPos);
}

void TGOText::MoveCaret(int32_t APos, bool AShift)
{
    if (AShift) {
        // The fixed end of a new selection is the caret's old position, so it must be recorded
        // before FCaretPos changes: Shift+End at 5 in a text of 8 selects 5..8.
        if (FSelection.IsEmpty()) {
            FSelection.Clear(FCaretPos);
        }
        FCaretPos = APos;
        FSelection.SetSelPos(APos);
    } else {
        FCaretPos = APos;
        FSelection.Clear(APos);
    }
}

int32_t TGOText::VerticalMove(int32_t ADirection) const
{
    if (FPointList.Count() < 4) {
        return FCaretPos;
    }
    const std::unique_ptr<TTextLayout> layout = PaintLayout();
    const std::optional<QRectF> r = layout->CharRect(FCaretPos);
    if (!r) {
        return FCaretPos;
    }
    const QRectF textRect = layout->TextRect();
    // The target is one line height above or below the caret's line. With lines of 20, Up from the
    // line at 20 gives y = 0 and asks for the position at 10.
    const qreal y = r->top() + ADirection * r->height();
    if (ADirection < 0 ? y < textRect.top() : y > textRect.bottom()) {
        return FCaretPos;
    }
    // Asked at the middle of the target line, so rounding never picks the line's neighbour.
    const int32_t pos = layout->PositionAt(TPointF(r->left(), y + r->height() / 2));
    // Down from the last line gives a y equal to the text's bottom, which passes the test above;
    // PositionAt then finds no line there and the caret stays.
    return pos >= 0 ? pos : FCaretPos;
}

// Select all and undo are handled before the snapshot is taken, so an undo is not recorded as a
// typing step itself. Other keys get a copy of text and caret, which is kept only if the key
// changed the text; caret moves therefore cost no undo step. At MaxTypingSteps the oldest one
// makes room.
bool TGOText::KeyDown(uint16_t& AKey, QChar& AKeyChar, Qt::KeyboardModifiers AShift)
{
    if ((AShift & ModifierKeys) == Qt::ControlModifier && AKeyChar.isNull()) {
        if (AKey == vkA) {
            SelectAllText();
            return true;
        }
        if (AKey == vkZ) {
            return UndoTyping();
        }
    }
    TTypingStep before{FText, FCaretPos};
    const bool used = EditByKey(AKey, AKeyChar, AShift);
    if (used && FText != before.Text) {
        if (FTypingSteps.size() >= MaxTypingSteps) {
            FTypingSteps.erase(FTypingSteps.begin());
        }
        FTypingSteps.push_back(std::move(before));
    }
    return used;
}

void TGOText::SelectAllText()
{
    KeepCaretInText();
    // Anchoring at 0 and extending to the end leaves the end as the active side, where the caret
    // is, so Shift+Left then shortens the selection from there.
    FSelection.Clear(0);
    FCaretPos = int32_t(FText.size());
    FSelection.SetSelPos(FCaretPos);
}

bool TGOText::UndoTyping()
{
    if (FTypingSteps.empty()) {
        return false;
    }
    // The step is moved out before pop_back destroys the stored one. The undone text is not kept,
    // so there is no redo from here.
    const TTypingStep step = std::move(FTypingSteps.back());
    FTypingSteps.pop_back();
    FCaretPos = step.CaretPos;
    FSelection.Clear(FCaretPos);
    SetText(step.Text);
    return true;
}

// Tries typed characters first, then the clipboard keys, then editing and caret keys. The result
// tells whether the key was used; false leaves it to the caller. Backspace or Enter without Ctrl
// or Alt must arrive with a null AKeyChar, or it would be inserted as a character.
bool TGOText::EditByKey(uint16_t& AKey, QChar& AKeyChar, Qt::KeyboardModifiers AShift)
{
    const Qt::KeyboardModifiers mods = AShift & ModifierKeys;
    const bool shiftHeld = mods.testFlag(Qt::ShiftModifier);
    KeepCaretInText();

    if (!AKeyChar.isNull() && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        DeleteSelection();
        InsertAtCaret(QString(AKeyChar));
        TryResize();
        return true;
    }

    if (mods == Qt::ControlModifier) {
        const QString selected = FText.mid(FSelection.SelStart, FSelection.Length());
        if (AKey == vkC && !FSelection.IsEmpty()) {
            SetClipboardText(ToClipboardLineBreaks(selected));
            return true;
        }
        if (AKey == vkV) {
            const QString pasted = GetClipboardText();
            // With no text on the clipboard the selection survives and the key ends up as unused.
            if (!pasted.isEmpty()) {
                DeleteSelection();
                InsertAtCaret(ToStoredLineBreaks(pasted));
                TryResize();
                return true;
            }
        }
        if (AKey == vkX && !FSelection.IsEmpty()) {
            SetClipboardText(ToClipboardLineBreaks(selected));
            DeleteSelection();
            TryResize();
            return true;
        }
    }

    // In an empty text the keys below, Enter included, are reported as unused.
    if (FText.isEmpty()) {
        return false;
    }
    switch (AKey) {
    case vkBack:
        if (!FSelection.IsEmpty()) {
            DeleteSelection();
        } else if (FCaretPos > 0) {
            // CharLeft makes Backspace remove a CR LF pair as a whole. At position 0 nothing is
            // removed, yet the key still counts as used.
            const int32_t from = CharLeft(FText, FCaretPos);
            FText.remove(from, FCaretPos - from);
            FCaretPos = from;
            FSelection.Clear(FCaretPos);
        }
        TryResize();
        return true;
    case vkReturn:
        if (mods == Qt::ControlModifier) {
            // Ctrl+Enter ends the editing; the text stays as typed.
            SetSelected(false);
            return true;
        }
        DeleteSelection();
        InsertAtCaret(LineBreak);
        TryResize();
        return true;
    case vkEnd:
        MoveCaret(int32_t(FText.size()), shiftHeld);
        return true;
    case vkHome:
        MoveCaret(0, shiftHeld);
        return true;
    case vkLeft:
        MoveCaret(mods.testFlag(Qt::ControlModifier) ? WordLeft(FText, FCaretPos)
                                                     : CharLeft(FText, FCaretPos),
                  shiftHeld);
        return true;
    case vkRight:
        MoveCaret(mods.testFlag(Qt::ControlModifier) ? WordRight(FText, FCaretPos)
                                                     : CharRight(FText, FCaretPos),
                  shiftHeld);
        return true;
    case vkUp:
        MoveCaret(VerticalMove(-1), shiftHeld);
        return true;
    case vkDown:
        MoveCaret(VerticalMove(+1), shiftHeld);
        return true;
    case vkDelete:
        // Shift+Delete belongs to the editor: it deletes the whole object.
        if (mods == Qt::ShiftModifier) {
            return false;
        }
        if (!FSelection.IsEmpty()) {
            DeleteSelection();
        } else if (FCaretPos < FText.size()) {
            // The length is worked out on the text before the removal; a pair gives 2. The caret
            // keeps its position, because only text behind it goes.
            FText.remove(FCaretPos, CharRight(FText, FCaretPos) - FCaretPos);
            FSelection.Clear(FCaretPos);
        }
        TryResize();
        return true;
    default:
        return false;
    }
}

} // namespace grabwire
