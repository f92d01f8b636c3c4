// The editor's state, its view, its selection and its editing commands.
#include "UI/ImageEditor/EditorController.h"

#include "UI/ImageEditor/BoxTools.h"
#include "Platform/ClipboardImage.h"
#include "UI/ImageEditor/GraphicFactory.h"
#include "UI/ImageEditor/NumberImageTools.h"
#include "UI/ImageEditor/TextTools.h"
#include "UI/ImageEditor/ToolParams.h"
#include "Utils/Logger.h"

#include <QPainter>

#include <cmath>

namespace grabwire {

// Turns commands and finished drawings into changes of an image, the objects on it and their
// history. Snapshot records are taken before a change, addition records after the object has
// joined the list, and a deletion record itself removes the objects. An edit then invalidates the
// composer where the composer cannot notice the change, tells the listeners and asks the surface
// to repaint; ComposeForScreen supplies the picture. A new object belongs to FNewObject until it
// completes and then to the list, while objects that must not be destroyed inside their own
// callback wait in FGraveyard.
TPoint DuplicateShift(const TRect& ASource, const QSize& AImage)
{
    const TRect& r = ASource;
    int32_t dx = DuplicateOffset;
    int32_t dy = DuplicateOffset;
    // With an offset of 5 and an image 100 wide, bounds from 90 to 98 would end at 103, so the
    // copy goes left to 85. Bounds from 2 to 98 have room on neither side and get no sideways
    // shift.
    if (r.Right + DuplicateOffset > AImage.width() && r.Left - DuplicateOffset >= 0) {
        dx = -DuplicateOffset;
    } else if (r.Right + DuplicateOffset > AImage.width()) {
        dx = 0;
    }
    // Moving up is the fallback for a copy that cannot move sideways. Bounds of 0 to 100 across
    // and 50 to 100 down in a 100 by 100 image give (0, -5); an object filling the whole image
    // gives (0, 0), and its copy lies exactly on it.
    if (r.Bottom + DuplicateOffset > AImage.height() && r.Top - DuplicateOffset >= 0 && dx == 0) {
        dy = -DuplicateOffset;
    } else if (r.Bottom + DuplicateOffset > AImage.height()) {
        dy = 0;
    }
    return {dx, dy};
}

TEditorController::TEditorController(IEditorSurface& ASurface)
    : FSurface(ASurface)
{
    // A composition made on the worker arrived: the screen catches up with the edits.
    FComposer.OnReady = [this] { Repaint(); };
}

TEditorController::~TEditorController()
{
    // The history refers to objects of the list; it goes first.
    FHistory.Clear();
    FNewObject.reset();
    FGraphicObjectList.Clear();
}

TPoint TEditorController::BitmapToClient(const TPoint& APoint, bool ADoFloor) const
{
    return FView.BitmapToClient(APoint, ADoFloor);
}

TPoint TEditorController::ClientToBitmap(const TPoint& APoint, bool ADoFloor, bool ATrim) const
{
    return FView.ClientToBitmap(APoint, ADoFloor, ATrim);
}

void TEditorController::Invalidate()
{
    Repaint();
}

void TEditorController::SetBitmap(const QImage& AValue)
{
    // The same premultiplied format is used for the canvases that ResizeImage and PasteImage
    // build, so FBitmap keeps one format across those edits.
    FBitmap = AValue.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ImageChanged();
}

// Returns the first selected object the walk meets, as returning true from the callback ends it.
// With several selected, the others are ignored; with none, the result is null.
TGraphicObj* TEditorController::SelectedObject() const
{
    TGraphicObj* found = nullptr;
    FGraphicObjectList.ForEach([&](TGraphicObj* AObject) {
        if (AObject->Selected()) {
            found = AObject;
            return true;
        }
        return false;
    });
    return found;
}

// Drops the regions that ObjectAtPoint tests, as they no longer fit once the layout, scale, scroll
// position or objects have changed. The object being drawn is not in the list yet and needs its
// own call.
void TEditorController::DiscardRegions()
{
    FGraphicObjectList.ForEach([](TGraphicObj* AObject) {
        AObject->DeleteRegion();
        return false;
    });
    if (FNewObject) {
        FNewObject->DeleteRegion();
    }
}

void TEditorController::ImageChanged()
{
    FView.SetImageSize(FBitmap.size());
    DiscardRegions();
    FView.UpdateLayout(-1, -1);
    FComposer.Invalidate();
    FComposer.PrepareFrameBuffer(FBitmap.size());
    Repaint();
}

void TEditorController::SetClientSize(const QSize& ASize)
{
    FView.SetClientSize(ASize);
    DiscardRegions();
    FView.UpdateLayout(-1, -1);
    Repaint();
}

void TEditorController::SetScale(float AValue)
{
    DiscardRegions();
    // When the view reports no change there is neither a repaint nor an OnScale call.
    if (!FView.SetScale(AValue)) {
        return;
    }
    Repaint();
    if (OnScale) {
        OnScale();
    }
}

bool TEditorController::SetMinScale(float AValue)
{
    if (!FView.SetMinScale(AValue)) {
        return false;
    }
    // The view's current scale is passed through SetScale so that the regions, the screen and
    // OnScale follow if the new limit affects it. The result tells whether the limit was accepted,
    // even when the scale stays as it was.
    SetScale(FView.Scale());
    return true;
}

bool TEditorController::SetMaxScale(float AValue)
{
    if (!FView.SetMaxScale(AValue)) {
        return false;
    }
    SetScale(FView.Scale());
    return true;
}

void TEditorController::ScrollImage(int32_t HNewPos, int32_t VNewPos, bool AHorz, bool AVert)
{
    DiscardRegions();
    FView.ScrollTo(HNewPos, VNewPos, AHorz, AVert);
    // Set before the repaint is requested, so that the painting can already see it; it stays set
    // until ScrollingPainted is called.
    FIsScrolling = true;
    Repaint();
}

const QImage& TEditorController::ComposeForScreen(const QRect& AVisible)
{
    // Without an object in progress the selected one counts as current and is shown above objects
    // later in the list. GetAsBitmap keeps plain list order, so the two pictures can differ where
    // objects overlap.
    TGraphicObj* current = FGraphicObject ? FGraphicObject : SelectedObject();
    return FComposer.Compose(FBitmap, FGraphicObjectList, current, AVisible);
}

QRect TEditorController::VisibleArea() const
{
    const QSize client = FView.ClientSize();
    const TPoint from = FView.ClientToBitmap(TPoint(0, 0), true, true);
    // The far corner is not floored, unlike the near one, so that pixels shown only in part at the
    // right and bottom edges are not cut off. Both corners are trimmed to the picture.
    const TPoint to = FView.ClientToBitmap(TPoint(client.width(), client.height()), false, true);
    // Built from a size because the far corner is exclusive: from 10 to 50 gives a width of 40,
    // where a QRect made of two corner points would give 41. If both corners coincide the
    // rectangle is null, which the composer takes as the whole picture.
    return QRect(from, QSize(to.x() - from.x(), to.y() - from.y()));
}

QImage TEditorController::GetAsBitmap()
{
    return FComposer.Flatten(FBitmap, FGraphicObjectList);
}

std::function<QImage()> TEditorController::GetAsBitmapLater()
{
    return FComposer.FlattenLater(FBitmap, FGraphicObjectList);
}

bool TEditorController::CropGuide(TPoint& APoint) const
{
    if (FGraphic != gtCrop || FGraphicObject || FBitmap.isNull()) {
        return false;
    }
    const TPoint client(int32_t(std::trunc(FSaveCursor.x())), int32_t(std::trunc(FSaveCursor.y())));
    // The point is not trimmed, so a cursor beside the picture stays outside and fails the test
    // below. APoint is written in that case too, so callers must go by the result.
    APoint = FView.ClientToBitmap(client, false, false);
    return APoint.x() >= 0 && APoint.y() >= 0 && APoint.x() < FBitmap.width()
        && APoint.y() < FBitmap.height();
}

void TEditorController::ObjectListChanged()
{
    if (OnObjectListChange) {
        OnObjectListChange();
    }
}

void TEditorController::RaiseOnText()
{
    if (OnText) {
        QString text;
        // A null object and a throwaway string make this a mere notification; the answer is
        // ignored.
        OnText(nullptr, text);
    }
}

// Selection

bool TEditorController::IsEmptyTextObject(const TGraphicObj* AObject) const
{
    // The cast gives null for a null object as well as for other kinds, so both count as not
    // empty. A TGOText whose type is not gtText counts as empty only while its width is automatic.
    const auto* text = dynamic_cast<const TGOText*>(AObject);
    if (!text || !text->Text().isEmpty()) {
        return false;
    }
    return text->GraphicType() == gtText || text->AutoWidth();
}

void TEditorController::RemoveEmptyText(TGraphicObj* AObject)
{
    // The deletion record takes the object out of the list into its keeping.
    FHistory.Add(haObjectDel, FGraphicObjectList, AObject);
    FComposer.Invalidate();
}

// Any index outside the list, such as -1, selects nothing. Removing empty texts can shift later
// objects down, so an index obtained before this call may no longer fit afterwards.
void TEditorController::SelectObject(int32_t AIndex)
{
    TGraphicObj* chosen
        = AIndex >= 0 && AIndex < FGraphicObjectList.Count() ? FGraphicObjectList[AIndex] : nullptr;
    // The empty texts are only collected during the walk, since removing one changes the list
    // being walked.
    std::vector<TGraphicObj*> empties;
    FGraphicObjectList.ForEach([&](TGraphicObj* AObject) {
        if (AObject == chosen) {
            AObject->SetSelected(true);
        } else {
            if (IsEmptyTextObject(AObject)) {
                empties.push_back(AObject);
            }
            AObject->SetSelected(false);
        }
        return false;
    });
    for (TGraphicObj* empty : empties) {
        // The object in progress may be a text that is still empty because it is being typed;
        // removing it would take it away from the edit.
        if (empty != FGraphicObject) {
            RemoveEmptyText(empty);
        }
    }
    ObjectListChanged();
}

bool TEditorController::SelectAll(bool AValue)
{
    bool changed = false;
    std::vector<TGraphicObj*> empties;
    FGraphicObjectList.ForEach([&](TGraphicObj* AObject) {
        if (AObject->Selected() != AValue) {
            AObject->SetSelected(AValue);
            changed = true;
            // Only texts that lose their selection here are removed, whereas SelectObject also
            // removes empty ones that were not selected before.
            if (!AValue && IsEmptyTextObject(AObject)) {
                empties.push_back(AObject);
            }
        }
        return false;
    });
    for (TGraphicObj* empty : empties) {
        if (empty != FGraphicObject) {
            RemoveEmptyText(empty);
        }
    }
    if (changed) {
        ObjectListChanged();
    }
    return changed;
}

int32_t TEditorController::ObjectAtPoint(const TPoint& APoint, int32_t& AKnot)
{
    AKnot = -1;
    // Runs from the end of the list, as later objects are painted over earlier ones and the
    // topmost hit must win.
    for (int32_t i = FGraphicObjectList.Count() - 1; i >= 0; --i) {
        TGraphicObj* object = FGraphicObjectList[i];
        // Only selected objects offer knots. The knot is tested before the region, so one lying
        // outside the object's region can still be caught; AKnot stays -1 when the hit is on the
        // object itself.
        if (object->Selected()) {
            AKnot = object->PtNearKnot(APoint);
        }
        if (AKnot >= 0) {
            return i;
        }
        const QRegion* region = object->Region();
        if (region && region->contains(APoint)) {
            return i;
        }
    }
    return -1;
}

// New objects

void TEditorController::CreateGraphicObject(TGraphic ATool)
{
    // One object at a time: a second request is ignored until the first completes or is cancelled.
    if (FGraphicObject) {
        return;
    }
    std::unique_ptr<TGraphicObj> object = CreateGraphicObj(ATool, this);
    if (!object) {
        return;
    }
    object->SetOnComplete([this](TGraphicObj* ASender) { GraphicObjectComplete(ASender); });
    object->SetColor(FToolColor);
    object->SetSize(FToolSize);
    FNewObject = std::move(object);
    FGraphicObject = FNewObject.get();
    if (ATool == gtNumber) {
        // The new marker is not in the list yet, so it is passed separately to be numbered along
        // with those that are.
        ReAssignNumbers(FGraphicObjectList, FGraphicObject);
        VxLog(QStringLiteral("number: %d"), {static_cast<TGONumber*>(FGraphicObject)->Number()});
    }
}

bool TEditorController::CancelGraphicObject()
{
    if (!FGraphicObject) {
        return false;
    }
    // An object still being drawn is parked instead of destroyed, as its own code may be running.
    // An object of the list is merely let go and stays in the list.
    if (FNewObject.get() == FGraphicObject) {
        FGraveyard.push_back(std::move(FNewObject));
    }
    FGraphicObject = nullptr;
    return true;
}

// Called by the object itself through its completion callback, so no path here may destroy it. The
// index stays -1 for a drawing that did not join the list, and such a drawing gets no selection
// and no history record.
void TEditorController::GraphicObjectComplete(TGraphicObj* AObject)
{
    const bool drawing = FGraphicMode == gmNew;
    // Must be read before FGrabbed is cleared; it decides at the end whether the kept composition
    // survives.
    const bool grabbed = FGrabbed == AObject;
    FGrabbed = nullptr;
    int32_t index = -1;
    if (drawing && AObject == FNewObject.get()) {
        if (AObject->EmptyArea()) {
            FGraveyard.push_back(std::move(FNewObject));
            // An empty drawing is let go whatever the tool. A crop frame with an area is not added
            // to the list: FNewObject keeps owning it and FGraphicObject keeps pointing to it.
            FGraphicObject = nullptr;
        } else if (FGraphic != gtCrop) {
            index = FGraphicObjectList.Add(std::move(FNewObject));
        }
    } else {
        // An object of the list: edited, or completed by a key while it was not being dragged.
        index = FGraphicObjectList.IndexOf(AObject);
    }
    if (FGraphic != gtCrop) {
        FGraphicObject = nullptr;
    }
    if (index >= 0) {
        // An object that does not stand after completion leaves the list without a deletion
        // record, whether it was new or edited.
        if (!AObject->AfterComplete()) {
            FGraveyard.push_back(FGraphicObjectList.Extract(AObject));
        } else if (drawing) {
            // Selecting comes first because it may record the removal of empty texts. The addition
            // is then the latest record, and the first undo takes back the new object.
            SelectObject(FGraphicObjectList.IndexOf(AObject));
            FHistory.Add(haObjectAdd, FGraphicObjectList, AObject);
            if (FGraphic == gtNumber) {
                ReAssignNumbers(FGraphicObjectList);
            }
        }
    }
    // A new object changes nothing below it: it joins the kept composition when it settles; nor
    // does the end of a move or a resize, as the object was above the others throughout. Other
    // edits, renumbered markers and the crop frame change what the composer cannot see.
    if ((!drawing && !grabbed) || FGraphic == gtNumber || FGraphic == gtCrop) {
        FComposer.Invalidate();
    }
    ObjectListChanged();
    RaiseOnText();
    Repaint();
}

// Tool, colour and size

void TEditorController::SetGraphic(TGraphic AValue)
{
    if (AValue == FGraphic) {
        return;
    }
    // Done while the old tool is still set. Deselecting also removes texts left empty, so a tool
    // change can add deletion records to the history.
    if (SelectAll(false)) {
        Repaint();
    }
    FGraphic = AValue;
    UpdateCursor(-1, -1);
}

void TEditorController::SetToolColor(TAlphaColor AValue)
{
    if (AValue == FToolColor) {
        return;
    }
    FToolColor = AValue;
    FGraphicObjectList.ForEach([&](TGraphicObj* AObject) {
        if (AObject->Selected() && AObject->Completed() && AObject->Color() != AValue) {
            // The snapshot must precede the change or undo would restore the new colour. Each
            // changed object gets its own record: with three selected and one already in this
            // colour, two are added.
            FHistory.Add(haObjectSnapshot, FGraphicObjectList, AObject);
            AObject->SetColor(AValue);
        }
        return false;
    });
    // The composer recognises objects by address and selection only, so a new colour would go
    // unnoticed and the old pixels would be reused.
    FComposer.Invalidate();
    Repaint();
}

void TEditorController::SetToolSize(uint8_t AValue)
{
    if (AValue == FToolSize) {
        return;
    }
    FToolSize = AValue;
    FGraphicObjectList.ForEach([&](TGraphicObj* AObject) {
        if (AObject->Selected() && AObject->Completed() && AObject->Size() != AValue) {
            FHistory.Add(haObjectSnapshot, FGraphicObjectList, AObject);
            AObject->SetSize(AValue);
        }
        return false;
    });
    FComposer.Invalidate();
    Repaint();
    // The size is passed on with the cursor, so the cursor is requested again even if the mouse
    // has not moved.
    UpdateCursor(-1, -1);
}

// AIndex and AKnot follow ObjectAtPoint: a knot wins over the object's body, and -1 for both
// leaves the choice to the tool and the last mouse position.
void TEditorController::UpdateCursor(int32_t AIndex, int32_t AKnot)
{
    if (AIndex >= 0) {
        FSurface.ShowCursor(AKnot >= 0 ? ecSizeAll : ecHand, FGraphic, FToolSize);
        return;
    }
    const TPoint client(int32_t(std::trunc(FSaveCursor.x())), int32_t(std::trunc(FSaveCursor.y())));
    const TPoint p = FView.ClientToBitmap(client, true, false);
    if (FBitmap.isNull() || p.x() < 0 || p.y() < 0 || p.x() >= FBitmap.width()
        || p.y() >= FBitmap.height()) {
        FSurface.ShowCursor(ecArrow, FGraphic, FToolSize);
        return;
    }
    switch (FGraphic) {
    case gtCrop:
    case gtNone:
        FSurface.ShowCursor(ecArrow, FGraphic, FToolSize);
        break;
    case gtImage:
        FSurface.ShowCursor(ecCross, FGraphic, FToolSize);
        break;
    default:
        FSurface.ShowCursor(ecTool, FGraphic, FToolSize);
        break;
    }
}

// Editing commands

void TEditorController::DeleteGraphicObjects(TDeleteFlag AFlag)
{
    if (ButtonPressed()) {
        return;
    }
    // A deletion of everything needs a record that keeps everything, or the objects that were
    // not selected would be lost for undo.
    const bool all = AFlag == dfAll;
    bool any = false;
    FGraphicObjectList.ForEach([&](TGraphicObj* AObject) {
        // Even when everything is to be deleted this needs at least one object, so an empty list
        // adds no history record.
        any = any || all || AObject->Selected();
        return any;
    });
    if (any) {
        FHistory.Add(haObjectDel, FGraphicObjectList, nullptr, all);
        ReAssignNumbers(FGraphicObjectList);
        FComposer.Invalidate();
    }
    ObjectListChanged();
    Repaint();
    // Frees the objects parked by a completion or a cancellation.
    EmptyGraveyard();
}

TGraphicObj* TEditorController::DuplicateSelectedObject(bool AOffset)
{
    TGraphicObj* source = SelectedObject();
    if (!source) {
        return nullptr;
    }
    if (source->GraphicType() == gtText && source->Text().isEmpty()) {
        // An empty text is not copied; the caller gets the original back and nothing is recorded.
        return source;
    }
    std::unique_ptr<TGraphicObj> owned = CloneGraphicObj(*source);
    if (!owned) {
        return nullptr;
    }
    TGraphicObj* copy = owned.get();
    FGraphicObjectList.Add(std::move(owned));
    FHistory.Add(haObjectAdd, FGraphicObjectList, copy);
    // The copy was added last, so the last index is its own.
    SelectObject(FGraphicObjectList.Count() - 1);
    if (copy->GraphicType() == gtNumber) {
        ReAssignNumbers(FGraphicObjectList);
    }
    if (AOffset) {
        const TRect r = source->BoundsRect();
        copy->SetMovePoint(TPoint(r.Left, r.Top));
        // Translate takes a target point, measured from the move point set above. For bounds
        // starting at (20, 30) and a shift of (5, 5) the target is (25, 35).
        copy->Translate(r.TopLeft() + DuplicateShift(r, FBitmap.size()));
        Repaint();
    }
    FComposer.Invalidate();
    return copy;
}

void TEditorController::ResizeImage(const QSize& ASize)
{
    if (ASize == FBitmap.size() || ASize.isEmpty() || FBitmap.isNull()) {
        return;
    }
    // Taken before FBitmap is replaced, so that undo finds the old picture and the objects at
    // their old scale.
    FHistory.Add(haFullSnapshot, FGraphicObjectList, &FBitmap);
    const QImage old = FBitmap;
    QImage resized(ASize, QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    {
        // Source mode copies the pixels with their alpha instead of blending them, and without
        // smoothing the scaling mixes no neighbouring colours. The block ends the painter before
        // the image is handed on.
        QPainter painter(&resized);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(QPoint(0, 0), ASize), old);
    }
    // The cast avoids integer division: going from 800 to 400 pixels wide gives 0.5, by which the
    // objects are scaled as well.
    const double ratio = double(ASize.width()) / double(old.width());
    FBitmap = resized;
    FGraphicObjectList.ForEach([&](TGraphicObj* AObject) {
        AObject->Translate(ratio);
        return false;
    });
    ImageChanged();
}

void TEditorController::CropImage(TRect R)
{
    THistoryRec* rec = FHistory.Add(haFullSnapshot, FGraphicObjectList, &FBitmap);
    // A frame dragged leftwards or upwards has its edges swapped; they are put in order before the
    // intersection below.
    R = R.Normalized();
    const QImage flat = GetAsBitmap();
    // The frame's points come from the picture, but a frame reaching past it crops nothing
    // beyond it.
    const QRect area = R.ToQRect() & flat.rect();
    FBitmap = flat.copy(area);
    // Comes after the flattening, which needs the objects in the list to paint them into the
    // picture.
    rec->KeepOutOfPicture(FGraphicObjectList);
    ImageChanged();
}

void TEditorController::PasteImage()
{
    QImage pasted;
    LoadFromClipboard(pasted);
    if (pasted.width() > FBitmap.width() || pasted.height() > FBitmap.height()) {
        // With no handler the answer is no: the picture keeps its size and the pasted image may
        // reach past its edges. Cancelling leaves before anything is recorded.
        const TBigImageAnswer answer = OnBigImageQuestion ? OnBigImageQuestion() : biaNo;
        if (answer == biaCancel) {
            return;
        }
        if (answer == biaYes) {
            // Enlarging makes a record of its own besides the later addition, so undoing such a
            // paste completely takes two steps.
            FHistory.Add(haFullSnapshot, FGraphicObjectList, &FBitmap);
            // Each side grows only if needed and the old picture is centred along it. A 100 by 80
            // picture with a 200 by 60 paste becomes 200 by 80, with the old pixels at (50, 0) on
            // white.
            const QSize size(std::max(pasted.width(), FBitmap.width()),
                             std::max(pasted.height(), FBitmap.height()));
            const int32_t ox
                = pasted.width() > FBitmap.width() ? (pasted.width() - FBitmap.width()) / 2 : 0;
            const int32_t oy
                = pasted.height() > FBitmap.height() ? (pasted.height() - FBitmap.height()) / 2 : 0;
            VxLog(QStringLiteral("PasteImage   %d  %d"), {ox, oy});
            QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(QColor::fromRgba(0xFFFFFFFF));
            {
                QPainter painter(&canvas);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(QPoint(ox, oy), FBitmap);
            }
            FBitmap = canvas;
            // The view must know the enlarged size before the middle of the visible part is
            // computed below.
            ImageChanged();
        }
    }
    auto image = std::make_unique<TGOImage>(this);
    const QSize client = FView.ClientSize();
    const TPoint middle
        = FView.ClientToBitmap(TPoint(client.width() / 2, client.height() / 2), true, true);
    // Centres the pasted image on the middle of the view: with the middle at (100, 40), a 200 by
    // 60 image starts at (0, 10). Larger images can start at negative coordinates.
    image->AddPoint(middle - TPoint(pasted.width() / 2, pasted.height() / 2));
    image->SetImage(pasted);
    TGraphicObj* object = image.get();
    FGraphicObjectList.Add(std::move(image));
    FHistory.Add(haObjectAdd, FGraphicObjectList, object);
    FComposer.Invalidate();
    ObjectListChanged();
    // A pasted picture is a completed object: the window refreshes what depends on the picture.
    RaiseOnText();
    Repaint();
}

void TEditorController::Undo()
{
    StepHistory(&UndoLast);
}

void TEditorController::Redo()
{
    StepHistory(&RedoNext);
}

void TEditorController::StepHistory(THistoryStep AStep)
{
    if (ButtonPressed()) {
        return;
    }
    const QSize before = FBitmap.size();
    // Taking an added object back, or bringing it back, moves that very object off or onto the
    // top of the list, which the kept composition notices by itself. Any other step may change
    // objects or the picture in place, so everything is composed afresh.
    const int32_t record = AStep == &UndoLast ? FHistory.Position() : FHistory.Position() + 1;
    const bool addition = record >= 0 && record < FHistory.Count()
        && FHistory.Items(record)->Action() == haObjectAdd;
    if (AStep(FHistory, FGraphicObjectList, FBitmap, FGraphicObject)) {
        // Only a changed size needs a new layout and frame buffer; a picture replaced at the same
        // size is covered by the composer's invalidation below.
        if (FBitmap.size() != before) {
            ImageChanged();
        }
        DiscardRegions();
        if (!addition) {
            FComposer.Invalidate();
        }
        ObjectListChanged();
        Repaint();
    }
}

} // namespace grabwire
