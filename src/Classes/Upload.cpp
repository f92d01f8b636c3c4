/*
 * Holds the upload destinations: single servers with their connection data, and a list of the
 * user's servers beside two built-in ones made from the service settings. Settings are read and
 * written through the persist tables, which reach the two secrets only by their Crypted accessors.
 * Each secret is a pair of fields, the plain text and a kept stored form that is filled only when
 * decoding failed. Setters change both under one lock, so a save either protects the current text
 * or returns the undecodable form untouched.
 */
#include "Classes/Upload.h"

namespace grabwire {

TUploadServer::TUploadServer()
{
}

// APassword is plain text. The entry starts unchecked and without key file, passphrase or
// certificate; these have no parameter and need their setters.
TUploadServer::TUploadServer(TUploadServerType AKind, const QString& AName, const QString& ABaseURL,
                             const QString& AURL, const QString& APath, const QString& AUser,
                             const QString& APassword, bool APassive)
    : FKind(AKind)
    , FName(AName)
    , FPassword(APassword)
    , FPath(APath)
    , FBaseURL(ABaseURL)
    , FURL(AURL)
    , FUserName(AUser)
    , FPassive(APassive)
{
}

const TPersistClass& TUploadServer::StaticPersistClass()
{
    using T = TUploadServer;
    // The second argument is the name used in storage, which can differ from the property name:
    // PasswordCrypted is stored as "Password" and KeyPassphraseCrypted as "KeyPassphrase".
    // Defaults are given as text, also for booleans.
    const auto attr = [](int32_t AOrder, const char* AName, const char* ADefault) {
        return TPersistValueAttribute(AOrder, QString(), QLatin1String(AName),
                                      QLatin1String(ADefault), true);
    };
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("Server")),
        {
            PersistValue(QStringLiteral("Kind"), &T::GetKind, &T::SetKind, attr(1, "Kind", "")),
            PersistValue(QStringLiteral("Name"), &T::GetName, &T::SetName, attr(2, "Name", "")),
            PersistValue(QStringLiteral("URL"), &T::GetURL, &T::SetURL, attr(3, "URL", "")),
            PersistValue(QStringLiteral("BaseURL"), &T::GetBaseURL, &T::SetBaseURL,
                         attr(4, "BaseURL", "")),
            PersistValue(QStringLiteral("Path"), &T::GetPath, &T::SetPath, attr(5, "Path", "")),
            PersistValue(QStringLiteral("UserName"), &T::GetUserName, &T::SetUserName,
                         attr(6, "UserName", "")),
            PersistValue(QStringLiteral("PasswordCrypted"), &T::GetPasswordCrypted,
                         &T::SetPasswordCrypted, attr(7, "Password", "")),
            PersistValue(QStringLiteral("Passive"), &T::GetPassive, &T::SetPassive,
                         attr(8, "Passive", "False")),
            PersistValue(QStringLiteral("Checked"), &T::GetChecked, &T::SetChecked,
                         attr(9, "Checked", "False")),
            PersistValue(QStringLiteral("KeyFile"), &T::GetKeyFile, &T::SetKeyFile,
                         attr(10, "KeyFile", "")),
            PersistValue(QStringLiteral("KeyPassphraseCrypted"), &T::GetKeyPassphraseCrypted,
                         &T::SetKeyPassphraseCrypted, attr(11, "KeyPassphrase", "")),
            PersistValue(QStringLiteral("TrustedCertificate"), &T::GetTrustedCertificate,
                         &T::SetTrustedCertificate, attr(12, "TrustedCertificate", "")),
        });
    return info;
}

void TUploadServer::SetPassword(const QString& AValue)
{
    TLockGuard guard(*this);
    FPassword = AValue;
    // Without this reset GetPasswordCrypted would go on returning the old undecodable form, and
    // the new password would be lost at the next save.
    FPasswordKept.reset();
}

QString TUploadServer::GetPasswordCrypted()
{
    TLockGuard guard(*this);
    // The kept form goes first because FPassword is empty while it exists; protecting that empty
    // text would overwrite a password that the right protection values could still decode.
    return FPasswordKept ? *FPasswordKept : ProtectPassword(FPassword);
}

