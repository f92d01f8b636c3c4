#pragma once

#include <QString>

namespace grabwire {

// Shell folder identifiers, with the values the stored settings and callers use.
enum TSpecialFolder : int {
    CSIDL_PERSONAL = 5,
    CSIDL_STARTUP = 7,
    CSIDL_SENDTO = 9,
    CSIDL_DESKTOPDIRECTORY = 16,
    CSIDL_APPDATA = 26,
    CSIDL_LOCAL_APPDATA = 28,
};

// The folder standing in for a shell folder, without a trailing "/"; empty for unknown ids.
// AppData is $XDG_CONFIG_HOME, Send To the desktop-entry folder $XDG_DATA_HOME/applications,
// Startup the autostart folder.
QString SpecialFolderPath(int AFolder);

// The current path of a shell folder (TSpecialFolder), with a trailing "/".
QString GetSpecialFolder(int AFolder);

// Writes the desktop entry that lists the program among the applications files can be sent to
// (the "Send To" of the desktop), replacing an existing one.
void CreateAppShortcut(int AFolder, const QString& AName);

// "<AppData>/Grabwire/" and "<AppData>/Grabwire/Temp/".
QString ProgramDataFolder();
QString ProgramTempFolder();

} // namespace grabwire
