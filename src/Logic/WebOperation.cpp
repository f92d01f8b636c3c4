#include "Logic/WebOperation.h"

#include "Classes/ServiceConfig.h"
#include "Logic/ServerTrust.h"
#include "Utils/Logger.h"
#include "Utils/PasswordProtect.h"
#include "Utils/Utils.h"

#include <cmath>

namespace grabwire {

namespace {

constexpr int kHTTPConnectTimeoutMs = 30000;
constexpr qint64 kUpdateIntervalMs = 40;
constexpr qsizetype kLoggedAnswerChars = 4096;

} // namespace

QString AnswerForLog(const QString& AAnswer)
{
    if (AAnswer.size() <= kLoggedAnswerChars) {
        return AAnswer;
    }
    return AAnswer.left(kLoggedAnswerChars)
        + QStringLiteral("\r\n[... the answer goes on: %1 characters in all]").arg(AAnswer.size());
}

TProxySettings ProxyOf(IConfig& AConfig)
{
    TProxySettings proxy;
    proxy.Active = AConfig.GetProxyActive();
    proxy.Host = AConfig.GetProxyHost();
    proxy.Port = AConfig.GetProxyPort();
    proxy.Authorization = AConfig.GetProxyAuthorization();
    if (proxy.Authorization) {
        proxy.User = AConfig.GetProxyUser();
        proxy.Password = AConfig.GetProxyPassword();
    }
    return proxy;
}

TWebOperation::TWebOperation(IPtr<IConfig> AConfig)
    : FConfig(std::move(AConfig))
    , FUploadResponse(MakeIntf<TUploadResponse>())
{
}

TWebOperation::~TWebOperation()
{
    std::lock_guard lock(FClientsLock);
    FHTTPClient.reset();
    FPictureClient.reset();
    FFTPClient.reset();
}

IPtr<IUploadResponse> TWebOperation::UploadResponse() const
{
    return IPtr<IUploadResponse>(FUploadResponse.get());
}

QString TWebOperation::GetResultURL()
{
    QString url = FUploadResponse->GetURL();
    if (url.isEmpty()) {
        url = FUploadResponse->GetMessageURL();
    }
    // The link is offered to the browser (the balloon's click): only a web address will do.
    return IsWebAddress(url.section(u'\n', 0, 0).trimmed().section(u' ', 0, 0)) ? url : QString();
}

namespace {

// A client with the program's name, the proxy and the limits, without credentials.
std::unique_ptr<THttpClient> PlainClient(IWebClientEvents* AEvents, IConfig& AConfig,
                                         const TTransferLimits& ALimits)
{
    auto client = std::make_unique<THttpClient>(AEvents);
    TFileVersion version;
    GetAppVersion(version);
    client->UserAgent = QStringLiteral("GrabwyreUTF") + VersionToStr(version);
    client->ConnectTimeoutMs = kHTTPConnectTimeoutMs;
    client->Proxy = ProxyOf(AConfig);
    client->MaxAnswerBytes = ALimits.MaxAnswerBytes;
    client->RequestTimeoutMs = ALimits.QueryTimeoutMs;
    client->AnswerTimeoutMs = ALimits.AnswerTimeoutMs;
    client->StallTimeoutS = ALimits.StallTimeoutS;
    return client;
}

} // namespace

void TWebOperation::PrepareHTTP()
{
    auto client = PlainClient(static_cast<IWebClientEvents*>(this), *FConfig, Limits);
    // The account's credentials are for the service's own address only.
    client->CredentialsOrigin = QStringLiteral("http://") + ServiceConfig().Host + u'/';
    QString user = ServiceConfig().Guest;
    QString password = user;
    if (FConfig->GetGRWUserActive()) {
        user = FConfig->GetGRWUser();
        password = FConfig->GetGRWPassword();
    }
    client->BasicUser = HexEncode(user);
    client->BasicPassword = HexEncode(password);
    client->Apart = Unasked;
    std::lock_guard lock(FClientsLock);
    FHTTPClient = std::move(client);
}

void TWebOperation::PrepareFTP()
{
    TFileServerAccess access = AccessOf(*FUploadServer);
    auto client = MakeFileClient(static_cast<IWebClientEvents*>(this), *FConfig, access);
    client->StallTimeoutS = Limits.StallTimeoutS;
    TFtpClient* ftp = client.get();
    {
        std::lock_guard lock(FClientsLock);
        FFTPClient = std::move(client);
    }
    ConnectFileClient(*ftp, access, false);
    if (access.TrustedCertificate != FUploadServer->GetTrustedCertificate()) {
        // The user chose to trust the server's certificate: it stays trusted for the server.
        FUploadServer->SetTrustedCertificate(access.TrustedCertificate);
    }
    if (!WasCancelled()) {
        ftp->ChangeDir(FUploadServer->GetPath());
    }
}

void TWebOperation::PrepareClients()
{
    PrepareHTTP();
    if (FUploadServer && IsFileServerKind(FUploadServer->GetKind())) {
        PrepareFTP();
    }
}

THttpClient& TWebOperation::HTTPClient()
{
    std::lock_guard lock(FClientsLock);
    return *FHTTPClient;
}

TFtpClient& TWebOperation::FTPClient()
{
    std::lock_guard lock(FClientsLock);
    return *FFTPClient;
}

QByteArray TWebOperation::FetchPicture(const QString& AURL)
{
    // No events: the picture's bytes are no progress of the operation's transfer.
    auto client = PlainClient(nullptr, *FConfig, Limits);
    client->MaxAnswerBytes = Limits.MaxPictureBytes;
    THttpClient* picture = client.get();
    {
        std::lock_guard lock(FClientsLock);
        FPictureClient = std::move(client);
    }
    if (WasCancelled()) {
        picture->Abort();
    }
    return picture->Get(AURL);
}

bool TWebOperation::FTPConnected() const
{
    std::lock_guard lock(FClientsLock);
    return FFTPClient && FFTPClient->Connected();
}

QString TWebOperation::DecodeAnswer(const QByteArray& AAnswer)
{
    return QString::fromUtf8(AAnswer);
}

void TWebOperation::Cancel()
{
    TOperation::Cancel();
    if (!WasCancelled()) {
        return;
    }
    try {
        std::lock_guard lock(FClientsLock);
        if (FFTPClient && FFTPClient->Connected()) {
            VxLog(QStringLiteral("Cancel FTP upload"));
            FFTPClient->Abort();
        }
        // A request in the transfer helper has no socket here; the abort ends the helper.
        if (FHTTPClient && (FHTTPClient->Connected() || FHTTPClient->Apart)) {
            VxLog(QStringLiteral("Cancel HTTP upload"));
            FHTTPClient->Abort();
        }
        if (FPictureClient) {
            FPictureClient->Abort();
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TWebOperation.Cancel "));
    }
}

void TWebOperation::IdWorkBegin(TWorkMode /*AWorkMode*/, int64_t AWorkCountMax)
{
    FProgressMax = AWorkCountMax;
    FProgressCount = 0;
    SetProgress(0);
    FUpdateClock.start();
    FLastUpdateMs = -kUpdateIntervalMs;
}

void TWebOperation::IdWork(TWorkMode /*AWorkMode*/, int64_t AWorkCount)
{
    const int64_t max = FProgressMax;
    if (max == 0) {
        return;
    }
    try {
        const auto percent = static_cast<int>(
            std::llround(static_cast<double>(AWorkCount) * 100.0 / static_cast<double>(max)));
        FProgressCount = AWorkCount;
        if (percent <= Progress()) {
            return;
        }
        SetProgress(percent);
        // Every state change waits for the main thread; a fast transfer would spend its time
        // there, so the windows hear of it a few dozen times a second, and always of the end.
        const qint64 now = FUpdateClock.elapsed();
        if (percent >= 100 || now - FLastUpdateMs >= kUpdateIntervalMs) {
            FLastUpdateMs = now;
            Update();
        }
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral("TWebOperation.IdWork. AWorkCount: %d, FWorkCountMax: %d"),
                       {qlonglong(AWorkCount), qlonglong(max)});
    }
}

void TWebOperation::IdWorkEnd(TWorkMode /*AWorkMode*/)
{
}

} // namespace grabwire
