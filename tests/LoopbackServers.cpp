/*
 * Starts the server script and takes both ports and the FTP folder from its first output line,
 * then stops it and deletes that folder at the end.
 */
#include "LoopbackServers.h"

#include <QDir>

namespace grabwire::test {

TLoopbackServers::TLoopbackServers()
    : FProcess(std::make_unique<TChildProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(GRABWIRE_TEST_FIXTURES "/loopback_servers.py")}))
{
    const QStringList words = QString::fromUtf8(FProcess->ReadLine(10000)).trimmed().split(u' ');
    if (words.size() == 4 && words[0] == QStringLiteral("READY")) {
        FHttpPort = words[1].toInt();
        FFtpPort = words[2].toInt();
        FFtpRoot = words[3];
    }
}

TLoopbackServers::~TLoopbackServers()
{
    FProcess->Stop();
    // An empty path would mean the current directory, which must not be deleted.
    if (!FFtpRoot.isEmpty()) {
        QDir(FFtpRoot).removeRecursively();
    }
}

} // namespace grabwire::test
