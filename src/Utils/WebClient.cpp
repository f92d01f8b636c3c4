/*
 * Runs HTTP, FTP, FTPS and SFTP requests, with one libcurl handle per client object. A request
 * resets the handle, sets its own options and then blocks in Perform, while libcurl calls back on
 * the same thread to open sockets, report progress and deliver the answer. The callbacks cannot
 * throw through libcurl, so they leave flags or a stored refusal in the client, and Perform and
 * PerformChecked turn these into exceptions. The abort flag and the socket set are shared with the
 * thread that calls Abort. File server clients also carry the current folder from Connect and
 * ChangeDir on to Put.
 */
#include "Utils/WebClient.h"

#include "Utils/TransferHelper.h"

#include "Utils/TransferLibraries.h"

#include <QFile>
#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace grabwire {

namespace {

// libcurl's global set-up, done once before the first handle.
void EnsureCurlInitialised()
{
    // The initialisation of a function-local static runs once even when several threads arrive
    // together; the later ones wait for it.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

CURL* Curl(void* AHandle)
{
    return static_cast<CURL*>(AHandle);
}

// libcurl takes a return of 0 as the end of the body, so a failed read must answer with the abort
// code; otherwise a file that breaks off would look complete.
size_t ReadFromDevice(char* ABuffer, size_t ASize, size_t ACount, void* ADevice)
{
    const size_t bytes = ASize * ACount;
    const qint64 n = static_cast<QIODevice*>(ADevice)->read(ABuffer, static_cast<qint64>(bytes));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// The steady clock is unaffected by changes of the system time. Its value has meaning only as a
// difference between two calls.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Seconds as a short text: "60", "1.5".
QString SecondsText(int AMilliseconds)
{
    // Four significant digits without trailing zeros: 60000 gives "60", and 1234567 gives 1234.567
    // and so "1235".
    return QString::number(AMilliseconds / 1000.0, 'g', 4);
}

// Frees the parsed address on every way out of OriginOf, the early returns included.
struct TCurlUrlDeleter {
    void operator()(CURLU* AUrl) const { curl_url_cleanup(AUrl); }
};

// Scheme, host and port of AText as libcurl itself reads the address it connects to; empty
// when it is no address.
QString OriginOf(const QString& AText)
{
    const std::unique_ptr<CURLU, TCurlUrlDeleter> url(curl_url());
    // With flags 0 libcurl wants a written scheme, so "host/path" fails here and has no origin.
    if (!url
        || curl_url_set(url.get(), CURLUPART_URL, AText.toUtf8().constData(), 0) != CURLUE_OK) {
        return {};
    }
    const auto part = [&url](CURLUPart APart, unsigned int AFlags) {
        char* text = nullptr;
        if (curl_url_get(url.get(), APart, &text, AFlags) != CURLUE_OK || text == nullptr) {
            return QString();
        }
        QString result = QString::fromUtf8(text).toLower();
        curl_free(text);
        return result;
    };
    const QString scheme = part(CURLUPART_SCHEME, 0);
    const QString host = part(CURLUPART_HOST, 0);
    const QString port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (scheme.isEmpty() || host.isEmpty()) {
        return {};
    }
    return scheme + QStringLiteral("://") + host + u':' + port;
}

} // namespace

// Surrounding blanks are dropped and small slips in the text tolerated before the rule of IsWebUrl
// is applied.
bool IsWebAddress(const QString& AText)
{
    return IsWebUrl(QUrl(AText.trimmed(), QUrl::TolerantMode));
}

bool IsWebUrl(const QUrl& AUrl)
{
    const QString scheme = AUrl.scheme().toLower();
    return AUrl.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !AUrl.host().isEmpty();
}

// The test for an empty first origin matters: two texts that are no addresses would otherwise
// compare equal. It also means that an empty CredentialsOrigin matches no address.
bool SameOrigin(const QString& AFirst, const QString& ASecond)
{
    const QString first = OriginOf(AFirst);
    return !first.isEmpty() && first == OriginOf(ASecond);
}

// libcurl takes plain function pointers, so these are static and get their client or sink back
// through the data pointer set beside each of them.
struct TCurlCallbacks {
    // Every socket the handle opens is recorded, so Abort can shut it down from another thread.
    static curl_socket_t OpenSocket(void* AClient, curlsocktype /*APurpose*/,
                                    curl_sockaddr* AAddress)
    {
        auto* client = static_cast<TCurlClient*>(AClient);
        std::lock_guard lock(client->FSocketsLock);
        // Tested under the lock that Abort holds while it sets the flag. Either the flag is seen
        // here, or the new socket is already in the set when Abort walks through it; no socket
        // slips between the two.
        if (client->FAborted) {
            return CURL_SOCKET_BAD;
        }
        // SOCK_CLOEXEC keeps the connection from being inherited by programs this process starts.
        const int fd
            = ::socket(AAddress->family, AAddress->socktype | SOCK_CLOEXEC, AAddress->protocol);
        if (fd >= 0) {
            client->FSockets.insert(fd);
        }
        return fd;
    }

    // Closed under the same lock as Abort, so Abort never touches a number already reused.
    static int CloseSocket(void* AClient, curl_socket_t ASocket)
    {
        auto* client = static_cast<TCurlClient*>(AClient);
        std::lock_guard lock(client->FSocketsLock);
        client->FSockets.erase(ASocket);
        return ::close(ASocket);
    }

    // A result other than 0 makes libcurl end the transfer. libcurl also calls this while no bytes
    // move, which lets an abort without an open socket, or an answer that stays away, be noticed.
    static int Progress(void* AClient, curl_off_t ADownTotal, curl_off_t ADownNow,
                        curl_off_t AUpTotal, curl_off_t AUpNow)
    {
        auto* client = static_cast<TCurlClient*>(AClient);
        if (client->FAborted) {
            return 1;
        }
        client->ReportProgress(ADownTotal, ADownNow, AUpTotal, AUpNow);
        return client->AnswerOverdue(ADownNow, AUpTotal, AUpNow) ? 1 : 0;
    }

    // Takes the answer up to the sink's limit; a larger one ends the transfer there.
    static size_t WriteAnswer(char* AData, size_t ASize, size_t ACount, void* ASink)
    {
        auto* sink = static_cast<TCurlClient::TAnswerSink*>(ASink);
        const size_t bytes = ASize * ACount;
        const auto n = static_cast<int64_t>(bytes);
        // The test comes before anything is stored, and a piece that would pass the limit is
        // refused whole. With a limit of 1048576 and 1048000 bytes received, 500 more are taken,
        // but 1000 more are not. An answer of exactly the limit passes.
        if (sink->Limit > 0 && sink->Received + n > sink->Limit) {
            sink->Refused = true;
            return 0;
        }
        sink->Received += n;
        // A sink with neither buffer nor device counts the bytes and drops them, as ChangeDir does
        // with its listing.
        if (sink->Buffer != nullptr) {
            sink->Buffer->append(AData, static_cast<qsizetype>(n));
        } else if (sink->Device != nullptr && sink->Device->write(AData, n) != n) {
            return 0;
        }
        // libcurl compares this with the size it handed over; a smaller number, such as the 0
        // above, ends the transfer with a write error.
        return bytes;
    }
};

TCurlClient::TCurlClient(IWebClientEvents* AEvents)
    : FEvents(AEvents)
{
}

TCurlClient::~TCurlClient()
{
    // A client that never made a request has no handle, and must not load the library for
    // nothing.
    if (FHandle != nullptr) {
        // Cleaning up may close connections that were kept open, which calls CloseSocket with this
        // client. That works here because the members are destroyed only after the destructor's
        // body.
        curl_easy_cleanup(Curl(FHandle));
    }
}

void TCurlClient::ResetOptions()
{
    // The handle comes with the first request: a client whose requests all run in the
    // transfer helper never loads libcurl.
    if (FHandle == nullptr) {
        EnsureCurlInitialised();
        FHandle = curl_easy_init();
        if (FHandle == nullptr) {
            const QString reason = TransferLibrariesError();
            throw EWebClientError(
                reason.isEmpty() ? QStringLiteral("Cannot create a network client")
                                 : QStringLiteral("Cannot create a network client: ") + reason);
        }
    }
    CURL* curl = Curl(FHandle);
    // Clears the options of the previous request but keeps open connections, so consecutive
    // requests to one server can share a log-in. Because of this each request has to set all its
    // options again.
    curl_easy_reset(curl);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer and writes up to 256 bytes through it, so the buffer is a member
    // that lives as long as the handle.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, FErrorBuffer);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &TCurlCallbacks::OpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &TCurlCallbacks::CloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TCurlCallbacks::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Switches the progress callback on. Without it there would be no events, no answer deadline
    // and no check of the abort flag during a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Larger pieces for large uploads: fewer rounds through the callbacks per megabyte.
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
    // A connection that stalls completely is given up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of 1 byte per second above: with the default of 60, a transfer that
    // stays below that speed for 60 s is ended as timed out.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(StallTimeoutS));
}

// Must run after ResetOptions, which creates the handle and clears the proxy of the request
// before.
void TCurlClient::ApplyProxy(bool ATunnel)
{
    CURL* curl = Curl(FHandle);
    if (!Proxy.Active) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return;
    }
    // The local byte arrays may go once the calls are done, since libcurl copies the strings it is
    // given as options.
    const QByteArray host = Proxy.Host.toUtf8();
    curl_easy_setopt(curl, CURLOPT_PROXY, host.constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(Proxy.Port));
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    // With a tunnel the proxy passes the bytes through after a CONNECT; without one it is asked
    // for plain http addresses itself.
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, ATunnel ? 1L : 0L);
    if (Proxy.Authorization) {
        const QByteArray user = Proxy.User.toUtf8();
        const QByteArray password = Proxy.Password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData());
    }
}

