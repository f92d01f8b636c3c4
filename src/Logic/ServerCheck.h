#pragma once

#include "Intf/Config.h"
#include "Logic/ServerTrust.h"

#include <QString>

namespace grabwire {

// What the settings window's server check tries, as the user typed it.
struct TServerCheckFields : TFileServerAccess {
    QString Folder;
};

enum class TServerCheckStep { Success, ConnectFailed, FolderFailed, IdentityRefused };

struct TServerCheckResult {
    TServerCheckStep Step = TServerCheckStep::Success;
    // The client's error text when a step failed; for IdentityRefused the user's text.
    QString Error;
    // The certificate fingerprint trusted for the server after the check: the user may have
    // chosen to trust the certificate the server showed.
    QString TrustedCertificate;
};

// Logs into the file server of AFields (FTP, FTPS or SFTP; through the proxy of AConfig when it
// is active, with a three-second connect time-out) and changes into its folder. An unknown
// host key or an untrusted certificate is put to the user (ITrustQuestions, on the main
// thread). Any thread; never raises.
TServerCheckResult CheckFtpServer(IConfig& AConfig, const TServerCheckFields& AFields);

} // namespace grabwire
