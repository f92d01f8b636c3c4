#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace grabwire {

// What a picture would weigh as the file it is sent as.
struct TSizePreviewResult {
    uint64_t Generation = 0;
    QSize Size;
    // The format SaveBitmap kept (the automatic choice keeps the smaller one).
    bool Jpeg = false;
    int64_t Bytes = 0;
    // Not empty when the file could not be written.
    QString Error;
};

// Makes a picture on the worker thread.
using TPictureJob = std::function<QImage()>;

// Encodes pictures for their file size on a worker thread, so an edit never waits for the
// encoder. Each request gets the next generation; only the latest counts: a request still
// waiting when a newer one comes is skipped, and a result that arrives after a newer request
// is dropped. Results reach OnResult on the thread the preview lives on.
class TSizePreview final : public QObject {
    Q_OBJECT

public:
    explicit TSizePreview(QObject* AParent = nullptr);
    ~TSizePreview() override;

    // Encodes the picture the job that ASnapshot returns makes on the worker. ASnapshot runs on
    // this thread, at once when no encoding runs, else when the running one ends: so at most one
    // picture is held for the worker, and a picture the caller goes on changing is never shared
    // long enough to be copied on its account. Returns the request's generation.
    uint64_t Request(std::function<TPictureJob()> ASnapshot, int AFormat, const QString& AFolder,
                     int AJpegQuality);
    // Encodes APicture (shared, not copied: QImage is implicitly shared).
    uint64_t Request(const QImage& APicture, int AFormat, const QString& AFolder, int AJpegQuality);
    // Hands the result to OnResult when its generation is still the latest; false when dropped.
    bool Deliver(const TSizePreviewResult& AResult);
    uint64_t Generation() const { return FGeneration; }
    // Waits until no encoding runs or waits (tests and the window's end).
    void WaitForIdle();

    std::function<void(const TSizePreviewResult&)> OnResult;

private:
    struct TRequest {
        uint64_t Generation = 0;
        std::function<TPictureJob()> Snapshot;
        int Format = 0;
        QString Folder;
        int JpegQuality = 0;
    };

    void Start(const TRequest& ARequest);
    void Finished(const TSizePreviewResult& AResult);

    std::atomic<uint64_t> FGeneration{0};
    // Both on this object's thread only.
    bool FRunning = false;
    std::optional<TRequest> FWaiting;
    // Last: they are destroyed first and wait for the running work, which posts to this. The
    // maker makes the picture and hands it to the encoder (FPool).
    QThreadPool FPool;
    QThreadPool FMaker;
};

// Encodes APicture as SaveBitmap would and measures the file (removed afterwards).
TSizePreviewResult MeasureEncodedSize(const QImage& APicture, int AFormat, const QString& AFolder,
                                      int AJpegQuality);

} // namespace grabwire
