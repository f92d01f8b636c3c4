#pragma once

#include "Classes/Promo.h"
#include "Logic/WebOperation.h"

#include <QString>

namespace grabwire {

// The service's address of a query: "http://" + host + APathAndQuery.
QString ServiceURL(const QString& APathAndQuery);
// The answer with every password element's text hidden, fit for the log.
QString MaskSecrets(const QString& AAnswer);
// Whether AURL is an http or https address on the service's own host (and port, the scheme's
// default when none is written), as the transfer would reach it.
bool IsServiceAddress(const QString& AURL);
// The name an update file is saved under: the part of AURL after its last "/" (all of it
// without one); empty when that is no usable file name ("", "." or "..").
QString UpdateFileName(const QString& AURL);
// The text of the root's first child element of a folder answer ("<xml><f>a\tb</f></xml>").
QString FolderListOf(const QString& AAnswer);

// The account's folder list, stored into the settings' UploadFolders.
class TGetFoldersOperation : public TWebOperation {
public:
    using TWebOperation::TWebOperation;
    QString Folders() const;

protected:
    int DoExecute() override;
    // The request; TCheckLoginOperation sends other credentials.
    virtual QString QueryURL() const;
    virtual const char* LogPrefix() const { return "TGetFoldersOperation.DoExecute.sResponse: "; }

    mutable std::mutex FResultLock;
    QString FFolders;
};

// A check of a user name and password; on success the account's folders reach the settings.
class TCheckLoginOperation : public TGetFoldersOperation {
public:
    TCheckLoginOperation(IPtr<IConfig> AConfig, const QString& AUserName, const QString& APassword);

protected:
    int DoExecute() override;
    QString QueryURL() const override;
    const char* LogPrefix() const override { return "TCheckLoginOperation.DoExecute.sResponse: "; }

private:
    QString FUserName;
    QString FPassword;
};

// The account's storage figures and banner, in the language ALanguageName.
class TGetPromoOperation : public TWebOperation {
public:
    TGetPromoOperation(IPtr<IConfig> AConfig, const QString& ALanguageName);
    // Empty until the answer was read.
    IPtr<IPromoData> PromoData() const;

protected:
    int DoExecute() override;

private:
    QString FLanguageName;
    mutable std::mutex FResultLock;
    IPtr<TPromoData> FPromoData;
};

// The newest program version the service offers.
class TCheckUpdateOperation : public TWebOperation {
public:
    class TVersion : public TInterfacedObjectADC, public IVersion {
        GRABWIRE_PERSIST_CLASS
    public:
        TVersion();
        QString GetVersion() override;
        QString GetURL() override;
        int32_t GetSize() override;
        // A text that is no number sets 0.
        QString SizeStr() const;
        void SetSizeStr(const QString& AValue);

    private:
        QString Version() const { return LockedRead(*this, FVersion); }
        void SetVersion(const QString& AValue) { LockedWrite(*this, FVersion, AValue); }
        QString URL() const { return LockedRead(*this, FURL); }
        void SetURL(const QString& AValue) { LockedWrite(*this, FURL, AValue); }

        QString FVersion;
        QString FURL;
        int32_t FSize = 0;
    };

    TCheckUpdateOperation(IPtr<IConfig> AConfig, bool AShowTip);
    IPtr<IVersion> Version() const;
    bool ShowTip() const { return FShowTip; }

protected:
    int DoExecute() override;

private:
    bool FShowTip;
    IPtr<TVersion> FVersion;
};

// Fetches AURL and writes it to APath only when exactly ASize bytes arrived; the file is the
// owner's, readable and writable, never executable.
class TDownloadFileOperation : public TWebOperation {
public:
    TDownloadFileOperation(IPtr<IConfig> AConfig, const QString& AURL, const QString& APath,
                           int32_t ASize);

protected:
    int DoExecute() override;

private:
    QString FURL;
    QString FPath;
    int32_t FSize;
};

// Completes a sign-in through a social network with the key the service's page handed over.
class TLoginSocialOperation : public TWebOperation {
public:
    class TLoginSocialResponse : public TInterfacedObjectADC, public ILoginSocialResponse {
        GRABWIRE_PERSIST_CLASS
    public:
        TLoginSocialResponse();
        QString GetLogin() override;
        QString GetPassword() override;
        QString GetMsg() override;

    private:
        QString Login() const { return LockedRead(*this, FLogin); }
        void SetLogin(const QString& AValue) { LockedWrite(*this, FLogin, AValue); }
        QString Password() const { return LockedRead(*this, FPassword); }
        void SetPassword(const QString& AValue) { LockedWrite(*this, FPassword, AValue); }
        QString Msg() const { return LockedRead(*this, FMsg); }
        void SetMsg(const QString& AValue) { LockedWrite(*this, FMsg, AValue); }

        QString FLogin;
        QString FPassword;
        QString FMsg;
    };

    TLoginSocialOperation(IPtr<IConfig> AConfig, const QString& AKey);
    IPtr<ILoginSocialResponse> Response() const;

protected:
    int DoExecute() override;

private:
    QString FKey;
    IPtr<TLoginSocialResponse> FResponse;
};

} // namespace grabwire
