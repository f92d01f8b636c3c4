#include "Utils/SizePreview.h"

#include "Utils/BitmapFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <exception>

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
    FPool.setMaxThreadCount(1);
}

TSizePreview::~TSizePreview()
{
    // Waiting encodings need not run any more.
    ++FGeneration;
    FPool.clear();
    FPool.waitForDone();
}

uint64_t TSizePreview::Request(const QImage& APicture, int AFormat, const QString& AFolder,
                               int AJpegQuality)
{
    const uint64_t generation = ++FGeneration;
    // A request that waits behind the running one is replaced, not queued after it.
    FPool.clear();
    FPool.start([this, generation, picture = APicture, AFormat, folder = AFolder, AJpegQuality] {
        if (generation != FGeneration) {
            return;
        }
        // The encoders take what the window leaves over (on Linux the idle class, which the
        // encoder's own helper thread inherits): with two cores they would otherwise crowd out
        // the main thread the user is drawing on.
        QThread::currentThread()->setPriority(QThread::IdlePriority);
        TSizePreviewResult result = MeasureEncodedSize(picture, AFormat, folder, AJpegQuality);
        result.Generation = generation;
        QMetaObject::invokeMethod(
            this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
    });
    return generation;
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
    FPool.waitForDone();
}

} // namespace grabwire