// Final for this client: nothing sets the flag back, and every later Perform raises "Connection
// closed".
void TCurlClient::Abort() noexcept
{
    std::lock_guard lock(FSocketsLock);
    FAborted = true;
    // The sockets are shut down but not closed, because libcurl still owns them. A blocked read or
    // write wakes up, and libcurl then closes the socket through CloseSocket.
    for (const int fd : FSockets) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

// A connection that libcurl keeps open between two requests counts as well.
bool TCurlClient::Connected() const
{
    std::lock_guard lock(FSocketsLock);
    return !FSockets.empty();
}

// Turns libcurl's running totals into begin, work and end events, with one phase open at a time.
// For a body of 1000 bytes, the totals up 0, up 600, then up 1000 with 50 of 200 down give: begin
// write 1000, write 0, write 600, write 1000, end write, begin read 200, read 50.
void TCurlClient::ReportProgress(int64_t ADownTotal, int64_t ADownNow, int64_t AUpTotal,
                                 int64_t AUpNow)
{
    if (FEvents == nullptr) {
        return;
    }
    // FExpectWrite keeps requests without a body of their own from opening a write phase. Once the
    // read phase has begun, writing is not reported again in this request.
    if (FExpectWrite && !FWriting && !FReading && (AUpTotal > 0 || AUpNow > 0)) {
        FWriting = true;
        // No real count is -1, so the first count of a phase is reported even when it is 0.
        FLastCount = -1;
        FEvents->IdWorkBegin(wmWrite, AUpTotal);
    }
    if (!FReading && (ADownTotal > 0 || ADownNow > 0)) {
        if (FWriting) {
            // The answer has begun: the request body is gone.
            if (AUpNow != FLastCount) {
                FEvents->IdWork(wmWrite, AUpNow);
            }
            FEvents->IdWorkEnd(wmWrite);
            FWriting = false;
        }
        FReading = true;
        FLastCount = -1;
        FEvents->IdWorkBegin(wmRead, ADownTotal);
    }
    const int64_t count = FReading ? ADownNow : AUpNow;
    // libcurl calls far more often than the numbers change; a repeated count raises no event.
    if ((FReading || FWriting) && count != FLastCount) {
        FLastCount = count;
        FEvents->IdWork(FReading ? wmRead : wmWrite, count);
    }
}

// Measures from the first call that finds the body sent, and arriving bytes do not restart the
// clock. With a deadline of 60000 and the body out at 5000, the request goes on at 65000 and is
// overdue at 65001.
bool TCurlClient::AnswerOverdue(int64_t ADownNow, int64_t AUpTotal, int64_t AUpNow)
{
    if (FAnswerDeadlineMs <= 0) {
        return false;
    }
    const int64_t now = SteadyMs();
    if (FBodySentAtMs < 0) {
        // The body is gone once all of it is out, or once the answer has begun.
        if (!((AUpTotal > 0 && AUpNow >= AUpTotal) || ADownNow > 0)) {
            return false;
        }
        FBodySentAtMs = now;
    }
    FAnswerOverdue = now - FBodySentAtMs > FAnswerDeadlineMs;
    return FAnswerOverdue;
}

// Needs a handle prepared by ResetOptions and the request's own options. It blocks until the
// transfer ends and returns normally only when libcurl reports success; an HTTP error status still
// counts as success here.
void TCurlClient::Perform(TWorkMode AFirstMode, TAnswerSink* ASink, TDeadlines ADeadlines)
{
    // Stops a client that was aborted between two requests. An abort after this point is caught by
    // OpenSocket and Progress.
    if (FAborted) {
        throw EWebClientError(QStringLiteral("Connection closed"));
    }
    CURL* curl = Curl(FHandle);
    // Without a sink libcurl writes an answer body to standard output, so callers that pass none
    // must ask for no body.
    if (ASink != nullptr) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TCurlCallbacks::WriteAnswer);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, ASink);
        // An announced length above the limit is refused before any of the body is read.
        if (ASink->Limit > 0) {
            curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(ASink->Limit));
        }
    }
    // A negative time is taken as 0, which is libcurl's value for no limit.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(ADeadlines.TotalMs, 0)));
    // From here to the call, all state of the previous request is cleared. The callbacks read it
    // during the transfer, so a leftover start time or phase would end or misreport this one.
    FAnswerDeadlineMs = ADeadlines.AnswerMs;
    FBodySentAtMs = -1;
    FAnswerOverdue = false;
    // libcurl may fail without writing a text; the empty buffer then leads to the general text
    // below instead of an old message.
    FErrorBuffer[0] = '\0';
    FExpectWrite = AFirstMode == wmWrite;
    FWriting = false;
    FReading = false;
    FLastCount = -1;
    const CURLcode rc = curl_easy_perform(curl);
    FLastResult = static_cast<int>(rc);
    // Closes the open phase on failure too, before any exception leaves, so that a listener gets
    // an end for every begin.
    if (FEvents != nullptr && (FReading || FWriting)) {
        FEvents->IdWorkEnd(FReading ? wmRead : wmWrite);
    }
    FReading = FWriting = false;
    if (rc == CURLE_OK) {
        return;
    }
    // The causes known to this client are tested before libcurl's own text. libcurl reports them
    // merely as a callback that stopped or a write that failed, which would not tell the user why.
    if (FAborted) {
        throw EWebClientError(QStringLiteral("Connection closed"));
    }
    // Two ways lead here: WriteAnswer refused a piece, or the announced length was already above
    // the limit.
    if (ASink != nullptr && (ASink->Refused || rc == CURLE_FILESIZE_EXCEEDED)) {
        throw EWebClientError(QStringLiteral("The answer is larger than %1 bytes and was not read")
                                  .arg(ASink->Limit));
    }
    if (FAnswerOverdue) {
        throw EWebClientError(QStringLiteral("No complete answer within %1 s after the request")
                                  .arg(SecondsText(FAnswerDeadlineMs)));
    }
    QString detail = QString::fromUtf8(FErrorBuffer);
    if (detail.isEmpty()) {
        detail = QString::fromUtf8(curl_easy_strerror(rc));
    }
    // Requests without a total limit, such as posts and file transfers, skip this and keep
    // libcurl's text for a connection or stall timeout.
    if (rc == CURLE_OPERATION_TIMEDOUT && ADeadlines.TotalMs > 0) {
        throw EWebClientError(QStringLiteral("The request was not complete within %1 s (%2)")
                                  .arg(SecondsText(ADeadlines.TotalMs), detail));
    }
    throw EWebClientError(detail);
}

