#include "Classes/Config.h"

#include "Classes/ServiceConfig.h"
#include "Platform/ScreenGeometry.h"
#include "Platform/SpecialFolders.h"
#include "Utils/AsciiText.h"
#include "Utils/FileUtils.h"
#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"
#include "Utils/PasswordProtect.h"
#include "Utils/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace grabwire {

namespace {

// The same six numbers stand as text defaults in the HotKeys rows of the table below, so a change
// has to be made in both places.
const int32_t kDefaultHotKeys[6] = {2113, 3137, 2369, 2392, 580, 525};

// Reads decimal text first, then "$" followed by hexadecimal digits; anything else gives no value,
// which lets the caller choose its own fallback.
std::optional<int32_t> ParseInt(const QString& AText)
{
    bool ok = false;
    const int32_t value = AText.toInt(&ok);
    if (ok) {
        return value;
    }
    if (AText.startsWith(u'$')) {
        // Parsed as unsigned because a colour with its top bit set does not fit a signed parse:
        // "$FFD60808" is read as 0xFFD60808 and the cast turns it into -2750456.
        const uint hex = AText.mid(1).toUInt(&ok, 16);
        if (ok) {
            return static_cast<int32_t>(hex);
        }
    }
    return std::nullopt;
}

// Clears a flag when the scope ends, also by an exception.
class TFlagScope {
public:
    explicit TFlagScope(bool& AFlag)
        : FFlag(AFlag)
    {
        FFlag = true;
    }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

} // namespace

// The table is a local static, built once by the first caller and shared by every configuration
// object. Section, name and default text in a row are the file format, so renaming one makes
// values in existing files unreachable.
const TPersistClass& TGrabwireConfig::StaticPersistClass()
{
    using T = TGrabwireConfig;
    const auto attr = [](const char* ASection, const char* AName, const char* ADefault) {
        return TPersistValueAttribute(QLatin1String(ASection), QLatin1String(AName),
                                      QLatin1String(ADefault), true);
    };
    // These values carry an empty default text, unlike the rows made by the other two helpers,
    // which name theirs.
    const auto element = [](const char* ASection, const char* AName) {
        return TPersistValueAttribute(QLatin1String(ASection), QLatin1String(AName), QString(),
                                      false);
    };
    const auto ordered = [](int32_t AOrder, const char* AName, const char* ADefault) {
        return TPersistValueAttribute(AOrder, QStringLiteral("GrabwireUser"), QLatin1String(AName),
                                      QLatin1String(ADefault), true);
    };
// Derives both accessor names from the property name. GRWUser is written out by hand below because
// its accessors end in Stored, while the property keeps the plain name. UploadServers gets no
// setter, as the list object made by the constructor is never replaced.
#define GRABWIRE_VALUE(AProperty, AAttr)                                                           \
    PersistValue(QStringLiteral(#AProperty), &T::Get##AProperty, &T::Set##AProperty, AAttr)
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(ObjectVersion, QStringLiteral("GrabwireConfig")),
        {
            GRABWIRE_VALUE(ReadVersion, attr("GrabwireConfig", "Version", "")),
            GRABWIRE_VALUE(LastServerIndex, attr("LastSelected", "Server", "0")),
            GRABWIRE_VALUE(LastFolder, attr("LastSelected", "Folder", "")),
            GRABWIRE_VALUE(LastColor, attr("LastSelected", "Color", "$FFD60808")),
            GRABWIRE_VALUE(LastSize, attr("LastSelected", "Size", "1")),
            GRABWIRE_VALUE(LastTool, attr("LastSelected", "Tool", "1")),
            GRABWIRE_VALUE(LastExpire, attr("LastSelected", "Expire", "3")),
            GRABWIRE_VALUE(LastPackFiles, attr("LastSelected", "PackFiles", "True")),
            GRABWIRE_VALUE(LastToolStatesStr, element("LastSelected", "ToolStates")),
            GRABWIRE_VALUE(LastCheckUpdateStr, attr("General", "LastCheckUpdate", "")),
            GRABWIRE_VALUE(Language, attr("General", "Language", "$0409")),
            GRABWIRE_VALUE(StartWithWindows, attr("General", "StartWithWindows", "True")),
            GRABWIRE_VALUE(ShowDropBox, attr("General", "ShowDropBox", "True")),
            GRABWIRE_VALUE(InstantUpload, attr("General", "InstantUpload", "False")),
            GRABWIRE_VALUE(SilentMode, attr("General", "SilentMode", "False")),
            GRABWIRE_VALUE(AutoCheckUpdates, attr("General", "AutoCheckUpdates", "True")),
            GRABWIRE_VALUE(TrayClickAction, attr("General", "TrayClickAction", "0")),
            GRABWIRE_VALUE(PosXDropBox, attr("Screen", "PosXDropBox", "0")),
            GRABWIRE_VALUE(PosYDropBox, attr("Screen", "PosYDropBox", "0")),
            GRABWIRE_VALUE(MenuHeight, attr("Screen", "MenuHeight", "500")),
            GRABWIRE_VALUE(HotKey1Value, attr("HotKeys", "Value1", "2113")),
            GRABWIRE_VALUE(HotKey2Value, attr("HotKeys", "Value2", "3137")),
            GRABWIRE_VALUE(HotKey3Value, attr("HotKeys", "Value3", "2369")),
            GRABWIRE_VALUE(HotKey4Value, attr("HotKeys", "Value4", "2392")),
            GRABWIRE_VALUE(HotKey5Value, attr("HotKeys", "Value5", "580")),
            GRABWIRE_VALUE(HotKey6Value, attr("HotKeys", "Value6", "525")),
            GRABWIRE_VALUE(ShowZoomTool, attr("Capture", "ShowZoomTool", "True")),
            GRABWIRE_VALUE(ShowSizePane, attr("Capture", "ShowSizePane", "True")),
            GRABWIRE_VALUE(WebCookie, attr("Upload", "Cookie", "")),
            PersistObject(QStringLiteral("UploadServers"), &T::GetUploadServerList, nullptr,
                          element("Upload", "UploadServers")),
            GRABWIRE_VALUE(UploadQuality, attr("Upload", "ImageQuality", "8")),
            GRABWIRE_VALUE(UploadFormat, attr("Upload", "ImageFormat", "0")),
            GRABWIRE_VALUE(UploadFolders, element("Upload", "Folders")),
            GRABWIRE_VALUE(ProxyActive, attr("Proxy", "Active", "False")),
            GRABWIRE_VALUE(ProxyHost, attr("Proxy", "Host", "")),
            GRABWIRE_VALUE(ProxyPort, attr("Proxy", "Port", "")),
            GRABWIRE_VALUE(ProxyAuthorization, attr("Proxy", "Authorization", "False")),
            GRABWIRE_VALUE(ProxyUser, attr("Proxy", "User", "")),
            GRABWIRE_VALUE(ProxyPasswordCrypted, attr("Proxy", "Password", "")),
            GRABWIRE_VALUE(GRWUserActive, ordered(1, "Active", "False")),
            PersistValue(QStringLiteral("GRWUser"), &T::GetGRWUserStored, &T::SetGRWUserStored,
                         ordered(2, "User", "")),
            GRABWIRE_VALUE(GRWPasswordCrypted, ordered(3, "Password", "")),
        });
#undef GRABWIRE_VALUE
    return info;
}

// The server list is created in the initializer list because applying the defaults can run the
// account setters, and these reach into the list through UpdateServiceEntry.
TGrabwireConfig::TGrabwireConfig()
    : TInterfacedObjectADC(true)
    , FUploadServers(MakeIntf<TUploadServerList>())
{
    TObjectPersist::SetDefault(this);
    // The name is appended without a separator, so the folder path has to end with one. Asking for
    // the path also creates the folder.
    FFileName = GetPathAppData() + QStringLiteral("Grabwire.cfg");
}

TGrabwireConfig::~TGrabwireConfig()
{
    // An exception leaving a destructor would end the program, so a failed save is only logged.
    try {
        Save();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TGrabwireConfig.Destroy "));
    }
}

void TGrabwireConfig::Load()
{
    TLockGuard guard(*this);
    const QFileInfo info(FFileName);
    // exists() follows links and reports false for a link whose target is gone. The second test
    // keeps such a link from passing for a first run with no file.
    if (!info.exists() && !info.isSymLink()) {
        SetDefaults();
        return;
    }
    try {
        const auto doc = TObjectPersist::ParseXMLDocument(ReadRegularFile(FFileName));
        TObjectPersist::FromXMLDoc(this, doc.get());
        // Version 1 kept the account values undecorated.
        if (FReadVersion > 1 && FGRWUserActive) {
            SetGRWUser(HexDecode(FGRWUser));
            // A kept form means the password did not decode and the live one is empty. Decoding
            // that would call SetGRWPassword, which resets the kept form, and the next save would
            // lose the stored password.
            if (!FGRWPasswordKept) {
                DecodeAccountPassword();
            }
        }
        // Runs after the account step, since DecodeAccountPassword may itself add a kept form that
        // belongs in the message.
        LogUndecodablePasswords();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TGrabwireConfig.Load "));
        KeepDamagedFile();
    }
}

void TGrabwireConfig::SetDefaults()
{
    TObjectPersist::SetDefault(this);
    for (int32_t i = 0; i < 6; ++i) {
        FHotKeys[i] = kDefaultHotKeys[i];
    }
}

void TGrabwireConfig::KeepDamagedFile()
{
    // Whatever the reader took in before it failed goes: the program runs on defaults.
    SetDefaults();
    FUploadServers->Clear();
    // The stored getters prefer a kept form to the live password, so one left over from the
    // damaged file would be written into the new file.
    FProxyPasswordKept.reset();
    FGRWPasswordKept.reset();
    FDamagedFileAside = MoveDamagedFileAside(FFileName);
    if (FDamagedFileAside.isEmpty()) {
        // Nothing resets this flag, so each later Save of this object throws before it touches the
        // file.
        FSaveRefused = true;
        VxLog(QStringLiteral("The settings file \"%1\" cannot be read nor moved aside; it is left "
                             "as it is and the settings of this session are not stored")
                  .arg(FFileName));
    } else {
        VxLog(QStringLiteral("The settings file \"%1\" cannot be read and was kept as \"%2\"")
                  .arg(FFileName, FDamagedFileAside));
    }
}

QString TGrabwireConfig::DamagedFileAside()
{
    TLockGuard guard(*this);
    return FDamagedFileAside;
}

void TGrabwireConfig::DecodeAccountPassword()
{
    // The hexadecimal text inside the protected form: anything else means the form was written
    // with other protection values. The form read is rebuilt exactly from what it decoded to.
    if (FGRWPassword.size() % 2 == 0 && AllOf(FGRWPassword, IsAsciiHexDigit)) {
        SetGRWPassword(HexDecode(FGRWPassword));
    } else {
        const QString stored = ProtectPassword(FGRWPassword);
        SetGRWPassword(QString());
        FGRWPasswordKept = stored;
    }
}

void TGrabwireConfig::LogUndecodablePasswords()
{
    QStringList names;
    if (FProxyPasswordKept) {
        names << QStringLiteral("the proxy password");
    }
    if (FGRWPasswordKept) {
        names << QStringLiteral("the account password");
    }
    FUploadServers->ForEachObject([&names](TUploadServer* AServer) {
        if (AServer->PasswordUndecodable()) {
            names << QStringLiteral("the password of server \"%1\"").arg(AServer->GetName());
        }
        // ForEachObject stops at the first true, so returning false takes the walk through the
        // whole list.
        return false;
    });
    if (!names.isEmpty()) {
        // Both texts go into a single arg call, which Qt fills in one pass; a server name that
        // contains "%2" is therefore not mistaken for the marker of the file name.
        VxLog(QStringLiteral("TGrabwireConfig.Load: %1 of \"%2\" cannot be decoded with the "
                             "current protection values (Service.ini or the environment); the "
                             "stored form is kept as it is")
                  .arg(names.join(QStringLiteral(", ")), FFileName));
    }
}

// Writes the table's values to the file under the lock, and throws if Load had to leave an
// unreadable file in place.
void TGrabwireConfig::Save()
{
    TLockGuard guard(*this);
    if (FSaveRefused) {
        throw EInOutError(QStringLiteral("The settings file \"%1\" could not be read; it is not "
                                         "written over")
                              .arg(FFileName));
    }
    MakePrivateFolder(QFileInfo(FFileName).absolutePath());
    // Has to be set before writing: Load decodes the hexadecimal account values only when the
    // version it reads is above 1, and this save produces them in that form.
    FReadVersion = ObjectVersion;
    // With the account switched off its name and password are forgotten, in the live object as
    // well as in the file, and a kept password form goes with them.
    if (!FGRWUserActive) {
        SetGRWUser(QString());
        SetGRWPassword(QString());
    }
    // The stored forms are produced while writing; the live values never change for it.
    const TFlagScope storedForms(FWritingStoredForms);
    TObjectPersist::ToXMLFile(this, FFileName);
}

QString TGrabwireConfig::GetFileName()
{
    TLockGuard guard(*this);
    return FFileName;
}

// Creates the folder on each call, so callers can write into the returned path at once. No lock is
// needed because no field is touched.
QString TGrabwireConfig::GetPathAppData()
{
    QString path = ProgramDataFolder();
    MakePrivateFolder(path);
    return path;
}

QString TGrabwireConfig::GetPathTemp()
{
    QString path = GetPathAppData() + QStringLiteral("Temp/");
    MakePrivateFolder(path);
    return path;
}

// Only the far edge is limited. With an extent of 1920 the limit is 1920 - 54 = 1866, so 1900
// becomes 1866, while 100 and -200 stay as they are.
int32_t TGrabwireConfig::ClampToScreen(int32_t AValue, std::optional<int> AExtent)
{
    return AExtent ? std::min(AValue, *AExtent - DropBoxMargin) : AValue;
}

void TGrabwireConfig::SetPosXDropBox(int32_t AValue)
{
    // The screen is queried before this method takes the lock, so that the query itself does not
    // make other threads wait.
    const int32_t value = ClampToScreen(AValue, VirtualScreenWidth());
    TLockGuard guard(*this);
    FPosXDropBox = value;
}

void TGrabwireConfig::SetPosYDropBox(int32_t AValue)
{
    const int32_t value = ClampToScreen(AValue, PrimaryScreenHeight());
    TLockGuard guard(*this);
    FPosYDropBox = value;
}

// Indexes run from 1 to 6, so index 1 is FHotKeys[0], the field behind GetHotKey1Value. Any other
// index gives -1, and SetHotKey ignores it.
int32_t TGrabwireConfig::GetHotKey(int32_t AIndex)
{
    if (AIndex < 1 || AIndex > 6) {
        return -1;
    }
    TLockGuard guard(*this);
    return FHotKeys[AIndex - 1];
}

void TGrabwireConfig::SetHotKey(int32_t AIndex, int32_t AValue)
{
    if (AIndex < 1 || AIndex > 6) {
        return;
    }
    TLockGuard guard(*this);
    FHotKeys[AIndex - 1] = AValue;
}

// Hands out a further counted reference to the same list, so changes made through it are changes
// to the settings. The pointer is set only in the constructor, hence no lock.
IPtr<IUploadServerList> TGrabwireConfig::GetUploadServers()
{
    return IPtr<IUploadServerList>(FUploadServers.get());
}

// The service entry carries the account's name and password while the account is active and
// the guest name otherwise, whatever order the values arrive in (defaults, a file, a save).
void TGrabwireConfig::UpdateServiceEntry()
{
    // The callers are the three account setters, which already hold the lock, so name, password
    // and active flag are read as one consistent set.
    TUploadServer* http = FUploadServers->HTTPServer();
    if (FGRWUserActive) {
        http->SetUserName(FGRWUser);
        http->SetPassword(FGRWPassword);
    } else {
        const QString guest = ServiceConfig().Guest;
        http->SetUserName(guest);
        http->SetPassword(guest);
    }
}

void TGrabwireConfig::SetGRWUserActive(bool AValue)
{
    TLockGuard guard(*this);
    FGRWUserActive = AValue;
    UpdateServiceEntry();
}

void TGrabwireConfig::SetGRWUser(const QString& AValue)
{
    TLockGuard guard(*this);
    FGRWUser = AValue;
    UpdateServiceEntry();
}

void TGrabwireConfig::SetGRWPassword(const QString& AValue)
{
    TLockGuard guard(*this);
    FGRWPassword = AValue;
    // A newly set password replaces a stored form that could not be decoded. Code that wants to
    // keep such a form must therefore assign it after calling this setter.
    FGRWPasswordKept.reset();
    UpdateServiceEntry();
}

void TGrabwireConfig::SetProxyPassword(const QString& AValue)
{
    TLockGuard guard(*this);
    FProxyPassword = AValue;
    FProxyPasswordKept.reset();
}

QString TGrabwireConfig::GetGRWUserStored()
{
    TLockGuard guard(*this);
    // Both conditions are needed: outside a save the name is given as it is, and for an inactive
    // account Load would not decode the hexadecimal text again.
    return FWritingStoredForms && FGRWUserActive ? HexEncode(FGRWUser) : FGRWUser;
}

void TGrabwireConfig::SetGRWUserStored(const QString& AValue)
{
    // Takes the text just as the file has it. A version 2 name stays hexadecimal until Load
    // decodes it, after the version and the active flag have been read too.
    SetGRWUser(AValue);
}

QString TGrabwireConfig::GetGRWPasswordCrypted()
{
    TLockGuard guard(*this);
    // Comes first because the live password is empty while a form is kept; protecting that would
    // overwrite the stored password with an empty one.
    if (FGRWPasswordKept) {
        return *FGRWPasswordKept;
    }
    return ProtectPassword(FWritingStoredForms && FGRWUserActive ? HexEncode(FGRWPassword)
                                                                 : FGRWPassword);
}

// Text that does not decode leaves the live password empty and is kept word for word for the next
// save. The lock spans both steps, so no other thread sees the empty password without its kept
// form.
void TGrabwireConfig::SetGRWPasswordCrypted(const QString& AValue)
{
    const std::optional<QString> password = TryUnprotectPassword(AValue);
    TLockGuard guard(*this);
    SetGRWPassword(password.value_or(QString()));
    if (!password) {
        FGRWPasswordKept = AValue;
    }
}

QString TGrabwireConfig::GetProxyPasswordCrypted()
{
    TLockGuard guard(*this);
    return FProxyPasswordKept ? *FProxyPasswordKept : ProtectPassword(FProxyPassword);
}

// Follows the account password's pattern without the hexadecimal layer, so the live value is
// complete here and Load has no further step for it.
void TGrabwireConfig::SetProxyPasswordCrypted(const QString& AValue)
{
    const std::optional<QString> password = TryUnprotectPassword(AValue);
    TLockGuard guard(*this);
    SetProxyPassword(password.value_or(QString()));
    if (!password) {
        FProxyPasswordKept = AValue;
    }
}

QString TGrabwireConfig::GetLastToolStatesStr()
{
    TLockGuard guard(*this);
    return FLastToolStates.DelimitedText();
}

void TGrabwireConfig::SetLastToolStatesStr(const QString& AValue)
{
    TLockGuard guard(*this);
    FLastToolStates.SetDelimitedText(AValue);
}

QStringList TGrabwireConfig::GetLastToolStates()
{
    TLockGuard guard(*this);
    return FLastToolStates.Lines;
}

QString TGrabwireConfig::GetLastCheckUpdateStr()
{
    return DateTimeToXMLStr(GetLastCheckUpdate());
}

void TGrabwireConfig::SetLastCheckUpdateStr(const QString& AValue)
{
    TDateTime value = 0; // never checked
    // The default is empty: every start would raise and catch a conversion error for it.
    if (!AValue.isEmpty()) {
        try {
            value = XMLStrToDateTime(AValue);
        } catch (const std::exception&) {
            value = 0;
        }
    }
    SetLastCheckUpdate(value);
}

// The stored index counts from 1, and anything outside the list selects the service's own server.
// With three servers, 2 gives Items(1), while 0, -1 and 4 give the service server.
IPtr<IUploadServer> TGrabwireConfig::GetLastServer()
{
    TLockGuard guard(*this);
    const int32_t count = FUploadServers->Count();
    if (FLastServerIndex > 0 && FLastServerIndex <= count) {
        return FUploadServers->Items(FLastServerIndex - 1);
    }
    return FUploadServers->GrabwireHTTPServer();
}

// Looks up the entry named by the tool's number; a tool without one gets the last used size and
// colour.
void TGrabwireConfig::GetToolState(int32_t ATool, int32_t& ASize, int32_t& AColor)
{
    TLockGuard guard(*this);
    const int index = FLastToolStates.IndexOfName(QString::number(ATool));
    if (index < 0) {
        ASize = FLastSize;
        AColor = FLastColor;
        return;
    }
    const QString value = FLastToolStates.ValueFromIndex(index);
    // The value is split by position: one character of size, one separator, then the colour.
    // "2|-65536" gives size 2 and colour -65536. Each half falls back separately, so a damaged
    // colour does not cost the size.
    ASize = ParseInt(value.left(1)).value_or(FLastSize);
    AColor = ParseInt(value.mid(2)).value_or(FLastColor);
}

void TGrabwireConfig::SetToolState(int32_t ATool, int32_t ASize, int32_t AColor)
{
    TLockGuard guard(*this);
    const int index = FLastToolStates.IndexOfName(QString::number(ATool));
    // A first state is appended as a whole entry, such as "4=2|255" for tool 4, size 2 and colour
    // 255. Later ones replace only the part after the equals sign, so repeated changes do not pile
    // up entries for a tool.
    if (index < 0) {
        FLastToolStates.Lines.append(QStringLiteral("%1=%2|%3").arg(ATool).arg(ASize).arg(AColor));
    } else {
        FLastToolStates.SetValueFromIndex(index, QStringLiteral("%1|%2").arg(ASize).arg(AColor));
    }
}

} // namespace grabwire
