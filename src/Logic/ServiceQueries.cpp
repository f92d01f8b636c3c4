/*
 * Asks the upload service over HTTP for folders, banner data, the newest version and social
 * sign-ins, and downloads an update file. The query operations share one path: prepare the client,
 * get the decoded answer, log it with passwords masked, check how it starts, then read its values.
 * An answer without the expected start becomes the operation's info text and ends it with -1.
 * Results are kept in the operation or its response object behind locks, so another thread can
 * read them while DoExecute runs. The text helpers at the top build addresses and pick values out
 * of answers without an XML parser.
 */
#include "Logic/ServiceQueries.h"

#include "Classes/ServiceConfig.h"
#include "Utils/AsciiText.h"
#include "Utils/FileUtils.h"
#include "Utils/Localizer.h"
#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"
#include "Utils/PasswordProtect.h"

#include <QUrl>

#include <algorithm>

namespace grabwire {

namespace {

// The test against this is case-sensitive and at position 0, so even a leading blank makes an
// answer count as an error text.
const QString kXmlStart = QStringLiteral("<xml");

// A value taken from outside into a query: encoded, so it cannot add parameters of its own.
QString QueryValue(const QString& AValue)
{
    // Percent-encoding leaves nothing but ASCII, so fromLatin1 loses nothing: "a&b=c" becomes
    // "a%26b%3Dc" and stays one value.
    return QString::fromLatin1(QUrl::toPercentEncoding(AValue));
}

void LogAnswer(const char* APrefix, const QString& AAnswer)
{
    // Masking comes before AnswerForLog, so the log text is made from an answer whose password
    // elements are already hidden.
    VxLog(QString::fromLatin1(APrefix) + QStringLiteral("\r\n")
          + AnswerForLog(MaskSecrets(AAnswer)));
}

// "&amp;" has to be decoded last: "&amp;lt;" then gives the text "&lt;", while decoding it first
// would turn it into "<". Numeric references such as "&#39;" stay as they are.
QString DecodeXmlEntities(QString AText)
{
    return AText.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

TPersistValueAttribute Element(int32_t AOrder, const char* AName, const char* ADefault = "")
{
    return TPersistValueAttribute(AOrder, QString(), QLatin1String(AName), QLatin1String(ADefault),
                                  false);
}

} // namespace

QString ServiceURL(const QString& APathAndQuery)
{
    // No slash is put between host and path, so APathAndQuery must begin with one; values from
    // outside must have gone through QueryValue.
    return QStringLiteral("http://") + ServiceConfig().Host + APathAndQuery;
}

bool IsServiceAddress(const QString& AURL)
{
    const QString host = ServiceConfig().Host;
    // Either scheme is accepted, which takes one origin comparison for each.
    return IsWebAddress(AURL)
        && (SameOrigin(AURL, QStringLiteral("http://") + host + u'/')
            || SameOrigin(AURL, QStringLiteral("https://") + host + u'/'));
}

QString UpdateFileName(const QString& AURL)
{
    QString name = AURL.mid(AURL.lastIndexOf(u'/') + 1);
    // "." and ".." name folders, so joined to a download folder they would not point at a file in
    // it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return {};
    }
    return name;
}

// Scans for opening tags and replaces the text behind them in a copy. In
// "<password>abc</password>" the tag ends at 9 and the text runs from 10 up to 13; the result is
// "<password>***</password>", and the search goes on at 24, just behind the closing tag.
QString MaskSecrets(const QString& AAnswer)
{
    // The text of every <password> element, whatever its case and attributes, and only text:
    // an element holding others is not one the service sends.
    const QString open = QStringLiteral("<password");
    const QString close = QStringLiteral("</password>");
    const QString hidden = QStringLiteral("***");
    QString text = AAnswer;
    for (qsizetype at = text.indexOf(open, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(open, at + 1, Qt::CaseInsensitive)) {
        qsizetype tagEnd = at + open.size();
        if (tagEnd < text.size() && text[tagEnd] != u'>') {
            // A longer name, such as "<passwordhint>", is another element; white space after the
            // name means that attributes follow.
            if (!IsAsciiSpace(text[tagEnd])) {
                continue;
            }
            tagEnd = text.indexOf(u'>', tagEnd);
        }
        // No ">" is left in the rest of the text, so no later element can be complete either.
        if (tagEnd < 0 || tagEnd >= text.size()) {
            break;
        }
        const qsizetype content = tagEnd + 1;
        const qsizetype contentEnd = text.indexOf(u'<', content);
        if (contentEnd < 0) {
            break;
        }
        // The closing tag must follow the text directly. Otherwise the element is left alone, and
        // the search resumes just behind its start, so a password element nested in it is still
        // found.
        if (!QStringView(text).mid(contentEnd).startsWith(close, Qt::CaseInsensitive)) {
            continue;
        }
        // An empty element gets the stars too, so the log does not show whether a password was
        // set.
        text.replace(content, contentEnd - content, hidden);
        // Points at the last character of the closing tag, because the loop adds 1. It is computed
        // from the length of the stars, as the replacement has moved the text behind it.
        at = content + hidden.size() + close.size() - 1;
    }
    return text;
}

// Works by position and checks no element names: the first ">" ends the root's tag, the second the
// child's. An XML declaration in front would shift both, which the callers rule out by requiring
// the answer to start with "<xml". "<xml></xml>" gives an empty list.
QString FolderListOf(const QString& AAnswer)
{
    const qsizetype first = AAnswer.indexOf(u'>');
    const qsizetype second = first < 0 ? -1 : AAnswer.indexOf(u'>', first + 1);
    if (second < 0) {
        return {};
    }
    const qsizetype end = AAnswer.indexOf(u'<', second + 1);
    // Entities are decoded after the cut, so an "&lt;" in a folder's name cannot end the list
    // early. Without a further "<" the length -1 takes the rest of the text.
    return DecodeXmlEntities(AAnswer.mid(second + 1, end < 0 ? -1 : end - second - 1));
}

// --- folders and sign-in check ------------------------------------------------------------

QString TGetFoldersOperation::Folders() const
{
    // The list is empty until a query has succeeded; a failed one leaves it unchanged.
    std::lock_guard lock(FResultLock);
    return FFolders;
}

QString TGetFoldersOperation::QueryURL() const
{
    return ServiceURL(QStringLiteral("/upload/?mode=getfolders"));
}

int TGetFoldersOperation::DoExecute()
{
    PrepareHTTP();
    const QString answer = DecodeAnswer(HTTPClient().Get(QueryURL()));
    LogAnswer(LogPrefix(), answer);
    if (!answer.startsWith(kXmlStart)) {
        SetInfo(AnswerForLog(answer));
        return -1;
    }
    const QString folders = FolderListOf(answer);
    {
        // The lock ends with this block, so the settings are not called while it is held.
        std::lock_guard lock(FResultLock);
        FFolders = folders;
    }
    FConfig->SetUploadFolders(folders);
    return 0;
}

TCheckLoginOperation::TCheckLoginOperation(IPtr<IConfig> AConfig, const QString& AUserName,
                                           const QString& APassword)
    : TGetFoldersOperation(std::move(AConfig))
    , FUserName(AUserName)
    , FPassword(APassword)
{
}

QString TCheckLoginOperation::QueryURL() const
{
    return ServiceURL(QStringLiteral("/upload/?mode=authorize"));
}

int TCheckLoginOperation::DoExecute()
{
    PrepareHTTP();
    // Set after PrepareHTTP, so the name and password under check replace whatever credentials it
    // has put there.
    HTTPClient().BasicUser = HexEncode(FUserName);
    HTTPClient().BasicPassword = HexEncode(FPassword);
    const QString answer = DecodeAnswer(HTTPClient().Get(QueryURL()));
    LogAnswer(LogPrefix(), answer);
    if (!answer.startsWith(kXmlStart)) {
        SetInfo(AnswerForLog(answer));
        return -1;
    }
    // The folders go to the settings only; Folders stays empty for a check.
    FConfig->SetUploadFolders(FolderListOf(answer));
    // The settings' folder list has been replaced by now; a refused sign-in returns earlier and
    // leaves it as it was.
    return 0;
}

// --- banner and storage figures -----------------------------------------------------------

TGetPromoOperation::TGetPromoOperation(IPtr<IConfig> AConfig, const QString& ALanguageName)
    : TWebOperation(std::move(AConfig))
    , FLanguageName(ALanguageName)
{
}

IPtr<IPromoData> TGetPromoOperation::PromoData() const
{
    std::lock_guard lock(FResultLock);
    // The pointer is taken under the lock because DoExecute may be replacing it; the caller shares
    // the object and gets no copy.
    return IPtr<IPromoData>(FPromoData.get());
}

int TGetPromoOperation::DoExecute()
{
    VxLog(QStringLiteral("TGetPromoOperation.DoExecute"));
    PrepareHTTP();
    const QString answer = DecodeAnswer(HTTPClient().Get(ServiceURL(
        QStringLiteral("/upload/?mode=banner_settings&language=") + QueryValue(FLanguageName))));
    LogAnswer("TGetPromoOperation.DoExecute.Response: ", answer);
    // This query also accepts an answer that opens with an XML declaration, unlike the others
    // here.
    if (!answer.startsWith(kXmlStart) && !answer.startsWith(QStringLiteral("<?xml"))) {
        SetInfo(AnswerForLog(answer));
        return -1;
    }
    // Filled as a local object and stored in FPromoData at the very end, so readers never see
    // figures without their picture and a failure keeps the earlier result.
    IPtr<TPromoData> promo = MakeIntf<TPromoData>();
    TObjectPersist::FromXMLString(promo.get(), answer);
    const QByteArray picture = FetchPicture(promo->GetImageURL());
    QImage image;
    // A picture that cannot be decoded, an empty one included, fails the whole query by an
    // exception, not by a return code.
    if (!image.loadFromData(picture)) {
        throw EConvertError(QStringLiteral("The banner picture of \"%1\" cannot be read")
                                .arg(promo->GetImageURL()));
    }
    promo->SetImage(image);
    std::lock_guard lock(FResultLock);
    FPromoData = std::move(promo);
    return 0;
}

// --- version check ------------------------------------------------------------------------

TCheckUpdateOperation::TVersion::TVersion()
{
    TObjectPersist::SetDefault(this);
}

const TPersistClass& TCheckUpdateOperation::TVersion::StaticPersistClass()
{
    using T = TVersion;
    // Built once, on first use. The size goes through the text property SizeStr, so an unreadable
    // number from the service becomes 0 there.
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("xml")),
        {
            PersistValue(QStringLiteral("Version"), &T::Version, &T::SetVersion,
                         Element(1, "version", "0")),
            PersistValue(QStringLiteral("URL"), &T::URL, &T::SetURL, Element(2, "url")),
            PersistValue(QStringLiteral("SizeStr"), &T::SizeStr, &T::SetSizeStr,
                         Element(3, "size", "0")),
        });
    return info;
}

