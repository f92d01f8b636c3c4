#include "Platform/DesktopServices.h"

#include "Platform/CaptureLibrary.h"
#include "Platform/ScreenCapture.h"
#include "Platform/X11Windows.h"
#include "Platform/XcbConnection.h"
#include "Platform/ClipboardImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>
#include <utility>

namespace grabwire {

QString TScreenServices::ForegroundWindowTitle()
{
    // One of our own windows in front (the menu, an edit window) names nothing the user
    // captures: the window before it does.
    QSet<uint32_t> own;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() != nullptr) {
            own.insert(static_cast<uint32_t>(window->winId()));
        }
    }
    const uint32_t window = LastForeignActiveWindow(own);
    QRect frame;
    QString title;
    if (window != 0 && WindowFrameAndTitle(window, frame, title)) {
        return title;
    }
    return {};
}

TRegionChoice TScreenServices::CaptureScreenRegion(IConfig* AConfig, ILocalizer* ALocalizer)
{
    const TRegionCaptureResult result = TCaptureLibrary().CaptureScreenRegion(AConfig, ALocalizer);
    return {result.Captured, result.UploadNow, result.CopyOnly};
}

bool TScreenServices::CaptureClipboardHTML(IConfig* AConfig)
{
    return TCaptureLibrary().CaptureClipboardHTML(AConfig);
}

bool TScreenServices::ObserveNextClick(std::function<void(uint64_t AWindow)> AOnClick)
{
    if (!FClickObserver) {
        FClickObserver = std::make_unique<TNextClickObserver>();
        QObject::connect(FClickObserver.get(), &TNextClickObserver::WindowClicked,
                         FClickObserver.get(), [this](quint32 AWindow) {
                             // Taken out first: the handler may start the next observation.
                             const auto onClick = std::exchange(FOnClick, {});
                             if (onClick) {
                                 onClick(AWindow);
                             }
                         });
    }
    FOnClick = std::move(AOnClick);
    return FClickObserver->Start();
}

void TScreenServices::SnapShotWindow(uint64_t AWindow, QImage& ABitmap, QString& ACaption)
{
    grabwire::SnapShotWindow(static_cast<WId>(AWindow), ABitmap, ACaption);
}

bool TClipboardServices::HasImage()
{
    return ClipboardHasImage();
}

bool TClipboardServices::LoadImage(QImage& ABitmap)
{
    return LoadFromClipboard(ABitmap);
}

bool TClipboardServices::CopyImage(const QImage& ABitmap)
{
    return CopyToClipboard(ABitmap);
}

bool TClipboardServices::HasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && (data->hasText() || data->hasHtml());
}

QString TClipboardServices::Text()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace grabwire
