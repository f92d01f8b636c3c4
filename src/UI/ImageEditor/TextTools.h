#pragma once

#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/TextEditing.h"
#include "UI/ImageEditor/TextLayout.h"

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace grabwire {

// The blink of a text caret: every 500 ms the tag flips between -1 (hidden) and +1 (shown) and
// the owner is told to repaint. The tag keeps its value while the timer is off.
class TCaretTimer {
public:
    static constexpr int32_t BlinkInterval = 500;

    explicit TCaretTimer(std::function<void()> AOnTick);
    ~TCaretTimer();
    TCaretTimer(const TCaretTimer&) = delete;
    TCaretTimer& operator=(const TCaretTimer&) = delete;

    void SetEnabled(bool AValue);
    bool Enabled() const;
    int32_t Tag() const { return FTag; }
    // One blink: what the timer does at each tick.
    void Tick();

private:
    // Made when the caret first blinks: the copies that the history keeps never blink.
    std::unique_ptr<QTimer> FTimer;
    int32_t FTag = -1;
    std::function<void()> FOnTick;
};

// The text before one editing key, for Ctrl+Z while the object is being edited.
struct TTypingStep {
    QString Text;
    int32_t CaretPos;
};

// A text box typed directly on the picture: coloured text without background. A click makes a
// box whose width follows the text; a dragged box keeps its width and wraps the text, growing
// downwards. Points once complete: the corners top-left, top-right, bottom-right, bottom-left.
// While selected it takes the keys (KeyDown) and shows a blinking caret.
class TGOText : public TGraphicObj {
public:
    using TTextSelectionRange = grabwire::TTextSelectionRange;

    explicit TGOText(IEditorHost* AParent);
    ~TGOText() override;

    void SetSelected(bool AValue) override;
    void SetSize(uint8_t AValue) override;
    void SetText(const QString& AValue) override;
    int32_t MaxPointCount() const override { return 2; }
    std::optional<QRegion> CreateRegion() override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtText; }
    void Assign(const TGraphicObj& ASource) override;
    void AddPoint(const TPoint& AP) override;
    void Resize(const TPoint& ANewPoint) override;
    const char* ClassName() const override { return "TGOText"; }

    // Fits the box to the text: an auto-width box hugs it, a fixed-width box only grows down.
    virtual void TryResize();
    // The text laid out from R's top-left: unwrapped when auto-width, else wrapped at R's width.
    virtual std::unique_ptr<TTextLayout> CreateLayout(const QRectF& R) const;

    // Edits the text with a key: a typed character (AKey 0, AKeyChar the character) or a key
    // code (AKeyChar null). True when the key was used.
    bool KeyDown(uint16_t& AKey, QChar& AKeyChar, Qt::KeyboardModifiers AShift);

    bool AutoWidth() const { return FAutoWidth; }
    // The selected characters (the name is spelled so in the editor's interface).
    const TTextSelectionRange& Selecetion() const { return FSelection; }
    int32_t CaretPos() const { return FCaretPos; }
    const TCaretTimer& CaretTimer() const { return FCaretTmr; }
    TCaretTimer& CaretTimer() { return FCaretTmr; }

protected:
    // The layout exactly as painted; the caret, the selection and Up and Down use it.
    virtual std::unique_ptr<TTextLayout> PaintLayout() const;
    // Widens an auto-width box to the text rectangle ATextRect measured in AInner.
    virtual void FitWidth(const QRectF& AInner, const QRectF& ATextRect);
    // Selection highlight, text and caret.
    void PaintText(TBitmapCanvas& ABitmap, TTextLayout& ALayout) const;
    // The box of points 0 and 2, normalized.
    TRect Box() const;
    void SetBox(const TRect& ABox);
    // The box dragged from point 0 to AP, at least large enough for one character of the font.
    void SetDraggedBox(const TPoint& AP);
    int32_t Offset() const;

    int32_t FCaretPos = 0;
    TCaretTimer FCaretTmr;
    bool FAutoWidth = false;
    TTextSelectionRange FSelection;
    // The typing of the present editing, undone step by step; gone when the editing ends (the
    // editor's own history then takes over).
    std::vector<TTypingStep> FTypingSteps;

private:
    static constexpr size_t MaxTypingSteps = 200;

    // Editing steps of KeyDown (TextEditing.cpp).
    bool EditByKey(uint16_t& AKey, QChar& AKeyChar, Qt::KeyboardModifiers AShift);
    void SelectAllText();
    bool UndoTyping();
    void DeleteSelection();
    void InsertAtCaret(const QString& AValue);
    void MoveCaret(int32_t APos, bool AShift);
    int32_t VerticalMove(int32_t ADirection) const;
    void KeepCaretInText();
};

// A speech balloon: a filled, slightly translucent box with bevelled corners and a tail towards
// an anchor point, the text centred in black or white. Knots: the four corners and, as knot 4,
// the anchor. The anchor moves with the balloon until the user pins it outside the body.
class TGOTextBalloon : public TGOText {
public:
    explicit TGOTextBalloon(IEditorHost* AParent);

    void SetText(const QString& AValue) override;
    std::optional<QRegion> CreateRegion() override;
    TRect GetBoundsRect() const override;
    void PrepareCanvas(TBitmapCanvas& ABitmap) override;
    void DoPaint(TBitmapCanvas& ABitmap) override;
    TGraphic GraphicType() const override { return gtTextBalloon; }
    void Assign(const TGraphicObj& ASource) override;
    int32_t PtNearKnot(const TPoint& APt) const override;
    void AddPoint(const TPoint& AP) override;
    void Resize(const TPoint& ANewPoint) override;
    void Translate(double AScale) override;
    void Translate(const TPoint& ACursor) override;
    void Translate(const TRect& ARect) override;
    void PaintKnots(TBitmapCanvas& ABitmap) override;
    std::unique_ptr<TTextLayout> CreateLayout(const QRectF& R) const override;
    const char* ClassName() const override { return "TGOTextBalloon"; }

    TPoint AnchorPoint() const { return FAnchorPoint; }
    void SetAnchorPoint(const TPoint& AValue);
    bool MoveAnchor() const { return FMoveAnchor; }

    // Where the tail meets the body: 0 no tail (the anchor is inside), 1 left edge, 2 top-left
    // corner, 3 top edge ... 8 bottom-left corner; AP1 and AP2 the ends of its base.
    int32_t GetAnchorPointPosition(TPoint& AP1, TPoint& AP2) const;
    // The balloon's polygon, clockwise: bevelled corners with the tail in its place.
    QPolygon GetOutline() const;

protected:
    std::unique_ptr<TTextLayout> PaintLayout() const override;
    void FitWidth(const QRectF& AInner, const QRectF& ATextRect) override;

private:
    // The body rectangle shrunk by the text offset: where the text is centred.
    QRectF TextBody() const;
    void SnapAnchorOntoBody(const TPoint& AFrom, const TPoint& ARef);
    bool AnchorInsideBody(const TPoint& APoint) const;

    TPoint FAnchorPoint;
    bool FMoveAnchor = true;
};

} // namespace grabwire
