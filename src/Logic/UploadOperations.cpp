#include "Logic/UploadOperations.h"

#include "Classes/UploadHistory.h"
#include "Logic/PackToZip.h"
#include "Logic/ServerTrust.h"
#include "Logic/ServiceQueries.h"
#include "Platform/ClipboardText.h"
#include "Utils/FileUtils.h"
#include "Utils/ImageResize.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"
#include "Utils/ObjectPersist.h"
#include "Utils/Utils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QUuid>

#include <QHash>

#include <algorithm>

namespace grabwire {

namespace {

const QString kXmlStart = QStringLiteral("<xml");
const QString kCRLF2 = QStringLiteral("\r\n\r\n");
constexpr int kThumbBox = 100;
constexpr int kPackLevel = 5;

// Deletes files when the scope ends, whatever the way out.
class TFileRemover {
public:
    explicit TFileRemover(QStringList AFileNames)
        : FFileNames(std::move(AFileNames))
    {
    }
    ~TFileRemover()
    {
        for (const QString& name : FFileNames) {
            if (!name.isEmpty() && QFileInfo(name).isFile() && !QFile::remove(name)) {
                VxLog(QStringLiteral("Cannot delete the temporary file \"%1\"").arg(name));
            }
        }
    }
    TFileRemover(const TFileRemover&) = delete;
    TFileRemover& operator=(const TFileRemover&) = delete;

private:
    QStringList FFileNames;
};

// A braced new GUID, the name of every temporary file and thumbnail.
QString NewGuidName()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

// The extension with its dot, as the file name shows it (empty when it has none).
QString ExtensionOf(const QString& APath)
{
    const QString suffix = QFileInfo(APath).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

bool ContainsAny(const QString& AText, std::initializer_list<const char*> AWords)
{
    return std::any_of(AWords.begin(), AWords.end(), [&AText](const char* AWord) {
        return AText.contains(QLatin1String(AWord));
    });
}

int64_t SizeOfPath(const QString& APath)
{
    const QFileInfo info(APath);
    if (info.isDir()) {
        return FolderSize(APath);
    }
    return std::max<int64_t>(FileSizeOf(APath), 0);
}

// The first link of the answer that is no web address; empty when all are. The set's first
// line carries a note after its link, and each further line is one file's link.
QString RefusedLinkOf(TUploadResponse& AResponse)
{
    QStringList links;
    for (const QString& line : AResponse.GetURL().split(u'\n')) {
        links << line.trimmed().section(u' ', 0, 0);
    }
    links << AResponse.GetMessageURL().trimmed() << AResponse.GetQRCode().trimmed();
    for (const QString& link : links) {
        if (!link.isEmpty() && !IsWebAddress(link)) {
            return link;
        }
    }
    return {};
}

TFormField TextField(const char* AName, const QString& AValue, bool AUtf8)
{
    TFormField field;
    field.Name = QLatin1String(AName);
    field.Value = AValue.toUtf8();
    if (AUtf8) {
        field.ContentType = QStringLiteral("text/plain");
        field.Charset = QStringLiteral("utf-8");
        field.TransferEncoding = QStringLiteral("8bit");
    }
    return field;
}

} // namespace

// --- the upload protocol ------------------------------------------------------------------

TUploadOperation::TUploadOperation(TUploadContext AContext, IPtr<IUploadFile> AFile)
    : TWebOperation(AContext.Config)
    , FContext(std::move(AContext))
    , FFile(std::move(AFile))
{
    FUploadServer = FFile->GetServer();
    SetName(StrLib(64));
}

int TUploadOperation::UploadFile(const IPtr<IUploadFile>& AFile)
{
    try {
        return SendFile(AFile);
    } catch (const EServerIdentityError& E) {
        if (WasCancelled()) {
            return ERROR_CANCELLED;
        }
        VxLogException(E, QStringLiteral(" TWebOperation.UploadFile "));
        SetInfo(IdentityRefusalText(E, *FConfig));
        return UPLOAD_SERVER_REFUSED;
    } catch (const EWebClientError& E) {
        // Cancel closes the connections, which makes the running transfer fail: that is the
        // cancellation, not a failure.
        if (WasCancelled()) {
            return ERROR_CANCELLED;
        }
        // The transfer's own words ("Couldn't connect to server") are for the log; the user
        // is told that the upload failed.
        VxLogException(E, QStringLiteral(" TWebOperation.UploadFile "));
        SetInfo(QString());
        return UPLOAD_NOT_SENT;
    }
}

int TUploadOperation::SendFile(const IPtr<IUploadFile>& AFile)
{
    if (WasCancelled()) {
        return ERROR_CANCELLED;
    }
    const QString filePath = AFile->GetFilePath();
    const int64_t size = FileSizeOf(filePath);
    if (size > GuestUploadLimit && !FConfig->GetGRWUserActive()) {
        SetInfo(StrLib(96));
        return UPLOAD_TOO_LARGE;
    }
    const IPtr<IUploadServer> server = AFile->GetServer();
    QString intakeName;
    if (server->GetName().compare(QStringLiteral("Grabwire"), Qt::CaseInsensitive) == 0
        && server->GetKind() == ustHTTP && size > IntakeThreshold) {
        FUploadServer = FConfig->GetUploadServers()->GrabwireFTPServer();
        PrepareFTP();
        if (WasCancelled()) {
            return ERROR_CANCELLED;
        }
        // PrepareFTP entered the intake folder, so the file is stored there under its bare name
        // and the form names it with the folder.
        const QString bareName
            = QStringLiteral("clip%1.uploaded2").arg(QRandomGenerator::global()->bounded(10000000));
        if (FTPConnected()) {
            FTPClient().Put(filePath, bareName);
            intakeName = FUploadServer->GetPath() + bareName;
        }
        FUploadServer = server;
        PrepareHTTP();
    } else {
        PrepareClients();
    }
    if (WasCancelled()) {
        return ERROR_CANCELLED;
    }
    if (IsFileServerKind(FUploadServer->GetKind())) {
        const QString remoteName = QStringLiteral("clip-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"))
            + ExtensionOf(AFile->GetOrigName());
        if (FTPConnected()) {
            FTPClient().Put(filePath, remoteName);
        }
        Response().SetURL(IncludeSuffix(FUploadServer->GetBaseURL(), QStringLiteral("/"))
                          + remoteName);
        return 0;
    }

