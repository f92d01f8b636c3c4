#pragma once

#include "ChildProcess.h"

#include <QString>

#include <memory>

namespace grabwire::test {

// The loopback SFTP (OpenSSH's sshd) and FTPS (pyftpdlib over TLS) servers of
// fixtures/secure_servers.py, for one test suite. Both know User with Password; sshd also takes
// the private key KeyFile (passphrase Passphrase). Each home holds "incoming/".
class TSecureServers {
public:
    TSecureServers();
    ~TSecureServers();

    // Empty when both servers run; otherwise why not (SkipReason: they cannot run here at all).
    QString Failure;
    QString SkipReason;

    int SftpPort = 0;
    int FtpsPort = 0;
    QString SftpHome;
    QString FtpsRoot;
    QString User;
    QString Password;
    QString KeyFile;
    QString Passphrase;
    QString HostKeyFingerprint;
    QString OtherHostKey; // "type base64 comment" of another key
    QString CertificateFingerprint;

    QString SftpAddress() const { return QStringLiteral("127.0.0.1:%1").arg(SftpPort); }
    QString FtpsAddress() const { return QStringLiteral("127.0.0.1:%1").arg(FtpsPort); }

private:
    std::unique_ptr<TChildProcess> FProcess;
};

} // namespace grabwire::test
