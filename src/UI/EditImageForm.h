#pragma once

#include "Intf/UploadRequest.h"
#include "UI/CustomEditForm.h"
#include "UI/EditImagePanels.h"
#include "UI/ImageEditor/ImageEditor.h"
#include "Utils/SizePreview.h"

#include <QSlider>
#include <QTimer>

#include <array>
#include <functional>

namespace grabwire {

// What the editor does with a picture larger than the canvas, from the big-image question's
// modal result.
TBigImageAnswer BigImageAnswer(int AModalResult);

// The window in which a captured picture is annotated and sent: the annotation editor with its
// tool bar (undo, redo, move, eleven drawing tools, resize, colour), the colour and stroke-size
// panel, the resize panel, the zoom, the picture format with a live preview of the file size,
// copy, save, the keys, and a question before a stray Esc throws away a lot of work.
class TEditImageForm final : public TCustomEditForm {
    Q_OBJECT

public:
    static constexpr int CanCloseMs = 600000;
    static constexpr int QuietHistory = 10;

    TEditImageForm(IPtr<IConfig> AConfig, TSendCommands ACommands, QWidget* AParent = nullptr);
    ~TEditImageForm() override;

    void AfterConstruction() override;
    void SetupHints() override;
    void Localize() override;

    // Takes a copy of the picture, sizes the window for it and puts it into the editor.
    void SetEditImage(const QImage& APicture);
    const QImage& EditImage() const { return FEditImage; }

    // The tool button of a tool (null for none, image).
    QPushButton* ToolButton(TGraphic ATool);
    // The tool buttons' pressed states, the colour button's visibility, the panels and the
    // undo/redo buttons after a change of the tool or of the picture.
    void UpdateTools();
    void CopyPicture();
    // Writes the flattened picture to AFileName, the format chosen by the extension.
    bool SavePicture(const QString& AFileName);
    // The resize panel's work on the text of one field (width or height).
    void SizeFieldEdited(bool AWidth);
    void ApplyResize();
    // Whether Esc may close the window at once; otherwise the user is asked first.
    bool CanCloseQuietly() const;
    // Whether a text object is being typed (it is selected and takes the keys).
    bool EditingText() const;
    void ExpireCanClose() { FCanClose = false; }
    // The picture's dimensions at once; its format and file size when the worker has encoded
    // it (the latest edit only).
    void UpdateSizePreview();
    TSizePreview& SizePreview() { return FSizePreview; }

    TImageEditor FEditor;
    TEditToolBar FToolBar;
    QPushButton& btnUndo = FToolBar.btnUndo;
    QPushButton& btnRedo = FToolBar.btnRedo;
    QPushButton& btnMove = FToolBar.btnMove;
    QPushButton& btnArrow = FToolBar.btnArrow;
    QPushButton& btnSimpleText = FToolBar.btnSimpleText;
    QPushButton& btnText = FToolBar.btnText;
    QPushButton& btnNumber = FToolBar.btnNumber;
    QPushButton& btnLine = FToolBar.btnLine;
    QPushButton& btnRectangle = FToolBar.btnRectangle;
    QPushButton& btnEllipse = FToolBar.btnEllipse;
    QPushButton& btnMarker = FToolBar.btnMarker;
    QPushButton& btnPen = FToolBar.btnPen;
    QPushButton& btnBlur = FToolBar.btnBlur;
    QPushButton& btnCrop = FToolBar.btnCrop;
    QPushButton& btnResize = FToolBar.btnResize;
    QPushButton& btnColorPicker = FToolBar.btnColorPicker;
    QLineEdit edtCaption;
    QPushButton btnSave, btnCopy, btnScale;
    QLabel lblImageFormat, lblImageInfo, lblQuality;
    QComboBox cmbQuality;
    TColorPanel pnlColorPicker;
    std::array<QPushButton, 3>& btnCPSize = pnlColorPicker.btnCPSize;
    std::array<QPushButton, 6>& btnCPColor = pnlColorPicker.btnCPColor;
    TResizePanel pnlResize;
    QLineEdit& edtWidth = pnlResize.edtWidth;
    QLineEdit& edtHeight = pnlResize.edtHeight;
    QPushButton& btnAspectRatio = pnlResize.btnAspectRatio;
    QSlider& tbResize = pnlResize.tbResize;
    QPushButton& btnResizeOk = pnlResize.btnResizeOk;

protected:
    bool Send() override;
    void cmbServerChange() override;
    void FormKeyDown(QKeyEvent* AEvent) override;
    void LoadChoices() override;
    void closeEvent(QCloseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ToolReleased(QPushButton& AButton, TGraphic ATool);
    // The window's keys (duplicate, copy, save, undo, redo, send); true when the key was one.
    bool WindowShortcut(QKeyEvent* AEvent);
    void AskAndSave();
    void EndTextEditing();
    // Asks, over the window, whether the canvas grows to a larger pasted picture.
    TBigImageAnswer AskBigImage();
    // The editor's mouse, as the window follows it.
    void EditorMouse(const QMouseEvent& AEvent);
    // The keys of the width and height fields; true when the key is taken.
    bool SizeFieldKey(QLineEdit& AField, const QKeyEvent& AEvent);
    void SelectLastTool();
    void LoadToolState();
    void SaveToolState();
    void RefreshColorPictures();
    void ShowColorPanel(bool AShown);
    void ShowResizePanel(bool AShown);
    void TrackMoved(int AValue);
    void ShowSizePreview(const TSizePreviewResult& AResult);
    // The flattened picture, with the editor's tool set to none and nothing selected.
    QImage FlattenedPicture();
    // The object kind the colour and size apply to: the tool, or the selected object's kind.
    TGraphic ColorTarget() const;

    TSendCommands FCommands;
    QImage FEditImage;
    bool FKeepAspectRatio = true;
    bool FCanClose = true;
    int FObjectsCount = 0;
    bool FUpdatingFields = false;
    QTimer tmrCanClose;
    // Last: it goes first, so no encoding result reaches a window being taken apart.
    TSizePreview FSizePreview;
};

} // namespace grabwire
