#pragma once

#include "Intf/Base.h"
#include "Utils/ObjectPersistTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace grabwire {

// ustFTPS: FTP with explicit TLS; ustSFTP: file transfer over SSH.
enum TUploadServerType : uint8_t { ustHTTP, ustFTP, ustFTPS, ustSFTP };

// The kinds of the user's own file servers, to which files are stored and linked from BaseURL.
constexpr bool IsFileServerKind(TUploadServerType AKind)
{
    return AKind == ustFTP || AKind == ustFTPS || AKind == ustSFTP;
}

} // namespace grabwire

template <> struct grabwire::TEnumNames<grabwire::TUploadServerType> {
    static const QStringList& Names()
    {
        static const QStringList names{QStringLiteral("ustHTTP"), QStringLiteral("ustFTP"),
                                       QStringLiteral("ustFTPS"), QStringLiteral("ustSFTP")};
        return names;
    }
};

namespace grabwire {

// An upload destination: the service's form over HTTP or a file server of the user's (FTP, FTPS
// or SFTP).
class IUploadServer : public virtual IInterface {
public:
    static constexpr const char* IID = "{A8A2C00A-E966-4774-8EA6-A1AF93A54FE5}";
    virtual TUploadServerType GetKind() = 0;
    virtual void SetKind(TUploadServerType AValue) = 0;
    virtual QString GetName() = 0;
    virtual void SetName(const QString& AValue) = 0;
    virtual QString GetURL() = 0;
    virtual void SetURL(const QString& AValue) = 0;
    virtual QString GetBaseURL() = 0;
    virtual void SetBaseURL(const QString& AValue) = 0;
    virtual QString GetPath() = 0;
    virtual void SetPath(const QString& AValue) = 0;
    virtual QString GetUserName() = 0;
    virtual void SetUserName(const QString& AValue) = 0;
    virtual QString GetPassword() = 0;
    virtual void SetPassword(const QString& AValue) = 0;
    virtual bool GetPassive() = 0;
    virtual void SetPassive(bool AValue) = 0;
    virtual bool GetChecked() = 0;
    virtual void SetChecked(bool AValue) = 0;
    // SFTP: a private key file to log in with instead of the password, and its passphrase
    // (plain in memory, stored protected like the passwords).
    virtual QString GetKeyFile() = 0;
    virtual void SetKeyFile(const QString& AValue) = 0;
    virtual QString GetKeyPassphrase() = 0;
    virtual void SetKeyPassphrase(const QString& AValue) = 0;
    // FTPS: the SHA-256 fingerprint of a certificate the user chose to trust for this server;
    // empty: the system's certificate store decides.
    virtual QString GetTrustedCertificate() = 0;
    virtual void SetTrustedCertificate(const QString& AValue) = 0;
};

// The user's upload servers, plus the service's two built-in entries, which are no list items
// and are never stored. References to its servers must not outlive the list.
class IUploadServerList : public virtual IObjectList {
public:
    static constexpr const char* IID = "{77818EBF-D2FC-480E-AFC5-0F712DAFA5D1}";
    virtual IPtr<IUploadServer> GrabwireHTTPServer() = 0;
    virtual IPtr<IUploadServer> GrabwireFTPServer() = 0;
    // Raises EArgumentOutOfRangeException outside 0 to Count - 1.
    virtual IPtr<IUploadServer> Items(int32_t AIndex) = 0;
    virtual IPtr<IUploadServer>
    Add(TUploadServerType AKind, const QString& AName, const QString& ABaseURL, const QString& AURL,
        const QString& APath, const QString& AUser, const QString& APassword, bool APassive)
        = 0;
    virtual void Delete(int32_t AIndex) = 0;
};

} // namespace grabwire
