/*
 * Starts the server script and sorts its first line into three outcomes: SKIP with a reason, READY
 * with a JSON object of ports, folders and credentials, or a failure. The results are plain public
 * fields, filled once in the constructor.
 */
#include "SecureServers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace grabwire::test {

TSecureServers::TSecureServers()
    : FProcess(std::make_unique<TChildProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(GRABWIRE_TEST_FIXTURES "/secure_servers.py")}))
{
    // sshd's keys are made first: the start takes a few seconds on a slow machine.
    const QString line = QString::fromUtf8(FProcess->ReadLine(60000)).trimmed();
    // "SKIP no sshd" gives the reason "no sshd". Failure stays empty here, so a caller has to look
    // at both fields.
    if (line.startsWith(QStringLiteral("SKIP "))) {
        SkipReason = line.mid(5);
        return;
    }
    if (!line.startsWith(QStringLiteral("READY "))) {
        // An empty line means that the time ran out or the output ended.
        Failure = line.isEmpty() ? QStringLiteral("the servers did not start") : line;
        return;
    }
    // Text that is not valid JSON gives an empty object, so both ports become 0 and the check
    // below reports the line.
    const QJsonObject ready = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
    SftpPort = ready[QStringLiteral("sftp_port")].toInt();
    FtpsPort = ready[QStringLiteral("ftps_port")].toInt();
    SftpHome = ready[QStringLiteral("sftp_home")].toString();
    FtpsRoot = ready[QStringLiteral("ftps_root")].toString();
    User = ready[QStringLiteral("user")].toString();
    Password = ready[QStringLiteral("password")].toString();
    KeyFile = ready[QStringLiteral("key_file")].toString();
    Passphrase = ready[QStringLiteral("passphrase")].toString();
    HostKeyFingerprint = ready[QStringLiteral("host_key_fingerprint")].toString();
    OtherHostKey = ready[QStringLiteral("other_host_key")].toString();
    CertificateFingerprint = ready[QStringLiteral("certificate_fingerprint")].toString();
    if (SftpPort <= 0 || FtpsPort <= 0) {
        Failure = QStringLiteral("unreadable start line: ") + line;
    }
}

TSecureServers::~TSecureServers()
{
    // Closing its input ends the fixture, which stops sshd and removes its files.
    FProcess->CloseInput();
    FProcess->Stop(10000);
}

} // namespace grabwire::test
