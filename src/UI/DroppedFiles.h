#pragma once

#include <QStringList>

class QMimeData;

namespace grabwire {

// The local files and folders of a drop, in order (links to elsewhere are left out).
QStringList DroppedFiles(const QMimeData* AData);

} // namespace grabwire
