#include "Utils/SizePreview.h"

#include "Utils/BitmapFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <exception>
#include <utility>

namespace grabwire {

TSizePreviewResult MeasureEncodedSize(const QImage& APicture, int AFormat, const QString& AFolder,
                                      int AJpegQuality)
{
    TSizePreviewResult result;
    result.Size = APicture.size();
    try {
        const QString file = SaveBitmap(APicture, AFormat, AFolder, AJpegQuality);
        const QFileInfo info(file);
        result.Jpeg = info.suffix() == QStringLiteral("jpg");
        result.Bytes = info.size();
        QFile::remove(file);
    } catch (const std::exception& E) {
        result.Error = QString::fromUtf8(E.what());
    }
    return result;
}

TSizePreview::TSizePreview(QObject* AParent)
    : QObject(AParent)
{
    // One encoding at a time: a newer request waits for the running one, then runs alone.
    FMaker.setMaxThreadCount(1);
    FPool.setMaxThreadCount(1);
}

TSizePreview::~TSizePreview()
{
    // A waiting encoding need not run any more, nor the running one deliver.
    ++FGeneration;
    FWaiting.reset();
    FMaker.waitForDone();
    FPool.waitForDone();
}

uint64_t TSizePreview::Request(std::function<TPictureJob()> ASnapshot, int AFormat,
                               const QString& AFolder, int AJpegQuality)
{
    TRequest request{++FGeneration, std::move(ASnapshot), AFormat, AFolder, AJpegQuality};
    const uint64_t generation = request.Generation;
    if (FRunning) {
        // A request that waits behind the running one is replaced, not queued after it.
        FWaiting = std::move(request);
    } else {
        Start(request);
    }
    return generation;
}

uint64_t TSizePreview::Request(const QImage& APicture, int AFormat, const QString& AFolder,
                               int AJpegQuality)
{
    return Request([APicture] { return TPictureJob([APicture] { return APicture; }); }, AFormat,
                   AFolder, AJpegQuality);
}

void TSizePreview::Start(const TRequest& ARequest)
{
    FRunning = true;
    // The picture is made at the normal priority: what it shares with the window (the editor's
    // kept composition) is let go at once, before the window changes it and would copy it.
    FMaker.start([this, generation = ARequest.Generation, job = ARequest.Snapshot(),
                  format = ARequest.Format, folder = ARequest.Folder,
                  quality = ARequest.JpegQuality]() mutable {
        QImage picture;
        if (generation == FGeneration) {
            picture = std::exchange(job, TPictureJob())();
        }
        FPool.start([this, generation, picture, format, folder, quality] {
            TSizePreviewResult result;
            result.Generation = generation;
            if (generation == FGeneration) {
                // The encoders take what the window leaves over (on Linux the idle class, which
                // the encoder's own helper thread inherits): with two cores they would otherwise
                // crowd out the main thread the user is drawing on.
                QThread::currentThread()->setPriority(QThread::IdlePriority);
                result = MeasureEncodedSize(picture, format, folder, quality);
                result.Generation = generation;
            }
            QMetaObject::invokeMethod(
                this, [this, result] { Finished(result); }, Qt::QueuedConnection);
        });
    });
}

void TSizePreview::Finished(const TSizePreviewResult& AResult)
{
    FRunning = false;
    Deliver(AResult);
    if (FWaiting) {
        TRequest next = std::move(*FWaiting);
        FWaiting.reset();
        Start(next);
    }
}

bool TSizePreview::Deliver(const TSizePreviewResult& AResult)
{
    if (AResult.Generation != FGeneration) {
        return false;
    }
    if (OnResult) {
        OnResult(AResult);
    }
    return true;
}

void TSizePreview::WaitForIdle()
{
    // The end of each encoding, posted to this object, starts the one that waited.
    while (true) {
        FMaker.waitForDone();
        FPool.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!FRunning && !FWaiting) {
            return;
        }
    }
}

} // namespace grabwire
