/*
 * Builds the fixed parts of the editor's tool bar and its two settings panels, and draws the
 * colour swatches shown on their buttons. Both swatch functions go through one painting routine
 * and pack the results into icons at two pixel ratios. The constructors only name, size, arrange
 * and preset the controls; no signals are connected here, so whoever owns the panels must do that
 * and must show them, as both start hidden. The tool bar's buttons are linked to drawing tools by
 * a lookup that other code can use to set their pressed states.
 */
#include "UI/EditImagePanels.h"

#include "UI/IconButtons.h"
#include "Utils/Icons.h"
#include "Utils/Localizer.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace grabwire {

namespace {

// The painting below uses literal coordinates that fit a side of 24 (centre 12, square from 2.5 to
// 21.5), so a change here must be carried over to them.
constexpr int SwatchSide = 24;
constexpr int MenuMarkWidth = 13;

// A swatch on a transparent picture 24 high at ARatio; with a valid AMarkColor, the mark of a
// drop-down in that colour to the right of it.
QPixmap SwatchPicture(TAlphaColor AColor, int ASize, qreal ARatio, const QColor& AMarkColor)
{
    const int width = SwatchSide + (AMarkColor.isValid() ? MenuMarkWidth : 0);
    // The pixmap is allocated in device pixels: at ratio 2 with the mark it is 74 by 48. Setting
    // the ratio before the painter opens lets the drawing keep to 37 by 24 logical units.
    QPixmap pixmap(QSize(width, SwatchSide) * ARatio);
    pixmap.setDevicePixelRatio(ARatio);
    // A new pixmap has undefined contents, so it must be cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    // Reading the colour with fromRgba keeps its alpha, so a translucent colour also looks
    // translucent in the swatch.
    painter.setBrush(QColor::fromRgba(AColor));
    // Size 0 means colour only and gives a rounded square. Otherwise the dot grows with the stroke
    // size: 1 gives radius 6, 2 gives 9 and 3 gives 12, the full width of the swatch.
    if (ASize == 0) {
        painter.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 4, 4);
    } else {
        const double radius = 3.0 + 3.0 * ASize;
        painter.drawEllipse(QPointF(12, 12), radius, radius);
    }
    if (AMarkColor.isValid()) {
        painter.drawPixmap(QRect(SwatchSide, 5, MenuMarkWidth, MenuMarkWidth),
                           GrabwireIconPixmap(TIcon::ColorMenu, QSize(MenuMarkWidth, MenuMarkWidth),
                                              ARatio, AMarkColor));
    }
    return pixmap;
}

} // namespace

// The pictures at scale 1 and 2, so that the swatch stays sharp on a scaled screen.
QIcon ColorSwatch(TAlphaColor AColor, int ASize)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(SwatchPicture(AColor, ASize, ratio, QColor()));
    }
    return icon;
}

// The mark is drawn in the button's text colour, or the highlighted text while it is checked (and
// wears the accent).
QIcon ColorMenuIcon(TAlphaColor AColor, int ASize, const QPalette& APalette)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // Qt picks the On picture while the button is checked. The palette's colours are painted
        // into the pixmaps, so the icon has to be built again when the palette, the colour or the
        // size changes.
        icon.addPixmap(SwatchPicture(AColor, ASize, ratio, APalette.color(QPalette::ButtonText)),
                       QIcon::Normal, QIcon::Off);
        icon.addPixmap(
            SwatchPicture(AColor, ASize, ratio, APalette.color(QPalette::HighlightedText)),
            QIcon::Normal, QIcon::On);
    }
    return icon;
}

