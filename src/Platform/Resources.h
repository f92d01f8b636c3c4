#pragma once

#include <QImage>
#include <QString>

namespace grabwire {

// Decodes the picture stored as the program resource AName (Qt's resource system: ":/" + AName
// unless AName already starts with ":/") into ABitmap. Raises EInOutError when the resource does
// not exist or is not a picture; ABitmap is then unchanged.
void LoadFromResource(QImage& ABitmap, const QString& AName);

} // namespace grabwire
