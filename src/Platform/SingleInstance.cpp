/*
 * Holds a lock file for the life of the object. The initialiser calls RuntimeFolder first, so its
 * mkpath comes before the lock is tried.
 */
#include "Platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace grabwire {

TSingleInstance::TSingleInstance(const QString& AName)
    : FLock(RuntimeFolder() + u'/' + AName + QStringLiteral(".lock"), false)
{
}

QString TSingleInstance::RuntimeFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable naming a folder that does not exist counts as unset.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

} // namespace grabwire
