/*
 * Builds the clients for FTP, FTPS and SFTP servers and settles whether a server's identity is
 * accepted. MakeFileClient fills a client from the access data and, for SFTP, installs a callback
 * that leads to DecideHostKey. ConnectFileClient logs in and, for an untrusted certificate, may
 * ask the user and try once more. Both kinds of question go to the shared ITrustQuestions object
 * and run through Synchronize. IdentityRefusalText words the refusals for the user.
 */
#include "Logic/ServerTrust.h"

#include "Logic/WebOperation.h"
#include "Utils/Logger.h"
#include "Utils/Localizer.h"
#include "Utils/MainThread.h"

#include <mutex>

namespace grabwire {

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kHostKeyChangedText = 2090;
constexpr int kHostKeyNotAcceptedText = 2091;
constexpr int kCertificateUntrustedText = 2092;
constexpr int kCertificateChangedText = 2093;

// Held only while the pointer is copied or replaced, not while a question is open, which can last
// as long as the user takes.
std::mutex GQuestionsLock;
IPtr<ITrustQuestions> GQuestions;

TFileProtocol ProtocolOf(TUploadServerType AKind)
{
    switch (AKind) {
    case ustFTPS:
        return fpFTPS;
    case ustSFTP:
        return fpSFTP;
    default:
        return fpFTP;
    }
}

// The decision about an SFTP server's host key, on the thread of the connection.
THostKeyMatch DecideHostKey(const TKnownHosts& AKnown, const QString& AServerName,
                            const THostKey& AKey)
{
    // Only an unknown key leads to a question. A known one passes silently, and a changed one is
    // logged and returned without asking.
    const THostKeyMatch match = AKnown.Check(AKey);
    if (match != THostKeyMatch::Unknown) {
        if (match == THostKeyMatch::Changed) {
            VxLog(
                QStringLiteral("The host key of %s has changed: %s %s"),
                {TKnownHosts::HostPattern(AKey.Host, AKey.Port), AKey.Type(), AKey.Fingerprint()});
        }
        return match;
    }
    const IPtr<ITrustQuestions> questions = TrustQuestions();
    // Stays false when nobody is there to ask, which refuses the key.
    bool accepted = false;
    if (questions) {
        // The lambda writes to a local variable by reference, so this relies on Synchronize
        // returning only after the lambda has run.
        Synchronize([&] {
            accepted = questions->AcceptHostKey(AServerName,
                                                TKnownHosts::HostPattern(AKey.Host, AKey.Port),
                                                AKey.Type(), AKey.Fingerprint());
        });
    }
    if (!accepted) {
        return THostKeyMatch::Unknown;
    }
    try {
        AKnown.Add(AKey);
    } catch (const std::exception& E) {
        // The user trusted it: this connection goes on, the next one asks again.
        VxLogException(E, QStringLiteral(" DecideHostKey "));
    }
    return THostKeyMatch::Known;
}

} // namespace

void SetTrustQuestions(IPtr<ITrustQuestions> AQuestions)
{
    std::lock_guard lock(GQuestionsLock);
    GQuestions = std::move(AQuestions);
}

IPtr<ITrustQuestions> TrustQuestions()
{
    std::lock_guard lock(GQuestionsLock);
    return GQuestions;
}

QString KnownHostsFileName(IConfig& AConfig)
{
    return AConfig.GetPathAppData() + QStringLiteral("known_hosts");
}

// Takes a snapshot: a fingerprint that ConnectFileClient later puts into it does not reach
// AServer, so the caller has to store it there.
TFileServerAccess AccessOf(IUploadServer& AServer)
{
    TFileServerAccess access;
    access.Kind = AServer.GetKind();
    access.Name = AServer.GetName();
    access.Address = AServer.GetURL();
    access.Passive = AServer.GetPassive();
    access.UserName = AServer.GetUserName();
    access.Password = AServer.GetPassword();
    access.KeyFile = AServer.GetKeyFile();
    access.KeyPassphrase = AServer.GetKeyPassphrase();
    access.TrustedCertificate = AServer.GetTrustedCertificate();
    return access;
}

