#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

namespace grabwire {

// The picture formats of the UploadFormat setting.
enum TUploadFormat : int { ufAuto = 0, ufPNG = 1, ufJPEG = 2 };

// The JPEG quality the encoder uses when none is asked for.
constexpr int DefaultJpegQuality = 75;

// The JPEG quality of the UploadQuality setting: the setting times 100, within the encoder's
// 0 to 100 (so the default 8 gives 100).
int JpegQualityOf(int32_t AUploadQuality);

// Writes APicture into AFolder under a new braced GUID: as PNG (1), as JPEG (2), or as both,
// keeping the smaller file and deleting the other (0; equal sizes keep the PNG). AJpegQuality
// is the JPEG encoder's quality (0 to 100). Returns the path of the file kept, or an empty text
// for another format. Raises EInOutError when a file cannot be written; nothing is left behind
// then.
QString SaveBitmap(const QImage& APicture, int AFormat, const QString& AFolder,
                   int AJpegQuality = DefaultJpegQuality);

} // namespace grabwire
