#include "LoopbackServers.h"

#include <QDir>

namespace grabwire::test {

TLoopbackServers::TLoopbackServers()
    : FProcess(std::make_unique<QProcess>())
{
    FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess->start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(GRABWIRE_TEST_FIXTURES "/loopback_servers.py")});
    if (!FProcess->waitForStarted(5000) || !FProcess->waitForReadyRead(10000)) {
        return;
    }
    const QStringList words = QString::fromUtf8(FProcess->readLine()).trimmed().split(u' ');
    if (words.size() == 4 && words[0] == QStringLiteral("READY")) {
        FHttpPort = words[1].toInt();
        FFtpPort = words[2].toInt();
        FFtpRoot = words[3];
    }
}

TLoopbackServers::~TLoopbackServers()
{
    FProcess->closeWriteChannel();
    if (!FProcess->waitForFinished(3000)) {
        FProcess->kill();
        FProcess->waitForFinished(3000);
    }
    if (!FFtpRoot.isEmpty()) {
        QDir(FFtpRoot).removeRecursively();
    }
}

} // namespace grabwire::test
