#pragma once

#include <QImage>

namespace grabwire {

// True when the clipboard offers a picture.
bool ClipboardHasImage();
// Reads the clipboard's picture into ABitmap; false (ABitmap unchanged) when there is none.
bool LoadFromClipboard(QImage& ABitmap);
// Puts ABitmap on the clipboard as an opaque picture; transparency is not carried over.
bool CopyToClipboard(const QImage& ABitmap);

} // namespace grabwire