QString TCheckUpdateOperation::TVersion::SizeStr() const
{
    const auto guard = LockConst(*this);
    return QString::number(FSize);
}
void TCheckUpdateOperation::TVersion::SetSizeStr(const QString& AValue)
{
    bool ok = false;
    // toInt also fails on overflow: " 1024 " gives 1024, while "3000000000" does not fit 32 bits
    // and gives 0. A negative number is accepted.
    const int32_t size = AValue.trimmed().toInt(&ok);
    TLockGuard guard(*this);
    FSize = ok ? size : 0;
}
QString TCheckUpdateOperation::TVersion::GetVersion()
{
    return Version();
}
QString TCheckUpdateOperation::TVersion::GetURL()
{
    return URL();
}
int32_t TCheckUpdateOperation::TVersion::GetSize()
{
    TLockGuard guard(*this);
    return FSize;
}

TCheckUpdateOperation::TCheckUpdateOperation(IPtr<IConfig> AConfig, bool AShowTip)
    : TWebOperation(std::move(AConfig))
    , FShowTip(AShowTip)
    , FVersion(MakeIntf<TVersion>())
{
}

IPtr<IVersion> TCheckUpdateOperation::Version() const
{
    // Needs no lock: the pointer is set in the constructor and not changed afterwards, and the
    // object guards its own fields.
    return IPtr<IVersion>(FVersion.get());
}

