#pragma once

#include "Intf/Base.h"
#include "Intf/Promo.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace grabwire {

class TOperation;

// What the engine shows through the tray window: the transfer animation, the hint, balloons and
// the drop zone and its progress label. The tray calls may come from any thread; the drop zone
// and its progress label are set on the main thread only.
class ITrayPresenter : public virtual IInterface {
public:
    virtual void TrayStart() = 0;
    virtual void TrayStop() = 0;
    virtual void TraySetHint(const QString& AHint) = 0;
    // AFlags 1: an information icon; clicking the balloon opens ALink when it is not empty.
    virtual void TrayTip(const QString& AInfo, const QString& ATitle, const QString& ALink,
                         int AFlags)
        = 0;
    virtual void TrayTipError(const QString& AInfo, const QString& ATitle, const QString& ALink)
        = 0;
    virtual void SetProgressLabel(const QString& AText, bool AVisible) = 0;
    // Keeps the drop zone out of the engine's work (a capture): true hides it whatever the
    // user's choice; false ends that, and the zone shows again only if the user's choice
    // (ShowDropBox) says so. The user's choice stays as it is. On the main thread only.
    virtual void HideDropZone(bool AHide) = 0;
};

// The menu window's view of the running operation; it marshals its own window work.
class IMenuPresenter : public virtual IInterface {
public:
    virtual void OperationExecute(TOperation* AOperation) = 0;
    virtual void OperationStateChange(TOperation* AOperation, const QString& ACaption,
                                      const QString& AInfo, int AProgress)
        = 0;
    virtual void OperationComplete(TOperation* AOperation, int AExitCode) = 0;
};

// The windows the engine opens, called on the main thread.
class IWindowsPresenter : public virtual IInterface {
public:
    // The files window with the paths (one path, or several joined by CR).
    virtual void ShowFilesWindow(const QString& AFiles) = 0;
    // The image edit window with the picture and the caption; in front of all windows.
    virtual void ShowImageEditWindow(const QImage& APicture, const QString& ACaption) = 0;
    virtual void ShowTextWindow(const QString& AText) = 0;
    // Asks the user for files (a dialog with multiple selection); empty when cancelled.
    virtual QStringList AskForFiles() = 0;
    // True while the update window is open.
    virtual bool UpdateWindowOpen() = 0;
    // AAsked: the user asked for the check. A window nobody asked for does not take the keyboard
    // from what the user is typing into.
    virtual void ShowUpdateWindow(IPtr<IVersion> AVersion, bool AAsked) = 0;
};

} // namespace grabwire
