#include "Platform/DesktopServices.h"

#include "Platform/CaptureLibrary.h"
#include "Platform/ScreenCapture.h"
#include "Platform/X11Windows.h"
#include "Platform/XcbConnection.h"
#include "UI/ImageEditor/ClipboardImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <memory>
#include <utility>

namespace grabwire {

namespace {

// The window the window manager names as active (_NET_ACTIVE_WINDOW), or 0.
uint32_t ActiveWindow()
{
    xcb_connection_t* connection = QtConnection();
    if (connection == nullptr) {
        return 0;
    }
    const xcb_atom_t atom = InternAtom(connection, "_NET_ACTIVE_WINDOW", true);
    if (atom == XCB_ATOM_NONE) {
        return 0;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) {
        return 0;
    }
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

QString TScreenServices::ForegroundWindowTitle()
{
    const uint32_t window = ActiveWindow();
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
