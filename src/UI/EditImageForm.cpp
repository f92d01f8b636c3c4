#include "UI/EditImageForm.h"

#include "Classes/UploadRequest.h"
#include "UI/DialogForms.h"
#include "UI/EditImagePanels.h"
#include "UI/IconButtons.h"
#include "Platform/ClipboardImage.h"
#include "UI/ImageEditor/GraphicObjectList.h"
#include "UI/ImageEditor/History.h"
#include "UI/ImageEditor/TextTools.h"
#include "UI/ImageEditor/ToolParams.h"
#include "UI/KeyMatch.h"
#include "UI/ResizeFields.h"
#include "Utils/BitmapFiles.h"
#include "Utils/Exceptions.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/Utils.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QSignalBlocker>

#include <cmath>

namespace grabwire {

namespace {

// The kinds whose colour and size the colour panel sets.
bool TakesColor(TGraphic AKind)
{
    switch (AKind) {
    case gtLine:
    case gtArrow:
    case gtPen:
    case gtRectangle:
    case gtEllipse:
    case gtTextBalloon:
    case gtMarker:
    case gtText:
    case gtNumber:
        return true;
    default:
        return false;
    }
}

// The keys a text being typed takes for itself: copy, cut, paste, select all and undo.
bool IsTextEditingKey(const QKeyEvent& AEvent)
{
    const Qt::KeyboardModifiers modifiers
        = AEvent.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (modifiers != Qt::ControlModifier) {
        return false;
    }
    switch (AEvent.key()) {
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_V:
    case Qt::Key_A:
    case Qt::Key_Z:
        return true;
    default:
        return false;
    }
}

} // namespace

TEditImageForm::TEditImageForm(IPtr<IConfig> AConfig, TSendCommands ACommands, QWidget* AParent)
    : TCustomEditForm(std::move(AConfig), AParent)
    , FEditor(&pnlBG)
    , FToolBar(&pnlTop, TitleTools())
    , edtCaption(&pnlBottom)
    , btnSave(&pnlBottom)
    , btnCopy(&pnlBottom)
    , btnScale(&pnlBottom)
    , lblImageFormat(&pnlBottom)
    , lblImageInfo(&pnlBottom)
    , lblQuality(&pnlSettings)
    , cmbQuality(&pnlSettings)
    , pnlColorPicker(&pnlBG)
    , pnlResize(&pnlBG)
    , FCommands(std::move(ACommands))
{
    FEditor.setFocusPolicy(Qt::StrongFocus);
    Content().addWidget(&FEditor, 1);

    edtCaption.setObjectName(QStringLiteral("edtCaption"));
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPixelSize(14);
    edtCaption.setFont(captionFont);
    btnSave.setObjectName(QStringLiteral("btnSave"));
    SetButtonIcon(btnSave, TIcon::Save);
    btnSave.setFixedSize(32, 32);
    btnCopy.setObjectName(QStringLiteral("btnCopy"));
    SetButtonIcon(btnCopy, TIcon::Copy);
    btnCopy.setFixedSize(32, 32);
    btnScale.setObjectName(QStringLiteral("btnScale"));
    btnScale.setText(QStringLiteral("100%"));
    QFont bold = lblImageFormat.font();
    bold.setBold(true);
    lblImageFormat.setFont(bold);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             &edtCaption, &btnSave, &btnCopy, &lblImageFormat, &lblImageInfo, &btnScale}) {
        BottomItems().addWidget(widget, widget == &edtCaption ? 1 : 0);
    }

    cmbQuality.addItem(QString());
    cmbQuality.addItem(QStringLiteral("PNG"));
    cmbQuality.addItem(QStringLiteral("JPEG"));
    static_cast<QGridLayout*>(pnlSettings.layout())->addWidget(&lblQuality, 8, 0);
    static_cast<QGridLayout*>(pnlSettings.layout())->addWidget(&cmbQuality, 9, 0);

    // The colour panel's buttons set the editor's stroke size and colour.
    for (size_t i = 0; i < btnCPSize.size(); ++i) {
        connect(&btnCPSize[i], &QPushButton::clicked, this, [this, i] {
            FEditor.SetToolSize(static_cast<uint8_t>(i + 1));
            RefreshColorPictures();
            SaveToolState();
        });
    }
    for (size_t i = 0; i < btnCPColor.size(); ++i) {
        connect(&btnCPColor[i], &QPushButton::clicked, this, [this, i] {
            FEditor.SetToolColor(PickerColors[i]);
            RefreshColorPictures();
            SaveToolState();
        });
    }
    edtWidth.installEventFilter(this);
    edtHeight.installEventFilter(this);

    // The tools.
    const struct {
        QPushButton& Button;
        TGraphic Tool;
    } drawing[] = {{btnArrow, gtArrow},         {btnSimpleText, gtText},
                   {btnText, gtTextBalloon},    {btnLine, gtLine},
                   {btnRectangle, gtRectangle}, {btnEllipse, gtEllipse},
                   {btnMarker, gtMarker},       {btnPen, gtPen},
                   {btnBlur, gtBlur},           {btnCrop, gtCrop}};
    for (const auto& tool : drawing) {
        QPushButton* button = &tool.Button;
        const TGraphic kind = tool.Tool;
        connect(button, &QPushButton::clicked, this,
                [this, button, kind] { ToolReleased(*button, kind); });
    }
    connect(&btnNumber, &QPushButton::clicked, this, [this] {
        if (btnNumber.isChecked()) {
            ToolReleased(btnNumber, gtNumber);
        } else {
            UpdateTools();
        }
    });
    connect(&btnMove, &QPushButton::clicked, this, [this] {
        if (btnMove.isChecked()) {
            FEditor.SetGraphic(gtNone);
        }
        UpdateTools();
    });
    connect(&btnUndo, &QPushButton::clicked, this, [this] {
        btnColorPicker.setChecked(false);
        btnResize.setChecked(false);
        Guarded(" TEditImageForm.Undo ", [this] { FEditor.Undo(); });
        UpdateTools();
        UpdateSizePreview();
    });
    connect(&btnRedo, &QPushButton::clicked, this, [this] {
        btnResize.setChecked(false);
        Guarded(" TEditImageForm.Redo ", [this] { FEditor.Redo(); });
        UpdateTools();
        UpdateSizePreview();
    });
    connect(&btnResize, &QPushButton::clicked, this, [this] {
        btnColorPicker.setChecked(false);
        UpdateTools();
        if (btnResize.isChecked()) {
            FEditor.SetGraphic(gtNone);
        } else {
            SelectLastTool();
        }
        UpdateTools();
    });
    connect(&btnColorPicker, &QPushButton::clicked, this, [this] {
        btnResize.setChecked(false);
        UpdateTools();
    });
    connect(&btnAspectRatio, &QPushButton::toggled, this, [this](bool AOn) {
        FKeepAspectRatio = AOn;
        SetButtonIcon(btnAspectRatio, AOn ? TIcon::AspectLocked : TIcon::AspectFree, QSize(18, 18));
        tbResize.setEnabled(AOn);
    });
    connect(&tbResize, &QSlider::valueChanged, this, &TEditImageForm::TrackMoved);
    connect(&edtWidth, &QLineEdit::textEdited, this, [this] { SizeFieldEdited(true); });
    connect(&edtHeight, &QLineEdit::textEdited, this, [this] { SizeFieldEdited(false); });
    connect(&btnResizeOk, &QPushButton::clicked, this, &TEditImageForm::ApplyResize);
    connect(&btnCopy, &QPushButton::clicked, this, &TEditImageForm::CopyPicture);
    connect(&btnSave, &QPushButton::clicked, this, &TEditImageForm::AskAndSave);
    connect(&btnScale, &QPushButton::clicked, this, [this] { FEditor.SetScale(1.0f); });
    connect(&cmbQuality, &QComboBox::currentIndexChanged, this, &TEditImageForm::UpdateSizePreview);

    FEditor.SetOnScale([this] {
        btnScale.setText(QStringLiteral("%1%").arg(std::lround(FEditor.Scale() * 100)));
    });
    FEditor.SetOnBigImageQuestion([this] { return AskBigImage(); });
    FEditor.SetOnText([this](TGraphicObj*, QString&) {
        UpdateTools();
        UpdateSizePreview();
        return true;
    });

    FSizePreview.OnResult = [this](const TSizePreviewResult& AResult) { ShowSizePreview(AResult); };
    tmrCanClose.setSingleShot(true);
    tmrCanClose.setInterval(CanCloseMs);
    connect(&tmrCanClose, &QTimer::timeout, this, &TEditImageForm::ExpireCanClose);
}

