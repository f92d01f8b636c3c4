#pragma once

#include "Intf/Upload.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace grabwire {

// What to send where: filled before the upload is queued and then used by its operation only.
class ICustomUpload : public virtual IInterface {
public:
    static constexpr const char* IID = "{69362687-F792-4964-ACB6-EEC503B18C5C}";
    virtual QString GetCaption() = 0;
    virtual QString GetFileTypeStr() = 0;
    virtual IPtr<IUploadServer> GetServer() = 0;
    virtual QString GetFolder() = 0;
    virtual int32_t GetExpire() = 0;
    virtual QString GetPassword() = 0;
};

class IUploadFile : public virtual ICustomUpload {
public:
    static constexpr const char* IID = "{B3E0CC91-3270-43FA-98ED-D4508C7078D2}";
    // One path, or several joined by CR.
    virtual QString GetFilePath() = 0;
    virtual void SetFilePath(const QString& AValue) = 0;
    virtual bool GetNeedExtract() = 0;
    virtual void SetNeedExtract(bool AValue) = 0;
    virtual QString GetOrigName() = 0;
    virtual void SetOrigName(const QString& AValue) = 0;
};

// What the service answered: written by one operation before it completes, read afterwards.
class IUploadResponse : public virtual IInterface {
public:
    static constexpr const char* IID = "{E986A16B-48A4-46B4-BA16-2EA6594047DE}";
    virtual QString GetCode() = 0;
    virtual QImage GetQRCodeImg() = 0;
    virtual QString GetQRCode() = 0;
    virtual QString GetCodeTemplates() = 0;
    virtual QString GetFolders() = 0;
    virtual QString GetHistory() = 0;
    virtual QString GetMessageStr() = 0;
    virtual QString GetMessageURL() = 0;
    virtual QString GetURL() = 0;
    virtual void SetURL(const QString& AValue) = 0;
    virtual QString GetSocialURL() = 0;
    virtual QString GetVersion() = 0;
};

} // namespace grabwire