int TCheckUpdateOperation::DoExecute()
{
    PrepareHTTP();
    HTTPClient().PreemptiveAuth = false;
    const QString answer
        = DecodeAnswer(HTTPClient().Get(ServiceURL(QStringLiteral("/upload/?getversion=2"))));
    LogAnswer("TCheckUpdateOperation.DoExecute.sResponse: ", answer);
    if (!answer.startsWith(kXmlStart)) {
        SetInfo(AnswerForLog(answer));
        return -1;
    }
    // Fills the object that Version has been handing out, so a caller who already holds it sees
    // the new values.
    TObjectPersist::FromXMLString(FVersion.get(), answer);
    return 0;
}

// --- download -----------------------------------------------------------------------------

TDownloadFileOperation::TDownloadFileOperation(IPtr<IConfig> AConfig, const QString& AURL,
                                               const QString& APath, int32_t ASize)
    : TWebOperation(std::move(AConfig))
    , FURL(AURL)
    , FPath(APath)
    , FSize(ASize)
{
    SetName(StrLib(72));
}

int TDownloadFileOperation::DoExecute()
{
    PrepareHTTP();
    HTTPClient().PreemptiveAuth = false;
    // The installer may be large and the line slow: no deadline while it keeps coming, and
    // room for a wrong size to be seen as such, but not for an answer without end.
    HTTPClient().RequestTimeoutMs = 0;
    // max keeps a negative size from lowering the limit, and the cast makes the sum 64-bit, so a
    // size near the 32-bit maximum cannot overflow it.
    HTTPClient().MaxAnswerBytes = static_cast<int64_t>(std::max(FSize, 0)) + Limits.MaxAnswerBytes;
    QByteArray data;
    try {
        data = HTTPClient().Get(FURL);
    } catch (const EWebClientError&) {
        // A cancel can make the running transfer fail, so the flag is asked before the error is
        // passed on as a real one.
        if (WasCancelled()) {
            return ERROR_CANCELLED;
        }
        throw;
    }
    // Catches a cancel that came too late to disturb the transfer; no file is written then.
    if (WasCancelled()) {
        return ERROR_CANCELLED;
    }
    // The comparison is exact: a size of 0 matches an empty answer alone, and a negative one
    // matches nothing.
    if (data.size() != FSize) {
        SetInfo(QStringLiteral("Wrong size"));
        return -1;
    }
    // Whole or not at all; nothing downloaded is ever made executable.
    WriteFileAtomic(FPath, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return 0;
}

// --- social sign-in -----------------------------------------------------------------------

TLoginSocialOperation::TLoginSocialResponse::TLoginSocialResponse()
{
    TObjectPersist::SetDefault(this);
}

const TPersistClass& TLoginSocialOperation::TLoginSocialResponse::StaticPersistClass()
{
    using T = TLoginSocialResponse;
    static const TPersistClass info(
        nullptr, TPersistObjectAttribute(1, QStringLiteral("xml")),
        {
            PersistValue(QStringLiteral("Login"), &T::Login, &T::SetLogin, Element(1, "login")),
            PersistValue(QStringLiteral("Password"), &T::Password, &T::SetPassword,
                         Element(2, "password")),
            PersistValue(QStringLiteral("Msg"), &T::Msg, &T::SetMsg, Element(3, "message")),
        });
    return info;
}

QString TLoginSocialOperation::TLoginSocialResponse::GetLogin()
{
    return Login();
}
QString TLoginSocialOperation::TLoginSocialResponse::GetPassword()
{
    return Password();
}
QString TLoginSocialOperation::TLoginSocialResponse::GetMsg()
{
    return Msg();
}

TLoginSocialOperation::TLoginSocialOperation(IPtr<IConfig> AConfig, const QString& AKey)
    : TWebOperation(std::move(AConfig))
    , FKey(AKey)
    , FResponse(MakeIntf<TLoginSocialResponse>())
{
}

IPtr<ILoginSocialResponse> TLoginSocialOperation::Response() const
{
    // Shares the object made in the constructor, whose fields stay at their defaults until an
    // answer has been read.
    return IPtr<ILoginSocialResponse>(FResponse.get());
}

int TLoginSocialOperation::DoExecute()
{
    PrepareHTTP();
    HTTPClient().PreemptiveAuth = false;
    const QString answer = DecodeAnswer(HTTPClient().Get(
        ServiceURL(QStringLiteral("/social/app_login.php?key=") + QueryValue(FKey))));
    LogAnswer("TLoginSocialOperation.DoExecute.sResponse: ", answer);
    if (!answer.startsWith(kXmlStart)) {
        SetInfo(AnswerForLog(answer));
        return -1;
    }
    TObjectPersist::FromXMLString(FResponse.get(), answer);
    // A well-formed answer without a login is a refused sign-in: the service's own message becomes
    // the info, and -3 tells this case from the -1 of an answer that is not XML.
    if (FResponse->GetLogin().isEmpty()) {
        SetInfo(FResponse->GetMsg());
        return -3;
    }
    return 0;
}

} // namespace grabwire