// --- HTTP ---------------------------------------------------------------------------------

void THttpClient::Prepare(const QString& AURL)
{
    // Comes first, because the reset also removes the credentials an earlier request may have left
    // on the handle.
    ResetOptions();
    CURL* curl = Curl(Handle());
    const QByteArray url = AURL.toUtf8();
    const QByteArray agent = UserAgent.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    // An address with another scheme, such as "file:", fails instead of being opened.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Credentials are for the service alone: any other address named in an answer is asked
    // without them.
    if ((!BasicUser.isEmpty() || !BasicPassword.isEmpty()) && SameOrigin(AURL, CredentialsOrigin)) {
        const QByteArray user = BasicUser.toUtf8();
        const QByteArray password = BasicPassword.toUtf8();
        // Basic alone is sent at once. With CURLAUTH_ONLY libcurl first asks without credentials
        // and sends them when the server demands them.
        const unsigned long methods
            = PreemptiveAuth ? CURLAUTH_BASIC : CURLAUTH_BASIC | CURLAUTH_ONLY;
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(methods));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    ApplyProxy(false);
}

namespace {

// libcurl reports success for an answer with an error status, so the code is tested separately,
// after the answer was read. Codes below 400 pass, redirects included, which are not followed.
void CheckStatus(void* AHandle)
{
    long code = 0;
    curl_easy_getinfo(Curl(AHandle), CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400) {
        throw EHTTPProtocolError(static_cast<int>(code), QStringLiteral("HTTP/1.1 %1").arg(code));
    }
}

} // namespace

