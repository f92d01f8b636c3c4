#include "Platform/DesktopOpener.h"

#include "Utils/Logger.h"

#include <QFileInfo>
#include <QProcess>

namespace grabwire {

bool OpenWithDesktop(const QString& AFile)
{
    const QFileInfo file(AFile);
    if (!file.isFile()) {
        VxLog(QStringLiteral("OpenWithDesktop: \"%s\" is no file and is not opened"), {AFile});
        return false;
    }
    const QString path = file.absoluteFilePath();
    // The path goes as one argument of its own: no shell reads it.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {path})) {
        VxLog(QStringLiteral("OpenWithDesktop: the desktop's opener (xdg-open) could not be "
                             "started for \"%s\""),
              {path});
        return false;
    }
    VxLog(QStringLiteral("OpenWithDesktop: \"%s\" handed to xdg-open"), {path});
    return true;
}

} // namespace grabwire
