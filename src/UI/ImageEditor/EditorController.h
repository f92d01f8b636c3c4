#pragma once

#include "UI/ImageEditor/EditorComposer.h"
#include "UI/ImageEditor/EditorHost.h"
#include "UI/ImageEditor/EditorView.h"
#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/GraphicObjectList.h"
#include "UI/ImageEditor/History.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace grabwire {

enum TGraphicMode : uint8_t { gmNew, gmMove, gmResize };
enum TDeleteFlag : uint8_t { dfAll, dfSelected };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// The answer to "the pasted picture is larger than the image: enlarge the canvas?".
enum TBigImageAnswer : uint8_t { biaYes, biaNo, biaCancel };

// The mouse cursor the editor asks for; ecTool shows the tool's own cursor.
enum TEditorCursor : uint8_t { ecArrow, ecHand, ecSizeAll, ecCross, ecTool };

// What the controller needs from the control that shows it.
class IEditorSurface {
public:
    virtual void Repaint() = 0;
    virtual void ShowCursor(TEditorCursor ACursor, TGraphic ATool, uint8_t ASize) = 0;

protected:
    ~IEditorSurface() = default;
};

// How far a duplicate of an object with the bounds ASource moves from it in an image of AImage:
// 5 right and 5 down, turned left at the right edge when there is room, and up at the bottom
// only when it cannot move sideways.
TPoint DuplicateShift(const TRect& ASource, const QSize& AImage);

using TEditorNotify = std::function<void()>;
using TTextEvent = std::function<bool(TGraphicObj* AGO, QString& AText)>;
using TBigImageQuestion = std::function<TBigImageAnswer()>;

// The editor's state and behaviour apart from any widget: the image, its objects and history,
// the tool, and the interaction state machine that turns mouse and key input (client
// coordinates, editor key codes) into edits. The widget forwards its events here.
class TEditorController final : public IEditorHost {
public:
    explicit TEditorController(IEditorSurface& ASurface);
    ~TEditorController();
    TEditorController(const TEditorController&) = delete;
    TEditorController& operator=(const TEditorController&) = delete;

    // IEditorHost
    float GetScale() const override { return FView.Scale(); }
    TPoint BitmapToClient(const TPoint& APoint, bool ADoFloor) const override;
    TAlphaColor GetToolColor() const override { return FToolColor; }
    uint8_t GetToolSize() const override { return FToolSize; }
    QSize GetImageSize() const override { return FBitmap.size(); }
    Qt::KeyboardModifiers GetModifiers() const override { return FModifiers; }
    void Invalidate() override;

    TPoint ClientToBitmap(const TPoint& APoint, bool ADoFloor, bool ATrim = false) const;

    // The picture and what lies on it.
    const QImage& Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage& AValue);
    TGraphicObjectList& GraphicObjectList() { return FGraphicObjectList; }
    THistory& History() { return FHistory; }
    bool CanUndo() const { return FHistory.CanUndo(); }
    bool CanRedo() const { return FHistory.CanRedo(); }
    TGraphicObj* SelectedObject() const;
    TGraphicObj* GraphicObject() const { return FGraphicObject; }
    TGraphicMode GraphicMode() const { return FGraphicMode; }

    // View: zoom and scrolling.
    TEditorView& View() { return FView; }
    const TEditorView& View() const { return FView; }
    void SetClientSize(const QSize& ASize);
    void SetScale(float AValue);
    bool SetMinScale(float AValue);
    bool SetMaxScale(float AValue);
    void IncScale() { SetScale(FView.IncScaleValue()); }
    void DecScale() { SetScale(FView.DecScaleValue()); }
    void Fit(TFitMode AMode) { SetScale(FView.FitScaleValue(AMode)); }
    void ScrollImage(int32_t HNewPos, int32_t VNewPos, bool AHorz, bool AVert);
    TScrollOptions& HorzScroll() { return FHorzScroll; }
    TScrollOptions& VertScroll() { return FVertScroll; }
    bool IsScrolling() const { return FIsScrolling; }
    void ScrollingPainted() { FIsScrolling = false; }

    // Composition.
    // The picture as shown, exact inside AVisible (image coordinates; null: everywhere).
    const QImage& ComposeForScreen(const QRect& AVisible = QRect());
    // The part of the picture that the control shows.
    QRect VisibleArea() const;
    QImage GetAsBitmap();
    // The same picture, made by the returned function on any thread (see TEditorComposer).
    std::function<QImage()> GetAsBitmapLater();
    TEditorComposer& Composer() { return FComposer; }
    // The crop guide position: the image point of the last mouse position, when inside.
    bool CropGuide(TPoint& APoint) const;

    // Tools.
    TGraphic Graphic() const { return FGraphic; }
    void SetGraphic(TGraphic AValue);
    void SetToolColor(TAlphaColor AValue);
    void SetToolSize(uint8_t AValue);

    // Editing commands.
    void DeleteGraphicObjects(TDeleteFlag AFlag);
    TGraphicObj* DuplicateSelectedObject(bool AOffset);
    void ResizeImage(const QSize& ASize);
    void CropImage(TRect R);
    void PasteImage();
    void Undo();
    void Redo();
    bool SelectAll(bool AValue);
    void SelectObject(int32_t AIndex);
    int32_t ObjectAtPoint(const TPoint& APoint, int32_t& AKnot);

    // Input, in client coordinates; AShift is the modifier state of the event, which the drawing
    // objects then read through GetModifiers.
    void MouseDown(TMouseButton AButton, Qt::KeyboardModifiers AShift, double X, double Y);
    void MouseMove(Qt::KeyboardModifiers AShift, double X, double Y);
    void MouseUp(TMouseButton AButton, Qt::KeyboardModifiers AShift, double X, double Y);
    void MouseWheel(Qt::KeyboardModifiers AShift, int32_t AWheelDelta);
    void MouseEnter();
    void KeyDown(uint16_t& AKey, QChar& AKeyChar, Qt::KeyboardModifiers AShift);
    bool ButtonPressed() const { return FLeftBtnPressed || FRightBtnPressed; }

    // Events.
    TEditorNotify OnScale;
    TEditorNotify OnObjectListChange;
    TTextEvent OnText;
    TBigImageQuestion OnBigImageQuestion;

