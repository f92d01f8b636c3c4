#pragma once

#include "Classes/Base.h"
#include "Intf/UploadRequest.h"

namespace grabwire {

// An upload request. It carries no lock: it is filled before it is queued and then belongs to
// its operation.
class TCustomUpload : public TInterfacedObjectADC, public virtual ICustomUpload {
public:
    TCustomUpload(IPtr<IUploadServer> AServer, const QString& ACaption, const QString& AFileType,
                  int32_t AExpire, const QString& AFolder, const QString& APassword);

    QString GetCaption() override { return FCaption; }
    void SetCaption(const QString& AValue) { FCaption = AValue; }
    QString GetFileTypeStr() override { return FFileTypeStr; }
    void SetFileTypeStr(const QString& AValue) { FFileTypeStr = AValue; }
    IPtr<IUploadServer> GetServer() override { return FServer; }
    void SetServer(IPtr<IUploadServer> AValue) { FServer = std::move(AValue); }
    QString GetFolder() override { return FFolder; }
    void SetFolder(const QString& AValue) { FFolder = AValue; }
    int32_t GetExpire() override { return FExpire; }
    void SetExpire(int32_t AValue) { FExpire = AValue; }
    QString GetPassword() override { return FPassword; }
    void SetPassword(const QString& AValue) { FPassword = AValue; }

private:
    QString FFileTypeStr;
    QString FCaption;
    IPtr<IUploadServer> FServer;
    QString FFolder;
    int32_t FExpire;
    QString FPassword;
};

class TUploadFile : public TCustomUpload, public IUploadFile {
public:
    TUploadFile(IPtr<IUploadServer> AServer, const QString& ACaption, const QString& AFilePath,
                const QString& AFileType, const QString& AOrigName, int32_t AExpire,
                const QString& AFolder, const QString& APassword);

    QString GetFilePath() override { return FFilePath; }
    void SetFilePath(const QString& AValue) override { FFilePath = AValue; }
    bool GetNeedExtract() override { return FNeedExtract; }
    void SetNeedExtract(bool AValue) override { FNeedExtract = AValue; }
    QString GetOrigName() override { return FOrigName; }
    void SetOrigName(const QString& AValue) override { FOrigName = AValue; }

private:
    QString FFilePath;
    bool FNeedExtract = false;
    QString FOrigName;
};

// The service's answer to an upload, read from its "xml" document by the serializer.
class TUploadResponse : public TInterfacedObjectADC, public IUploadResponse {
    GRABWIRE_PERSIST_CLASS
public:
    TUploadResponse();

    QString GetCode() override { return FCode; }
    QImage GetQRCodeImg() override { return FQRCodeImg; }
    void SetQRCodeImg(const QImage& AValue) { FQRCodeImg = AValue; }
    QString GetQRCode() override { return FQRCode; }
    QString GetCodeTemplates() override { return FCodeTemplates; }
    QString GetFolders() override { return FFolders; }
    QString GetHistory() override { return FHistory; }
    QString GetMessageStr() override { return FMessageStr; }
    QString GetMessageURL() override { return FMessageURL; }
    QString GetURL() override { return FURL; }
    void SetURL(const QString& AValue) override { FURL = AValue; }
    QString GetSocialURL() override { return FSocialURL; }
    QString GetVersion() override { return FVersion; }

private:
    // The serializer reads and writes through these.
    QString Code() const { return FCode; }
    void SetCode(const QString& AValue) { FCode = AValue; }
    QString CodeTemplates() const { return FCodeTemplates; }
    void SetCodeTemplates(const QString& AValue) { FCodeTemplates = AValue; }
    QString Folders() const { return FFolders; }
    void SetFolders(const QString& AValue) { FFolders = AValue; }
    QString History() const { return FHistory; }
    void SetHistory(const QString& AValue) { FHistory = AValue; }
    QString MessageStr() const { return FMessageStr; }
    void SetMessageStr(const QString& AValue) { FMessageStr = AValue; }
    QString MessageURL() const { return FMessageURL; }
    void SetMessageURL(const QString& AValue) { FMessageURL = AValue; }
    QString URL() const { return FURL; }
    void SetURLValue(const QString& AValue) { FURL = AValue; }
    QString Version() const { return FVersion; }
    void SetVersion(const QString& AValue) { FVersion = AValue; }
    QString QRCode() const { return FQRCode; }
    void SetQRCode(const QString& AValue) { FQRCode = AValue; }
    QString SocialURL() const { return FSocialURL; }
    void SetSocialURL(const QString& AValue) { FSocialURL = AValue; }

    QString FCode;
    QString FCodeTemplates;
    QString FFolders;
    QString FHistory;
    QString FMessageStr;
    QString FMessageURL;
    QString FURL;
    QString FVersion;
    QString FQRCode;
    QImage FQRCodeImg;
    QString FSocialURL;
};

} // namespace grabwire
