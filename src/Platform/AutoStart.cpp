#include "Platform/AutoStart.h"

#include "Platform/DesktopEntry.h"
#include "Platform/SpecialFolders.h"
#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"
#include "Utils/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace grabwire {

QString AutoStartEntryFileName()
{
    return SpecialFolderPath(CSIDL_STARTUP) + QStringLiteral("/grabwire.desktop");
}

QByteArray AutoStartEntry(const QString& AProgram)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Grabwire\n"
                          "Comment=Screenshots and uploads from the tray\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(QuoteExecArgument(AProgram))
        .toUtf8();
}

void ApplyAutoStartEntry(bool AOn)
{
    ApplyAutoStartEntry(AOn, GetAppFileName());
}

void ApplyAutoStartEntry(bool AOn, const QString& AProgram)
{
    const QString fileName = AutoStartEntryFileName();
    if (!AOn) {
        const QFileInfo entry(fileName);
        if ((entry.exists() || entry.isSymLink()) && !QFile::remove(fileName)) {
            throw EInOutError(
                QStringLiteral("Cannot remove the autostart entry \"%1\"").arg(fileName));
        }
        return;
    }

    if (AProgram.isEmpty() || !QDir::isAbsolutePath(AProgram)) {
        throw EArgumentException(
            QStringLiteral("The autostart entry needs the program's absolute path, not \"%1\"")
                .arg(AProgram));
    }
    const QByteArray text = AutoStartEntry(AProgram);
    QFile existing(fileName);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) {
        return;
    }
    existing.close();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw EInOutError(QStringLiteral("Cannot create the autostart folder \"%1\"").arg(folder));
    }
    WriteFileAtomic(fileName, text,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
}

} // namespace grabwire
