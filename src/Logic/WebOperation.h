#pragma once

#include "Classes/UploadRequest.h"
#include "Intf/Config.h"
#include "Utils/OperationThread.h"
#include "Utils/WebClient.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <mutex>

namespace grabwire {

// The proxy of the settings, with its credentials only when it asks for them.
TProxySettings ProxyOf(IConfig& AConfig);

// The limits every request of an operation keeps; nothing an outside server sends may hold an
// operation, or its queue, for long or fill the memory.
struct TTransferLimits {
    int64_t MaxAnswerBytes = 1048576; // a document of the service
    int64_t MaxPictureBytes = 4194304; // a QR code or banner picture
    int QueryTimeoutMs = 30000; // a whole query or picture fetch
    int AnswerTimeoutMs = 60000; // an upload's answer, once the file is sent
    int StallTimeoutS = 60; // any transfer that moves nothing
};

// The first few KiB of an answer, with a note of its full length when it is cut: what the log
// and the user's messages (which are logged too) get of an answer.
QString AnswerForLog(const QString& AAnswer);

// The base of every network operation: it owns the answer of the service, the destination and
// the HTTP and FTP clients, prepares the clients from the settings, turns their transfer
// notifications into progress and closes their connections when it is cancelled.
class TWebOperation : public TOperation, protected IWebClientEvents {
public:
    explicit TWebOperation(IPtr<IConfig> AConfig);
    ~TWebOperation() override;

    void Cancel() override;

    IPtr<IUploadResponse> UploadResponse() const;
    // The link of the finished operation: the response's URL, else its MessageURL.
    QString ResultURL() { return GetResultURL(); }
    virtual QString GetResultURL();
    int64_t ProgressMax() const { return FProgressMax; }
    int64_t ProgressCount() const { return FProgressCount; }

    // Set before the operation runs.
    TTransferLimits Limits;
    // Nobody waits for it (the queries at start): its requests run in the transfer helper, so
    // that a program that only waits in the tray never loads the transfer libraries.
    bool Unasked = false;

protected:
    // Each call replaces the client of its kind by a fresh one, on the operation thread.
    void PrepareHTTP();
    // Connects to FUploadServer (FTP, FTPS or SFTP) and, unless cancelled meanwhile, changes
    // into its Path. A certificate the user chooses to trust is pinned in FUploadServer.
    void PrepareFTP();
    void PrepareClients();

    THttpClient& HTTPClient();
    TFtpClient& FTPClient();
    // Fetches a picture that an answer names, with a client of its own that carries no
    // credentials at all; raises EWebClientError on failure.
    QByteArray FetchPicture(const QString& AURL);
    bool FTPConnected() const;
    TUploadResponse& Response() { return *FUploadResponse; }

    // The answer's text, as the service's documents are UTF-8.
    static QString DecodeAnswer(const QByteArray& AAnswer);

    void IdWorkBegin(TWorkMode AWorkMode, int64_t AWorkCountMax) override;
    void IdWork(TWorkMode AWorkMode, int64_t AWorkCount) override;
    void IdWorkEnd(TWorkMode AWorkMode) override;

    IPtr<IConfig> FConfig;
    IPtr<IUploadServer> FUploadServer;

private:
    std::atomic<int64_t> FProgressCount{0};
    std::atomic<int64_t> FProgressMax{0};
    // When the windows last heard of the transfer (operation thread only).
    QElapsedTimer FUpdateClock;
    qint64 FLastUpdateMs = 0;
    IPtr<TUploadResponse> FUploadResponse;
    // Guards the clients against Cancel, which closes them from the main thread.
    mutable std::mutex FClientsLock;
    std::unique_ptr<THttpClient> FHTTPClient;
    std::unique_ptr<THttpClient> FPictureClient;
    std::unique_ptr<TFtpClient> FFTPClient;
};

} // namespace grabwire
