/*
 * Builds the service settings in layers: the compiled-in defaults first, then the ini file, then
 * the environment, so the last source with a usable value wins. Both outer layers pass through
 * Apply, which takes an empty text as "not given" and checks the numbers and the alphabet before
 * they replace anything. ServiceConfig() builds the result on its first call and shares it with
 * the whole process, so later edits of the file or the environment wait for a restart. The
 * one-argument password functions take their scheme from that shared result.
 */
#include "Classes/ServiceConfig.h"

#include "Platform/SpecialFolders.h"
#include "Utils/Logger.h"

#include <QFile>
#include <QSet>
#include <QSettings>

#include <optional>

namespace grabwire {

namespace {

// 26 + 26 + 10 + 2 = 64 symbols. Defaults() does not run ValidAlphabet on them, so an edit here
// has to keep the length and the distinctness by hand.
const char16_t kDefaultAlphabet[]
    = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// "255", "$FF" and "0xff" all give 255. A lone prefix, a sign of minus or any other stray
// character makes toUInt fail and gives nullopt.
std::optional<uint16_t> ParseWord(const QString& AText)
{
    QString text = AText.trimmed();
    int base = 10;
    if (text.startsWith(u'$')) {
        text.remove(0, 1);
        base = 16;
    } else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        text.remove(0, 2);
        base = 16;
    }
    bool ok = false;
    const uint value = text.toUInt(&ok, base);
    // The range is tested before the cast, which would otherwise turn 65536 into 0 without notice.
    if (!ok || value > 0xFFFFu) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

// On an empty or refused text ATarget keeps what it holds, which in the environment pass may be a
// value from the ini file. ASource serves only the log text.
void ApplyWord(uint16_t& ATarget, const QString& AText, const QString& ASource)
{
    if (AText.isEmpty()) {
        return;
    }
    if (const std::optional<uint16_t> value = ParseWord(AText)) {
        ATarget = *value;
    } else {
        VxLog(QStringLiteral("TServiceConfig: %1 is not a 16-bit value, the default stays")
                  .arg(ASource));
    }
}

void ApplyAlphabet(QString& ATarget, const QString& AText, const QString& ASource)
{
    if (AText.isEmpty()) {
        return;
    }
    if (TServiceConfig::ValidAlphabet(AText)) {
        ATarget = AText;
    } else {
        VxLog(QStringLiteral("TServiceConfig: %1 is not an alphabet of 64 distinct XML-safe "
                             "symbols, the default stays")
                  .arg(ASource));
    }
}

// An empty override cannot clear a setting; it only leaves the lower layer in force.
void ApplyText(QString& ATarget, const QString& AText)
{
    if (!AText.isEmpty()) {
        ATarget = AText;
    }
}

// Read fills this by position, and all members are strings, so a changed order compiles but sends
// values to the wrong settings.
struct TOverrides {
    QString Host, Guest, FtpUser, FtpPassword, Key, Multiplier, Addend, Alphabet;
};

// AFtpUserGiven is set but never cleared here, so after both passes it tells whether either source
// named an FTP user.
void Apply(TServiceConfig& AConfig, const TOverrides& AValues, const QString& ASource,
           bool& AFtpUserGiven)
{
    ApplyText(AConfig.Host, AValues.Host);
    ApplyText(AConfig.Guest, AValues.Guest);
    if (!AValues.FtpUser.isEmpty()) {
        AConfig.FtpUser = AValues.FtpUser;
        AFtpUserGiven = true;
    }
    ApplyText(AConfig.FtpPassword, AValues.FtpPassword);
    ApplyWord(AConfig.Protection.Key, AValues.Key, ASource + QStringLiteral(" key"));
    ApplyWord(AConfig.Protection.Multiplier, AValues.Multiplier,
              ASource + QStringLiteral(" multiplier"));
    ApplyWord(AConfig.Protection.Addend, AValues.Addend, ASource + QStringLiteral(" addend"));
    ApplyAlphabet(AConfig.Protection.Alphabet, AValues.Alphabet,
                  ASource + QStringLiteral(" alphabet"));
}

} // namespace

TServiceConfig TServiceConfig::Defaults()
{
    TServiceConfig config;
    config.Host = QStringLiteral("grabwire.net");
    config.Guest = QStringLiteral("guest");
    config.FtpUser = QStringLiteral("anonymous@") + config.Host;
    config.FtpPassword = QStringLiteral("uploadftp");
    config.Protection.Key = 19237;
    config.Protection.Multiplier = 52845;
    config.Protection.Addend = 22719;
    config.Protection.Alphabet = QString::fromUtf16(kDefaultAlphabet);
    return config;
}

bool TServiceConfig::ValidAlphabet(const QString& AAlphabet)
{
    if (AAlphabet.size() != 64) {
        return false;
    }
    QSet<QChar> seen;
    for (const QChar c : AAlphabet) {
        const char16_t code = c.unicode();
        // The bounds drop control characters, the space, DEL and everything beyond ASCII.
        const bool safe = code > 0x20 && code < 0x7F && code != u'<' && code != u'>' && code != u'&'
            && code != u'"' && code != u'\'' && code != LosslessMarker;
        if (!safe || seen.contains(c)) {
            return false;
        }
        seen.insert(c);
    }
    return true;
}

TServiceConfig TServiceConfig::Read(const QString& AServiceIni)
{
    TServiceConfig config = Defaults();
    bool ftpUserGiven = false;
    if (QFile::exists(AServiceIni)) {
        const QSettings ini(AServiceIni, QSettings::IniFormat);
        const auto value = [&](const char* AKey) {
            return ini.value(QStringLiteral("Service/") + QLatin1String(AKey)).toString().trimmed();
        };
        Apply(config,
              {value("Host"), value("Guest"), value("FtpUser"), value("FtpPassword"),
               value("ProtectKey"), value("ProtectMultiplier"), value("ProtectAddend"),
               value("ProtectAlphabet")},
              AServiceIni, ftpUserGiven);
    }
    const auto env = [](const char* AName) { return qEnvironmentVariable(AName).trimmed(); };
    Apply(config,
          {env("GRABWIRE_SERVICE_HOST"), env("GRABWIRE_SERVICE_GUEST"),
           env("GRABWIRE_SERVICE_FTP_USER"), env("GRABWIRE_SERVICE_FTP_PASSWORD"),
           env("GRABWIRE_PROTECT_KEY"), env("GRABWIRE_PROTECT_MULTIPLIER"),
           env("GRABWIRE_PROTECT_ADDEND"), env("GRABWIRE_PROTECT_ALPHABET")},
          QStringLiteral("the environment"), ftpUserGiven);
    // The default user is rebuilt from the final host, since Defaults() derived it from the
    // built-in one: Host "h" without an FtpUser gives "anonymous@h".
    if (!ftpUserGiven) {
        config.FtpUser = QStringLiteral("anonymous@") + config.Host;
    }
    return config;
}

const TServiceConfig& ServiceConfig()
{
    // A function-local static is initialised once even when threads race here. The file name is
    // appended without a separator, so the folder must end in one.
    static const TServiceConfig config
        = TServiceConfig::Read(ProgramDataFolder() + QStringLiteral("Service.ini"));
    return config;
}

QString ProtectPassword(const QString& APassword)
{
    return ProtectPassword(APassword, ServiceConfig().Protection);
}

QString UnprotectPassword(const QString& AProtected)
{
    return UnprotectPassword(AProtected, ServiceConfig().Protection);
}

std::optional<QString> TryUnprotectPassword(const QString& AProtected)
{
    return TryUnprotectPassword(AProtected, ServiceConfig().Protection);
}

} // namespace grabwire
