// The editor's interaction: mouse presses, moves, releases, the wheel and the keys.
#include "UI/ImageEditor/EditorController.h"

#include "Platform/ClipboardImage.h"
#include "UI/ImageEditor/EditorKeys.h"
#include "UI/ImageEditor/TextTools.h"
#include "Utils/Logger.h"

#include <cmath>

namespace grabwire {

namespace {

// Masks off other flags, such as the keypad one, so that the handlers below can compare the held
// modifiers for equality.
constexpr Qt::KeyboardModifiers ModifierKeys
    = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The kinds whose knots keep resizing the object itself while Alt is held; GrabObject drags a copy
// of the other kinds instead.
bool IsRectangleFamily(TGraphic AKind)
{
    return AKind == gtRectangle || AKind == gtEllipse || AKind == gtBlur || AKind == gtCrop;
}

// Cuts towards zero, so 12.9 gives 12 and -0.5 still counts as client pixel 0.
TPoint ClientPoint(double X, double Y)
{
    return {int32_t(std::trunc(X)), int32_t(std::trunc(Y))};
}

// The key codes that typed characters stand for in the editor's own key table.
uint16_t KeyOfChar(QChar AChar)
{
    switch (AChar.unicode()) {
    case u'/':
        return 111;
    case u'+':
        return 107;
    case u'-':
        return 109;
    case u'*':
        return 106;
    case u' ':
        return 32;
    default:
        // Zero matches no case in KeyDown, so other characters do nothing there.
        return 0;
    }
}

} // namespace

// The result is trimmed to the image, but its far edge is included: x may equal the width and y
// the height.
TPoint TEditorController::ImagePoint(double X, double Y) const
{
    return FView.ClientToBitmap(ClientPoint(X, Y), true, true);
}

bool TEditorController::InsideImage(double X, double Y) const
{
    if (FBitmap.isNull()) {
        return false;
    }
    // Left untrimmed on purpose: a trimmed point from beyond the left or top edge would come back
    // as 0 and pass the test below.
    const TPoint p = FView.ClientToBitmap(ClientPoint(X, Y), true, false);
    return p.x() >= 0 && p.y() >= 0 && p.x() < FBitmap.width() && p.y() < FBitmap.height();
}

void TEditorController::MouseEnter()
{
    UpdateCursor(-1, -1);
}

void TEditorController::MouseDown(TMouseButton AButton, Qt::KeyboardModifiers AShift, double X,
                                  double Y)
{
    FModifiers = AShift;
    if (!InsideImage(X, Y)) {
        // A press beside the image only clears the selection. It returns before a button is marked
        // as held, so a drag begun there neither pans nor zooms.
        SelectAll(false);
        Repaint();
        EmptyGraveyard();
        return;
    }
    if (AButton == mbLeft) {
        FLeftBtnPressed = true;
    } else if (AButton == mbRight) {
        FRightBtnPressed = true;
    }
    // While an object is in progress a press starts no other one; the release that follows carries
    // it on in MouseUp.
    if (AButton == mbLeft && !FGraphicObject) {
        MouseDownInImage(AShift, ClientPoint(X, Y), ImagePoint(X, Y));
    }
    FSaveCursor = TPointF(X, Y);
    EmptyGraveyard();
}

// Decides what a left press means: starting a new object with the current tool, or grabbing the
// object under the cursor.
void TEditorController::MouseDownInImage(Qt::KeyboardModifiers AShift, const TPoint& AClient,
                                         const TPoint& AImage)
{
    FGrabbed = nullptr;
    int32_t knot = -1;
    const int32_t index = ObjectAtPoint(AClient, knot);
    const bool ctrlOrAlt = AShift.testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
    TGraphicObj* hit = index >= 0 ? FGraphicObjectList[index] : nullptr;
    // An unselected object is grabbed only when no tool is chosen or Ctrl or Alt is held;
    // otherwise a press over it draws a new object on top. A selected object passes this test
    // whatever the tool.
    if (!hit || (!hit->Selected() && FGraphic != gtNone && !ctrlOrAlt)) {
        const TGraphicObj* selected = SelectedObject();
        // Read before SelectAll(false) drops the selection. MouseUp uses it to recognise a click
        // that should not leave a new balloon behind, and MouseMove clears it as soon as the new
        // object is dragged.
        FNewTextMove = selected && selected->GraphicType() == gtTextBalloon;
        if (SelectAll(false)) {
            Repaint();
        }
        FGraphicMode = gmNew;
        CreateGraphicObject(FGraphic);
        // There may be no object here; with gtNone as the tool, the drag then pans the image in
        // MouseMove.
        if (FGraphicObject) {
            FGraphicObject->AddPoint(AImage);
        }
        return;
    }
    // A finished text object that is still empty is not grabbed, so the press adds no history
    // entry for it.
    if (hit->Completed() && IsEmptyTextObject(hit)) {
        return;
    }
    GrabObject(index, knot, AShift, AImage);
}

// Starts a move or resize: it settles which object is dragged, sets the mode and the starting
// point, and leaves the object in FGraphicObject for MouseMove to change and CompleteGrabbedObject
// to finish.
void TEditorController::GrabObject(int32_t AIndex, int32_t AKnot, Qt::KeyboardModifiers AShift,
                                   const TPoint& AImage)
{
    TGraphicObj* object = FGraphicObjectList[AIndex];
    // Grabbing an object that was not selected gives up the current tool. It has to be selected
    // here, because the Alt case below duplicates the selected object.
    if (object != SelectedObject()) {
        FGraphic = gtNone;
        SelectObject(FGraphicObjectList.IndexOf(object));
    }
    const bool alt = AShift.testFlag(Qt::AltModifier);
    // Alt drags a copy when the press is on the body, or on a knot of a kind outside
    // IsRectangleFamily. On a knot of a rectangle-like object Alt means growing from the centre,
    // so the object itself is kept.
    if (!alt || (AKnot >= 0 && IsRectangleFamily(object->GraphicType()))) {
        // Brought to the top, where the drag shows it.
        FGraphicObjectList.Add(FGraphicObjectList.Extract(object));
    } else {
        object = DuplicateSelectedObject(false);
        if (!object) {
            return;
        }
    }
    FGraphicObject = object;
    object->SetOnComplete([this](TGraphicObj* ASender) { GraphicObjectComplete(ASender); });
    object->DeleteRegion();
    // Reopened for the length of the drag; CompleteGrabbedObject closes it again at the release or
    // on Return.
    object->SetCompleted(false);
    if (AKnot == -1) {
        FGraphicMode = gmMove;
        // Translate measures from this point, so the object follows the cursor by the distance
        // moved and does not jump to it.
        object->SetMovePoint(AImage);
    } else {
        FGraphicMode = gmResize;
        object->SetResizeKnot(AKnot);
    }
    // Recorded before MouseMove changes the object, so that the history gets its state from before
    // the drag.
    FHistory.Add(haObjectSnapshot, FGraphicObjectList, object);
    // Nothing below it changed: the composition sees by itself that the object left the objects
    // below and that the selection moved, and makes what lies below it anew when it must.
    FGrabbed = object;
    Repaint();
}

// Takes one of three paths: without tool or object it pans, zooms or hovers; with an object in
// progress it changes that object; with a tool but no object yet it only updates the cursor.
void TEditorController::MouseMove(Qt::KeyboardModifiers AShift, double X, double Y)
{
    FModifiers = AShift;
    try {
        const TPoint client = ClientPoint(X, Y);
        const QSize size = FView.ClientSize();
        if (FGraphic == gtNone && !FGraphicObject) {
            if (FLeftBtnPressed) {
                const TScroll& h = FView.HScroll();
                const TScroll& v = FView.VScroll();
                // Scaled so that a drag across the whole client covers the whole scroll range:
                // with a range of 800 and a client 400 wide, moving 10 pixels left scrolls by 20.
                // Both positions are worked out before ScrollImage, as h and v refer to the view's
                // live values.
                const auto hPos = int32_t(std::round((FSaveCursor.x() - X) * (h.Max - h.Min)
                                                     / std::max(size.width(), 1)))
                    + h.Current;
                const auto vPos = int32_t(std::round((FSaveCursor.y() - Y) * (v.Max - v.Min)
                                                     / std::max(size.height(), 1)))
                    + v.Current;
                ScrollImage(hPos, vPos, true, true);
            } else if (FRightBtnPressed) {
                const float s = FView.Scale();
                // Dragging up zooms in, more finely below scale 1: 50 pixels add 0.5 from scale 1
                // upwards, but 0.1 below it.
                const double d = (FSaveCursor.y() - Y) / (s >= 1 ? 100.0 : 500.0);
                SetScale(float(s + d));
            } else {
                int32_t knot = -1;
                const int32_t index = ObjectAtPoint(client, knot);
                FSaveCursor = TPointF(X, Y);
                UpdateCursor(index, knot);
            }
        } else if (FGraphicObject) {
            TPoint p = ImagePoint(X, Y);
            // ImagePoint can return the width itself, say 100 for an image 100 wide; the drag has
            // to stay on the last pixel, 99.
            p.setX(std::clamp(p.x(), 0, std::max(FBitmap.width() - 1, 0)));
            p.setY(std::clamp(p.y(), 0, std::max(FBitmap.height() - 1, 0)));
            switch (FGraphicMode) {
            case gmNew:
                FGraphicObject->SetLastPoint(p);
                FNewTextMove = false;
                // Pen and marker gather a point at every move, while the other kinds only shift
                // their last point until the release.
                if (FGraphicObject->GraphicType() == gtPen
                    || FGraphicObject->GraphicType() == gtMarker) {
                    FGraphicObject->AddPoint(p);
                }
                break;
            case gmMove:
                FGraphicObject->Translate(p);
                break;
            case gmResize:
                FGraphicObject->Resize(p);
                break;
            }
            if (!FIsScrolling) {
                Repaint();
            }
        } else {
            int32_t knot = -1;
            const int32_t index = ObjectAtPoint(client, knot);
            FSaveCursor = TPointF(X, Y);
            const bool ctrlOrAlt = AShift.testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
            // The same test as in MouseDownInImage, so the cursor does not promise a grab where a
            // press would draw a new object.
            if (index >= 0 && (FGraphicObjectList[index]->Selected() || ctrlOrAlt)) {
                UpdateCursor(index, knot);
            } else {
                UpdateCursor(-1, -1);
                if (FGraphic == gtCrop) {
                    Repaint();
                }
            }
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TImageEditor.MouseMove "));
    }
    // Also reached after a caught exception, so the next pan or zoom step measures from here and
    // does not apply this distance twice.
    FSaveCursor = TPointF(X, Y);
    EmptyGraveyard();
}

void TEditorController::MouseUp(TMouseButton AButton, Qt::KeyboardModifiers AShift, double X,
                                double Y)
{
    FModifiers = AShift;
    // Handled before the button flags and the object in progress are looked at, so a middle click
    // during a drag does not end it.
    if (AButton == mbMiddle) {
        SetScale(1.0f);
        return;
    }
    if (AButton == mbLeft) {
        FLeftBtnPressed = false;
    } else if (AButton == mbRight) {
        FRightBtnPressed = false;
    }
    // A scroll that has not been painted yet must not leave a drawing half done, so only the
    // absence of an object in progress ends the release here.
    if (!FGraphicObject) {
        Repaint();
    } else if (FGraphicMode == gmNew && AButton == mbLeft) {
        TGraphicObj* object = FGraphicObject;
        const TPoint image = ImagePoint(X, Y);
        if (FGraphic == gtCrop) {
            const TRect r(object->PointList()[0], object->LastPoint());
            // A rectangle without width or height crops nothing, yet the crop object is cancelled
            // either way and never becomes part of the drawing.
            if (r.Width() != 0 && r.Height() != 0) {
                CropImage(r);
                Repaint();
            }
            CancelGraphicObject();
            RaiseOnText();
        } else if (object->GraphicType() == gtPen || object->GraphicType() == gtMarker) {
            // The points were gathered during the moves, so the stroke is closed without adding
            // the release point.
            object->SetCompleted(true);
            GraphicObjectComplete(object);
        } else if (object->GraphicType() == gtTextBalloon && object->LastPoint() == image
                   && FNewTextMove) {
            // The click only deselected the balloon that was selected.
            CancelGraphicObject();
            Repaint();
        } else {
            // If the object is not complete after this point, it stays in FGraphicObject and later
            // releases add further points.
            object->AddPoint(image);
        }
        int32_t knot = -1;
        // Looked up again, since the steps above may have changed what lies under the cursor.
        const int32_t index = ObjectAtPoint(ClientPoint(X, Y), knot);
        UpdateCursor(index, knot);
    } else if (FGraphicMode == gmNew && AButton == mbRight) {
        // Releasing the right button gives up an object that is still being drawn.
        CancelGraphicObject();
        Repaint();
    } else if (FGraphicMode == gmMove || FGraphicMode == gmResize) {
        CompleteGrabbedObject();
    }
    FSaveCursor = TPointF(X, Y);
    EmptyGraveyard();
}

// Ends a move or resize for both MouseUp and the Return key. An object with room for more points
// is finished by DoComplete, a full one is closed directly.
void TEditorController::CompleteGrabbedObject()
{
    TGraphicObj* object = FGraphicObject;
    if (object->PointList().Count() < object->MaxPointCount()) {
        object->DoComplete();
        return;
    }
    // All its points are there: adding the last one again would shape the box anew from the
    // modifier keys held at the release (Ctrl would set or clear its fill, Alt would grow it
    // about its corner), which the move or resize did not ask for.
    object->SetCompleted(true);
    GraphicObjectComplete(object);
}

// Shift zooms, Ctrl scrolls sideways and anything else, including both together, scrolls
// vertically. Only the sign of the delta counts, so each event makes one step.
void TEditorController::MouseWheel(Qt::KeyboardModifiers AShift, int32_t AWheelDelta)
{
    FModifiers = AShift;
    const Qt::KeyboardModifiers mods = AShift & ModifierKeys;
    const bool up = AWheelDelta > 0;
    if (mods == Qt::ShiftModifier) {
        const float s = FView.Scale();
        SetScale(up ? TEditorView::WheelZoomIn(s) : TEditorView::WheelZoomOut(s));
    } else if (mods == Qt::ControlModifier) {
        const int32_t step = up ? -FHorzScroll.LargeInc : FHorzScroll.LargeInc;
        ScrollImage(FView.HScroll().Current + step, 0, true, false);
    } else {
        const int32_t step = up ? -FVertScroll.LargeInc : FVertScroll.LargeInc;
        ScrollImage(0, FView.VScroll().Current + step, false, true);
    }
    Repaint();
}

// Moves the selected object by 1 image pixel with Ctrl or by 10 with Shift. False tells KeyDown to
// scroll with the arrow instead.
bool TEditorController::MoveSelectedByKey(uint16_t AKey, Qt::KeyboardModifiers AShift)
{
    const Qt::KeyboardModifiers mods = AShift & ModifierKeys;
    if (mods != Qt::ControlModifier && mods != Qt::ShiftModifier) {
        return false;
    }
    TGraphicObj* selected = SelectedObject();
    if (!selected || selected->PointList().Count() == 0) {
        return false;
    }
    const int32_t step = mods == Qt::ControlModifier ? 1 : 10;
    TPoint delta;
    switch (AKey) {
    case vkLeft:
        delta = TPoint(-step, 0);
        break;
    case vkRight:
        delta = TPoint(step, 0);
        break;
    case vkUp:
        delta = TPoint(0, -step);
        break;
    default:
        delta = TPoint(0, step);
        break;
    }
    const TPoint first = selected->PointList()[0];
    // Using the first point as the start makes Translate move by exactly delta: from (40, 20),
    // Shift and Left lead to (30, 20).
    selected->SetMovePoint(first);
    selected->Translate(first + delta);
    Repaint();
    return true;
}

// Ctrl turns the page keys, Home and End from vertical to horizontal scrolling; the default case
// is left with the up and down arrows.
void TEditorController::ScrollByKey(uint16_t AKey, Qt::KeyboardModifiers AShift)
{
    const bool ctrl = AShift.testFlag(Qt::ControlModifier);
    const TScroll& h = FView.HScroll();
    const TScroll& v = FView.VScroll();
    switch (AKey) {
    case vkPrior:
    case vkNext: {
        const int32_t sign = AKey == vkPrior ? -1 : 1;
        if (ctrl) {
            ScrollImage(h.Current + sign * FHorzScroll.LargeInc, 0, true, false);
        } else {
            ScrollImage(0, v.Current + sign * FVertScroll.LargeInc, false, true);
        }
        break;
    }
    case vkEnd:
    case vkHome: {
        const bool end = AKey == vkEnd;
        if (ctrl) {
            ScrollImage(end ? h.Max : h.Min, 0, true, false);
        } else {
            ScrollImage(0, end ? v.Max : v.Min, false, true);
        }
        break;
    }
    case vkLeft:
    case vkRight:
        ScrollImage(h.Current + (AKey == vkLeft ? -1 : 1) * FHorzScroll.SmallInc, 0, true, false);
        break;
    default:
        ScrollImage(0, v.Current + (AKey == vkUp ? -1 : 1) * FVertScroll.SmallInc, false, true);
        break;
    }
}

void TEditorController::KeyDown(uint16_t& AKey, QChar& AKeyChar, Qt::KeyboardModifiers AShift)
{
    FModifiers = AShift;
    const Qt::KeyboardModifiers mods = AShift & ModifierKeys;
    // A selected text object gets the key first, so typing and caret keys do not zoom or scroll.
    // Clearing both references tells the caller that the key is used up.
    if (auto* text = dynamic_cast<TGOText*>(SelectedObject())) {
        if (text->KeyDown(AKey, AKeyChar, AShift)) {
            Repaint();
            AKey = 0;
            AKeyChar = QChar();
            EmptyGraveyard();
            return;
        }
    }
    if (AShift.testFlag(Qt::ControlModifier) && AKey == vkV && ClipboardHasImage()) {
        PasteImage();
        return;
    }
    // The character counts only when no key code came with it: a typed + becomes 107 and zooms in
    // below.
    if (AKey == 0 && !AKeyChar.isNull()) {
        AKey = KeyOfChar(AKeyChar);
    }
    switch (AKey) {
    case vkReturn:
        // A grabbed object must end through CompleteGrabbedObject, which avoids reshaping it by
        // the modifiers held; a new one is completed as it stands.
        if (FGraphicObject && FGraphicMode != gmNew) {
            CompleteGrabbedObject();
        } else if (FGraphicObject) {
            FGraphicObject->DoComplete();
        } else if (SelectedObject() && AShift.testFlag(Qt::ControlModifier)) {
            SelectAll(false);
            Repaint();
            AKey = 0;
            AKeyChar = QChar();
        }
        break;
    // Nothing is done here and AKey is left set, so the caller can still act on it.
    case vkEscape:
        break;
    case vkPrior:
    case vkNext:
    case vkEnd:
    case vkHome:
        ScrollByKey(AKey, AShift);
        break;
    case vkLeft:
    case vkUp:
    case vkRight:
    case vkDown:
        if (!MoveSelectedByKey(AKey, AShift)) {
            ScrollByKey(AKey, AShift);
        }
        break;
    case vkDelete:
        DeleteGraphicObjects(dfSelected);
        break;
    case 48:
    case 49:
        // Ctrl+0 and Ctrl+1 both give scale 1; the digits from 2 up give their own value, so
        // Ctrl+3 sets 51 - 48 = 3.
        if (mods == Qt::ControlModifier) {
            SetScale(1.0f);
        }
        break;
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
        if (mods == Qt::ControlModifier) {
            SetScale(float(AKey - 48));
        }
        break;
    // KeyOfChar yields these four codes for *, +, - and /; they act whatever modifiers are held.
    case 106:
        Fit(fmBest);
        break;
    case 107:
        IncScale();
        break;
    case 109:
        DecScale();
        break;
    case 111:
        SetScale(1.0f);
        break;
    default:
        break;
    }
    EmptyGraveyard();
}

} // namespace grabwire
