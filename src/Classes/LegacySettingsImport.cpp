#include "Classes/LegacySettingsImport.h"

#include "Classes/ServiceConfig.h"
#include "Platform/SpecialFolders.h"
#include "Utils/Logger.h"

#include <QFile>
#include <QHash>
#include <QSettings>
#include <QStringList>

namespace grabwire {

namespace {

// The choices the settings can hold; an old value outside them is taken as not a number.
constexpr int32_t kExpireItems = 5;
constexpr int32_t kDefaultExpire = 3;
constexpr int32_t kFormatItems = 3;
constexpr int32_t kDefaultFormat = 0;
constexpr int32_t kDefaultProxyPort = 8080;
constexpr int32_t kMaxPort = 65535;

// The old settings as named values. Value names are matched without regard to case, as they
// were where the old generation kept them.
class TLegacyValues {
public:
    explicit TLegacyValues(const QString& AFileName)
        : FSettings(AFileName, QSettings::IniFormat)
    {
        if (FSettings.status() != QSettings::NoError) {
            throw ELegacySettingsError(
                QStringLiteral("Cannot read the old settings \"%1\"").arg(AFileName));
        }
        // The keys of the [General] group are the top-level ones.
        for (const QString& key : FSettings.childKeys()) {
            FKeys.insert(key.toLower(), key);
        }
    }

    // A missing text value reads as empty text.
    QString Text(const QString& AName) const
    {
        const auto key = FKeys.constFind(AName.toLower());
        if (key == FKeys.constEnd()) {
            return {};
        }
        const QVariant value = FSettings.value(*key);
        // An unquoted value with commas comes back as a list of its parts.
        if (value.typeId() == QMetaType::QStringList) {
            return value.toStringList().join(u',');
        }
        return value.toString();
    }

    bool IsOn(const QString& AName) const
    {
        return Text(AName).compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
    }

    // An integer value must be there and be a decimal number.
    int32_t Integer(const QString& AName) const
    {
        if (!FKeys.contains(AName.toLower())) {
            throw ELegacySettingsError(
                QStringLiteral("The old settings have no integer value \"%1\"").arg(AName));
        }
        bool ok = false;
        const int32_t value = Text(AName).trimmed().toInt(&ok, 10);
        if (!ok) {
            throw ELegacySettingsError(
                QStringLiteral("The old settings value \"%1\" is not an integer").arg(AName));
        }
        return value;
    }

    // A text holding a number; AFallback when it does not, or names no choice in [AMin, AMax].
    int32_t Number(const QString& AName, int32_t AMin, int32_t AMax, int32_t AFallback) const
    {
        bool ok = false;
        const int32_t value = Text(AName).trimmed().toInt(&ok, 10);
        return ok && value >= AMin && value <= AMax ? value : AFallback;
    }

private:
    QSettings FSettings;
    QHash<QString, QString> FKeys;
};

// The old settings kept the account password protected, followed by markers of its form.
QString LegacyAccountPassword(QString AStored)
{
    AStored.remove(QLatin1String("::grabwire"), Qt::CaseInsensitive);
    AStored.remove(QLatin1String("::enc64"), Qt::CaseInsensitive);
    return UnprotectPassword(AStored);
}

void TakeOver(const TLegacyValues& AValues, IConfig& AConfig, TLegacyImportResult& AResult)
{
    AConfig.SetInstantUpload(AValues.IsOn(QStringLiteral("InstantMode")));
    AConfig.SetSilentMode(AValues.IsOn(QStringLiteral("SilentMode")));
    AConfig.SetShowZoomTool(AValues.Integer(QStringLiteral("HideGlass")) != 0);
    const int32_t left = AValues.Integer(QStringLiteral("Left"));
    const int32_t top = AValues.Integer(QStringLiteral("Top"));
    AConfig.SetPosXDropBox(left);
    AConfig.SetPosYDropBox(top);
    AResult.DropBoxPos = QPoint(AConfig.GetPosXDropBox(), AConfig.GetPosYDropBox());

    AConfig.SetLastExpire(
        AValues.Number(QStringLiteral("DefaultExpire"), 0, kExpireItems - 1, kDefaultExpire));
    AConfig.SetUploadFormat(
        AValues.Number(QStringLiteral("ImageFormat"), 0, kFormatItems - 1, kDefaultFormat));

    // A user name is there only while the old generation had the account signed in.
    const QString user = AValues.Text(QStringLiteral("svcUserName"));
    if (!user.isEmpty()) {
        const QString password = LegacyAccountPassword(AValues.Text(QStringLiteral("svcPassword")));
        AConfig.SetGRWUserActive(true);
        AConfig.SetGRWUser(user);
        AConfig.SetGRWPassword(password);
    }

    if (AValues.IsOn(QStringLiteral("Proxy"))) {
        AConfig.SetProxyActive(true);
        AConfig.SetProxyAuthorization(AValues.IsOn(QStringLiteral("ProxyAuthorize")));
        AConfig.SetProxyHost(AValues.Text(QStringLiteral("ProxyHost")));
        AConfig.SetProxyPort(
            AValues.Number(QStringLiteral("ProxyPort"), 1, kMaxPort, kDefaultProxyPort));
        if (AConfig.GetProxyAuthorization()) {
            AConfig.SetProxyUser(AValues.Text(QStringLiteral("ProxyUsername")));
            // Kept in clear by the old generation; the settings file stores it protected.
            AConfig.SetProxyPassword(AValues.Text(QStringLiteral("ProxyPassword")));
        }
    }
}

} // namespace

QString LegacySettingsFileName()
{
    return SpecialFolderPath(CSIDL_APPDATA) + QStringLiteral("/Grabwire.conf");
}

TLegacyImportResult ImportLegacySettings(IConfig& AConfig)
{
    return ImportLegacySettings(AConfig, LegacySettingsFileName());
}

TLegacyImportResult ImportLegacySettings(IConfig& AConfig, const QString& ALegacyFile)
{
    TLegacyImportResult result;
    try {
        // Settings of this generation always win; the old ones are never read beside them.
        if (QFile::exists(AConfig.GetFileName()) || !QFile::exists(ALegacyFile)) {
            return result;
        }
        result.Imported = true;
        VxLog(QStringLiteral("Taking over the old settings \"%s\""), {ALegacyFile});
        const TLegacyValues values(ALegacyFile);
        TakeOver(values, AConfig, result);
    } catch (const std::exception& E) {
        result.Failed = true;
        VxLogException(E, QStringLiteral(" Read old config "));
    }
    return result;
}

} // namespace grabwire
