#include "Platform/DesktopServices.h"

#include "Platform/CaptureLibrary.h"
#include "Platform/ClipboardImage.h"
#include "Platform/DesktopNotice.h"
#include "Platform/DesktopPortal.h"
#include "Platform/ScreenCapture.h"
#include "Platform/WaylandClipboard.h"
#include "Platform/WaylandSession.h"
#include "Platform/X11Windows.h"
#include "Platform/XcbConnection.h"
#include "Utils/Logger.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace grabwire {

namespace {

// Wayland names no window to pick: the window capture stands for "what the desktop's own
// screenshot dialog gives", which the callback receives as this window.
constexpr uint64_t kDesktopPickedWindow = 0;

bool IsTextType(const QString& AType)
{
    return AType.startsWith(QLatin1String("text/")) || AType == QLatin1String("UTF8_STRING")
        || AType == QLatin1String("STRING") || AType == QLatin1String("TEXT");
}

} // namespace

QString TScreenServices::ForegroundWindowTitle()
{
    // A Wayland client learns nothing of other programs' windows.
    if (QtOnWayland()) {
        return {};
    }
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
    if (QtOnWayland()) {
        // No client may watch another's clicks here: the pick is the desktop's (the portal's
        // interactive mode), right after the command, as a click would have been. The user
        // learns why once the picture is taken (SnapShotWindow).
        // Held by the call itself: it may outlive these services at shutdown.
        auto onClick = std::make_shared<std::function<void(uint64_t)>>(std::move(AOnClick));
        QTimer::singleShot(0, QCoreApplication::instance(), [onClick] {
            if (*onClick) {
                (*onClick)(kDesktopPickedWindow);
            }
        });
        return true;
    }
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
    if (QtOnWayland()) {
        QString error;
        QImage picture = PortalScreenshot(true, error);
        if (picture.isNull() && error != QLatin1String("cancelled")) {
            // A portal without a dialog of its own (wlroots) may refuse the interactive request:
            // the whole desktop is what it can give.
            picture = PortalScreenshot(false, error);
        }
        // Told after the desktop has taken its picture: the desktop's notice would be in it.
        TellOnce(QStringLiteral("WaylandWindowPick"),
                 QStringLiteral("On Wayland Grabwire cannot pick a window by a click: the "
                                "desktop's screenshot dialog chooses what to take where it offers "
                                "one; otherwise the whole desktop is taken. To take a part of the "
                                "screen, use the region capture."));
        if (picture.isNull()) {
            // Nothing rather than a black picture.
            VxLog(QStringLiteral(" SnapShotWindow : the desktop gave no picture: %s"), {error});
            if (error != QLatin1String("cancelled")) {
                TellOnce(QStringLiteral("WaylandNoScreenshot"), NoScreenshotText(error));
            }
            return;
        }
        ABitmap = std::move(picture);
        ACaption.clear();
        return;
    }
    grabwire::SnapShotWindow(static_cast<WId>(AWindow), ABitmap, ACaption);
}

bool TClipboardServices::HasImage()
{
    if (QtOnWayland()) {
        const QStringList types = WaylandPasteTypes();
        return std::any_of(types.begin(), types.end(), [](const QString& AType) {
            return AType.startsWith(QLatin1String("image/"));
        });
    }
    return ClipboardHasImage();
}

bool TClipboardServices::LoadImage(QImage& ABitmap)
{
    if (QtOnWayland()) {
        for (const QString& type : WaylandPasteTypes()) {
            if (!type.startsWith(QLatin1String("image/"))) {
                continue;
            }
            QImage picture;
            if (picture.loadFromData(WaylandPaste(type))) {
                ABitmap = std::move(picture);
                return true;
            }
        }
        return false;
    }
    return LoadFromClipboard(ABitmap);
}

bool TClipboardServices::CopyImage(const QImage& ABitmap)
{
    if (QtOnWayland()) {
        QByteArray png;
        QBuffer buffer(&png);
        return !ABitmap.isNull() && buffer.open(QIODevice::WriteOnly)
            && ABitmap.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG")
            && WaylandCopy(png, QStringLiteral("image/png"));
    }
    return CopyToClipboard(ABitmap);
}

bool TClipboardServices::HasText()
{
    if (QtOnWayland()) {
        const QStringList types = WaylandPasteTypes();
        return std::any_of(types.begin(), types.end(), IsTextType);
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && (data->hasText() || data->hasHtml());
}

QString TClipboardServices::Text()
{
    if (QtOnWayland()) {
        return QString::fromUtf8(WaylandPaste(QStringLiteral("text")));
    }
    return QGuiApplication::clipboard()->text();
}

} // namespace grabwire