void TUploadServer::SetPasswordCrypted(const QString& AValue)
{
    // Decoding uses no member, so it runs before the lock is taken.
    const std::optional<QString> password = TryUnprotectPassword(AValue);
    TLockGuard guard(*this);
    // Success stores the plain text and clears the kept form; failure empties the plain text and
    // keeps AValue. Both fields change under the same lock, so a reader never sees the text of one
    // value with the kept form of another.
    FPassword = password.value_or(QString());
    FPasswordKept = password ? std::nullopt : std::optional(AValue);
}

// Drops the kept form for the same reason as SetPassword.
void TUploadServer::SetKeyPassphrase(const QString& AValue)
{
    TLockGuard guard(*this);
    FKeyPassphrase = AValue;
    FKeyPassphraseKept.reset();
}

QString TUploadServer::GetKeyPassphraseCrypted()
{
    TLockGuard guard(*this);
    if (FKeyPassphraseKept) {
        return *FKeyPassphraseKept;
    }
    // No passphrase is stored as nothing, so servers without a key read as they always did.
    return FKeyPassphrase.isEmpty() ? QString() : ProtectPassword(FKeyPassphrase);
}

void TUploadServer::SetKeyPassphraseCrypted(const QString& AValue)
{
    // An empty text means "no passphrase", matching what the getter writes, and so counts as
    // decoded. Only other texts are tried, and only those can end up in FKeyPassphraseKept.
    const std::optional<QString> passphrase
        = AValue.isEmpty() ? std::optional(QString()) : TryUnprotectPassword(AValue);
    TLockGuard guard(*this);
    FKeyPassphrase = passphrase.value_or(QString());
    FKeyPassphraseKept = passphrase ? std::nullopt : std::optional(AValue);
}

TUploadServerList::TUploadServerList()
    : TUploadServerList(ServiceConfig())
{
}

// The HTTP entry carries host and folder together in its URL and has an empty path; the FTP entry
// has the bare host as URL and the folder in Path. AService is used only during construction.
TUploadServerList::TUploadServerList(const TServiceConfig& AService)
    : FHTTPServer(MakeIntf<TUploadServer>(
        ustHTTP, QStringLiteral("Grabwire"), QStringLiteral("http://"),
        AService.Host + QStringLiteral("/upload/"), QString(), QString(), QString(), false))
    , FFTPServer(MakeIntf<TUploadServer>(
          ustFTP, QStringLiteral("Grabwire FTP"), QStringLiteral("ftp://"), AService.Host,
          QStringLiteral("/incoming/"), AService.FtpUser, AService.FtpPassword, true))
{
    // The server constructor leaves FChecked false, so the built-in entries are switched on here.
    FHTTPServer->SetChecked(true);
    FFTPServer->SetChecked(true);
}

const TPersistClass& TUploadServerList::StaticPersistClass()
{
    // The value table is empty: the two built-in servers are not named in it and come from the
    // service settings at each construction.
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("UploadServers")), {});
    return info;
}

// The returned pointer does not keep the server alive, because FHTTPServer owns it; it must not be
// used after the list is gone.
IPtr<IUploadServer> TUploadServerList::GrabwireHTTPServer()
{
    return IPtr<IUploadServer>(FHTTPServer.get());
}

IPtr<IUploadServer> TUploadServerList::GrabwireFTPServer()
{
    return IPtr<IUploadServer>(FFTPServer.get());
}

IPtr<IUploadServer> TUploadServerList::Items(int32_t AIndex)
{
    return IPtr<IUploadServer>(ItemAt(AIndex));
}

IPtr<IUploadServer> TUploadServerList::Add(TUploadServerType AKind, const QString& AName,
                                           const QString& ABaseURL, const QString& AURL,
                                           const QString& APath, const QString& AUser,
                                           const QString& APassword, bool APassive)
{
    const IPtr<TUploadServer> server
        = MakeIntf<TUploadServer>(AKind, AName, ABaseURL, AURL, APath, AUser, APassword, APassive);
    // The result is made from what AddItem returns, so the caller gets the list's entry. It starts
    // unchecked, unlike the built-in servers.
    return IPtr<IUploadServer>(AddItem(server.get()));
}

// The index counts the user's servers only; the built-in ones are separate fields and cannot be
// deleted this way.
void TUploadServerList::Delete(int32_t AIndex)
{
    DeleteItem(AIndex);
}

} // namespace grabwire