private:
    bool InsideImage(double X, double Y) const;
    TPoint ImagePoint(double X, double Y) const;
    void CreateGraphicObject(TGraphic ATool);
    bool CancelGraphicObject();
    void GraphicObjectComplete(TGraphicObj* AObject);
    bool IsEmptyTextObject(const TGraphicObj* AObject) const;
    void RemoveEmptyText(TGraphicObj* AObject);
    void UpdateCursor(int32_t AIndex, int32_t AKnot);
    void Repaint() { FSurface.Repaint(); }
    void ObjectListChanged();
    void RaiseOnText();
    // The image was replaced or resized: lay out again, forget what was composed, repaint.
    void ImageChanged();
    void DiscardRegions();
    // One undo or redo step, refused while a mouse button is held.
    using THistoryStep = bool (*)(THistory&, TGraphicObjectList&, QImage&, TGraphicObj*);
    void StepHistory(THistoryStep AStep);
    // Objects freed while their own completion callback runs are freed later, here.
    void EmptyGraveyard() { FGraveyard.clear(); }
    void MouseDownInImage(Qt::KeyboardModifiers AShift, const TPoint& AClient,
                          const TPoint& AImage);
    void GrabObject(int32_t AIndex, int32_t AKnot, Qt::KeyboardModifiers AShift,
                    const TPoint& AImage);
    // Ends a move or a resize: the object is complete again as it lies.
    void CompleteGrabbedObject();
    bool MoveSelectedByKey(uint16_t AKey, Qt::KeyboardModifiers AShift);
    void ScrollByKey(uint16_t AKey, Qt::KeyboardModifiers AShift);

    IEditorSurface& FSurface;
    QImage FBitmap;
    TEditorView FView;
    TEditorComposer FComposer;
    bool FIsScrolling = false;
    TPointF FSaveCursor;
    bool FLeftBtnPressed = false;
    bool FRightBtnPressed = false;
    TGraphic FGraphic = gtNone;
    TScrollOptions FHorzScroll;
    TScrollOptions FVertScroll;
    TGraphicMode FGraphicMode = gmNew;
    // The object in progress; while it is drawn and not yet in the list, FNewObject owns it.
    TGraphicObj* FGraphicObject = nullptr;
    std::unique_ptr<TGraphicObj> FNewObject;
    // The object of the list being moved or resized, until it is complete again.
    TGraphicObj* FGrabbed = nullptr;
    TGraphicObjectList FGraphicObjectList;
    TAlphaColor FToolColor = 0;
    uint8_t FToolSize = 0;
    THistory FHistory;
    bool FNewTextMove = false;
    // The modifier keys of the latest mouse or key event.
    Qt::KeyboardModifiers FModifiers;
    std::vector<std::unique_ptr<TGraphicObj>> FGraveyard;
};

} // namespace grabwire