QByteArray THttpClient::Get(const QString& AURL)
{
    // Has to come before Prepare, which would create the handle and load libcurl in this process.
    if (Apart && TransferHelperSet()) {
        return GetInHelper(*this, AURL);
    }
    Prepare(AURL);
    QByteArray body;
    TAnswerSink sink;
    sink.Buffer = &body;
    sink.Limit = MaxAnswerBytes;
    Perform(wmRead, &sink, GetDeadlines());
    CheckStatus(Handle());
    return body;
}

// The status is known to the caller only after the streaming: when EHTTPProtocolError is raised,
// ATarget may already hold the body of the error answer. The limit on the size applies here as
// well.
int64_t THttpClient::GetToDevice(const QString& AURL, QIODevice& ATarget)
{
    Prepare(AURL);
    TAnswerSink sink;
    sink.Device = &ATarget;
    sink.Limit = MaxAnswerBytes;
    Perform(wmRead, &sink, GetDeadlines());
    CheckStatus(Handle());
    curl_off_t length = -1;
    curl_easy_getinfo(Curl(Handle()), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

namespace {

// Frees the form also when a field raises an exception halfway through the loop.
struct TMimeDeleter {
    void operator()(curl_mime* AMime) const { curl_mime_free(AMime); }
};

} // namespace

QByteArray THttpClient::PostMultipart(const QString& AURL, const std::vector<TFormField>& AFields)
{
    Prepare(AURL);
    CURL* curl = Curl(Handle());
    // libcurl reads the form during the transfer, so it has to live until Perform has returned.
    const std::unique_ptr<curl_mime, TMimeDeleter> mime(curl_mime_init(curl));
    for (const TFormField& field : AFields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, field.Name.toUtf8().constData());
        if (!field.FilePath.isEmpty()) {
            // The content is not loaded here; libcurl reads the file from disk while it sends the
            // part, so the file must stay in place until then.
            if (curl_mime_filedata(part, QFile::encodeName(field.FilePath).constData())
                != CURLE_OK) {
                throw EWebClientError(
                    QStringLiteral("Cannot read file \"%1\"").arg(field.FilePath));
            }
        } else {
            // The size is passed along, so a value may contain zero bytes.
            curl_mime_data(part, field.Value.constData(), static_cast<size_t>(field.Value.size()));
        }
        // A part made from a file has the local file's name by default; this replaces it with
        // FileName. A value with a FileName is sent as a file too.
        if (!field.FileName.isEmpty() || !field.FilePath.isEmpty()) {
            curl_mime_filename(part, field.FileName.toUtf8().constData());
        }
        QString type = field.ContentType;
        if (!field.Charset.isEmpty()) {
            // "text/plain" with the charset "utf-8" becomes "text/plain; charset=utf-8".
            type += QStringLiteral("; charset=") + field.Charset;
        }
        if (!type.isEmpty()) {
            curl_mime_type(part, type.toUtf8().constData());
        }
        if (!field.TransferEncoding.isEmpty()
            && curl_mime_encoder(part, field.TransferEncoding.toLatin1().constData()) != CURLE_OK) {
            throw EWebClientError(
                QStringLiteral("Unknown transfer encoding \"%1\"").arg(field.TransferEncoding));
        }
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    QByteArray body;
    TAnswerSink sink;
    sink.Buffer = &body;
    sink.Limit = MaxAnswerBytes;
    // There is no limit on the whole request, since a large body may take long. Only the stall
    // limit and the time for the answer apply.
    Perform(wmWrite, &sink, {0, AnswerTimeoutMs});
    CheckStatus(Handle());
    return body;
}

// --- FTP, FTPS, SFTP -----------------------------------------------------------------------

namespace {

QString KeyText(const THostKey& AKey)
{
    return AKey.Type() + u' ' + AKey.Fingerprint();
}

// Host and port of a "host[:port]" text; APort stays when none is written.
void SplitHost(const QString& AHost, QString& AName, int& APort)
{
    // The scheme is there only so that QUrl can split the text: "host:2222" gives "host" and 2222,
    // while "host" leaves APort as it was.
    const QUrl url(QStringLiteral("sftp://") + AHost.trimmed());
    AName = url.host();
    APort = url.port(APort);
}

} // namespace

// The base class is initialised before the members, so the message reads AKey before it is moved
// into FKey.
EHostKeyRefused::EHostKeyRefused(THostKey AKey, THostKeyMatch AMatch)
    : EServerIdentityError(
        AMatch == THostKeyMatch::Changed
            ? QStringLiteral("The host key of %1 has changed: the server shows %2, not the key "
                             "accepted before")
                  .arg(TKnownHosts::HostPattern(AKey.Host, AKey.Port), KeyText(AKey))
            : QStringLiteral("The host key of %1 (%2) is not trusted")
                  .arg(TKnownHosts::HostPattern(AKey.Host, AKey.Port), KeyText(AKey)))
    , FKey(std::move(AKey))
    , FMatch(AMatch)
{
}

// The recorded problem appears only in the text without a pin; a pin mismatch is explained by the
// fingerprint alone. As above, the message is built before ACertificate is moved.
EUntrustedCertificate::EUntrustedCertificate(const QString& AHost, TServerCertificate ACertificate,
                                             bool APinMismatch)
    : EServerIdentityError(
        APinMismatch
            ? QStringLiteral("The certificate of %1 is not the one trusted for it: it shows "
                             "SHA-256 %2")
                  .arg(AHost, ACertificate.Fingerprint)
            : QStringLiteral("The certificate of %1 is not trusted (%2): SHA-256 %3")
                  .arg(AHost, ACertificate.Problem, ACertificate.Fingerprint))
    , FHost(AHost)
    , FCertificate(std::move(ACertificate))
    , FPinMismatch(APinMismatch)
{
}

struct TSshCallbacks {
    // Runs inside the transfer, before the log-in. The key is binary and is therefore taken with
    // its length; every result except Known makes libcurl drop the connection.
    static int HostKey(void* AClient, int /*AKeyType*/, const char* AKey, size_t ALength)
    {
        auto* client = static_cast<TFtpClient*>(AClient);
        try {
            const THostKeyMatch match
                = client->CheckHostKey(QByteArray(AKey, static_cast<qsizetype>(ALength)));
            return match == THostKeyMatch::Known ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
        } catch (...) {
            // Nothing may cross libcurl; a check that failed refuses the key.
            return CURLKHMATCH_MISMATCH;
        }
    }
};

TFtpClient::TFtpClient(IWebClientEvents* AEvents)
    : TCurlClient(AEvents)
{
    // 3 s instead of the 30 s of the base class. Set in the constructor, so the owner can still
    // change it before a request.
    ConnectTimeoutMs = 3000;
}

QString TFtpClient::BaseURL() const
{
    return (Protocol == fpSFTP ? QStringLiteral("sftp://") : QStringLiteral("ftp://")) + Host;
}

THostKeyMatch TFtpClient::CheckHostKey(const QByteArray& ABlob)
{
    THostKey key;
    SplitHost(Host, key.Host, key.Port);
    key.Blob = ABlob;
    // With no check set the answer is Unknown, and so a refusal.
    const THostKeyMatch match = HostKeyCheck ? HostKeyCheck(key) : THostKeyMatch::Unknown;
    if (match != THostKeyMatch::Known) {
        // The exception is only stored, since it must not be thrown through libcurl.
        // PerformChecked raises it once the transfer has ended.
        FRefusedKey = std::make_unique<EHostKeyRefused>(key, match);
    }
    return match;
}

void TFtpClient::PrepareRequest(const QString& AURL)
{
    ResetOptions();
    CURL* curl = Curl(Handle());
    const QByteArray url = AURL.toUtf8();
    const QByteArray user = User.toUtf8();
    const QByteArray password = Password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    if (Protocol == fpSFTP) {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "sftp");
        curl_easy_setopt(curl, CURLOPT_SSH_HOSTKEYFUNCTION, &TSshCallbacks::HostKey);
        curl_easy_setopt(curl, CURLOPT_SSH_HOSTKEYDATA, this);
        // A key file replaces the password altogether: the password is then not given to libcurl.
        // Without one, keyboard-interactive is allowed as well, because some servers ask for the
        // password that way.
        if (KeyFile.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES,
                             static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        } else {
            const QByteArray keyFile = QFile::encodeName(KeyFile);
            const QByteArray passphrase = KeyPassphrase.toUtf8();
            curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES,
                             static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
            curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, keyFile.constData());
            // The public half is derived from the private key.
            curl_easy_setopt(curl, CURLOPT_SSH_PUBLIC_KEYFILE, "");
            curl_easy_setopt(curl, CURLOPT_KEYPASSWD, passphrase.constData());
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Changes to the folder with one command for the whole path instead of one for each level.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        // The classic PASV and PORT commands, which every FTP server and proxy understands.
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
        if (!Passive) {
            // Active mode: the server connects back, and "-" lets libcurl offer this machine's own
            // address.
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        }
        // CURLUSESSL_ALL makes the request fail when the server does not offer TLS, rather than go
        // on unencrypted. The pin is handed over for each request, so a changed TrustedCertificate
        // counts from the next one.
        if (Protocol == fpFTPS) {
            // Explicit TLS: "AUTH TLS" before the log-in, and the data channel protected too.
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            FTls.Pin = TrustedCertificate;
            FTls.Apply(curl);
        }
    }
    // File transfers always ask for a tunnel, because an HTTP proxy cannot carry SSH as ordinary
    // requests.
    ApplyProxy(true);
}

void TFtpClient::PerformChecked(TWorkMode AFirstMode, TAnswerSink* ASink)
{
    // Drops the refusal of an earlier request; otherwise an unrelated failure now would be
    // reported as that host key.
    FRefusedKey.reset();
    try {
        Perform(AFirstMode, ASink, TDeadlines{});
    } catch (const EWebClientError&) {
        // An abort is passed on as it is, even if a key or certificate was in doubt at that
        // moment.
        if (Aborted()) {
            throw;
        }
        if (FRefusedKey) {
            throw EHostKeyRefused(*FRefusedKey);
        }
        const TServerCertificate& seen = FTls.Seen();
        // Pinned, only a mismatch is the certificate's fault; unpinned, any doubt of the
        // system's store or of the host name is.
        const bool refused = FTls.Pin.isEmpty()
            ? !seen.Problem.isEmpty() || LastResult() == CURLE_PEER_FAILED_VERIFICATION
            : FTls.PinMismatch();
        // Without a fingerprint there is no certificate to show the user, so the plain failure is
        // raised instead.
        if (Protocol == fpFTPS && !seen.Fingerprint.isEmpty() && refused) {
            TServerCertificate certificate = seen;
            // Verification failed although no problem was recorded, so a reason is filled in for
            // the message. This is done on a copy, as the recorded certificate is read-only here.
            if (certificate.Problem.isEmpty() && !FTls.PinMismatch()) {
                certificate.Problem = QStringLiteral("the certificate is not valid for this host");
            }
            throw EUntrustedCertificate(Host, certificate, FTls.PinMismatch());
        }
        throw;
    }
}

// A folder path as the URL path of a request: every segment escaped, one trailing "/". SFTP
// addresses are absolute, so a path that does not start with "/" is put under "~", the home.
QString TFtpClient::DirPath(const QString& APath) const
{
    // Examples: "/a b/c" gives "/a%20b/c/"; over SFTP "docs" gives "/~/docs/" and an empty path
    // "/~/"; over FTP "docs" and "/docs" both give "/docs/", and an empty path "/". Doubled
    // slashes fall together.
    const QString path = APath.trimmed();
    const bool fromHome = Protocol == fpSFTP && !path.startsWith(u'/');
    QString result = fromHome ? QStringLiteral("/~") : QString();
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // A "~" the user wrote first is already in the result; without this "~/docs" would become
        // "/~/~/docs/".
        if (fromHome && i == 0 && segments[i] == QStringLiteral("~")) {
            continue;
        }
        // Escaping keeps characters such as "?", "#" and "%" in a folder name from being read as
        // parts of the address.
        result += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segments[i]));
    }
    return result + u'/';
}