    std::vector<TFormField> fields;
    fields.push_back(TextField(
        "language", FContext.Localizer ? FContext.Localizer->LanguageName() : QString(), false));
    fields.push_back(TextField("mode", QStringLiteral("upload"), false));
    fields.push_back(TextField("title", AFile->GetCaption(), true));
    fields.push_back(TextField("folder", AFile->GetFolder(), true));
    if (AFile->GetExpire() > 0) {
        fields.push_back(TextField("expire", QString::number(AFile->GetExpire()), false));
    }
    if (AFile->GetNeedExtract()) {
        fields.push_back(TextField("extract", QStringLiteral("1"), false));
    }
    if (!AFile->GetPassword().isEmpty()) {
        fields.push_back(TextField("password", AFile->GetPassword(), true));
    }
    fields.push_back(TextField("orig_file", AFile->GetOrigName(), false));
    if (!intakeName.isEmpty()) {
        fields.push_back(TextField("ftp_file", intakeName, false));
    } else {
        TFormField file;
        file.Name = QStringLiteral("file");
        file.FilePath = filePath;
        file.FileName = QFileInfo(filePath).fileName();
        file.ContentType = AFile->GetFileTypeStr();
        fields.push_back(std::move(file));
    }
    QString answer
        = DecodeAnswer(HTTPClient().PostMultipart(server->GetBaseURL() + server->GetURL(), fields));
    answer.remove(QChar(0));
    VxLog(QStringLiteral("TWebOperation.UploadFile.Response: \r\n")
          + AnswerForLog(MaskSecrets(answer)));
    if (WasCancelled()) {
        return ERROR_CANCELLED;
    }
    if (!answer.startsWith(kXmlStart)) {
        VxLog(QStringLiteral("TWebOperation.UploadFile: the upload of user \"%1\" was refused")
                  .arg(server->GetUserName()));
        SetInfo(AnswerForLog(answer));
        return -1;
    }
    TObjectPersist::FromXMLString(&Response(), answer);
    if (Response().GetURL().compare(QStringLiteral("error"), Qt::CaseInsensitive) == 0) {
        SetInfo(Response().GetMessageStr());
        return -2;
    }
    // The links go to the clipboard, the history and the browser: a "file:" or "javascript:"
    // link there would let the answer reach into the user's desktop.
    if (const QString refused = RefusedLinkOf(Response()); !refused.isEmpty()) {
        VxLog(QStringLiteral("TWebOperation.UploadFile: the answer's link \"%1\" is no web "
                             "address; the upload is not kept")
                  .arg(refused.left(200)));
        FLinkRefused = true;
        SetInfo(StrLibFormat(LinkRefusedText, {refused.left(100)}));
        return UPLOAD_LINK_REFUSED;
    }
    FConfig->SetUploadFolders(Response().GetFolders());
    if (WasCancelled()) {
        return ERROR_CANCELLED;
    }
    const QString qrCode = Response().GetQRCode();
    if (!qrCode.isEmpty()) {
        try {
            QImage picture;
            // Wherever the answer points, the account's credentials do not go with it.
            if (!picture.loadFromData(FetchPicture(qrCode))) {
                throw EConvertError(
                    QStringLiteral("The QR code picture of \"%1\" cannot be read").arg(qrCode));
            }
            Response().SetQRCodeImg(picture);
        } catch (const std::exception& E) {
            VxLogException(E, QStringLiteral(" TWebOperation.UploadFile.GetQRCode "));
        }
    }
    return 0;
}

QString TUploadOperation::GetResultURL()
{
    return FLinkRefused ? QString() : TWebOperation::GetResultURL();
}

// --- the common frame ---------------------------------------------------------------------

int TUploadOperation::ExecuteFrame()
{
    const TFileRemover remover({FFile->GetFilePath()});
    const int result = UploadFile(FFile);
    if (result != 0) {
        const QString reason = Info();
        SetInfo(reason.isEmpty() ? StrLib(83) : StrLib(83) + kCRLF2 + reason);
        return result;
    }
    SetName(StrLib(73));
    // The link reaches the user before anything is written here: a full disk must not cost it.
    const QString url = Response().GetURL();
    if (!url.isEmpty()) {
        SetClipboardText(url);
    }
    const QString message = Response().GetMessageStr();
    SetInfo(message.isEmpty() ? StrLib(80) : StrLib(80) + kCRLF2 + message);
    if (!FConfig->GetSilentMode() && FContext.Links) {
        const IPtr<IUploadResponse> response = UploadResponse();
        const IPtr<ILinksPresenter> links = FContext.Links;
        Synchronize([&links, &response] { links->ShowLinks(response); });
    }
    try {
        RecordUpload();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TUploadOperation.RecordUpload "));
        FHistoryFailure = StrLibFormat(HistoryNotRecordedText, {ExceptionMessage(E)});
    }
    return 0;
}

void TUploadOperation::DoComplete(int AExitCode)
{
    TWebOperation::DoComplete(AExitCode);
    // After the success, as a message of its own, so the success's balloon and its link come
    // first.
    if (!FHistoryFailure.isEmpty()) {
        ReportError(QStringLiteral("History"), FHistoryFailure);
    }
}

void TUploadOperation::RecordUpload()
{
    AddToHistory(FFile);
}

void TUploadOperation::AddToHistory(const IPtr<IUploadFile>& AFile)
{
    if (!FContext.History) {
        return;
    }
    const QString paths = AFile->GetFilePath();
    if (!(AFile->GetNeedExtract() && paths.contains(u'\r'))) {
        AddFileToHistory(paths, {});
        return;
    }
    const QString url = Response().GetURL();
    QString links = url;
    links.remove(0, links.indexOf(u'\n') + 1);
    const QStringList list = paths.split(u'\r');
    int64_t total = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString link = links;
        if (i + 1 < list.size()) {
            const qsizetype lf = links.indexOf(u'\n');
            link = lf < 0 ? links : links.left(lf);
            links = lf < 0 ? QString() : links.mid(lf + 1);
        }
        total += SizeOfPath(list[i]);
        AddFileToHistory(list[i], link);
    }
    const qsizetype blank = url.indexOf(u' ');
    FContext.History->AddUpload(Now(), blank < 0 ? url : url.left(blank),
                                QStringLiteral("_Group.png"), {}, {}, total);
}

