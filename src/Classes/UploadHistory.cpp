/*
 * Keeps the list of past uploads in memory and in an XML file, newest first and limited in length.
 * The Add functions all end in Insert, which puts the entry in front, trims the tail and saves,
 * while Delete leaves saving to the caller. Removing an entry also deletes its thumbnail if the
 * name passes IsOwnThumb. Load should run before the first Insert or Save, since Save writes just
 * the list in memory over the stored file. The list methods nest under one lock per list, which
 * must therefore be re-entrant.
 */
#include "Classes/UploadHistory.h"

#include "Utils/Exceptions.h"
#include "Utils/FileUtils.h"
#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"
#include "Utils/Utils.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace grabwire {

namespace {

// All fields of an entry share the parent name "HistoryItem" and differ only in AName and the
// default text.
TPersistValueAttribute HistoryElement(const char* AName, const char* ADefault = "")
{
    return TPersistValueAttribute(1, 0, 0, QStringLiteral("HistoryItem"), QLatin1String(AName),
                                  QLatin1String(ADefault), false);
}

// Works on its own copy of the text. Matching ignores case, so "&GT;" is turned back too; "&amp;"
// is left as it stands.
QString Unescaped(QString AText)
{
    return AText.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive)
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive)
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
}

// One step of the code-template walk: the code after the next label, and the rest after it.
QString NextCode(QString& AText)
{
    // For "L1||aa" + tab + line break + "L2||bb", this cuts "L1||", the code is "aa" and "L2||bb"
    // remains for the next call.
    const qsizetype bars = AText.indexOf(QStringLiteral("||"));
    if (bars >= 0) {
        AText.remove(0, bars + 2);
    }
    const qsizetype tab = AText.indexOf(u'\t');
    // The last code needs no closing tab: the whole rest is the code, and AText is not consumed.
    if (tab < 0) {
        return AText;
    }
    QString code = AText.left(tab);
    // The tab and the line break that follows it.
    AText.remove(0, tab + 2);
    // Only one character is cut after the tab. With a two-character line break the leftover stands
    // before the next label, and the next call removes it together with that label.
    return code;
}

// Only the thumbnails the history made itself are ever deleted: a plain file name inside the
// history folder, not one of the shared icons ("_Arch.png", "_Group.png", ...).
bool IsOwnThumb(const QString& AThumb)
{
    // The name may come from the history file, so both kinds of slash are refused whatever the
    // platform. An empty name, "." and ".." would point at a folder and not at a thumbnail.
    return !AThumb.isEmpty() && !AThumb.startsWith(u'_') && !AThumb.contains(u'/')
        && !AThumb.contains(u'\\') && AThumb != QStringLiteral(".")
        && AThumb != QStringLiteral("..");
}

} // namespace

TEmbeddingCodes SplitCodeTemplates(const QString& ACodeTemplates)
{
    // The escapes are turned back before the split, so the codes hold real markup.
    QString text = Unescaped(ACodeTemplates);
    TEmbeddingCodes codes;
    // The text has a fixed order, blog, forum, messenger, wiki, and the labels are skipped unread.
    // Each call shortens the text, so these lines must not be reordered.
    codes.Blog = NextCode(text);
    codes.Forum = NextCode(text);
    codes.IM = NextCode(text);
    codes.Wiki = NextCode(text);
    return codes;
}

// --- TUploadHistoryRec --------------------------------------------------------------------

TUploadHistoryRec::TUploadHistoryRec()
{
    TObjectPersist::SetDefault(this);
}