TEditImageForm::~TEditImageForm()
{
    edtWidth.removeEventFilter(this);
    edtHeight.removeEventFilter(this);
}

void TEditImageForm::AfterConstruction()
{
    TCustomEditForm::AfterConstruction();
    RefreshColorPictures();
    cmbQuality.setCurrentIndex(std::clamp(Config().GetUploadFormat(), 0, 2));
    UpdateTools();
    edtPassword.setEnabled(false);
    FCanClose = true;
    tmrCanClose.start();
    activateWindow();
}

void TEditImageForm::SetupHints()
{
    TCustomEditForm::SetupHints();
    const struct {
        QWidget& Control;
        int Id;
    } hints[] = {{btnUndo, 337},       {btnRedo, 338},    {btnMove, 339},   {btnArrow, 341},
                 {btnSimpleText, 372}, {btnText, 340},    {btnNumber, 373}, {btnLine, 374},
                 {btnRectangle, 342},  {btnEllipse, 343}, {btnMarker, 344}, {btnPen, 345},
                 {btnBlur, 346},       {btnCrop, 347},    {btnResize, 348}, {btnColorPicker, 370},
                 {btnSave, 365},       {btnCopy, 366},    {btnScale, 367}};
    for (const auto& hint : hints) {
        HintManager().Add(&hint.Control, StrLib(hint.Id));
        NameFromHint(hint.Control, StrLib(hint.Id));
    }
}

