#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>

class QSocketNotifier;

namespace grabwire {
class TFileDescriptor;
}

namespace grabwire {

// The message a second instance sends after writing the forwarded-arguments file.
constexpr int WM_SENDTOPROCESS = 1024 + 2;

// How a command handed on through the channel ended, as the process that waits for it learns it.
struct TInstanceAnswer {
    enum TKind {
        akLink, // Text is the link
        akFailed, // Text is the reason
        akCancelled, // Text is the reason
        akNoInstance, // nobody listens on the socket
        akNotTaken, // the instance did not take the arguments in time
        akInstanceGone // the connection ended before the answer
    };
    TKind Kind = akNoInstance;
    QString Text;
};

// The running instance's end of the per-user channel: a local socket that other instances of the
// same user connect to (a peer of another user is turned away). A "SendToProcess" message is
// answered after the handlers have run, so the sender knows its arguments were taken. A message
// that names a waiting command keeps its connection open until Answer is given for that name.
class TInstanceServer : public QObject {
    Q_OBJECT

public:
    explicit TInstanceServer(QObject* AParent = nullptr);
    ~TInstanceServer() override;

    // Starts listening; the caller holds the single-instance token, so a socket file left by a
    // crashed instance can safely be replaced. False when the socket cannot be created.
    bool Listen(const QString& ASocketName);

    // Answers the connection waiting under AToken (AKind one of akLink, akFailed, akCancelled)
    // and closes it. When it has not connected yet, the answer is kept for it a while; when it is
    // gone, the answer is dropped.
    void Answer(const QString& AToken, TInstanceAnswer::TKind AKind, const QString& AText);

Q_SIGNALS:
    void SendToProcess();

private:
    struct TPeer;

    void Accept();
    void Read(uint64_t APeer);
    void HandleMessage(uint64_t APeer, const QByteArray& AMessage);
    // Queues AData for APeer and sends what the socket takes now; the rest goes when it can.
    void Write(uint64_t APeer, const QByteArray& AData);
    void Flush(uint64_t APeer);
    // Closes APeer once what it was sent has gone.
    void CloseAfterWrite(uint64_t APeer);
    // Ends the connection and forgets APeer.
    void Drop(uint64_t APeer);
    TPeer* Find(uint64_t APeer);

    std::unique_ptr<TFileDescriptor> FListener;
    std::unique_ptr<QSocketNotifier> FAccept;
    std::map<uint64_t, std::shared_ptr<TPeer>> FPeers;
    uint64_t FNextPeer = 0;
    // The connections waiting for their command's end, by name.
    QHash<QString, uint64_t> FWaiting;
    // Answers that came before their connection, oldest first.
    std::deque<std::pair<QString, QByteArray>> FEarly;
};

// The socket of the user's running instance.
QString InstanceSocketName(const QString& AName);

// Sends the "SendToProcess" message to the running instance and waits up to ATimeoutMs for its
// answer. False when no instance listens or it does not answer in time.
bool SendToRunningInstance(const QString& ASocketName, int ATimeoutMs);

// The same for a command that waits for its end under AToken (letters, digits and "-"): the
// instance must take the arguments within ATimeoutMs; its answer may come at any later time.
TInstanceAnswer SendAndAwaitAnswer(const QString& ASocketName, const QString& AToken,
                                   int ATimeoutMs);

} // namespace grabwire
