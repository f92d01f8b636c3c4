#pragma once

#include "ChildProcess.h"

#include <QJsonDocument>
#include <QString>

#include <memory>

namespace grabwire::test {

// The service stand-in of tools/service-stub, started once per test process. The program's
// service values come from the environment, which this points at the stand-in before anything
// reads them.
class TServiceStub {
public:
    // Starts the stand-in on first use; null when it cannot start.
    static TServiceStub* Instance();

    QString Host() const { return FHost; }
    int FtpPort() const { return FFtpPort; }
    QString URL(const QString& APath) const { return QStringLiteral("http://") + FHost + APath; }

    // A control request ("/_stub/...") and its JSON answer.
    QJsonDocument Control(const QString& APathAndQuery) const;

    ~TServiceStub();

private:
    TServiceStub() = default;
    bool Start();

    std::unique_ptr<TChildProcess> FProcess;
    QString FHost;
    int FFtpPort = 0;
};

} // namespace grabwire::test
