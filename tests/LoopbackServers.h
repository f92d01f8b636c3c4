#pragma once

#include "ChildProcess.h"

#include <QString>

#include <memory>

namespace grabwire::test {

// The loopback HTTP and FTP servers of fixtures/loopback_servers.py, for one test suite.
class TLoopbackServers {
public:
    TLoopbackServers();
    ~TLoopbackServers();

    bool Ready() const { return FHttpPort > 0; }
    QString HttpURL(const QString& APath) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FHttpPort).arg(APath);
    }
    QString FtpHost() const { return QStringLiteral("127.0.0.1:%1").arg(FFtpPort); }
    QString FtpRoot() const { return FFtpRoot; }

private:
    std::unique_ptr<TChildProcess> FProcess;
    int FHttpPort = 0;
    int FFtpPort = 0;
    QString FFtpRoot;
};

} // namespace grabwire::test