QString TUploadOperation::HistoryThumb(const QString& APath)
{
    const QString ext = ExtensionOf(APath).toLower();
    if (ContainsAny(ext, {"zip", "rar", "7z", "tar", "arj", "ace", "lha", "uha", "tgz"})) {
        return QStringLiteral("_Arch.png");
    }
    if (ext.contains(QLatin1String("txt"))) {
        return QStringLiteral("_Text.png");
    }
    if (ContainsAny(ext, {"bmp", "png", "jpg", "jpeg", "gif"})) {
        QImage picture;
        if (picture.load(APath)) {
            const QString folder = ThumbFolder();
            MakePrivateFolder(folder);
            QString name = NewGuidName() + QStringLiteral(".png");
            if (ResizeToBox(picture, kThumbBox, kThumbBox).save(folder + name, "PNG")) {
                RestrictToOwner(folder + name);
                return name;
            }
            VxLog(QStringLiteral("Cannot write the thumbnail \"%1\"").arg(folder + name));
        } else {
            VxLog(QStringLiteral("Cannot read the picture \"%1\" for a thumbnail").arg(APath));
        }
    }
    return QStringLiteral("_Other.png");
}

QString TUploadOperation::ThumbFolder() const
{
    // The thumbnails lie beside the history file.
    const auto* history = dynamic_cast<TUploadHistory*>(FContext.History.get());
    return history ? history->HistoryFolder()
                   : IncludeSuffix(FConfig->GetPathAppData(), QStringLiteral("/"))
            + QStringLiteral("History/");
}