void TEditImageForm::Localize()
{
    TCustomEditForm::Localize();
    const QString quality = StrLib(363);
    if (!quality.isEmpty()) {
        lblQuality.setText(quality);
    }
    edtCaption.setPlaceholderText(StrLib(304));
    const QString ok = StrLib(375);
    if (!ok.isEmpty()) {
        btnResizeOk.setText(ok);
    }
    btnResizeOk.setMinimumWidth(static_cast<int>(
        1.5 * btnResizeOk.fontMetrics().horizontalAdvance(btnResizeOk.text()) + 20));
    const QString automatic = StrLib(548);
    cmbQuality.setItemText(0, automatic.isEmpty() ? QStringLiteral("Auto") : automatic);
}

void TEditImageForm::LoadChoices()
{
    cmbQuality.setCurrentIndex(std::clamp(Config().GetUploadFormat(), 0, 2));
    TCustomEditForm::LoadChoices();
    const auto last = static_cast<TAlphaColor>(Config().GetLastColor());
    const bool known
        = std::find(PickerColors.begin(), PickerColors.end(), last) != PickerColors.end();
    FEditor.SetToolColor(known ? last : PickerRed);
    const int size = Config().GetLastSize();
    FEditor.SetToolSize(static_cast<uint8_t>(size == 2 || size == 3 ? size : 1));
    FKeepAspectRatio = true;
    SelectLastTool();
}

void TEditImageForm::SetEditImage(const QImage& APicture)
{
    FEditImage = APicture.copy();
    try {
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (screen == nullptr) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen != nullptr) {
            const QRect area = screen->geometry();
            const QMargins padding = contentsMargins();
            const int width = std::min(area.width(),
                                       padding.left() + FEditImage.width() + padding.right() + 20);
            const int height = std::min(area.height(),
                                        pnlTop.height() + padding.top() + FEditImage.height()
                                            + padding.bottom() + pnlBottom.height() + 20);
            resize(width, height);
            move(area.left() + std::max(0, area.width() - this->width()) / 2,
                 area.top() + std::max(0, area.height() - this->height()) / 2);
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TEditImageForm.SetEditImage "));
    }
    FEditor.SetBitmap(FEditImage);
    UpdateSizePreview();
}

QPushButton* TEditImageForm::ToolButton(TGraphic ATool)
{
    return FToolBar.ToolButton(ATool);
}

