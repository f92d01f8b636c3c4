#pragma once

#include "Utils/Exceptions.h"
#include "Utils/KnownHosts.h"
#include "Utils/TlsTrust.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QIODevice;

namespace grabwire {

// Connection and protocol failures of the network clients.
GRABWIRE_DECLARE_EXCEPTION(EWebClientError, Exception)

// The server answered with an HTTP error status.
class EHTTPProtocolError : public EWebClientError {
public:
    EHTTPProtocolError(int AResponseCode, const QString& AMessage)
        : EWebClientError(AMessage)
        , FResponseCode(AResponseCode)
    {
    }
    const char* ClassName() const noexcept override { return "EHTTPProtocolError"; }
    int ResponseCode() const noexcept { return FResponseCode; }

private:
    int FResponseCode;
};

// The server could not be shown to be the one the user meant: its host key or certificate was
// refused. The upload stops before any credential is sent.
GRABWIRE_DECLARE_EXCEPTION(EServerIdentityError, EWebClientError)

// An SSH server's host key that is not the accepted key of its host (Match Changed) or that
// was not accepted (Match Unknown).
class EHostKeyRefused : public EServerIdentityError {
public:
    EHostKeyRefused(THostKey AKey, THostKeyMatch AMatch);
    const char* ClassName() const noexcept override { return "EHostKeyRefused"; }
    const THostKey& Key() const noexcept { return FKey; }
    THostKeyMatch Match() const noexcept { return FMatch; }

private:
    THostKey FKey;
    THostKeyMatch FMatch;
};

// A TLS server whose certificate the system's store does not trust for its host, or that is
// not the certificate pinned for the server (PinMismatch).
class EUntrustedCertificate : public EServerIdentityError {
public:
    EUntrustedCertificate(const QString& AHost, TServerCertificate ACertificate, bool APinMismatch);
    const char* ClassName() const noexcept override { return "EUntrustedCertificate"; }
    const QString& Host() const noexcept { return FHost; }
    const TServerCertificate& Certificate() const noexcept { return FCertificate; }
    bool PinMismatch() const noexcept { return FPinMismatch; }

private:
    QString FHost;
    TServerCertificate FCertificate;
    bool FPinMismatch;
};

enum TWorkMode { wmRead, wmWrite };

// Whether AText is an address a browser may be given: an http or https link with a host.
bool IsWebAddress(const QString& AText);
// The same rule for an address already parsed: http or https, with a host.
bool IsWebUrl(const QUrl& AUrl);
// Whether two addresses name the same origin: scheme, host and port (the scheme's default
// port when none is written), as libcurl reads them.
bool SameOrigin(const QString& AFirst, const QString& ASecond);

// What the clients report about a transfer, on the thread that runs it: the start with the
// announced size (0 when unknown), the bytes moved so far, the end.
class IWebClientEvents {
public:
    virtual void IdWorkBegin(TWorkMode AWorkMode, int64_t AWorkCountMax) = 0;
    virtual void IdWork(TWorkMode AWorkMode, int64_t AWorkCount) = 0;
    virtual void IdWorkEnd(TWorkMode AWorkMode) = 0;

protected:
    ~IWebClientEvents() = default;
};

struct TProxySettings {
    bool Active = false;
    QString Host;
    int Port = 0;
    // Credentials go to the proxy only when this is set.
    bool Authorization = false;
    QString User;
    QString Password;
};

// One libcurl easy handle, used for consecutive requests on one thread. Abort may be called from
// any other thread: it shuts the open sockets down, so a blocked transfer returns at once.
class TCurlClient {
public:
    explicit TCurlClient(IWebClientEvents* AEvents);
    virtual ~TCurlClient();
    TCurlClient(const TCurlClient&) = delete;
    TCurlClient& operator=(const TCurlClient&) = delete;

    void Abort() noexcept;
    bool Aborted() const noexcept { return FAborted; }
    // True while a socket of this client is open.
    bool Connected() const;

    int ConnectTimeoutMs = 30000;
    // A transfer that moves no byte for this long is given up.
    int StallTimeoutS = 60;
    TProxySettings Proxy;

protected:
    // Where the answer of a request goes and how much of it is taken.
    struct TAnswerSink {
        QByteArray* Buffer = nullptr;
        QIODevice* Device = nullptr;
        int64_t Limit = 0; // 0: no limit
        int64_t Received = 0;
        bool Refused = false;
    };
    // Deadlines of a request; 0: none.
    struct TDeadlines {
        int TotalMs = 0; // the whole request
        int AnswerMs = 0; // the answer, counted from the moment the request body was sent
    };

    // Runs the prepared request; raises EWebClientError on failure. AFirstMode wmWrite: a
    // request body is sent (and reported) before the answer is read. With ASink the answer goes
    // there, refused (and the transfer ended) once it passes the sink's limit.
    void Perform(TWorkMode AFirstMode, TAnswerSink* ASink, TDeadlines ADeadlines);
    void Perform(TWorkMode AFirstMode) { Perform(AFirstMode, nullptr, TDeadlines{}); }
    // libcurl's result of the last Perform (CURLE_OK: 0).
    int LastResult() const { return FLastResult; }
    void ResetOptions();
    void* Handle() const { return FHandle; }
    void ApplyProxy(bool ATunnel);

private:
    friend struct TCurlCallbacks;
    void ReportProgress(int64_t ADownTotal, int64_t ADownNow, int64_t AUpTotal, int64_t AUpNow);
    // True when the answer phase of the running request has outlasted its deadline.
    bool AnswerOverdue(int64_t ADownNow, int64_t AUpTotal, int64_t AUpNow);

