#pragma once

#include "Intf/Config.h"
#include "Intf/Localizer.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace grabwire {

struct TRegionChoice {
    bool Captured = false;
    bool UploadNow = false;
    bool CopyOnly = false;
};

// The screen as the engine's capture commands need it. Called on the main thread.
class IScreenServices : public virtual IInterface {
public:
    // The title of the window that has the focus; empty when there is none.
    virtual QString ForegroundWindowTitle() = 0;
    // The region capture of the capture library; the picture is in PathTemp + "ScreenShot.bmp".
    virtual TRegionChoice CaptureScreenRegion(IConfig* AConfig, ILocalizer* ALocalizer) = 0;
    // The clipboard text rendered into PathTemp + "ScreenShotClipbrd.bmp".
    virtual bool CaptureClipboardHTML(IConfig* AConfig) = 0;
    // Reports the window the user clicks next, once, without taking the click from it. False
    // when clicks cannot be observed here.
    virtual bool ObserveNextClick(std::function<void(uint64_t AWindow)> AOnClick) = 0;
    // The screen area of a window (with what overlaps it) and its title.
    virtual void SnapShotWindow(uint64_t AWindow, QImage& ABitmap, QString& ACaption) = 0;
};

// The system clipboard, on the main thread.
class IClipboardServices : public virtual IInterface {
public:
    virtual bool HasImage() = 0;
    virtual bool LoadImage(QImage& ABitmap) = 0;
    virtual bool CopyImage(const QImage& ABitmap) = 0;
    virtual bool HasText() = 0;
    virtual QString Text() = 0;
};

} // namespace grabwire