void TUploadOperation::AddFileToHistory(const QString& APath, const QString& AURL)
{
    const int64_t size = SizeOfPath(APath);
    const QString thumb = HistoryThumb(APath);
    const QString name = QFileInfo(APath).fileName();
    try {
        if (AURL.isEmpty()) {
            FContext.History->AddResponse(UploadResponse(), thumb, Now(), {}, name, size);
        } else {
            FContext.History->AddUpload(Now(), AURL, thumb, {}, name, size);
        }
    } catch (...) {
        // A thumbnail of our own that no entry names is only clutter.
        if (thumb.startsWith(u'{')) {
            QFile::remove(ThumbFolder() + thumb);
        }
        throw;
    }
}

// --- the three operations -----------------------------------------------------------------

int TUploadImageOperation::DoExecute()
{
    SetInfo(StrLib(371));
    Update();
    return ExecuteFrame();
}

int TUploadFileOperation::DoExecute()
{
    return ExecuteFrame();
}

QString TUploadFilesOperation::GetResultURL()
{
    if (FLinkRefused) {
        return {};
    }
    const QString url = Response().GetURL();
    const qsizetype blank = url.indexOf(u' ');
    if (blank >= 0) {
        const QString link = url.left(blank);
        return IsWebAddress(link) ? link : QString();
    }
    return TUploadOperation::GetResultURL();
}

int TUploadFilesOperation::DoExecute()
{
    FGivenPaths = FFile->GetFilePath();
    const QString tempFolder = IncludeSuffix(FConfig->GetPathTemp(), QStringLiteral("/"));
    QDir().mkpath(tempFolder);
    // With "extract" the archive takes the last path's extension; a path without one (a folder)
    // gives ".zip", which the archiver would add to a name without an extension anyway.
    const QString extension = FFile->GetNeedExtract() ? ExtensionOf(FGivenPaths) : QString();
    const QString archive
        = tempFolder + NewGuidName() + (extension.isEmpty() ? QStringLiteral(".zip") : extension);
    // The archive, and the half-written file an archiver that had to be killed leaves beside it.
    const TFileRemover remover({archive, archive + QStringLiteral(".tmp")});
    const TPackFailure failure = PrepareArchive(archive);
    if (!failure.Reason.isEmpty() && !WasCancelled()) {
        // Nothing is sent: the archive is missing or incomplete.
        SetInfo(
            StrLib(83) + kCRLF2
            + StrLibFormat(PackFailedText, {QFileInfo(failure.Path).fileName(), failure.Reason}));
        return UPLOAD_NOT_PACKED;
    }
    return ExecuteFrame();
}