void TEditImageForm::ToolReleased(QPushButton& AButton, TGraphic ATool)
{
    btnResize.setChecked(false);
    if (AButton.isChecked()) {
        FEditor.SetGraphic(ATool);
        // One tool at a time.
        for (int kind = gtLine; kind <= gtNumber; ++kind) {
            QPushButton* other = ToolButton(static_cast<TGraphic>(kind));
            if (other != nullptr && other != &AButton) {
                other->setChecked(false);
            }
        }
    } else if (FEditor.Graphic() == ATool) {
        FEditor.SetGraphic(gtNone);
    }
    UpdateTools();
}

void TEditImageForm::SelectLastTool()
{
    const int last = Config().GetLastTool();
    QPushButton* button = last != gtBlur && last >= gtLine && last <= gtNumber
        ? ToolButton(static_cast<TGraphic>(last))
        : nullptr;
    if (button == nullptr) {
        btnMove.setChecked(true);
        FEditor.SetGraphic(gtNone);
        UpdateTools();
        return;
    }
    button->setChecked(true);
    ToolReleased(*button, static_cast<TGraphic>(last));
}

TGraphic TEditImageForm::ColorTarget() const
{
    const TGraphic tool = const_cast<TImageEditor&>(FEditor).Graphic();
    if (tool != gtNone) {
        return tool;
    }
    const TGraphicObj* selected = const_cast<TImageEditor&>(FEditor).Controller().SelectedObject();
    return selected != nullptr ? selected->GraphicType() : gtNone;
}

void TEditImageForm::UpdateTools()
{
    const TGraphic tool = FEditor.Graphic();
    if (btnColorPicker.isChecked()) {
        btnResize.setChecked(false);
    }
    const bool resizing = btnResize.isChecked();
    // Exactly one of Move and the drawing tools shows as active, whatever changed the tool
    // (a button, a Ctrl-press that grabbed an object, the resize panel).
    btnMove.setChecked(tool == gtNone && !resizing);
    for (int kind = gtLine; kind <= gtNumber; ++kind) {
        if (QPushButton* button = ToolButton(static_cast<TGraphic>(kind))) {
            button->setChecked(!resizing && kind == tool);
        }
    }
    btnColorPicker.setVisible(TakesColor(ColorTarget()));
    ShowResizePanel(resizing);
    ShowColorPanel(btnColorPicker.isChecked() && !btnColorPicker.isHidden());
    if (resizing) {
        const QSignalBlocker block(tbResize);
        tbResize.setValue(100);
        edtWidth.setText(QString::number(FEditor.Bitmap().width()));
        edtHeight.setText(QString::number(FEditor.Bitmap().height()));
    }
    LoadToolState();
    btnUndo.setEnabled(FEditor.CanUndo());
    btnRedo.setEnabled(FEditor.CanRedo());
    Config().SetLastTool(FEditor.Graphic());
    update();
}

void TEditImageForm::LoadToolState()
{
    const TGraphic tool = FEditor.Graphic();
    if (tool == gtCrop || tool == gtBlur || tool == gtNone) {
        const TGraphicObj* selected = FEditor.Controller().SelectedObject();
        if (tool == gtNone && selected != nullptr && TakesColor(selected->GraphicType())) {
            FEditor.SetToolColor(selected->Color());
            FEditor.SetToolSize(selected->Size());
        } else {
            FEditor.SetToolSize(static_cast<uint8_t>(std::clamp(Config().GetLastSize(), 1, 3)));
            FEditor.SetToolColor(static_cast<TAlphaColor>(Config().GetLastColor()));
        }
    } else {
        int32_t size = 0;
        int32_t color = 0;
        Config().GetToolState(tool, size, color);
        FEditor.SetToolSize(static_cast<uint8_t>(std::clamp(size, 1, 3)));
        FEditor.SetToolColor(static_cast<TAlphaColor>(color));
    }
    RefreshColorPictures();
}

void TEditImageForm::SaveToolState()
{
    const auto color = static_cast<int32_t>(FEditor.ToolColor());
    const int32_t size = FEditor.Controller().GetToolSize();
    Config().SetLastColor(color);
    Config().SetLastSize(size);
    const TGraphic tool = FEditor.Graphic();
    if (tool != gtCrop && tool != gtNone) {
        Config().SetToolState(tool, size, color);
    }
}

