#pragma once

#include "Classes/Base.h"
#include "Classes/ServiceConfig.h"
#include "Intf/Upload.h"

#include <optional>

namespace grabwire {

// An upload destination. Its count does not destroy it: the list or field that holds it does.
// The password is plain in memory and stored only in protected form (PasswordCrypted).
class TUploadServer : public TInterfacedObjectADC, public IUploadServer {
    GRABWIRE_PERSIST_CLASS
public:
    // The form the settings reader builds before it reads the values in.
    TUploadServer();
    TUploadServer(TUploadServerType AKind, const QString& AName, const QString& ABaseURL,
                  const QString& AURL, const QString& APath, const QString& AUser,
                  const QString& APassword, bool APassive);

    TUploadServerType GetKind() override { return LockedRead(*this, FKind); }
    void SetKind(TUploadServerType AValue) override { LockedWrite(*this, FKind, AValue); }
    QString GetName() override { return LockedRead(*this, FName); }
    void SetName(const QString& AValue) override { LockedWrite(*this, FName, AValue); }
    QString GetURL() override { return LockedRead(*this, FURL); }
    void SetURL(const QString& AValue) override { LockedWrite(*this, FURL, AValue); }
    QString GetBaseURL() override { return LockedRead(*this, FBaseURL); }
    void SetBaseURL(const QString& AValue) override { LockedWrite(*this, FBaseURL, AValue); }
    QString GetPath() override { return LockedRead(*this, FPath); }
    void SetPath(const QString& AValue) override { LockedWrite(*this, FPath, AValue); }
    QString GetUserName() override { return LockedRead(*this, FUserName); }
    void SetUserName(const QString& AValue) override { LockedWrite(*this, FUserName, AValue); }
    QString GetPassword() override { return LockedRead(*this, FPassword); }
    void SetPassword(const QString& AValue) override;
    bool GetPassive() override { return LockedRead(*this, FPassive); }
    void SetPassive(bool AValue) override { LockedWrite(*this, FPassive, AValue); }
    bool GetChecked() override { return LockedRead(*this, FChecked); }
    void SetChecked(bool AValue) override { LockedWrite(*this, FChecked, AValue); }
    QString GetKeyFile() override { return LockedRead(*this, FKeyFile); }
    void SetKeyFile(const QString& AValue) override { LockedWrite(*this, FKeyFile, AValue); }
    QString GetKeyPassphrase() override { return LockedRead(*this, FKeyPassphrase); }
    void SetKeyPassphrase(const QString& AValue) override;
    QString GetTrustedCertificate() override { return LockedRead(*this, FTrustedCertificate); }
    void SetTrustedCertificate(const QString& AValue) override
    {
        LockedWrite(*this, FTrustedCertificate, AValue);
    }

    // The stored form; one that did not decode is written back as it was read.
    QString GetPasswordCrypted();
    void SetPasswordCrypted(const QString& AValue);
    // The stored password read last did not decode with this installation's values (the
    // password is then empty until it is set anew).
    bool PasswordUndecodable() { return LockedRead(*this, FPasswordKept).has_value(); }
    // The same for the key's passphrase.
    QString GetKeyPassphraseCrypted();
    void SetKeyPassphraseCrypted(const QString& AValue);

private:
    TUploadServerType FKind = ustHTTP;
    QString FName;
    QString FPassword;
    std::optional<QString> FPasswordKept; // a stored form that did not decode
    QString FPath;
    QString FBaseURL;
    bool FChecked = false;
    QString FURL;
    QString FUserName;
    bool FPassive = false;
    QString FKeyFile;
    QString FKeyPassphrase;
    std::optional<QString> FKeyPassphraseKept; // a stored form that did not decode
    QString FTrustedCertificate;
};

// The user's upload servers (owned) and the service's built-in HTTP and FTP entries, which are
// built from the installation's service values.
class TUploadServerList : public TInterfacedObjectList<TUploadServer>, public IUploadServerList {
    GRABWIRE_PERSIST_CLASS
public:
    TUploadServerList();
    explicit TUploadServerList(const TServiceConfig& AService);

    IPtr<IUploadServer> GrabwireHTTPServer() override;
    IPtr<IUploadServer> GrabwireFTPServer() override;
    IPtr<IUploadServer> Items(int32_t AIndex) override;
    IPtr<IUploadServer> Add(TUploadServerType AKind, const QString& AName, const QString& ABaseURL,
                            const QString& AURL, const QString& APath, const QString& AUser,
                            const QString& APassword, bool APassive) override;
    void Delete(int32_t AIndex) override;

    TUploadServer* HTTPServer() const { return FHTTPServer.get(); }

private:
    IPtr<TUploadServer> FHTTPServer;
    IPtr<TUploadServer> FFTPServer;
};

} // namespace grabwire
