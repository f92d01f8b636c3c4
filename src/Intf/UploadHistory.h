#pragma once

#include "Intf/Base.h"
#include "Intf/UploadRequest.h"
#include "Utils/DateTime.h"

#include <QString>

#include <cstdint>

namespace grabwire {

// One finished upload as the history keeps it.
class IUploadHistoryRec : public virtual IInterface {
public:
    static constexpr const char* IID = "{1180D26D-2D30-4021-B4DA-D247191FBF37}";
    virtual QString GetURL() = 0;
    virtual QString GetCodeHTML() = 0;
    virtual QString GetCodeForum() = 0;
    virtual QString GetCodeIM() = 0;
    virtual QString GetCodeWiki() = 0;
    virtual QString GetCodeBlog() = 0;
    virtual TDateTime GetDateTime() = 0;
    // File name of the thumbnail inside the history folder.
    virtual QString GetThumb() = 0;
    virtual QString GetQRCode() = 0;
    virtual QString GetOrigName() = 0;
    virtual int64_t GetSize() = 0;
};

// The upload history, newest first, at most 1000 entries; every addition rewrites its file.
class IUploadHistory : public virtual IObjectList {
public:
    static constexpr const char* IID = "{791F6FF0-CA94-4B8D-9C87-128E6395246E}";
    virtual IPtr<IUploadHistoryRec> Items(int32_t AIndex) = 0;
    virtual IPtr<IUploadHistoryRec>
    Add(TDateTime ADateTime, const QString& AUrl, const QString& ACodeHTML, const QString& AForum,
        const QString& ABlog, const QString& AIM, const QString& AWiki, const QString& AThumb,
        const QString& AQRCode, const QString& AOrigName, int64_t ASize)
        = 0;
    // An entry without embedding codes.
    virtual IPtr<IUploadHistoryRec> AddUpload(TDateTime ADateTime, const QString& AUrl,
                                              const QString& AThumb, const QString& AQRCode,
                                              const QString& AOrigName, int64_t ASize)
        = 0;
    // An entry with the link and the embedding codes of the service's answer.
    virtual IPtr<IUploadHistoryRec>
    AddResponse(IPtr<IUploadResponse> AResponse, const QString& AThumb, TDateTime ADateTime,
                const QString& AQRCode, const QString& AOrigName, int64_t ASize)
        = 0;
    virtual void Load() = 0;
    virtual void Save() = 0;
};

} // namespace grabwire