    void* FHandle = nullptr;
    IWebClientEvents* FEvents;
    std::atomic<bool> FAborted{false};
    mutable std::mutex FSocketsLock;
    std::set<int> FSockets;
    // Progress of the running request.
    bool FExpectWrite = false;
    bool FWriting = false;
    bool FReading = false;
    int64_t FLastCount = -1;
    // The answer deadline of the running request: its length, when the body was sent (ms of
    // the steady clock, -1: not yet) and whether it passed.
    int FAnswerDeadlineMs = 0;
    int64_t FBodySentAtMs = -1;
    bool FAnswerOverdue = false;
    int FLastResult = 0;
    char FErrorBuffer[256]{};
};

// A file, or a text, as one part of a multipart form.
struct TFormField {
    QString Name;
    QByteArray Value; // the content, unless FilePath is set
    QString FilePath; // a file sent from disk
    QString FileName; // the name given for a file part
    QString ContentType; // empty: a plain field
    QString Charset; // added to a text field's content type
    QString TransferEncoding = {}; // e.g. "8bit": a Content-Transfer-Encoding header for the part
};

class THttpClient : public TCurlClient {
public:
    using TCurlClient::TCurlClient;

    QString UserAgent;
    QString BasicUser;
    QString BasicPassword;
    // An address of the only origin the credentials go to (scheme, host and port, e.g.
    // "http://host:port/"); another origin is asked without them, and with none set they go
    // nowhere.
    QString CredentialsOrigin;
    // Credentials go with the first request; otherwise only when the server asks for them.
    bool PreemptiveAuth = true;
    // Get runs in the transfer helper process when one is set: for the queries nobody waits
    // for, so that this process need not load the transfer libraries.
    bool Apart = false;

    // The service's answers are small documents: a larger answer is refused as it arrives
    // (0: no limit).
    int64_t MaxAnswerBytes = 1048576;
    // A Get must be complete within this time (0: no limit).
    int RequestTimeoutMs = 30000;
    // Once a posted body is sent, its answer must be complete within this time (0: no limit);
    // the body itself may take as long as it keeps moving.
    int AnswerTimeoutMs = 60000;

    QByteArray Get(const QString& AURL);
    // Streams the answer into ATarget; returns the size the server announced (-1: none).
    int64_t GetToDevice(const QString& AURL, QIODevice& ATarget);
    QByteArray PostMultipart(const QString& AURL, const std::vector<TFormField>& AFields);

private:
    void Prepare(const QString& AURL);
    TDeadlines GetDeadlines() const { return {RequestTimeoutMs, 0}; }
};

// The protocols of a file server: plain FTP, FTP with explicit TLS ("AUTH TLS", the data
// channel protected too) and SFTP over SSH.
enum TFileProtocol { fpFTP, fpFTPS, fpSFTP };

// Decides about the host key an SFTP server shows: Known lets the connection go on, anything
// else refuses it with that reason. Runs on the thread of the request.
using THostKeyCheck = std::function<THostKeyMatch(const THostKey& AKey)>;

// A client of a file server (FTP, FTPS or SFTP) for one log-in and its uploads.
class TFtpClient : public TCurlClient {
public:
    explicit TFtpClient(IWebClientEvents* AEvents);

    TFileProtocol Protocol = fpFTP;
    QString Host; // host name, optionally with ":port"
    bool Passive = true; // FTP and FTPS
    QString User;
    QString Password;
    // SFTP: a private key file to log in with instead of the password, and its passphrase.
    QString KeyFile;
    QString KeyPassphrase;
    // SFTP: without a check every host key is refused.
    THostKeyCheck HostKeyCheck;
    // FTPS: the fingerprint of the certificate trusted for this server (empty: the system's
    // certificate store decides).
    QString TrustedCertificate;

    // Logs in; raises EWebClientError when the server refuses, EServerIdentityError when the
    // server's host key or certificate is refused (before the credentials are sent).
    void Connect();
    // Changes into APath (created folders are not made); raises when it does not exist. SFTP:
    // a path that does not start with "/" is taken from the user's home folder.
    void ChangeDir(const QString& APath);
    // Stores a local file under ARemoteName in the current folder, in binary mode.
    void Put(const QString& ALocalFile, const QString& ARemoteName);

private:
    friend struct TSshCallbacks;
    QString BaseURL() const;
    QString DirPath(const QString& APath) const;
    void PrepareRequest(const QString& AURL);
    // Perform, with the refusal of a host key or certificate raised as such.
    void PerformChecked(TWorkMode AFirstMode, TAnswerSink* ASink = nullptr);
    THostKeyMatch CheckHostKey(const QByteArray& ABlob);

    QString FCurrentDir = QStringLiteral("/");
    TTlsTrust FTls;
    // The host key refused in the running request.
    std::unique_ptr<EHostKeyRefused> FRefusedKey;
};

} // namespace grabwire
