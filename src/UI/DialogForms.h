#pragma once

#include "UI/CustomForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace grabwire {

// The look and behaviour both dialog bases share: borderless on a glowing background panel, a
// title bar that moves the window, a close button, Esc (closes, or ends a modal run with
// mrCancel), centred on the screen.
class TDialogFrame : public TCustomGRWForm {
    Q_OBJECT

public:
    explicit TDialogFrame(QWidget* AParent, int ATitleHeight);
    ~TDialogFrame() override;

    QFrame pnlBG;
    QFrame pnlTop;
    QLabel imgLogo;
    QPushButton btnClose;

protected:
    // The dialog's own content goes below the title bar.
    QVBoxLayout& Body() { return FBody; }
    // Widgets a mouse press on which moves the window.
    void AddMoveHandle(QWidget& AHandle);
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void keyReleaseEvent(QKeyEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

    QHBoxLayout FTitleRow;

private:
    QVBoxLayout FFill;
    QVBoxLayout FOuter;
    QVBoxLayout FBody;
    std::vector<QObject*> FMoveHandles;
    bool FPlaced = false;
};

// Dialogs with the logo at the left of a 41 pixel title bar and a caption (settings, update).
class TCustomDlgForm : public TDialogFrame {
    Q_OBJECT

public:
    explicit TCustomDlgForm(QWidget* AParent = nullptr);

    QLabel lblCaption;

protected:
    // A click on the logo opens the service's home page.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};

// Dialogs with the logo centred in a 55 pixel title bar (messages, links).
class TCustomDlgForm2 : public TDialogFrame {
    Q_OBJECT

public:
    explicit TCustomDlgForm2(QWidget* AParent = nullptr, int ATitleHeight = 55);
};

// A modal message with an OK button.
class TMessageForm : public TCustomDlgForm2 {
    Q_OBJECT

public:
    explicit TMessageForm(QWidget* AParent = nullptr);

    QLabel lblMessage;
    QFrame pnlBottom;
    QPushButton btnOk;

protected:
    QHBoxLayout& Buttons() { return FButtons; }

private:
    QHBoxLayout FButtons;
};

// A yes/no question: OK gives mrYes, Cancel mrNo, Esc mrCancel.
class TConfirmForm : public TMessageForm {
    Q_OBJECT

public:
    explicit TConfirmForm(QWidget* AParent = nullptr);

    QPushButton btnCancel;
};

// The editor's question about a picture larger than the canvas: YES gives mrYes, NO mrCancel
// (as Esc does), Cancel mrNo.
class TConfirmBigImageForm final : public TConfirmForm {
    Q_OBJECT

public:
    explicit TConfirmBigImageForm(QWidget* AParent = nullptr);
    void Localize() override;

    QPushButton btnNo;
};

// The address the logos open.
QString ServiceHomePage();

// Shows a modal message centred on the screen.
void ShowMessageForm(const QString& AText);
// Shows a modal message centred over AWindow.
void ShowMessageFormOver(const QString& AText, const QWidget& AWindow);
// Asks a modal question centred over AOwner; true for OK.
bool ConfirmDialog(const QString& AText, const QString& AOkCaption, const QString& ACancelCaption,
                   QWidget* AOwner);

// Places AForm centred over AWindow (AForm's current size).
void CentreOver(QWidget& AForm, const QWidget& AWindow);

} // namespace grabwire
