#pragma once

#include "Utils/DateTime.h"

#include <QString>

#include <cstdint>

namespace grabwire {

struct TFileVersion {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Release = 0;
    uint16_t Build = 0;

    friend bool operator==(const TFileVersion&, const TFileVersion&) = default;
};

// AText trimmed, with ASuffix appended when the trimmed text is not empty and lacks it.
QString IncludeSuffix(const QString& AText, const QString& ASuffix);

QString GetAppFileName();
QString GetAppPath();
// A file or folder of the program, looked for from the program's folder AProgramFolder: ABeside
// next to the program (as in the build folder), else AInstalled relative to that folder (as
// installed, e.g. "../lib/grabwire/libCapture.so" from /usr/bin). The first when neither exists.
QString ProgramFilePath(const QString& AProgramFolder, const QString& ABeside,
                        const QString& AInstalled);

// The Grabwire version a program file carries (its embedded version record); zeros when the file
// has none or cannot be read.
void ReadFileVersion(const QString& AFileName, TFileVersion& AVersion);
void GetAppVersion(TFileVersion& AVersion);
QString VersionToStr(const TFileVersion& AVersion);
// "Grabwire " and the program's version: the tray icon's tooltip while nothing runs.
QString TrayVersionHint();
TFileVersion StrToVersion(const QString& AText);
bool VersionIsAtLeast(const TFileVersion& AVersion, const TFileVersion& AOther);

// Size in bytes; -1 for a missing file or a folder.
int64_t FileSizeOf(const QString& AFileName);
QString SizeToStr(int64_t ASize);
QString FileSizeToStr(const QString& AFileName);
// The sum of the sizes of all files below APath; unreadable files are left out.
int64_t FolderSize(const QString& APath);
QString FolderSizeToStr(const QString& APath);

QString HotKeyToStr(int AValue);

QString DateTimeToXMLStr(TDateTime AValue);
// Raises EConvertError when AText holds no date-time or an impossible one.
TDateTime XMLStrToDateTime(const QString& AText);

} // namespace grabwire