void TEditImageForm::RefreshColorPictures()
{
    const auto found = std::find(PickerColors.begin(), PickerColors.end(), FEditor.ToolColor());
    if (found == PickerColors.end()) {
        FEditor.SetToolColor(PickerRed);
    }
    const auto index = static_cast<size_t>(
        std::find(PickerColors.begin(), PickerColors.end(), FEditor.ToolColor())
        - PickerColors.begin());
    for (size_t i = 0; i < btnCPColor.size(); ++i) {
        btnCPColor[i].setChecked(i == index);
    }
    const int size = FEditor.Controller().GetToolSize();
    const size_t sizeIndex = size == 2 || size == 3 ? static_cast<size_t>(size - 1) : 0;
    for (size_t i = 0; i < btnCPSize.size(); ++i) {
        btnCPSize[i].setChecked(i == sizeIndex);
        btnCPSize[i].setIcon(ColorSwatch(FEditor.ToolColor(), static_cast<int>(i) + 1));
    }
    if (!btnColorPicker.isHidden()) {
        btnColorPicker.setIcon(ColorMenuIcon(FEditor.ToolColor(), static_cast<int>(sizeIndex) + 1,
                                             btnColorPicker.palette()));
    }
}

void TEditImageForm::ShowColorPanel(bool AShown)
{
    if (AShown) {
        pnlColorPicker.ensurePolished();
        pnlColorPicker.adjustSize();
        const QPoint at = btnColorPicker.mapTo(
            &pnlBG, QPoint(btnColorPicker.width() / 2, btnColorPicker.height()));
        pnlColorPicker.move(std::max(0, at.x() - pnlColorPicker.width() / 2), at.y() + 4);
        pnlColorPicker.raise();
    }
    pnlColorPicker.setVisible(AShown);
}

void TEditImageForm::ShowResizePanel(bool AShown)
{
    if (AShown) {
        pnlResize.ensurePolished();
        pnlResize.adjustSize();
        const QPoint at
            = btnResize.mapTo(&pnlBG, QPoint(btnResize.width() / 2, btnResize.height()));
        pnlResize.move(std::max(0, at.x() - pnlResize.width() / 2), at.y() + 4);
        pnlResize.raise();
    }
    pnlResize.setVisible(AShown);
}

void TEditImageForm::TrackMoved(int AValue)
{
    if (AValue < 25) {
        tbResize.setValue(25);
        return;
    }
    if (tbResize.hasFocus() && AValue % 25 != 0) {
        tbResize.setValue((AValue + 12) / 25 * 25);
        return;
    }
    const int scale = TResizeFields::TrackScale(AValue);
    const QImage& picture = FEditor.Bitmap();
    edtWidth.setText(QString::number(scale * picture.width() / 100));
    edtHeight.setText(QString::number(scale * picture.height() / 100));
    btnResizeOk.setEnabled(true);
}

void TEditImageForm::SizeFieldEdited(bool AWidth)
{
    QLineEdit& field = AWidth ? edtWidth : edtHeight;
    QLineEdit& other = AWidth ? edtHeight : edtWidth;
    const QString text = field.text();
    btnResizeOk.setEnabled(!text.isEmpty());
    if (!FKeepAspectRatio || text.isEmpty()) {
        return;
    }
    const QImage& picture = FEditor.Bitmap();
    const auto linked = TResizeFields::Link(text, AWidth ? picture.width() : picture.height(),
                                            AWidth ? picture.height() : picture.width());
    if (!linked) {
        return;
    }
    {
        const QSignalBlocker block(tbResize);
        tbResize.setValue(linked->Track);
    }
    other.setText(QString::number(linked->OtherSide));
}

void TEditImageForm::ApplyResize()
{
    const QImage& picture = FEditor.Bitmap();
    const int width = TResizeFields::ReadSide(edtWidth.text(), picture.width());
    const int height = TResizeFields::ReadSide(edtHeight.text(), picture.height());
    if (TResizeFields::TooLarge(width, height)) {
        // Such a picture could not even be held in memory: the present one stays as it is.
        ShowMessageFormOver(StrLib(2004), *this);
        return;
    }
    if (width > 0 && height > 0) {
        Guarded(" TEditImageForm.Resize ",
                [this, width, height] { FEditor.ResizeImage(QSize(width, height)); });
    }
    btnResize.setChecked(false);
    UpdateTools();
    UpdateSizePreview();
}

