#include "ServiceStub.h"

#include "Utils/WebClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace grabwire::test {

TServiceStub* TServiceStub::Instance()
{
    // Initialised once, so a failed start is remembered as null and not tried again.
    static const std::unique_ptr<TServiceStub> stub = [] {
        std::unique_ptr<TServiceStub> s(new TServiceStub());
        return s->Start() ? std::move(s) : nullptr;
    }();
    return stub.get();
}

bool TServiceStub::Start()
{
    // Static and built before the stub is complete, so it is destroyed after it: the folder
    // outlasts the child.
    static QTemporaryDir dir;
    const QString portsFile = dir.filePath(QStringLiteral("ports"));
    FProcess = std::make_unique<TChildProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(GRABWIRE_SOURCE_DIR "/tools/service-stub/service_stub.py"),
                    QStringLiteral("--ports-file"), portsFile,
                    // Gone with the test process, however that ends.
                    QStringLiteral("--exit-with"),
                    QString::number(QCoreApplication::applicationPid())});
    if (!FProcess->Started()) {
        return false;
    }
    // At most 400 rounds of 50 ms, about 20 seconds.
    for (int i = 0; i < 400 && FHost.isEmpty(); ++i) {
        QFile file(portsFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QString line = QString::fromUtf8(file.readAll());
            const auto value = [&line](const char* AKey) {
                // Takes the text after "key=" up to the next white space; a missing key gives an
                // empty string.
                const QRegularExpression re(QStringLiteral("%1=(\\S+)").arg(QLatin1String(AKey)));
                return re.match(line).captured(1);
            };
            if (line.contains(QStringLiteral("READY"))) {
                FHost = value("host");
                FFtpPort = value("ftp").section(u':', -1).toInt();
                qputenv("GRABWIRE_SERVICE_HOST", FHost.toUtf8());
                qputenv("GRABWIRE_SERVICE_GUEST", value("guest").toUtf8());
                qputenv("GRABWIRE_SERVICE_FTP_USER", value("ftp_user").toUtf8());
                qputenv("GRABWIRE_SERVICE_FTP_PASSWORD", value("ftp_password").toUtf8());
                break;
            }
        }
        QThread::msleep(50);
    }
    return !FHost.isEmpty();
}

TServiceStub::~TServiceStub()
{
    FProcess->Stop(5000);
}

QJsonDocument TServiceStub::Control(const QString& APathAndQuery) const
{
    THttpClient client(nullptr);
    return QJsonDocument::fromJson(client.Get(URL(APathAndQuery)));
}

} // namespace grabwire::test