TUploadFilesOperation::TPackFailure TUploadFilesOperation::PrepareArchive(const QString& AArchive)
{
    const QString& archive = AArchive;
    const bool extract = FFile->GetNeedExtract();
    // For an FTP destination the archive itself carries the password; the service gets it in
    // the form instead.
    const QString password
        = IsFileServerKind(FUploadServer->GetKind()) ? FFile->GetPassword() : QString();
    const auto cancelled = [this] { return WasCancelled(); };
    TPackFailure failure;
    // What cannot be read is refused before it is packed, naming the user's file: the archiver
    // would skip it or, for a pipe or a device, never end.
    const auto refused = [&failure](const QString& APath) {
        QString reason = UnreadableReason(APath);
        if (reason.isEmpty()) {
            return false;
        }
        VxLog(QStringLiteral("Cannot send \"%1\": %2").arg(APath, reason));
        failure = {APath, std::move(reason)};
        return true;
    };
    // Packs one path; the first failure ends the packing.
    const auto pack = [&](const QString& APath) {
        if (!failure.Reason.isEmpty() || refused(APath)) {
            return;
        }
        QString error;
        // A cancel stops the archiver too; the frame then ends the upload as cancelled.
        if (!PackToZip(archive, APath, kPackLevel, password, cancelled, &error)
            && !WasCancelled()) {
            failure = {APath, error};
        }
    };

    FArchiveFiles.clear();
    if (FGivenPaths.contains(u'\r')) {
        SetInfo(StrLib(388));
        Update();
        const QStringList paths = FGivenPaths.split(u'\r');
        for (qsizetype i = 0; i + 1 < paths.size(); ++i) {
            if (WasCancelled()) {
                break;
            }
            pack(paths[i]);
        }
        if (!paths.last().isEmpty()) {
            pack(paths.last());
        }
        FFile->SetOrigName(QStringLiteral("clip.zip"));
        if (extract && failure.Reason.isEmpty()) {
            FArchiveFiles = ArchiveFilesOnDisk(ZipEntryNames(archive), paths);
        }
    } else {
        const QString path = FGivenPaths.trimmed();
        SetInfo(StrLib(389));
        Update();
        const QFileInfo info(path);
        if (!extract || !info.isFile()) {
            pack(path);
        } else if (!refused(path)) {
            QFile::remove(archive);
            QFile source(path);
            if (!source.copy(archive)) {
                failure = {path,
                           QStringLiteral("cannot copy it to \"%1\": %2")
                               .arg(archive, source.errorString())};
                VxLog(QStringLiteral("Cannot copy \"%1\" to \"%2\"").arg(path, archive));
            } else {
                RestrictToOwner(archive);
            }
        }
        FFile->SetOrigName(extract ? info.fileName() : info.fileName() + QStringLiteral(".zip"));
    }
    FFile->SetFilePath(archive);
    if (failure.Reason.isEmpty()) {
        SetInfo(StrLib(390));
        Update();
    }
    return failure;
}

QStringList TUploadFilesOperation::ArchiveFilesOnDisk(const QStringList& AEntries,
                                                      const QStringList& AGivenPaths)
{
    // The archiver stores each given path under its last part: a file by its name, a folder's
    // files below the folder's name.
    QHash<QString, QString> givenByName;
    for (const QString& given : AGivenPaths) {
        const QString clean = QDir::cleanPath(given.trimmed());
        if (!clean.isEmpty()) {
            givenByName.insert(QFileInfo(clean).fileName(), clean);
        }
    }
    QStringList files;
    for (const QString& entry : AEntries) {
        if (entry.endsWith(u'/')) {
            continue; // a folder of its own; the service publishes files only
        }
        const qsizetype slash = entry.indexOf(u'/');
        const QString top = slash < 0 ? entry : entry.left(slash);
        const auto given = givenByName.constFind(top);
        if (given == givenByName.constEnd()) {
            files << entry;
        } else {
            files << (slash < 0 ? *given : *given + entry.mid(slash));
        }
    }
    return files;
}

void TUploadFilesOperation::RecordUpload()
{
    if (!FFile->GetNeedExtract()) {
        AddToHistory(FFile);
        return;
    }
    // The history lists the files themselves, as the service published them: one link per
    // file of the archive, in the archive's order; the archive stays the file the frame deletes.
    const QString archive = FFile->GetFilePath();
    FFile->SetFilePath(FArchiveFiles.isEmpty() ? FGivenPaths : FArchiveFiles.join(u'\r'));
    struct TRestore {
        IUploadFile& File;
        const QString& Path;
        ~TRestore() { File.SetFilePath(Path); }
    } restore{*FFile, archive};
    AddToHistory(FFile);
}

} // namespace grabwire
