#pragma once

#include "Intf/Capture.h"

#include <QString>

namespace grabwire {

// What a region capture answered: whether a region was captured (then PathTemp + "ScreenShot.bmp"
// holds it) and which action the user chose with it (neither flag: edit).
struct TRegionCaptureResult {
    bool Captured = false;
    bool UploadNow = false;
    bool CopyOnly = false;
};

// The capture library, loaded for each call and unloaded right after it. A library that cannot
// be loaded or lacks the export makes the call count as failed (logged). Main thread only: the
// calls block while the user selects.
class TCaptureLibrary {
public:
    // AFileName: the library's path; empty for "libCapture.so" next to the program (installed:
    // "../lib/grabwire/libCapture.so" from the program's folder).
    explicit TCaptureLibrary(QString AFileName = {});

    static QString DefaultFileName();
    const QString& FileName() const { return FFileName; }

    TRegionCaptureResult CaptureScreenRegion(IConfig* AConfig, ILocalizer* ALocalizer) const;
    bool CaptureClipboardHTML(IConfig* AConfig) const;

private:
    QString FFileName;
};

} // namespace grabwire
