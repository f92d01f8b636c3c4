// The two exports of the capture library. Nothing may leave them as an exception: every failure
// answers false.

#include "CaptureOverlay.h"
#include "CaptureSave.h"
#include "ClipboardRender.h"
#include "Intf/Capture.h"
#include "Platform/DesktopPortal.h"
#include "Platform/ScreenGrab.h"
#include "Platform/WaylandSession.h"
#include "Platform/X11Windows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QThread>

#include <cstdio>

#define GRABWIRE_CAPTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace grabwire {

namespace {

// Widgets need the program's QApplication and its thread.
bool CanShowWidgets()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

QString OutputFile(IConfig& AConfig, const char* AName)
{
    return QDir(AConfig.GetPathTemp()).filePath(QString::fromLatin1(AName));
}

// Writes the picture as BMP, completely or not at all.
bool WriteBmpFile(const QImage& AImage, const QString& AFileName)
{
    QSaveFile file(AFileName);
    return !AImage.isNull() && file.open(QIODevice::WriteOnly)
        && AImage.convertToFormat(QImage::Format_RGB32).save(&file, "BMP") && file.commit();
}

void SetFlag(TWordBool* AFlag, bool AValue)
{
    if (AFlag) {
        *AFlag = AValue ? WordBoolTrue : WordBoolFalse;
    }
}

bool CaptureRegion(IConfig& AConfig, ILocalizer* ALocalizer, TWordBool* AUploadNow,
                   TWordBool* ACopyOnly)
{
    const QString fileName = OutputFile(AConfig, ScreenShotFileName);
    // A picture of an earlier capture must never pass for this one's.
    QFile::remove(fileName);
    TCaptureOptions options;
    options.ShowZoomTool = AConfig.GetShowZoomTool();
    options.ShowSizePane = AConfig.GetShowSizePane();
    // The windows are read before the overlay exists, so it is not among them.
    const QList<QRect> windows = VisibleWindowFrames();
    QString error;
    TScreenSnapshot snapshot = TScreenSnapshot::Grab(&error);
    if (snapshot.Parts().isEmpty()) {
        // On Wayland the desktop's portal may be missing or refuse: the user learns why nothing
        // happens (a cancelled request needs no word).
        if (QtOnWayland() && error != QString::fromLatin1("cancelled")) {
            std::fprintf(stderr, "Grabwire: %s\n", qPrintable(NoScreenshotText(error)));
            QMessageBox::warning(nullptr, QString::fromLatin1("Grabwire"), NoScreenshotText(error));
        }
        return false;
    }
    TCaptureOverlay overlay(std::move(snapshot), windows, options, TCaptureTexts::From(ALocalizer));
    const TCaptureAction action = overlay.Exec();
    // Saved to a file of the user's choice, the picture is done: the program has nothing to do.
    if (action == TCaptureAction::caSave) {
        AskAndSavePicture(overlay.SelectedImage(), ALocalizer);
        return false;
    }
    if (action != TCaptureAction::caEdit && action != TCaptureAction::caUpload
        && action != TCaptureAction::caCopy) {
        return false;
    }
    if (!WriteBmpFile(overlay.SelectedImage(), fileName)) {
        return false;
    }
    SetFlag(AUploadNow, action == TCaptureAction::caUpload);
    SetFlag(ACopyOnly, action == TCaptureAction::caCopy);
    return true;
}

bool RenderClipboard(IConfig& AConfig)
{
    const QString fileName = OutputFile(AConfig, ClipboardShotFileName);
    QFile::remove(fileName);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) {
        return false;
    }
    return WriteBmpFile(TTextRenderer::RenderMimeData(*data), fileName);
}

// Runs AWork, turning any failure into false. (Everything the work creates is gone when it
// returns: the overlay and the text document live on its stack, so nothing of the library is
// left behind when the program unloads it.)
template <class F> TWordBool Guarded(F&& AWork) noexcept
{
    try {
        return AWork() ? WordBoolTrue : WordBoolFalse;
    } catch (...) {
        return WordBoolFalse;
    }
}

} // namespace

} // namespace grabwire

GRABWIRE_CAPTURE_EXPORT grabwire::TWordBool CaptureScreenRegion(grabwire::IConfig* AConfig,
                                                                grabwire::ILocalizer* ALocalizer,
                                                                grabwire::TWordBool* AUploadNow,
                                                                grabwire::TWordBool* ACopyOnly,
                                                                grabwire::TWordBool* AReserved)
{
    using namespace grabwire;
    (void)AReserved;
    SetFlag(AUploadNow, false);
    SetFlag(ACopyOnly, false);
    if (!AConfig || !CanShowWidgets()) {
        return WordBoolFalse;
    }
    return Guarded([&] { return CaptureRegion(*AConfig, ALocalizer, AUploadNow, ACopyOnly); });
}

GRABWIRE_CAPTURE_EXPORT grabwire::TWordBool CaptureClipboardHTML(grabwire::IConfig* AConfig)
{
    using namespace grabwire;
    if (!AConfig || !CanShowWidgets()) {
        return WordBoolFalse;
    }
    return Guarded([&] { return RenderClipboard(*AConfig); });
}