QImage TEditImageForm::FlattenedPicture()
{
    FEditor.SetGraphic(gtNone);
    FEditor.Controller().SelectAll(false);
    return FEditor.GetAsBitmap();
}

void TEditImageForm::UpdateSizePreview()
{
    // Only the size is read here: the flattened picture is made on the encoder's thread.
    const QImage& picture = FEditor.Bitmap();
    if (picture.isNull()) {
        // A result still on its way is for a picture no longer there.
        FSizePreview.Request(QImage(), 0, QString(), 0);
        lblImageInfo.clear();
        return;
    }
    lblImageInfo.setText(QStringLiteral(" \u00b7  %1x%2 px  \u00b7  \u2026")
                             .arg(picture.width())
                             .arg(picture.height()));
    FSizePreview.Request([this] { return FEditor.GetAsBitmapLater(); },
                         std::max(0, cmbQuality.currentIndex()), Config().GetPathTemp(),
                         JpegQualityOf(Config().GetUploadQuality()));
}

void TEditImageForm::ShowSizePreview(const TSizePreviewResult& AResult)
{
    if (AResult.Size.isEmpty()) {
        return;
    }
    if (!AResult.Error.isEmpty()) {
        VxLog(QStringLiteral("TEditImageForm.UpdateSizePreview: %s"), {AResult.Error});
        lblImageInfo.clear();
        return;
    }
    const int format = std::max(0, cmbQuality.currentIndex());
    lblImageFormat.setText(format == ufJPEG
                               ? QStringLiteral("JPEG")
                               : (AResult.Jpeg ? QStringLiteral("JPG") : QStringLiteral("PNG")));
    lblImageInfo.setText(QStringLiteral(" \u00b7  %1x%2 px  \u00b7  %3")
                             .arg(AResult.Size.width())
                             .arg(AResult.Size.height())
                             .arg(SizeToStr(AResult.Bytes)));
}

bool TEditImageForm::Send()
{
    const QImage picture = FlattenedPicture();
    QString file;
    try {
        file = SaveBitmap(picture, std::max(0, cmbQuality.currentIndex()), Config().GetPathTemp(),
                          JpegQualityOf(Config().GetUploadQuality()));
    } catch (const std::exception& E) {
        // Nothing is sent and the window stays open with the work in it.
        VxLogException(E, QStringLiteral(" TEditImageForm.Send "));
        ShowMessageFormOver(ExceptionMessage(E), *this);
        return false;
    }
    if (!FCommands.UploadImage) {
        QFile::remove(file);
        return false;
    }
    const QString name = QStringLiteral("clip.") + QFileInfo(file).suffix();
    const IPtr<IUploadFile> upload
        = MakeIntf<TUploadFile>(GetServer(), edtCaption.text(), file, QStringLiteral("image/jpeg"),
                                name, GetExpireDays(), GetFolder(), GetPassword());
    FCommands.UploadImage(upload);
    return true;
}

void TEditImageForm::CopyPicture()
{
    if (CopyToClipboard(FlattenedPicture()) && FCommands.TipCopied) {
        FCommands.TipCopied();
    }
    UpdateTools();
}

bool TEditImageForm::SavePicture(const QString& AFileName)
{
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    const QByteArray format = suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg")
        ? QByteArrayLiteral("jpg")
        : (suffix == QStringLiteral("bmp") ? QByteArrayLiteral("bmp") : QByteArrayLiteral("png"));
    // Written whole or not at all: an existing file is replaced only by a complete picture.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        VxLog(QStringLiteral("TEditImageForm.Save: cannot write \"%s\""), {AFileName});
        return false;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(FlattenedPicture()) || !file.commit()) {
        VxLog(QStringLiteral("TEditImageForm.Save: cannot write \"%s\""), {AFileName});
        return false;
    }
    UpdateTools();
    return true;
}

