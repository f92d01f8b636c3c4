#include "UI/EditImagePanels.h"

#include <QPainter>
#include <QPixmap>

namespace grabwire {

QIcon ColorSwatch(TAlphaColor AColor, int ASize)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    painter.setBrush(QColor::fromRgba(AColor));
    if (ASize == 0) {
        painter.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 4, 4);
    } else {
        const double radius = 3.0 + 3.0 * ASize;
        painter.drawEllipse(QPointF(12, 12), radius, radius);
    }
    return QIcon(pixmap);
}

namespace {

void SetupPickerButton(QPushButton& AButton, QWidget& APanel, const QString& AName)
{
    AButton.setParent(&APanel);
    AButton.setObjectName(AName);
    AButton.setCheckable(true);
    AButton.setFixedSize(32, 32);
    AButton.setIconSize(QSize(24, 24));
}

void SetupToolButton(QPushButton& AButton, const char* AName, const QString& AText, bool ACheckable)
{
    AButton.setObjectName(QString::fromLatin1(AName));
    AButton.setFixedSize(34, 34);
    AButton.setText(AText);
    AButton.setCheckable(ACheckable);
    AButton.setFocusPolicy(Qt::NoFocus);
    AButton.setProperty("styleLookup", QStringLiteral("toolbutton"));
}

} // namespace

TEditToolBar::TEditToolBar(QWidget* AParent, QBoxLayout& ALayout)
    : btnUndo(AParent)
    , btnRedo(AParent)
    , btnMove(AParent)
    , btnArrow(AParent)
    , btnSimpleText(AParent)
    , btnText(AParent)
    , btnNumber(AParent)
    , btnLine(AParent)
    , btnRectangle(AParent)
    , btnEllipse(AParent)
    , btnMarker(AParent)
    , btnPen(AParent)
    , btnBlur(AParent)
    , btnCrop(AParent)
    , btnResize(AParent)
    , btnColorPicker(AParent)
{
    const struct {
        QPushButton& Button;
        const char* Name;
        const char* Text;
        bool Checkable;
    } tools[] = {
        {btnUndo, "btnUndo", "\u21b6", false},
        {btnRedo, "btnRedo", "\u21b7", false},
        {btnMove, "btnMove", "\u2725", true},
        {btnArrow, "btnArrow", "\u2197", true},
        {btnSimpleText, "btnSimpleText", "T", true},
        {btnText, "btnText", "\u275d", true},
        {btnNumber, "btnNumber", "\u2460", true},
        {btnLine, "btnLine", "\u2571", true},
        {btnRectangle, "btnRectangle", "\u25ad", true},
        {btnEllipse, "btnEllipse", "\u25ef", true},
        {btnMarker, "btnMarker", "\u258c", true},
        {btnPen, "btnPen", "\u270e", true},
        {btnBlur, "btnBlur", "\u2592", true},
        {btnCrop, "btnCrop", "\u2702", true},
        {btnResize, "btnResize", "\u2921", true},
        {btnColorPicker, "btnColorPicker", "", true},
    };
    for (const auto& tool : tools) {
        SetupToolButton(tool.Button, tool.Name, QString::fromUtf8(tool.Text), tool.Checkable);
        ALayout.addWidget(&tool.Button);
    }
    btnColorPicker.setFixedSize(49, 34);
    btnMove.setChecked(true);
}

QPushButton* TEditToolBar::ToolButton(TGraphic ATool)
{
    switch (ATool) {
    case gtLine:
        return &btnLine;
    case gtArrow:
        return &btnArrow;
    case gtPen:
        return &btnPen;
    case gtRectangle:
        return &btnRectangle;
    case gtEllipse:
        return &btnEllipse;
    case gtTextBalloon:
        return &btnText;
    case gtCrop:
        return &btnCrop;
    case gtMarker:
        return &btnMarker;
    case gtBlur:
        return &btnBlur;
    case gtText:
        return &btnSimpleText;
    case gtNumber:
        return &btnNumber;
    default:
        return nullptr;
    }
}

TColorPanel::TColorPanel(QWidget* AParent)
    : QFrame(AParent)
{
    setObjectName(QStringLiteral("pnlColorPicker"));
    setProperty("styleLookup", QStringLiteral("settingspanel"));
    for (size_t i = 0; i < btnCPSize.size(); ++i) {
        SetupPickerButton(btnCPSize[i], *this, QStringLiteral("btnCPSize%1").arg(i + 1));
        FSizeRow.addWidget(&btnCPSize[i]);
    }
    static const char* const colorNames[]
        = {"btnCPBlack", "btnCPGray", "btnCPBlue", "btnCPLime", "btnCPYellow", "btnCPRed"};
    for (size_t i = 0; i < btnCPColor.size(); ++i) {
        SetupPickerButton(btnCPColor[i], *this, QString::fromLatin1(colorNames[i]));
        btnCPColor[i].setIcon(ColorSwatch(PickerColors[i]));
        FColorRow.addWidget(&btnCPColor[i]);
    }
    FLayout.addLayout(&FSizeRow);
    FLayout.addLayout(&FColorRow);
    setLayout(&FLayout);
    hide();
}

TResizePanel::TResizePanel(QWidget* AParent)
    : QFrame(AParent)
    , edtWidth(this)
    , edtHeight(this)
    , btnAspectRatio(this)
    , tbResize(Qt::Horizontal, this)
    , btnResizeOk(this)
{
    setObjectName(QStringLiteral("pnlResize"));
    setProperty("styleLookup", QStringLiteral("settingspanel"));
    edtWidth.setObjectName(QStringLiteral("edtWidth"));
    edtHeight.setObjectName(QStringLiteral("edtHeight"));
    btnAspectRatio.setObjectName(QStringLiteral("btnAspectRatio"));
    btnAspectRatio.setCheckable(true);
    btnAspectRatio.setChecked(true);
    btnAspectRatio.setText(QStringLiteral("\u21d4"));
    tbResize.setObjectName(QStringLiteral("tbResize"));
    tbResize.setRange(0, 175);
    tbResize.setValue(175);
    tbResize.setTickInterval(25);
    tbResize.setTickPosition(QSlider::TicksBelow);
    btnResizeOk.setObjectName(QStringLiteral("btnResizeOk"));
    btnResizeOk.setText(QStringLiteral("ОТПРАВИТЬ"));
    FGrid.addWidget(&edtWidth, 0, 0);
    FGrid.addWidget(&btnAspectRatio, 0, 1);
    FGrid.addWidget(&edtHeight, 0, 2);
    FGrid.addWidget(&tbResize, 1, 0, 1, 3);
    FGrid.addWidget(&btnResizeOk, 2, 0, 1, 3);
    setLayout(&FGrid);
    hide();
}

} // namespace grabwire