// AForum comes before ABlog here, while TEmbeddingCodes has them the other way round. Nearly all
// parameters are strings, so a swap compiles without complaint.
TUploadHistoryRec::TUploadHistoryRec(TDateTime ADateTime, const QString& AUrl,
                                     const QString& ACodeHTML, const QString& AForum,
                                     const QString& ABlog, const QString& AIM, const QString& AWiki,
                                     const QString& AThumb, const QString& AQRCode,
                                     const QString& AOrigName, int64_t ASize)
    : FCodeBlog(ABlog)
    , FCodeForum(AForum)
    , FCodeHTML(ACodeHTML)
    , FCodeIM(AIM)
    , FCodeWiki(AWiki)
    , FDateTime(ADateTime)
    , FOrigName(AOrigName)
    , FQRCode(AQRCode)
    , FSize(ASize)
    , FURL(AUrl)
    , FThumb(AThumb)
{
}

const TPersistClass& TUploadHistoryRec::StaticPersistClass()
{
    using T = TUploadHistoryRec;
    // The moment is stored through DateTimeStr, to the minute: an entry loses its seconds once it
    // is saved and read back. The other values go through their plain accessors.
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("HistoryItem")),
        {
            PersistValue(QStringLiteral("URL"), &T::URL, &T::SetURL, HistoryElement("URL")),
            PersistValue(QStringLiteral("CodeHTML"), &T::CodeHTML, &T::SetCodeHTML,
                         HistoryElement("CodeHTML")),
            PersistValue(QStringLiteral("CodeForum"), &T::CodeForum, &T::SetCodeForum,
                         HistoryElement("CodeForum")),
            PersistValue(QStringLiteral("CodeIM"), &T::CodeIM, &T::SetCodeIM,
                         HistoryElement("CodeIM")),
            PersistValue(QStringLiteral("CodeWiki"), &T::CodeWiki, &T::SetCodeWiki,
                         HistoryElement("CodeWiki")),
            PersistValue(QStringLiteral("CodeBlog"), &T::CodeBlog, &T::SetCodeBlog,
                         HistoryElement("CodeBlog")),
            PersistValue(QStringLiteral("DateTimeStr"), &T::DateTimeStr, &T::SetDateTimeStr,
                         HistoryElement("DateTime")),
            PersistValue(QStringLiteral("Thumb"), &T::Thumb, &T::SetThumb, HistoryElement("Thumb")),
            PersistValue(QStringLiteral("QRCode"), &T::QRCode, &T::SetQRCode,
                         HistoryElement("QRCode")),
            PersistValue(QStringLiteral("OrigName"), &T::OrigName, &T::SetOrigName,
                         HistoryElement("OrigName")),
            PersistValue(QStringLiteral("Size"), &T::Size, &T::SetSize,
                         HistoryElement("Size", "0")),
        });
    return info;
}

TDateTime TUploadHistoryRec::DateTime() const
{
    const auto guard = LockConst(*this);
    return FDateTime;
}
void TUploadHistoryRec::SetDateTime(TDateTime AValue)
{
    TLockGuard guard(*this);
    FDateTime = AValue;
}
// A TDateTime counts days from 1899-12-30 with the time of day as the fraction, so 1.5 gives
// "1899-12-31 12:00". Before that day the fraction still counts forward: -1.25 is day -1 plus
// 0.25, "1899-12-29 06:00". That is why the whole part is truncated and the fraction taken without
// its sign.
QString TUploadHistoryRec::DateTimeStr() const
{
    // The same text as DateTimeToXMLStr, built from the calendar alone: saving a full history
    // formats a thousand moments, and no time-zone lookup is needed for any of them.
    const TDateTime value = DateTime();
    const double whole = std::trunc(value);
    // Rounding to milliseconds comes first, because a floating-point 10:30 can lie a hair below
    // the minute and would print as 10:29. The integer division then drops the seconds.
    const auto minutes
        = static_cast<int>(std::llround(std::fabs(value - whole) * 86400000.0) / 60000);
    // A time within half a millisecond of midnight rounds up to 1440 minutes; the division carries
    // it into the next day, and the remainder below prints 00:00.
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole) + minutes / 1440);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", date.year(), date.month(), date.day(),
                             (minutes % 1440) / 60, minutes % 60);
}
void TUploadHistoryRec::SetDateTimeStr(const QString& AValue)
{
    TDateTime value = 0;
    // A malformed date is caught here so that it costs one entry its moment and does not break off
    // the reading of the whole file.
    try {
        value = XMLStrToDateTime(AValue);
    } catch (const EConvertError&) {
        value = 0;
    }
    SetDateTime(value);
}
int64_t TUploadHistoryRec::Size() const
{
    const auto guard = LockConst(*this);
    return FSize;
}
void TUploadHistoryRec::SetSize(int64_t AValue)
{
    TLockGuard guard(*this);
    FSize = AValue;
}

