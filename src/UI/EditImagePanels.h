#pragma once

#include "UI/ImageEditor/GraphicObj.h"
#include "UI/ImageEditor/ToolParams.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <array>

namespace grabwire {

// The six colours of the colour panel, in the order of its buttons.
constexpr std::array<TAlphaColor, 6> PickerColors{PickerBlack, PickerGray,   PickerBlue,
                                                  PickerGreen, PickerYellow, PickerRed};

// A button picture of a colour: a rounded square (ASize 0) or a dot of a stroke size (1 to 3).
QIcon ColorSwatch(TAlphaColor AColor, int ASize = 0);
// The colour button's picture: the swatch of a stroke size (1 to 3) and a drop-down mark in the
// text colours of APalette (the button's).
QIcon ColorMenuIcon(TAlphaColor AColor, int ASize, const QPalette& APalette);

// The edit window's tool bar: undo, redo, move, the eleven drawing tools, resize and the colour
// button, made as children of AParent and laid out in this order in ALayout (the window's title
// row). Move starts pressed; the window wires the buttons.
class TEditToolBar final {
public:
    TEditToolBar(QWidget* AParent, QBoxLayout& ALayout);
    TEditToolBar(const TEditToolBar&) = delete;
    TEditToolBar& operator=(const TEditToolBar&) = delete;

    // The button of a drawing tool; null for none and the pasted image.
    QPushButton* ToolButton(TGraphic ATool);

    QPushButton btnUndo, btnRedo, btnMove, btnArrow, btnSimpleText, btnText, btnNumber, btnLine,
        btnRectangle, btnEllipse, btnMarker, btnPen, btnBlur, btnCrop, btnResize, btnColorPicker;
};

// The edit window's colour panel: three stroke sizes over the six colours. Hidden at first;
// the window places it under its colour button and wires the buttons to the editor.
class TColorPanel final : public QFrame {
public:
    explicit TColorPanel(QWidget* AParent);

    std::array<QPushButton, 3> btnCPSize;
    std::array<QPushButton, 6> btnCPColor;

private:
    QVBoxLayout FLayout;
    QHBoxLayout FSizeRow;
    QHBoxLayout FColorRow;
};

// The edit window's resize panel: width and height fields, the aspect lock, the scale track
// (0 to 175 in steps of 25) and the button that applies them. Hidden at first.
class TResizePanel final : public QFrame {
public:
    explicit TResizePanel(QWidget* AParent);

    QLineEdit edtWidth;
    QLineEdit edtHeight;
    QPushButton btnAspectRatio;
    QSlider tbResize;
    QPushButton btnResizeOk;

private:
    QGridLayout FGrid;
};

} // namespace grabwire
