#pragma once

#include "Intf/Config.h"
#include "Intf/Upload.h"
#include "Intf/UploadOutcome.h"
#include "Intf/UploadRequest.h"
#include "UI/CustomForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace grabwire {

// What the send windows hand on: their uploads to the engine, and the "copied" balloon.
struct TSendCommands {
    std::function<void(IPtr<IUploadFile>)> UploadImage;
    std::function<void(IPtr<IUploadFile>)> UploadFile;
    std::function<void(IPtr<IUploadFile>)> UploadFiles;
    std::function<void()> TipCopied;
};

// The base of the windows in which the user prepares something for sending (the image edit
// window, the text and files windows): a large borderless window that moves by its title bar
// and resizes from its edges, with minimize, maximize/restore and close, a bottom bar with the
// send button and a settings toggle, and the send settings: destination server, storage time,
// service folder and an optional password. It remembers the user's last choices and turns the
// send button (or the send hotkey) into a call of the window's Send. Each open send window is
// numbered in its caption, "Grabwire (n)".
class TCustomEditForm : public TCustomGRWForm {
    Q_OBJECT

public:
    static constexpr int MinWidth = 940;
    static constexpr int MinHeight = 540;
    static constexpr int EdgeBand = 20;

    explicit TCustomEditForm(IPtr<IConfig> AConfig, QWidget* AParent = nullptr);
    ~TCustomEditForm() override;

    void AfterConstruction() override;
    void SetupHints() override;
    void Localize() override;

    // The server the selected destination stands for (the first: the service's HTTP entry).
    IPtr<IUploadServer> GetServer() const;
    // The days of the selected storage time; 0 when none is selected.
    int GetExpireDays() const;
    // Empty for the first folder item or when the user is not signed in; else the folder's text.
    QString GetFolder() const;
    // The password when password protection is checked, else empty.
    QString GetPassword() const;

    // The send button's work: the window's Send, then the choices are remembered and the
    // window closes, or only hides while the upload it handed on runs; nothing when Send
    // declines.
    void SendAndClose();
    // The engine took this window's upload: a send hides the window until the upload ends.
    void UploadStarted();
    // The upload ended: sent, the window closes for good; failed or cancelled, it shows again
    // with its content, so that nothing the user prepared is lost.
    void UploadEnded(TUploadOutcome AOutcome);
    bool UploadRunning() const { return FUploadRunning; }
    bool Sent() const { return FSend; }
    bool EscPressed() const { return FEscPressed; }
    // Maximizes or restores the window (no shadow margin while maximized).
    void ToggleMaximized();
    // The edges a press at AAt of a window of ASize resizes; none inside the edge band.
    static Qt::Edges EdgesAt(const QPoint& AAt, const QSize& ASize);

    QFrame pnlBG;
    QFrame pnlTop;
    QLabel Image1;
    QPushButton btnMinimize;
    QPushButton btnRestore;
    QPushButton btnClose;
    QFrame pnlBottom;
    QPushButton btnSettings;
    QPushButton btnSend;
    QFrame pnlSettings;
    QLabel lblServer;
    QComboBox cmbServer;
    QLabel lblKeepOnServer;
    QComboBox cmbKeepOnServer;
    QLabel lblFolder;
    QComboBox cmbFolder;
    QCheckBox chkPasswordProtection;
    QLineEdit edtPassword;

protected:
    // Builds the upload from the window's content and the choices and hands it to the engine;
    // false keeps the window open.
    virtual bool Send() = 0;
    virtual void cmbServerChange();
    // A key pressed anywhere in the window; the base runs the send key.
    virtual void FormKeyDown(QKeyEvent* AEvent);
    virtual void FillFolders();
    virtual void LoadChoices();

    IConfig& Config() const { return *FConfig; }
    void ClearEscPressed() { FEscPressed = false; }
    // Where a window puts its own controls: its content between the bars, more tools in the
    // title bar, more items in the bottom bar.
    QVBoxLayout& Content() { return FContent; }
    QHBoxLayout& TitleTools() { return FTitleTools; }
    QHBoxLayout& BottomItems() { return FBottomItems; }

    void keyPressEvent(QKeyEvent* AEvent) override;
    void keyReleaseEvent(QKeyEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    // Whether a press on AWidget (null: the window's own margin) moves the window: only the
    // background and the two bars do.
    bool IsMoveHandle(const QWidget* AWidget) const;
    // Whether AObject is this window or one of its controls (the application-wide filter sees
    // the events of every window).
    bool IsOwnWidget(const QObject* AObject) const;

private:
    void FillServers();
    void FillExpire();
    void ShowSettings(bool AShown);
    void PlaceSettings();

    IPtr<IConfig> FConfig;
    // The list position of the user server each destination item after the first stands for.
    std::vector<int> FServerPositions;
    bool FSend = false;
    bool FUploadRunning = false;
    bool FEscPressed = false;
    // An Esc press seen in this window, whose release closes it.
    bool FEscDown = false;
    bool FPlaced = false;

    QVBoxLayout FFill;
    QVBoxLayout FMain;
    QHBoxLayout FTitleRow;
    QHBoxLayout FTitleTools;
    QVBoxLayout FContent;
    QHBoxLayout FBottomRow;
    QHBoxLayout FBottomItems;
    QGridLayout FSettingsGrid;
};

} // namespace grabwire