// --- TUploadHistory -----------------------------------------------------------------------

TUploadHistory::TUploadHistory(const QString& APathAppData, bool AOwnsObjects, bool AAutoDestroy)
    : TInterfacedObjectList<TUploadHistoryRec>(AOwnsObjects, AAutoDestroy)
    , FHistoryFolder(IncludeSuffix(APathAppData, QStringLiteral("/")) + QStringLiteral("History/"))
{
}

const TPersistClass& TUploadHistory::StaticPersistClass()
{
    // The table has no values of its own; the history has no settings to store besides its
    // entries.
    static const TPersistClass info(nullptr, TPersistObjectAttribute(1, QStringLiteral("History")),
                                    {});
    return info;
}

IPtr<IUploadHistoryRec> TUploadHistory::Items(int32_t AIndex)
{
    return IPtr<IUploadHistoryRec>(ItemAt(AIndex));
}

TUploadHistoryRec* TUploadHistory::Insert(TDateTime ADateTime, const QString& AUrl,
                                          const QString& ACodeHTML, const QString& AForum,
                                          const QString& ABlog, const QString& AIM,
                                          const QString& AWiki, const QString& AThumb,
                                          const QString& AQRCode, const QString& AOrigName,
                                          int64_t ASize)
{
    // Held across insertion, trimming and saving, so no other thread changes the list between
    // these steps and the file matches it.
    TLockGuard guard(*this);
    const IPtr<TUploadHistoryRec> rec = MakeIntf<TUploadHistoryRec>(
        ADateTime, AUrl, ACodeHTML, AForum, ABlog, AIM, AWiki, AThumb, AQRCode, AOrigName, ASize);
    TUploadHistoryRec* added = InsertItem(0, rec.get());
    // MaxHistoryCount is also the first index past the limit. With 1000 entries before, the
    // insertion makes 1001 and RemoveAt(1000) drops the oldest. The loop also shortens a longer
    // list read from the file.
    while (ItemCount() > MaxHistoryCount) {
        RemoveAt(MaxHistoryCount);
    }
    Save();
    return added;
}

IPtr<IUploadHistoryRec> TUploadHistory::Add(TDateTime ADateTime, const QString& AUrl,
                                            const QString& ACodeHTML, const QString& AForum,
                                            const QString& ABlog, const QString& AIM,
                                            const QString& AWiki, const QString& AThumb,
                                            const QString& AQRCode, const QString& AOrigName,
                                            int64_t ASize)
{
    // Insert returns a bare pointer. Holding the lock until it is wrapped keeps another thread
    // from removing the entry in between.
    TLockGuard guard(*this);
    return IPtr<IUploadHistoryRec>(Insert(ADateTime, AUrl, ACodeHTML, AForum, ABlog, AIM, AWiki,
                                          AThumb, AQRCode, AOrigName, ASize));
}

// For uploads without embedding codes: the five code fields stay empty, and the entry is saved
// like any other.
IPtr<IUploadHistoryRec> TUploadHistory::AddUpload(TDateTime ADateTime, const QString& AUrl,
                                                  const QString& AThumb, const QString& AQRCode,
                                                  const QString& AOrigName, int64_t ASize)
{
    return Add(ADateTime, AUrl, {}, {}, {}, {}, {}, AThumb, AQRCode, AOrigName, ASize);
}