void TFtpClient::Connect()
{
    const QString home = DirPath(QString());
    PrepareRequest(BaseURL() + home);
    // Asks for no body, so the request logs in without fetching a listing.
    curl_easy_setopt(Curl(Handle()), CURLOPT_NOBODY, 1L);
    PerformChecked(wmRead);
    FCurrentDir = home;
}

void TFtpClient::ChangeDir(const QString& APath)
{
    const QString dir = DirPath(APath);
    PrepareRequest(BaseURL() + dir);
    CURL* curl = Curl(Handle());
    if (Protocol == fpSFTP) {
        // SFTP has no change of folder: the folder is listed (names only), which fails when
        // it does not exist, and later requests name it in full.
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
        // No buffer and no limit: the names are thrown away, and only success or failure counts.
        TAnswerSink listing;
        PerformChecked(wmRead, &listing);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        PerformChecked(wmRead);
    }
    // Set after success only; when the request raises, Put still goes to the folder that was
    // current before.
    FCurrentDir = dir;
}

void TFtpClient::Put(const QString& ALocalFile, const QString& ARemoteName)
{
    // Opened before anything is sent, so an unreadable file fails without a connection.
    QFile file(ALocalFile);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EWebClientError(
            QStringLiteral("Cannot open \"%1\": %2").arg(ALocalFile, file.errorString()));
    }
    // FCurrentDir is already escaped and ends in "/", so only the name is escaped here: "/docs/"
    // and "a b.png" give "/docs/a%20b.png".
    PrepareRequest(BaseURL() + FCurrentDir
                   + QString::fromLatin1(QUrl::toPercentEncoding(ARemoteName)));
    CURL* curl = Curl(Handle());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadFromDevice);
    // libcurl keeps just the pointer, so the file has to stay open until PerformChecked returns.
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    // The size becomes the total in the progress reports and tells libcurl how many bytes to
    // expect.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    PerformChecked(wmWrite);
}

} // namespace grabwire
