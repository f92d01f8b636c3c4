/*
 * Maps numeric folder ids to Linux desktop folders and writes the program's desktop entry into one
 * of them. SpecialFolderPath does the mapping without a trailing slash, and the program's own
 * folders and GetSpecialFolder build on it. CreateAppShortcut escapes each value for its place in
 * the entry before it writes the file.
 */
#include "Platform/SpecialFolders.h"

#include "Utils/FileUtils.h"
#include "Utils/Utils.h"

#include <QDir>
#include <QStandardPaths>

namespace grabwire {

namespace {

QString XdgFolder(const char* AVariable, const QString& AFallback)
{
    const QString value = qEnvironmentVariable(AVariable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        // Cleaning removes a trailing slash, which callers count on when they append
        // "/applications" or "/Grabwire/".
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
        // With XDG_DATA_HOME set to /data this gives /data/applications.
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

QString GetSpecialFolder(int AFolder)
{
    return IncludeSuffix(SpecialFolderPath(AFolder), QStringLiteral("/"));
}

namespace {

// Quotes one argument of a desktop entry's Exec key: the quoting rule of the desktop entry
// format, then the general escape rule of its string values.
QString QuoteExecArgument(const QString& AArgument)
{
    QString quoted;
    for (const QChar c : AArgument) {
        // The first of two layers of escaping, for the quoted argument itself: /opt/a$b becomes
        // /opt/a\$b here.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    // A single % would start a field code such as %F.
    quoted.replace(u'%', QStringLiteral("%%"));
    // This layer must come last, as it also doubles the backslashes added above: /opt/a\$b becomes
    // /opt/a\\$b, and one backslash in the path ends up as four.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

QString EscapeDesktopValue(QString AValue)
{
    // Backslashes go first; otherwise those of the \n and \r escapes would be doubled too.
    return AValue.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r"));
}

} // namespace

void CreateAppShortcut(int AFolder, const QString& AName)
{
    const QString folder = GetSpecialFolder(AFolder);
    QDir().mkpath(folder);
    const QString program = GetAppFileName();
    // All three values go into one arg call, which fills the places in a single pass, so a "%1"
    // inside a path is not taken for a place. The %F after the program stays as it is and stands
    // for the files passed to it.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2 %F\n"
                                         "Path=%3\n"
                                         "Terminal=false\n"
                                         "Categories=Utility;Graphics;\n"
                                         "MimeType=application/octet-stream;inode/directory;\n")
                              .arg(EscapeDesktopValue(AName), QuoteExecArgument(program),
                                   EscapeDesktopValue(GetAppPath()));
    // The name is lower-cased for the file only, so "Grabwire" is written to grabwire.desktop. The
    // permissions amount to 0644.
    WriteFileAtomic(folder + AName.toLower() + QStringLiteral(".desktop"), entry.toUtf8(),
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
}

} // namespace grabwire
