#pragma once

#include <QImage>
#include <QString>
#include <QWindow>

namespace grabwire {

// What the screen shows in AWindow's rectangle (its frame included), other windows that overlap
// it included, into ABitmap (a null ABitmap is "none" and is simply filled), and the window's
// title into ACaption (empty when it has none). Never raises: a failure is logged with
// " SnapShotWindow " and leaves ABitmap and ACaption as they were. Main thread only.
void SnapShotWindow(WId AWindow, QImage& ABitmap, QString& ACaption);

} // namespace grabwire
