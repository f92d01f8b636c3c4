#pragma once

#include "Intf/Config.h"
#include "Intf/TrustQuestions.h"
#include "Intf/Upload.h"
#include "Utils/WebClient.h"

#include <memory>

namespace grabwire {

// Who answers the identity questions of the run (the user, through a window); without one
// every unknown host key and untrusted certificate is refused.
void SetTrustQuestions(IPtr<ITrustQuestions> AQuestions);
IPtr<ITrustQuestions> TrustQuestions();

// The file of the host keys the user accepted: "known_hosts" in PathAppData.
QString KnownHostsFileName(IConfig& AConfig);

// What a connection to one of the user's file servers takes, from a stored server or from what
// the settings window's fields hold.
struct TFileServerAccess {
    TUploadServerType Kind = ustFTP;
    QString Name; // the server's name, for the questions
    QString Address; // host, optionally with ":port"
    bool Passive = true;
    QString UserName;
    QString Password;
    QString KeyFile;
    QString KeyPassphrase;
    QString TrustedCertificate;
};

TFileServerAccess AccessOf(IUploadServer& AServer);

// A client for the server with the settings' proxy: SFTP host keys are checked against the
// accepted keys, a new one accepted only when the user confirms it (and then recorded), a
// changed one refused; FTPS certificates are checked by the system's store or the server's
// pinned fingerprint.
std::unique_ptr<TFtpClient> MakeFileClient(IWebClientEvents* AEvents, IConfig& AConfig,
                                           const TFileServerAccess& AAccess);

// Logs the client in. An FTPS certificate that the system does not trust, for a server without
// a pin (or, with AAskAgain, one that is not the pinned certificate), is shown to the user:
// when the user trusts it, AAccess.TrustedCertificate takes its fingerprint and the log-in is
// tried again (nothing was sent before). Raises what TFtpClient::Connect raises.
void ConnectFileClient(TFtpClient& AClient, TFileServerAccess& AAccess, bool AAskAgain);

// What the user is told of a refused host key or certificate.
QString IdentityRefusalText(const EServerIdentityError& AError, IConfig& AConfig);

} // namespace grabwire
