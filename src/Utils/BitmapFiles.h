#pragma once

#include <QImage>
#include <QString>

namespace grabwire {

// The picture formats of the UploadFormat setting.
enum TUploadFormat : int { ufAuto = 0, ufPNG = 1, ufJPEG = 2 };

// Writes APicture into AFolder under a new braced GUID: as PNG (1), as JPEG (2), or as both,
// keeping the smaller file and deleting the other (0; equal sizes keep the PNG). Returns the
// path of the file kept, or an empty text for another format. Raises EInOutError when a file
// cannot be written; nothing is left behind then.
QString SaveBitmap(const QImage& APicture, int AFormat, const QString& AFolder);

} // namespace grabwire