bool TEditImageForm::CanCloseQuietly() const
{
    return FCanClose
        && const_cast<TImageEditor&>(FEditor).Controller().History().Count() <= QuietHistory;
}

void TEditImageForm::cmbServerChange()
{
    TCustomEditForm::cmbServerChange();
    const bool service = cmbServer.currentIndex() <= 0;
    chkPasswordProtection.setVisible(service);
    edtPassword.setVisible(service);
}

bool TEditImageForm::WindowShortcut(QKeyEvent* AEvent)
{
    const Qt::KeyboardModifiers modifiers
        = AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (KeyMatchesHotKey(Config().GetHotKey5Value(), AEvent->key(), AEvent->modifiers(),
                         AEvent->text())) {
        Guarded(" TEditImageForm.Duplicate ", [this] { FEditor.DuplicateSelectedObject(true); });
        UpdateTools();
        return true;
    }
    if (modifiers == Qt::ControlModifier) {
        switch (AEvent->key()) {
        case Qt::Key_C:
            CopyPicture();
            return true;
        case Qt::Key_S:
            AskAndSave();
            return true;
        case Qt::Key_Z:
            Guarded(" TEditImageForm.Undo ", [this] { FEditor.Undo(); });
            UpdateTools();
            return true;
        default:
            break;
        }
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && AEvent->key() == Qt::Key_Z) {
        Guarded(" TEditImageForm.Redo ", [this] { FEditor.Redo(); });
        UpdateTools();
        return true;
    }
    if (KeyMatchesHotKey(Config().GetHotKey6Value(), AEvent->key(), AEvent->modifiers(),
                         AEvent->text())) {
        SendAndClose();
        return true;
    }
    return false;
}

void TEditImageForm::FormKeyDown(QKeyEvent* AEvent)
{
    if (WindowShortcut(AEvent)) {
        AEvent->accept();
        return;
    }
    if (!edtCaption.hasFocus() && !FEditor.hasFocus() && pnlResize.isHidden()) {
        uint16_t key = 0;
        QChar keyChar;
        KeyEventToEditorKey(*AEvent, key, keyChar);
        Guarded(" TEditImageForm.KeyDown ",
                [&] { FEditor.ProcessKeyDown(key, keyChar, AEvent->modifiers()); });
    }
}

void TEditImageForm::AskAndSave()
{
    QString filter;
    QString file = QFileDialog::getSaveFileName(
        this, QString(), QString(), QStringLiteral("Png (*.png);;Jpeg (*.jpg);;Bitmap (*.bmp)"),
        &filter);
    if (file.isEmpty()) {
        return;
    }
    if (QFileInfo(file).suffix().isEmpty()) {
        // The extension of the chosen type; PNG by default.
        file += filter.startsWith(QStringLiteral("Jpeg"))
            ? QStringLiteral(".jpg")
            : (filter.startsWith(QStringLiteral("Bitmap")) ? QStringLiteral(".bmp")
                                                           : QStringLiteral(".png"));
    }
    if (!SavePicture(file)) {
        ShowMessageFormOver(StrLib(1027) + QStringLiteral("\r\n") + file, *this);
    }
}

void TEditImageForm::closeEvent(QCloseEvent* AEvent)
{
    if (!Sent() && EscPressed() && !CanCloseQuietly()) {
        // A lot of work may be lost: the user confirms over a darkened editor.
        QWidget shade(&FEditor);
        shade.setGeometry(FEditor.rect());
        shade.setAttribute(Qt::WA_StyledBackground);
        shade.setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 128);"));
        shade.show();
        const bool close = ConfirmDialog(StrLib(1041), StrLib(41), StrLib(48), this);
        ClearEscPressed();
        if (!close) {
            AEvent->ignore();
            return;
        }
    }
    TCustomEditForm::closeEvent(AEvent);
}

TBigImageAnswer BigImageAnswer(int AModalResult)
{
    // YES enlarges the canvas; Cancel pastes nothing; NO, Esc and the close box paste the
    // picture as it is.
    switch (AModalResult) {
    case mrYes:
        return biaYes;
    case mrNo:
        return biaCancel;
    default:
        return biaNo;
    }
}

