#pragma once

#include "Classes/Base.h"
#include "Intf/UploadHistory.h"

namespace grabwire {

// The most entries the history keeps; older ones leave with their thumbnails.
constexpr int32_t MaxHistoryCount = 1000;

// One entry of the upload history, owned by the list.
class TUploadHistoryRec : public TInterfacedObjectADC, public IUploadHistoryRec {
    GRABWIRE_PERSIST_CLASS
public:
    // The form the history reader fills.
    TUploadHistoryRec();
    TUploadHistoryRec(TDateTime ADateTime, const QString& AUrl, const QString& ACodeHTML,
                      const QString& AForum, const QString& ABlog, const QString& AIM,
                      const QString& AWiki, const QString& AThumb, const QString& AQRCode,
                      const QString& AOrigName, int64_t ASize);

    QString GetURL() override { return URL(); }
    QString GetCodeHTML() override { return CodeHTML(); }
    QString GetCodeForum() override { return CodeForum(); }
    QString GetCodeIM() override { return CodeIM(); }
    QString GetCodeWiki() override { return CodeWiki(); }
    QString GetCodeBlog() override { return CodeBlog(); }
    TDateTime GetDateTime() override { return DateTime(); }
    QString GetThumb() override { return Thumb(); }
    QString GetQRCode() override { return QRCode(); }
    QString GetOrigName() override { return OrigName(); }
    int64_t GetSize() override { return Size(); }

    QString URL() const { return LockedRead(*this, FURL); }
    void SetURL(const QString& AValue) { LockedWrite(*this, FURL, AValue); }
    QString CodeHTML() const { return LockedRead(*this, FCodeHTML); }
    void SetCodeHTML(const QString& AValue) { LockedWrite(*this, FCodeHTML, AValue); }
    QString CodeForum() const { return LockedRead(*this, FCodeForum); }
    void SetCodeForum(const QString& AValue) { LockedWrite(*this, FCodeForum, AValue); }
    QString CodeIM() const { return LockedRead(*this, FCodeIM); }
    void SetCodeIM(const QString& AValue) { LockedWrite(*this, FCodeIM, AValue); }
    QString CodeWiki() const { return LockedRead(*this, FCodeWiki); }
    void SetCodeWiki(const QString& AValue) { LockedWrite(*this, FCodeWiki, AValue); }
    QString CodeBlog() const { return LockedRead(*this, FCodeBlog); }
    void SetCodeBlog(const QString& AValue) { LockedWrite(*this, FCodeBlog, AValue); }
    TDateTime DateTime() const;
    void SetDateTime(TDateTime AValue);
    // "yyyy-mm-dd hh:nn"; a text of another form reads as the moment 0.
    QString DateTimeStr() const;
    void SetDateTimeStr(const QString& AValue);
    QString Thumb() const { return LockedRead(*this, FThumb); }
    void SetThumb(const QString& AValue) { LockedWrite(*this, FThumb, AValue); }
    QString QRCode() const { return LockedRead(*this, FQRCode); }
    void SetQRCode(const QString& AValue) { LockedWrite(*this, FQRCode, AValue); }
    QString OrigName() const { return LockedRead(*this, FOrigName); }
    void SetOrigName(const QString& AValue) { LockedWrite(*this, FOrigName, AValue); }
    int64_t Size() const;
    void SetSize(int64_t AValue);

private:
    QString FCodeBlog;
    QString FCodeForum;
    QString FCodeHTML;
    QString FCodeIM;
    QString FCodeWiki;
    TDateTime FDateTime = 0;
    QString FOrigName;
    QString FQRCode;
    int64_t FSize = 0;
    QString FURL;
    QString FThumb;
};

// The four embedding codes (blog, forum, instant messenger, wiki) of the service's code-template
// text, after its "&gt;", "&lt;" and "&quot;" escapes were turned back.
struct TEmbeddingCodes {
    QString Blog;
    QString Forum;
    QString IM;
    QString Wiki;
};
TEmbeddingCodes SplitCodeTemplates(const QString& ACodeTemplates);

// The upload history: newest first, kept in "UploadHistory.xml" in the folder "History/" of the
// program data folder, beside the thumbnails.
class TUploadHistory : public TInterfacedObjectList<TUploadHistoryRec>, public IUploadHistory {
    GRABWIRE_PERSIST_CLASS
public:
    // APathAppData: the settings' program data folder (with its trailing "/").
    explicit TUploadHistory(const QString& APathAppData, bool AOwnsObjects = true,
                            bool AAutoDestroy = true);

    IPtr<IUploadHistoryRec> Items(int32_t AIndex) override;
    IPtr<IUploadHistoryRec> Add(TDateTime ADateTime, const QString& AUrl, const QString& ACodeHTML,
                                const QString& AForum, const QString& ABlog, const QString& AIM,
                                const QString& AWiki, const QString& AThumb, const QString& AQRCode,
                                const QString& AOrigName, int64_t ASize) override;
    IPtr<IUploadHistoryRec> AddUpload(TDateTime ADateTime, const QString& AUrl,
                                      const QString& AThumb, const QString& AQRCode,
                                      const QString& AOrigName, int64_t ASize) override;
    IPtr<IUploadHistoryRec> AddResponse(IPtr<IUploadResponse> AResponse, const QString& AThumb,
                                        TDateTime ADateTime, const QString& AQRCode,
                                        const QString& AOrigName, int64_t ASize) override;
    // Reads the file; a missing file leaves the list as it is. A file that cannot be read is
    // moved aside (a ".bad-" name with the time) so that the next Save cannot overwrite it.
    void Load() override;
    // Replaces the file atomically.
    void Save() override;

    // Puts a new entry first, drops the entries past the limit and saves.
    TUploadHistoryRec* Insert(TDateTime ADateTime, const QString& AUrl, const QString& ACodeHTML,
                              const QString& AForum, const QString& ABlog, const QString& AIM,
                              const QString& AWiki, const QString& AThumb, const QString& AQRCode,
                              const QString& AOrigName, int64_t ASize);
    // Removes and frees an entry and deletes its thumbnail; an index outside the list is
    // ignored. Does not save.
    void Delete(int32_t AIndex);

    // The history folder (with its trailing "/") and file.
    QString HistoryFolder() const { return FHistoryFolder; }
    QString FileName() const { return FFileName; }

private:
    void RemoveAt(int32_t AIndex);
    void MoveAside(const std::exception& AReason);

    QString FHistoryFolder;
    QString FFileName; // empty until the first Load
};

} // namespace grabwire
