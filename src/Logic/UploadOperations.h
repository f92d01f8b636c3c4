#pragma once

#include "Intf/LinksPresenter.h"
#include "Intf/Localizer.h"
#include "Intf/UploadHistory.h"
#include "Logic/WebOperation.h"

#include <QString>

namespace grabwire {

// The largest file a user who is not signed in may send, and the size above which a file for
// the service travels through its FTP intake.
constexpr int64_t GuestUploadLimit = 3145728;
constexpr int64_t IntakeThreshold = 1048576;
// Exit code of an upload refused before any connection: too large for a guest.
constexpr int UPLOAD_TOO_LARGE = 14;
// Exit code of an upload whose transfer failed (no connection, a broken one, an HTTP error).
constexpr int UPLOAD_NOT_SENT = -3;
// Exit code of a file set that could not be packed (the archiver failed); nothing was sent.
constexpr int UPLOAD_NOT_PACKED = -4;
// The text of a file set that could not be packed: the path's name and what failed.
constexpr int PackFailedText = 2040;
// Exit code of an upload whose answer named a link that is no web address (http or https);
// nothing of it is recorded, copied or shown.
constexpr int UPLOAD_LINK_REFUSED = -5;
// The reason of such an upload's failure: the link.
constexpr int LinkRefusedText = 2042;
// Exit code of an upload to a server whose host key or certificate was refused; nothing was
// sent, and Info tells why.
constexpr int UPLOAD_SERVER_REFUSED = -6;
// The message of an upload that went through but could not be recorded in the history: why.
constexpr int HistoryNotRecordedText = 2043;

// What an upload works with besides its request: the settings, the history it records into,
// the localizer whose language the form names, and the links window (may be empty: then no
// window is shown).
struct TUploadContext {
    IPtr<IConfig> Config;
    IPtr<IUploadHistory> History;
    IPtr<ILocalizer> Localizer;
    IPtr<ILinksPresenter> Links;
};

// The common part of the three upload operations: the upload protocol (UploadFile), the record
// in the history and the frame that always deletes the file it was given or built.
class TUploadOperation : public TWebOperation {
public:
    TUploadOperation(TUploadContext AContext, IPtr<IUploadFile> AFile);

    IPtr<IUploadFile> File() const { return FFile; }
    // No link at all once the answer named one that is no web address.
    QString GetResultURL() override;

    // Sends one prepared file to AFile's server and fills UploadResponse: 0 uploaded, -1 the
    // answer was no "<xml" document, -2 the service answered "error", -3 the transfer failed
    // (logged), -5 the answer named a link that is no web address, -6 the server's host key or
    // certificate was refused, 14 too large for a guest,
    // 1223 cancelled.
    int UploadFile(const IPtr<IUploadFile>& AFile);

protected:
    // Uploads FFile, puts the link on the clipboard, shows the links and records the upload; the
    // file at FFile's path when the frame starts is deleted whatever happens. A record that
    // cannot be written is logged and told once the operation has completed: the upload still
    // succeeded.
    int ExecuteFrame();
    void DoComplete(int AExitCode) override;
    // Records the finished upload; the file-set operation lists its files instead of the
    // archive.
    virtual void RecordUpload();
    void AddToHistory(const IPtr<IUploadFile>& AFile);
    // An empty AURL takes the link and the codes from UploadResponse.
    void AddFileToHistory(const QString& APath, const QString& AURL);

    TUploadContext FContext;
    IPtr<IUploadFile> FFile;
    // The answer named a link that is no web address: none of its links is offered.
    bool FLinkRefused = false;

private:
    int SendFile(const IPtr<IUploadFile>& AFile);
    QString HistoryThumb(const QString& APath);
    QString ThumbFolder() const;

    // Why the upload could not be recorded; empty when it was.
    QString FHistoryFailure;
};

// A captured picture, written to a temporary file by the send window.
class TUploadImageOperation : public TUploadOperation {
public:
    using TUploadOperation::TUploadOperation;

protected:
    int DoExecute() override;
};

// One prepared temporary file, such as the clipboard's text.
class TUploadFileOperation : public TUploadOperation {
public:
    using TUploadOperation::TUploadOperation;

protected:
    int DoExecute() override;
};

// Files and folders chosen by the user (several joined by CR), packed into one temporary zip
// archive, or, for the service to unpack, sent as one archive with "extract".
class TUploadFilesOperation : public TUploadOperation {
public:
    using TUploadOperation::TUploadOperation;

    // The link of the whole set: the response's URL up to its first blank.
    QString GetResultURL() override;

protected:
    int DoExecute() override;
    void RecordUpload() override;

    // The files on disk of the archive's file entries (AEntries, folder entries skipped), in
    // the archive's order, found from the paths the archive was packed from.
    static QStringList ArchiveFilesOnDisk(const QStringList& AEntries,
                                          const QStringList& AGivenPaths);

private:
    // The path that could not be packed and why; an empty reason when packing went through.
    struct TPackFailure {
        QString Path;
        QString Reason;
    };
    TPackFailure PrepareArchive(const QString& AArchive);

    QString FGivenPaths; // the paths as given
    // With "extract": the archive's files on disk, paired in this order with the service's links.
    QStringList FArchiveFiles;
};

} // namespace grabwire
