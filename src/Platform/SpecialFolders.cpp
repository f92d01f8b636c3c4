#include "Platform/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace grabwire {

namespace {

QString XdgFolder(const char* AVariable, const QString& AFallback)
{
    const QString value = qEnvironmentVariable(AVariable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return QDir::homePath() + AFallback;
}

} // namespace

QString SpecialFolderPath(int AFolder)
{
    switch (AFolder) {
    case CSIDL_APPDATA:
        return XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    case CSIDL_LOCAL_APPDATA:
        return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    case CSIDL_SENDTO:
        return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"))
            + QStringLiteral("/applications");
    case CSIDL_STARTUP:
        return XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"))
            + QStringLiteral("/autostart");
    case CSIDL_PERSONAL:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_DESKTOPDIRECTORY:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    default:
        return {};
    }
}

QString ProgramDataFolder()
{
    return SpecialFolderPath(CSIDL_APPDATA) + QStringLiteral("/Grabwire/");
}

QString ProgramTempFolder()
{
    return ProgramDataFolder() + QStringLiteral("Temp/");
}

} // namespace grabwire
