#pragma once

#include "UI/ImageEditor/EditorController.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace grabwire {

// Editor key codes from a key event: a typed character (AKey 0) or a key code (AKeyChar null).
void KeyEventToEditorKey(const QKeyEvent& AEvent, uint16_t& AKey, QChar& AKeyChar);

// The annotation editor control: shows the image zoomed and scrolled, centred while smaller than
// the control, with its drawing objects, and passes the mouse and the keys to its controller.
class TImageEditor : public QWidget, private IEditorSurface {
    Q_OBJECT

public:
    explicit TImageEditor(QWidget* AParent = nullptr);
    ~TImageEditor() override;

    TEditorController& Controller() { return *FController; }

    // The image: reading gives it, writing copies the given one in.
    const QImage& Bitmap() const { return FController->Bitmap(); }
    void SetBitmap(const QImage& AValue) { FController->SetBitmap(AValue); }
    TGraphic Graphic() const { return FController->Graphic(); }
    void SetGraphic(TGraphic AValue) { FController->SetGraphic(AValue); }
    float Scale() const { return FController->GetScale(); }
    void SetScale(float AValue) { FController->SetScale(AValue); }
    int32_t ScaleIncrement() const { return FController->View().ScaleIncrement(); }
    void SetScaleIncrement(int32_t AValue) { FController->View().SetScaleIncrement(AValue); }
    float MinScale() const { return FController->View().MinScale(); }
    bool SetMinScale(float AValue) { return FController->SetMinScale(AValue); }
    float MaxScale() const { return FController->View().MaxScale(); }
    bool SetMaxScale(float AValue) { return FController->SetMaxScale(AValue); }
    TAlphaColor ToolColor() const { return FController->GetToolColor(); }
    void SetToolColor(TAlphaColor AValue) { FController->SetToolColor(AValue); }
    uint8_t ToolSize() const { return FController->GetToolSize(); }
    void SetToolSize(uint8_t AValue) { FController->SetToolSize(AValue); }
    TScrollOptions& HorzScroll() { return FController->HorzScroll(); }
    TScrollOptions& VertScroll() { return FController->VertScroll(); }
    const TScroll& HScroll() const { return FController->View().HScroll(); }
    const TScroll& VScroll() const { return FController->View().VScroll(); }
    TPoint TopLeft() const { return FController->View().TopLeft(); }
    TGraphicObjectList& GraphicObjectList() { return FController->GraphicObjectList(); }
    THistory& History() { return FController->History(); }
    bool CanUndo() const { return FController->CanUndo(); }
    bool CanRedo() const { return FController->CanRedo(); }
    TGraphicObj* SelectedObject() const { return FController->SelectedObject(); }
    bool Active() const { return FActive; }

    TPoint BitmapToClient(const TPoint& APoint, bool ADoFloor) const
    {
        return FController->BitmapToClient(APoint, ADoFloor);
    }
    TPoint ClientToBitmap(const TPoint& APoint, bool ADoFloor, bool ATrim) const
    {
        return FController->ClientToBitmap(APoint, ADoFloor, ATrim);
    }
    static bool NormalizeRect(TRect& R);
    void Fit(TFitMode AMode) { FController->Fit(AMode); }
    void IncScale() { FController->IncScale(); }
    void DecScale() { FController->DecScale(); }
    void ScrollImage(int32_t HNewPos, int32_t VNewPos, bool AHorz, bool AVert)
    {
        FController->ScrollImage(HNewPos, VNewPos, AHorz, AVert);
    }
    QImage GetAsBitmap() { return FController->GetAsBitmap(); }
    std::function<QImage()> GetAsBitmapLater() { return FController->GetAsBitmapLater(); }
    void CancelMouseOperations() { }
    void ProcessKeyDown(uint16_t& AKey, QChar& AKeyChar, Qt::KeyboardModifiers AShift)
    {
        FController->KeyDown(AKey, AKeyChar, AShift);
    }
    void DeleteGraphicObjects(TDeleteFlag AFlag) { FController->DeleteGraphicObjects(AFlag); }
    TGraphicObj* DuplicateSelectedObject(bool AOffset)
    {
        return FController->DuplicateSelectedObject(AOffset);
    }
    void ResizeImage(const QSize& ASize) { FController->ResizeImage(ASize); }
    void Undo() { FController->Undo(); }
    void Redo() { FController->Redo(); }

    // Events.
    void SetOnScale(TEditorNotify AValue) { FController->OnScale = std::move(AValue); }
    void SetOnActiveChange(TEditorNotify AValue) { FOnActiveChange = std::move(AValue); }
    void SetOnObjectListChange(TEditorNotify AValue)
    {
        FController->OnObjectListChange = std::move(AValue);
    }
    void SetOnText(TTextEvent AValue) { FController->OnText = std::move(AValue); }
    void SetOnBigImageQuestion(TBigImageQuestion AValue)
    {
        FController->OnBigImageQuestion = std::move(AValue);
    }

    // The cursor last asked for by the editor (tests read it).
    TEditorCursor ShownCursor() const { return FShownCursor; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;

private:
    // IEditorSurface
    void Repaint() override { update(); }
    void ShowCursor(TEditorCursor ACursor, TGraphic ATool, uint8_t ASize) override;

    std::unique_ptr<TEditorController> FController;
    TEditorNotify FOnActiveChange;
    bool FActive = false;
    TEditorCursor FShownCursor = ecArrow;
    std::map<std::pair<int, int>, QCursor> FToolCursors;
};

} // namespace grabwire
