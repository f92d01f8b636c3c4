#include "UI/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace grabwire {

QStringList DroppedFiles(const QMimeData* AData)
{
    QStringList files;
    if (AData == nullptr) {
        return files;
    }
    for (const QUrl& url : AData->urls()) {
        if (url.isLocalFile()) {
            files.append(url.toLocalFile());
        }
    }
    return files;
}

} // namespace grabwire