namespace {

void SetupPickerButton(QPushButton& AButton, QWidget& APanel, const QString& AName)
{
    // The picker buttons sit in arrays and are built without a parent, so they are attached to the
    // panel here.
    AButton.setParent(&APanel);
    AButton.setObjectName(AName);
    AButton.setCheckable(true);
    AButton.setFixedSize(32, 32);
    AButton.setIconSize(QSize(24, 24));
}

void SetupToolButton(QPushButton& AButton, const char* AName, TIcon AIcon, bool ACheckable)
{
    AButton.setObjectName(QString::fromLatin1(AName));
    AButton.setFixedSize(34, 34);
    SetButtonIcon(AButton, AIcon, QSize(20, 20), TIconInk::HighlightWhenChecked);
    AButton.setCheckable(ACheckable);
    // Clicking a tool must not take the keyboard focus away from the control that has it.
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
    // The order of the rows is the order of the buttons on the bar. Undo and redo are plain
    // actions and so are not checkable, while the others can stay pressed.
    const struct {
        QPushButton& Button;
        const char* Name;
        TIcon Icon;
        bool Checkable;
    } tools[] = {
        {btnUndo, "btnUndo", TIcon::Undo, false},
        {btnRedo, "btnRedo", TIcon::Redo, false},
        {btnMove, "btnMove", TIcon::Move, true},
        {btnArrow, "btnArrow", TIcon::Arrow, true},
        {btnSimpleText, "btnSimpleText", TIcon::Text, true},
        {btnText, "btnText", TIcon::TextBalloon, true},
        {btnNumber, "btnNumber", TIcon::Number, true},
        {btnLine, "btnLine", TIcon::Line, true},
        {btnRectangle, "btnRectangle", TIcon::Rectangle, true},
        {btnEllipse, "btnEllipse", TIcon::Ellipse, true},
        {btnMarker, "btnMarker", TIcon::Marker, true},
        {btnPen, "btnPen", TIcon::Pen, true},
        {btnBlur, "btnBlur", TIcon::Blur, true},
        {btnCrop, "btnCrop", TIcon::Crop, true},
        {btnResize, "btnResize", TIcon::Resize, true},
        {btnColorPicker, "btnColorPicker", TIcon::ColorMenu, true},
    };
    for (const auto& tool : tools) {
        SetupToolButton(tool.Button, tool.Name, tool.Icon, tool.Checkable);
        ALayout.addWidget(&tool.Button);
    }
    // The colour button shows the colour and the stroke size, with the mark of its drop-down.
    btnColorPicker.setFixedSize(49, 34);
    // The width is the 24 of the swatch plus the 13 of the mark. This must follow the loop, which
    // gives every button the common square size and a 20 by 20 icon.
    btnColorPicker.setIconSize(QSize(37, 24));
    // The bar starts with no drawing tool chosen, which the pressed move button shows.
    btnMove.setChecked(true);
}

// The pointer refers to a member of the bar, so the caller must not delete it. Note the pairing of
// the text tools: gtText belongs to btnSimpleText and gtTextBalloon to btnText.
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
    // A kind without a button of its own ends here, and so does a newly added one until it gets a
    // case, so callers must check for null.
    default:
        return nullptr;
    }
}

TColorPanel::TColorPanel(QWidget* AParent)
    : QFrame(AParent)
{
    setObjectName(QStringLiteral("pnlColorPicker"));
    setProperty("styleLookup", QStringLiteral("settingspanel"));
    // The pickers show only pictures: their names tell screen readers what each one picks.
    static constexpr int sizeNames[] = {2100, 2101, 2102};
    // The title numbers are matched by index, while the object names count from 1: index 0 becomes
    // btnCPSize1. These buttons get no picture here, unlike the colour buttons.
    for (size_t i = 0; i < btnCPSize.size(); ++i) {
        SetupPickerButton(btnCPSize[i], *this, QStringLiteral("btnCPSize%1").arg(i + 1));
        btnCPSize[i].setAccessibleName(StrLib(sizeNames[i]));
        FSizeRow.addWidget(&btnCPSize[i]);
    }
    static const char* const colorNames[]
        = {"btnCPBlack", "btnCPGray", "btnCPBlue", "btnCPLime", "btnCPYellow", "btnCPRed"};
    static constexpr int colorTitles[] = {2103, 2104, 2105, 2106, 2107, 2108};
    // Names, titles and PickerColors are parallel lists: entry i of each describes the same
    // button, so they must be reordered or extended together.
    for (size_t i = 0; i < btnCPColor.size(); ++i) {
        SetupPickerButton(btnCPColor[i], *this, QString::fromLatin1(colorNames[i]));
        btnCPColor[i].setAccessibleName(StrLib(colorTitles[i]));
        btnCPColor[i].setIcon(ColorSwatch(PickerColors[i]));
        FColorRow.addWidget(&btnCPColor[i]);
    }
    FLayout.addLayout(&FSizeRow);
    FLayout.addLayout(&FColorRow);
    setLayout(&FLayout);
    // An explicit hide keeps the panel from appearing together with its parent window.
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
    // The ratio starts locked, in step with the icon set below.
    btnAspectRatio.setChecked(true);
    SetButtonIcon(btnAspectRatio, TIcon::AspectLocked, QSize(18, 18));
    btnAspectRatio.setAccessibleName(StrLib(2099));
    tbResize.setObjectName(QStringLiteral("tbResize"));
    // The range must come before the value: a slider starts with a maximum of 99 and would clamp
    // 175 to it. The handle then starts at the right end, and a tick every 25 gives eight marks
    // from 0 to 175.
    tbResize.setRange(0, 175);
    tbResize.setValue(175);
    tbResize.setTickInterval(25);
    tbResize.setTickPosition(QSlider::TicksBelow);
    btnResizeOk.setObjectName(QStringLiteral("btnResizeOk"));
    btnResizeOk.setText(QStringLiteral("ОТПРАВИТЬ"));
    FGrid.addWidget(&edtWidth, 0, 0);
    FGrid.addWidget(&btnAspectRatio, 0, 1);
    FGrid.addWidget(&edtHeight, 0, 2);
    // The slider and the button below it each span the three columns taken by width, ratio lock
    // and height.
    FGrid.addWidget(&tbResize, 1, 0, 1, 3);
    FGrid.addWidget(&btnResizeOk, 2, 0, 1, 3);
    setLayout(&FGrid);
    hide();
}

} // namespace grabwire
