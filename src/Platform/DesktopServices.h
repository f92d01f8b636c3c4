#pragma once

#include "Intf/Desktop.h"
#include "Platform/ClickObserver.h"

#include <memory>

namespace grabwire {

// The screen services of the desktop: the capture library, window snapshots and the title of
// the focused window through the X server.
class TScreenServices final : public TRefCounted<IScreenServices> {
public:
    QString ForegroundWindowTitle() override;
    TRegionChoice CaptureScreenRegion(IConfig* AConfig, ILocalizer* ALocalizer) override;
    bool CaptureClipboardHTML(IConfig* AConfig) override;
    bool ObserveNextClick(std::function<void(uint64_t AWindow)> AOnClick) override;
    void SnapShotWindow(uint64_t AWindow, QImage& ABitmap, QString& ACaption) override;

private:
    std::unique_ptr<TNextClickObserver> FClickObserver;
    std::function<void(uint64_t)> FOnClick;
};

// The system clipboard through Qt.
class TClipboardServices final : public TRefCounted<IClipboardServices> {
public:
    bool HasImage() override;
    bool LoadImage(QImage& ABitmap) override;
    bool CopyImage(const QImage& ABitmap) override;
    bool HasText() override;
    QString Text() override;
};

} // namespace grabwire
