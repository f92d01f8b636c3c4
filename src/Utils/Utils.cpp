/*
 * General helpers that locate the program's files, read and compare versions, and put sizes, hot
 * keys and dates into text. A version travels from the record embedded in a program file through
 * ReadFileVersion to StrToVersion, and VersionIsAtLeast compares the result. The size functions
 * end in SizeToStr, which shows a dash for zero and for the negative value that marks a missing
 * file. The two date functions share one text format, accurate to the minute.
 */
#include "Utils/Utils.h"

#include "Res/Version.h"
#include "Utils/Exceptions.h"
#include "Utils/Format.h"
#include "Utils/Localizer.h"

// Must come before pcre2.h, which uses it to map the pcre2_ names to the 8-bit functions; the
// subject is matched as UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace grabwire {

namespace {

// The version record every Grabwire program file carries, found by ReadFileVersion in files that
// are not the running program (a downloaded update, for one).
[[gnu::used]] const char kVersionRecord[] = "GRABWIRE-FILE-VERSION:" GRABWIRE_VERSION_TEXT ";";

// Built at run time so that the search text itself is not a second record in the binary.
std::string VersionRecordHead()
{
    return std::string("GRABWIRE-FILE-") + "VERSION:";
}

} // namespace

// Text that is empty after trimming stays empty, so an unknown folder does not turn into "/".
QString IncludeSuffix(const QString& AText, const QString& ASuffix)
{
    QString text = AText.trimmed();
    if (!text.isEmpty() && !text.endsWith(ASuffix)) {
        text += ASuffix;
    }
    return text;
}

// The kernel's link to the running binary, resolved fully, so starting through a symbolic link
// still gives the real location.
QString GetAppFileName()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetAppPath()
{
    return IncludeSuffix(QFileInfo(GetAppFileName()).absolutePath(), QStringLiteral("/"));
}

QString ProgramFilePath(const QString& AProgramFolder, const QString& ABeside,
                        const QString& AInstalled)
{
    const QDir folder(AProgramFolder);
    QString beside = QDir::cleanPath(folder.absoluteFilePath(ABeside));
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    const QString installed = QDir::cleanPath(folder.absoluteFilePath(AInstalled));
    // When neither file exists the path beside the program is returned, so the result may name a
    // missing file.
    return QFileInfo::exists(installed) ? installed : beside;
}

void ReadFileVersion(const QString& AFileName, TFileVersion& AVersion)
{
    // Cleared first, so each early return below leaves the default version as the sign of "not
    // found".
    AVersion = {};
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        return;
    }
    // The mapping belongs to the file object and ends with it, so the view below must not outlive
    // the function's file variable.
    const uchar* data = file.map(0, file.size());
    if (data == nullptr) {
        return;
    }
    const std::string_view content(reinterpret_cast<const char*>(data),
                                   static_cast<size_t>(file.size()));
    const std::string head = VersionRecordHead();
    const auto found = std::search(content.begin(), content.end(),
                                   std::boyer_moore_horspool_searcher(head.begin(), head.end()));
    if (found == content.end()) {
        return;
    }
    const size_t start = static_cast<size_t>(found - content.begin()) + head.size();
    const size_t end = content.find(';', start);
    // A head that no semicolon follows within 64 characters is not taken for a record.
    if (end == std::string_view::npos || end - start > 64) {
        return;
    }
    AVersion = StrToVersion(QString::fromLatin1(content.substr(start, end - start)));
}

void GetAppVersion(TFileVersion& AVersion)
{
    AVersion = {GRABWIRE_VERSION_MAJOR, GRABWIRE_VERSION_MINOR, GRABWIRE_VERSION_RELEASE,
                GRABWIRE_VERSION_BUILD};
}

QString VersionToStr(const TFileVersion& AVersion)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(AVersion.Major)
        .arg(AVersion.Minor)
        .arg(AVersion.Release)
        .arg(AVersion.Build);
}

QString TrayVersionHint()
{
    TFileVersion version;
    GetAppVersion(version);
    return QStringLiteral("Grabwire ") + VersionToStr(version);
}

// Skips to the first digit and takes up to four parts. "v2.5" gives 2, then 5, and as that last
// part is not consumed the result is 2.5.5.5.
TFileVersion StrToVersion(const QString& AText)
{
    QString text = AText.trimmed();
    const auto firstDigit
        = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    // Without any digit this removes the whole text, and the four parts become 0.
    text.remove(0, firstDigit - text.cbegin());

    auto nextPart = [&text]() -> uint16_t {
        QString part;
        const qsizetype dot = text.indexOf(u'.', 1);
        if (dot > 0) {
            part = text.left(dot);
            text.remove(0, dot + 1);
        } else if (!text.isEmpty()) {
            // The last part stays, so a short text repeats it in the parts that follow.
            part = text;
        }
        bool ok = false;
        const uint value = part.toUInt(&ok);
        // A part that is no plain number, such as "4-beta", or that exceeds 65535 counts as 0.
        return ok && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
    };
    TFileVersion version;
    version.Major = nextPart();
    version.Minor = nextPart();
    version.Release = nextPart();
    version.Build = nextPart();
    return version;
}