IPtr<IUploadHistoryRec> TUploadHistory::AddResponse(IPtr<IUploadResponse> AResponse,
                                                    const QString& AThumb, TDateTime ADateTime,
                                                    const QString& AQRCode,
                                                    const QString& AOrigName, int64_t ASize)
{
    // AResponse must not be null. The HTML code comes from GetCode; only the other four are split
    // from the template text.
    const TEmbeddingCodes codes = SplitCodeTemplates(AResponse->GetCodeTemplates());
    return Add(ADateTime, AResponse->GetURL(), AResponse->GetCode(), codes.Forum, codes.Blog,
               codes.IM, codes.Wiki, AThumb, AQRCode, AOrigName, ASize);
}

void TUploadHistory::Delete(int32_t AIndex)
{
    TLockGuard guard(*this);
    RemoveAt(AIndex);
}

// Shared by Delete and the trimming in Insert. The entry leaves the list before its file is
// touched, so when the file cannot be deleted the exception reaches the caller with the entry
// already gone.
void TUploadHistory::RemoveAt(int32_t AIndex)
{
    TLockGuard guard(*this);
    if (AIndex < 0 || AIndex >= ItemCount()) {
        return;
    }
    // Copied first, because DeleteItem may free the entry that holds the name.
    const QString thumb = ItemAt(AIndex)->Thumb();
    DeleteItem(AIndex);
    if (!IsOwnThumb(thumb)) {
        return;
    }
    QFile file(FHistoryFolder + thumb);
    // A thumbnail that is already missing is no error.
    if (file.exists() && !file.remove()) {
        throw EInOutError(
            QStringLiteral("Cannot delete \"%1\": %2").arg(file.fileName(), file.errorString()));
    }
}

void TUploadHistory::Load()
{
    TLockGuard guard(*this);
    if (FFileName.isEmpty()) {
        // A folder that cannot be created throws to the caller, unlike an unreadable file, which
        // is handled below. FFileName is set only after success, so a later Load tries the folder
        // again.
        if (!MakePrivateFolder(FHistoryFolder)) {
            throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(FHistoryFolder));
        }
        FFileName = FHistoryFolder + QStringLiteral("UploadHistory.xml");
    }
    const QFileInfo info(FFileName);
    // exists() follows links and is false for a dangling one. The second test sends such a link on
    // to the read, so it is not mistaken for a history that was never saved.
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    try {
        const auto doc = TObjectPersist::ParseXMLDocument(ReadRegularFile(FFileName));
        TObjectPersist::FromXMLDoc(this, doc.get());
    } catch (const std::exception& E) {
        MoveAside(E);
    }
}

void TUploadHistory::MoveAside(const std::exception& AReason)
{
    // The cause is logged before the move, so it is on record however the move ends.
    VxLogException(AReason, QStringLiteral(" TUploadHistory.Load "));
    const QString aside = MoveDamagedFileAside(FFileName);
    // An empty name means that the file could not be moved. Either outcome is only logged, as
    // nothing may be thrown out of Load's handler for it.
    if (!aside.isEmpty()) {
        VxLog(QStringLiteral("The upload history \"%1\" cannot be read and was kept as \"%2\"")
                  .arg(FFileName, aside));
    } else {
        VxLog(QStringLiteral("The upload history \"%1\" cannot be read nor moved aside")
                  .arg(FFileName));
    }
}

void TUploadHistory::Save()
{
    TLockGuard guard(*this);
    // Insert can save before any Load has run, so the folder and the file name are prepared here
    // as well.
    if (FFileName.isEmpty()) {
        MakePrivateFolder(FHistoryFolder);
        FFileName = FHistoryFolder + QStringLiteral("UploadHistory.xml");
    }
    TObjectPersist::ToXMLFile(this, FFileName);
}

} // namespace grabwire