std::unique_ptr<TFtpClient> MakeFileClient(IWebClientEvents* AEvents, IConfig& AConfig,
                                           const TFileServerAccess& AAccess)
{
    auto client = std::make_unique<TFtpClient>(AEvents);
    client->ConnectTimeoutMs = kConnectTimeoutMs;
    client->Proxy = ProxyOf(AConfig);
    client->Protocol = ProtocolOf(AAccess.Kind);
    // The address and the key file path lose surrounding blanks. The user name, password and
    // passphrase are passed unchanged, as a blank may belong to them.
    client->Host = AAccess.Address.trimmed();
    client->Passive = AAccess.Passive;
    client->User = AAccess.UserName;
    client->Password = AAccess.Password;
    if (AAccess.Kind == ustSFTP) {
        client->KeyFile = AAccess.KeyFile.trimmed();
        client->KeyPassphrase = AAccess.KeyPassphrase;
        // The callback owns its copies of the known hosts and the name, so it does not depend on
        // AAccess after this method returns.
        client->HostKeyCheck
            = [known = TKnownHosts(KnownHostsFileName(AConfig)), name = AAccess.Name](
                  const THostKey& AKey) { return DecideHostKey(known, name, AKey); };
    }
    if (AAccess.Kind == ustFTPS) {
        client->TrustedCertificate = AAccess.TrustedCertificate;
    }
    return client;
}

void ConnectFileClient(TFtpClient& AClient, TFileServerAccess& AAccess, bool AAskAgain)
{
    try {
        AClient.Connect();
    } catch (const EUntrustedCertificate& E) {
        const IPtr<ITrustQuestions> questions = TrustQuestions();
        // With AAskAgain false, a certificate that differs from the pinned one is refused unasked,
        // while a server without a pin still leads to the question.
        if (!questions || (E.PinMismatch() && !AAskAgain)) {
            throw;
        }
        const TServerCertificate& certificate = E.Certificate();
        bool trusted = false;
        Synchronize([&] {
            trusted = questions->TrustCertificate(AAccess.Name, AAccess.Address,
                                                  certificate.Problem, certificate.Subject,
                                                  certificate.Issuer, certificate.Fingerprint);
        });
        if (!trusted) {
            // Passes on the original exception, whose details IdentityRefusalText needs.
            throw;
        }
        // Set in both places: the client needs the fingerprint for the next attempt, and the
        // caller reads it from AAccess.
        AAccess.TrustedCertificate = certificate.Fingerprint;
        AClient.TrustedCertificate = certificate.Fingerprint;
        // Runs inside the handler, so a second failure goes to the caller and the user is not
        // asked twice.
        AClient.Connect();
    }
}

QString IdentityRefusalText(const EServerIdentityError& AError, IConfig& AConfig)
{
    // The exception's real type picks the text; an identity error of another type falls through to
    // its own message.
    if (const auto* key = dynamic_cast<const EHostKeyRefused*>(&AError)) {
        const QString host = TKnownHosts::HostPattern(key->Key().Host, key->Key().Port);
        if (key->Match() == THostKeyMatch::Changed) {
            return StrLibFormat(kHostKeyChangedText,
                                {host, key->Key().Fingerprint(), KnownHostsFileName(AConfig)});
        }
        return StrLibFormat(kHostKeyNotAcceptedText, {host});
    }
    if (const auto* certificate = dynamic_cast<const EUntrustedCertificate*>(&AError)) {
        return certificate->PinMismatch()
            ? StrLibFormat(kCertificateChangedText, {certificate->Host()})
            : StrLibFormat(kCertificateUntrustedText,
                           {certificate->Host(), certificate->Certificate().Problem});
    }
    return AError.Message();
}

} // namespace grabwire