bool VersionIsAtLeast(const TFileVersion& AVersion, const TFileVersion& AOther)
{
    const auto key
        = [](const TFileVersion& v) { return std::tuple(v.Major, v.Minor, v.Release, v.Build); };
    return key(AVersion) >= key(AOther);
}

// Gives -1 for a missing file or a folder, which keeps both apart from an empty file.
int64_t FileSizeOf(const QString& AFileName)
{
    const QFileInfo info(AFileName);
    if (!info.exists() || info.isDir()) {
        return -1;
    }
    return info.size();
}

QString SizeToStr(int64_t ASize)
{
    if (ASize <= 0) {
        return QStringLiteral("-");
    }
    if (ASize < 1000) {
        return QString::number(ASize) + StrLib(66);
    }
    const QChar decimal = LocaleDecimalSeparator();
    const QChar thousand = LocaleThousandSeparator();
    const auto size = static_cast<double>(ASize);
    // The unit changes at 1000, not 1024, which keeps the whole part to three digits: 1023999
    // bytes are still 999 of this unit, while 1024000 become about 0.98 of the next. Integer
    // division picks the unit, the double gives the value.
    if (ASize / 1024 < 1000) {
        return FormatFloat(StrLib(67), size / 1024.0, decimal, thousand);
    }
    if (ASize / 1048576 < 1000) {
        return FormatFloat(StrLib(68), size / 1048576.0, decimal, thousand);
    }
    return FormatFloat(StrLib(69), size / 1073741824.0, decimal, thousand);
}

QString FileSizeToStr(const QString& AFileName)
{
    return SizeToStr(FileSizeOf(AFileName));
}

int64_t FolderSize(const QString& APath)
{
    int64_t total = 0;
    // Links are left out, so a file is not counted again through a link to it.
    QDirIterator it(APath, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isReadable()) {
            total += info.size();
        }
    }
    return total;
}

QString FolderSizeToStr(const QString& APath)
{
    return SizeToStr(FolderSize(APath));
}

// The low byte is the key code and the four bits above it are the modifiers. 833 is 0x341: flags 3
// and key 65, which gives "Ctrl + Alt + A".
QString HotKeyToStr(int AValue)
{
    if (AValue <= 0) {
        return {};
    }
    QString text;
    const int flags = (AValue >> 8) & 0xF;
    if (flags & 2) {
        text += QStringLiteral("Ctrl + ");
    }
    if (flags & 1) {
        text += QStringLiteral("Alt + ");
    }
    if (flags & 4) {
        text += QStringLiteral("Shift + ");
    }
    if (flags & 8) {
        text += QStringLiteral("Win + ");
    }
    const int key = AValue & 0xFF;
    // The function keys start at 112, so 112 gives F1 and 123 gives F12.
    if (key >= 112) {
        text += QStringLiteral("F%1").arg(key - 111);
    } else if (key == 13) {
        text += QStringLiteral("ENTER");
    } else if (key == 44) {
        text += QStringLiteral("PrtScr");
    } else if (key >= 65 && key <= 90) {
        text += QChar(key);
    }
    return text;
}

// Drops the seconds, so a value read back with XMLStrToDateTime is cut to the minute.
QString DateTimeToXMLStr(TDateTime AValue)
{
    return DateTimeToQt(AValue).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

namespace {

struct TPcreCodeDeleter {
    void operator()(pcre2_code* ACode) const { pcre2_code_free(ACode); }
};
struct TPcreMatchDeleter {
    void operator()(pcre2_match_data* AData) const { pcre2_match_data_free(AData); }
};

// Compiled on the first call and kept. Matching does not change a compiled pattern, so calls can
// share it while each brings its own match data.
const pcre2_code* DateTimePattern()
{
    static const std::unique_ptr<pcre2_code, TPcreCodeDeleter> code([] {
        static constexpr char kPattern[] = R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}))";
        int error = 0;
        PCRE2_SIZE offset = 0;
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, 0,
                             &error, &offset, nullptr);
    }());
    return code.get();
}

} // namespace

TDateTime XMLStrToDateTime(const QString& AText)
{
    const QByteArray subject = AText.toUtf8();
    const pcre2_code* code = DateTimePattern();
    const std::unique_ptr<pcre2_match_data, TPcreMatchDeleter> match(
        pcre2_match_data_create_from_pattern(code, nullptr));
    // The pattern is not anchored, so text before or after the date is accepted: "2024-05-06
    // 07:08:59" matches and its seconds are ignored.
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                               static_cast<PCRE2_SIZE>(subject.size()), 0, 0, match.get(), nullptr);
    // A match returns the highest group set plus one, 6 for the five groups here, and failures are
    // negative, so one comparison covers both.
    if (rc < 6) {
        throw EConvertError(u'"' + AText + QStringLiteral("\" is not valid XML-DateTime string"));
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    // The vector holds a start and an end offset in bytes for each group. In "2024-05-06 07:08"
    // group 2 spans 5 to 7, which yields 5.
    const auto group = [&](size_t AIndex) {
        const auto start = static_cast<qsizetype>(ovector[2 * AIndex]);
        const auto end = static_cast<qsizetype>(ovector[2 * AIndex + 1]);
        return subject.mid(start, end - start).toInt();
    };
    // The pattern has checked digits, not ranges, so a month of 13 gets as far as this call.
    return EncodeDateTime(group(1), group(2), group(3), group(4), group(5));
}

} // namespace grabwire