TBigImageAnswer TEditImageForm::AskBigImage()
{
    const auto question = MakeForm<TConfirmBigImageForm>(this);
    CentreOver(*question, *this);
    return BigImageAnswer(question->ShowModal());
}

bool TEditImageForm::EditingText() const
{
    return dynamic_cast<const TGOText*>(FEditor.SelectedObject()) != nullptr;
}

void TEditImageForm::EndTextEditing()
{
    Guarded(" TEditImageForm.EndTextEditing ", [this] {
        if (FEditor.Controller().SelectAll(false)) {
            FEditor.update();
        }
    });
    UpdateTools();
}

bool TEditImageForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Installed on the whole application (see the base): every event of every window passes
    // here once.
    const QEvent::Type type = AEvent->type();
    if (AWatched == &FEditor
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove
            || type == QEvent::MouseButtonRelease)) {
        EditorMouse(*static_cast<QMouseEvent*>(AEvent));
        return false;
    }
    if (type == QEvent::KeyPress && IsOwnWidget(AWatched)) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if (EditingText()) {
            // While a text is typed, Esc ends the typing (the window stays) and the editing
            // keys are the text's own.
            if (key->key() == Qt::Key_Escape) {
                if (!key->isAutoRepeat()) {
                    EndTextEditing();
                }
                return true;
            }
            if (AWatched == &FEditor && IsTextEditingKey(*key)) {
                return false;
            }
        }
        // The window's own keys come first, also while the editor has the focus.
        if (AWatched == &FEditor && WindowShortcut(key)) {
            return true;
        }
    }
    if ((AWatched == &edtWidth || AWatched == &edtHeight) && type == QEvent::KeyPress) {
        return SizeFieldKey(*static_cast<QLineEdit*>(AWatched), *static_cast<QKeyEvent*>(AEvent));
    }
    return TCustomEditForm::eventFilter(AWatched, AEvent);
}

void TEditImageForm::EditorMouse(const QMouseEvent& AEvent)
{
    switch (AEvent.type()) {
    case QEvent::MouseButtonPress:
        if (btnResize.isChecked()) {
            btnResize.setChecked(false);
            FEditor.SetGraphic(gtNone);
        }
        FObjectsCount = FEditor.Controller().GraphicObjectList().Count();
        // After the editor has taken the press (it may select an object).
        QTimer::singleShot(0, this, &TEditImageForm::UpdateTools);
        break;
    case QEvent::MouseMove:
        if (AEvent.buttons() & Qt::LeftButton) {
            btnColorPicker.setChecked(false);
            ShowColorPanel(false);
        }
        break;
    case QEvent::MouseButtonRelease:
        QTimer::singleShot(0, this, [this] {
            TEditorController& controller = FEditor.Controller();
            // A new object, or a click on nothing: the colour panel has done its work.
            if (controller.GraphicObjectList().Count() == FObjectsCount + 1
                || controller.SelectedObject() == nullptr) {
                btnColorPicker.setChecked(false);
            }
            UpdateTools();
        });
        break;
    default:
        break;
    }
}

bool TEditImageForm::SizeFieldKey(QLineEdit& AField, const QKeyEvent& AEvent)
{
    const bool enter = AEvent.key() == Qt::Key_Return || AEvent.key() == Qt::Key_Enter;
    switch (
        TResizeFields::KeyAction(AEvent.text(), enter, AField.text(), AField.hasSelectedText())) {
    case TResizeFields::kaApply:
        if (btnResizeOk.isEnabled()) {
            ApplyResize();
        }
        return true;
    case TResizeFields::kaAppendPercent:
        AField.setText(AField.text() + u'%');
        SizeFieldEdited(&AField == &edtWidth);
        return true;
    case TResizeFields::kaDrop:
        return true;
    case TResizeFields::kaPass:
        break;
    }
    return false;
}

void TEditImageForm::mousePressEvent(QMouseEvent* AEvent)
{
    btnColorPicker.setChecked(false);
    if (btnResize.isChecked()) {
        btnResize.setChecked(false);
        FEditor.SetGraphic(gtNone);
    }
    UpdateTools();
    TCustomEditForm::mousePressEvent(AEvent);
}

} // namespace grabwire
