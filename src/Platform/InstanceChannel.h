#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace grabwire {

// The message a second instance sends after writing the forwarded-arguments file.
constexpr int WM_SENDTOPROCESS = 1024 + 2;

// The running instance's end of the per-user channel: a local socket that other instances of the
// same user connect to. A "SendToProcess" message is answered after the handlers have run, so the
// sender knows its arguments were taken.
class TInstanceServer : public QObject {
    Q_OBJECT

public:
    explicit TInstanceServer(QObject* AParent = nullptr);
    ~TInstanceServer() override;

    // Starts listening; the caller holds the single-instance token, so a socket file left by a
    // crashed instance can safely be replaced. False when the socket cannot be created.
    bool Listen(const QString& ASocketName);

Q_SIGNALS:
    void SendToProcess();

private:
    void HandleConnection();

    QLocalServer* FServer;
};

// The socket of the user's running instance.
QString InstanceSocketName(const QString& AName);

// Sends the "SendToProcess" message to the running instance and waits up to ATimeoutMs for its
// answer. False when no instance listens or it does not answer in time.
bool SendToRunningInstance(const QString& ASocketName, int ATimeoutMs);

} // namespace grabwire
