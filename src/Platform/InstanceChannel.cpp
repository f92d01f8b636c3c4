#include "Platform/InstanceChannel.h"

#include "Platform/SingleInstance.h"
#include "Utils/FileUtils.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace grabwire {

namespace {

const QByteArray kSendToProcess = QByteArray::number(WM_SENDTOPROCESS) + '\n';
const QByteArray kAnswer = "OK\n";
constexpr qsizetype kMaxMessage = 128;
// The longest answer line a waiting process reads: a link or a reason.
constexpr qsizetype kMaxAnswer = 65536;
// Answers kept for connections still to come.
constexpr size_t kMaxEarly = 16;

const char* const kAnswerWords[] = {"LINK", "FAILED", "CANCELLED"};

bool ValidToken(const QByteArray& AToken)
{
    if (AToken.isEmpty() || AToken.size() > 64) {
        return false;
    }
    for (const char c : AToken) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-')) {
            return false;
        }
    }
    return true;
}

// Connects ASocket (a new local stream socket) to the instance's socket.
bool ConnectTo(int ASocket, const QString& ASocketName)
{
    if (ASocket < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(ASocketName);
    if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return ::connect(ASocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool SendAll(int ASocket, const QByteArray& AData)
{
    return ::send(ASocket, AData.constData(), static_cast<size_t>(AData.size()), MSG_NOSIGNAL)
        == AData.size();
}

// Reads one line (with its "\n") into ALine, keeping what follows in ABuffer; ATimeoutMs < 0
// waits as long as it takes. False on a timeout, an end of the connection or an overlong line.
bool ReadLine(int ASocket, QByteArray& ABuffer, QByteArray& ALine, int ATimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (!ABuffer.contains('\n')) {
        if (ABuffer.size() > kMaxAnswer) {
            return false;
        }
        int wait = -1;
        if (ATimeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                return false;
            }
            wait = static_cast<int>(left);
        }
        pollfd pfd{ASocket, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::recv(ASocket, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        ABuffer.append(buffer, n);
    }
    const qsizetype end = ABuffer.indexOf('\n') + 1;
    ALine = ABuffer.left(end);
    ABuffer.remove(0, end);
    return true;
}

} // namespace

// One connection of another instance: its socket, what came from it and what still goes to it.
struct TInstanceServer::TPeer {
    explicit TPeer(int AHandle)
        : Socket(AHandle)
        , Readable(AHandle, QSocketNotifier::Read)
        , Writable(AHandle, QSocketNotifier::Write)
    {
        Writable.setEnabled(false);
    }

    TFileDescriptor Socket;
    QSocketNotifier Readable;
    QSocketNotifier Writable;
    QByteArray Received;
    QByteArray Pending;
    // Its one message has been handled: anything more it sends is read and dropped.
    bool Handled = false;
    bool CloseWhenSent = false;
    // The name it waits under for its command's end, if any.
    QString WaitingName;
};

TInstanceServer::TInstanceServer(QObject* AParent)
    : QObject(AParent)
{
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listen(const QString& ASocketName)
{
    const QByteArray path = QFile::encodeName(ASocketName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (FListener || path.isEmpty()
        || static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    auto listener = std::make_unique<TFileDescriptor>(
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener->Handle() < 0) {
        return false;
    }
    // The caller holds the single-instance token: a socket file still there is a crashed run's.
    ::unlink(path.constData());
    if (::bind(listener->Handle(), reinterpret_cast<const sockaddr*>(&address), sizeof(address))
            != 0
        || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0
        || ::listen(listener->Handle(), SOMAXCONN) != 0) {
        return false;
    }
    FAccept = std::make_unique<QSocketNotifier>(listener->Handle(), QSocketNotifier::Read);
    FListener = std::move(listener);
    connect(FAccept.get(), &QSocketNotifier::activated, this, &TInstanceServer::Accept);
    return true;
}

void TInstanceServer::Accept()
{
    for (;;) {
        const int handle
            = ::accept4(FListener->Handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (handle < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        auto peer = std::make_shared<TPeer>(handle);
        // Only the user's own processes hand on commands.
        ucred credentials{};
        socklen_t length = sizeof(credentials);
        if (::getsockopt(handle, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
            || credentials.uid != ::geteuid()) {
            continue;
        }
        const uint64_t id = ++FNextPeer;
        connect(&peer->Readable, &QSocketNotifier::activated, this, [this, id] { Read(id); });
        connect(&peer->Writable, &QSocketNotifier::activated, this, [this, id] { Flush(id); });
        FPeers.emplace(id, std::move(peer));
    }
}

TInstanceServer::TPeer* TInstanceServer::Find(uint64_t APeer)
{
    const auto found = FPeers.find(APeer);
    return found != FPeers.end() ? found->second.get() : nullptr;
}

void TInstanceServer::Read(uint64_t APeer)
{
    TPeer* peer = Find(APeer);
    if (peer == nullptr) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(peer->Socket.Handle(), buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (n <= 0) {
            // The peer hung up, or the connection broke: nothing waits on it any more.
            Drop(APeer);
            return;
        }
        if (!peer->Handled) {
            peer->Received.append(buffer, n);
        }
    }
    if (peer->Handled) {
        // A waiting peer has nothing more to say.
        return;
    }
    const qsizetype end = peer->Received.indexOf('\n');
    if (end < 0) {
        // A peer that sends an endless line is cut off.
        if (peer->Received.size() > kMaxMessage) {
            Drop(APeer);
        }
        return;
    }
    peer->Handled = true;
    const QByteArray message = peer->Received.left(std::min<qsizetype>(end + 1, kMaxMessage - 1));
    peer->Received.clear();
    HandleMessage(APeer, message);
}

void TInstanceServer::HandleMessage(uint64_t APeer, const QByteArray& AMessage)
{
    const QByteArray waitPrefix = kSendToProcess.chopped(1) + ' ';
    if (AMessage.startsWith(waitPrefix) && AMessage.endsWith('\n')) {
        const QByteArray token = AMessage.mid(waitPrefix.size()).chopped(1);
        if (ValidToken(token)) {
            const QString name = QString::fromLatin1(token);
            Find(APeer)->WaitingName = name;
            FWaiting.insert(name, APeer);
            Q_EMIT SendToProcess();
            Write(APeer, kAnswer);
            for (auto early = FEarly.begin(); early != FEarly.end(); ++early) {
                if (early->first == name) {
                    const QByteArray line = early->second;
                    FEarly.erase(early);
                    if (FWaiting.value(name) == APeer) {
                        FWaiting.remove(name);
                    }
                    Write(APeer, line);
                    CloseAfterWrite(APeer);
                    break;
                }
            }
            return;
        }
    }
    if (AMessage == kSendToProcess) {
        Q_EMIT SendToProcess();
    }
    Write(APeer, kAnswer);
    CloseAfterWrite(APeer);
}

void TInstanceServer::Write(uint64_t APeer, const QByteArray& AData)
{
    TPeer* peer = Find(APeer);
    if (peer == nullptr || peer->CloseWhenSent) {
        return;
    }
    peer->Pending += AData;
    Flush(APeer);
}

void TInstanceServer::Flush(uint64_t APeer)
{
    TPeer* peer = Find(APeer);
    if (peer == nullptr) {
        return;
    }
    while (!peer->Pending.isEmpty()) {
        const ssize_t n = ::send(peer->Socket.Handle(), peer->Pending.constData(),
                                 static_cast<size_t>(peer->Pending.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest goes when the peer has read some.
            peer->Writable.setEnabled(true);
            return;
        }
        if (n <= 0) {
            Drop(APeer);
            return;
        }
        peer->Pending.remove(0, n);
    }
    peer->Writable.setEnabled(false);
    if (peer->CloseWhenSent) {
        Drop(APeer);
    }
}

void TInstanceServer::CloseAfterWrite(uint64_t APeer)
{
    if (TPeer* peer = Find(APeer)) {
        peer->CloseWhenSent = true;
        Flush(APeer);
    }
}

void TInstanceServer::Drop(uint64_t APeer)
{
    const auto found = FPeers.find(APeer);
    if (found == FPeers.end()) {
        return;
    }
    std::shared_ptr<TPeer> peer = std::move(found->second);
    FPeers.erase(found);
    const auto waiting = FWaiting.constFind(peer->WaitingName);
    if (waiting != FWaiting.constEnd() && waiting.value() == APeer) {
        FWaiting.erase(waiting);
    }
    // The peer sees the end at once; the notifiers go once the signal in hand is delivered.
    ::shutdown(peer->Socket.Handle(), SHUT_RDWR);
    peer->Readable.setEnabled(false);
    peer->Writable.setEnabled(false);
    QMetaObject::invokeMethod(
        this, [peer] { (void)peer; }, Qt::QueuedConnection);
}

void TInstanceServer::Answer(const QString& AToken, TInstanceAnswer::TKind AKind,
                             const QString& AText)
{
    if (AKind > TInstanceAnswer::akCancelled) {
        return;
    }
    // One line: the reason's line breaks become single spaces.
    const QString text = AText.simplified();
    const QByteArray line
        = QByteArray(kAnswerWords[AKind]) + ' ' + text.toUtf8().left(kMaxAnswer - 64) + '\n';
    const auto waiting = FWaiting.constFind(AToken);
    if (waiting != FWaiting.constEnd()) {
        const uint64_t peer = waiting.value();
        FWaiting.erase(waiting);
        Write(peer, line);
        CloseAfterWrite(peer);
        return;
    }
    // Nobody waits under the name yet: its command may have been taken from the file before its
    // own message came. A name that is gone for good is pushed out by later ones.
    FEarly.emplace_back(AToken, line);
    if (FEarly.size() > kMaxEarly) {
        FEarly.pop_front();
    }
}

QString InstanceSocketName(const QString& AName)
{
    return TSingleInstance::RuntimeFolder() + u'/' + AName + QStringLiteral(".sock");
}

bool SendToRunningInstance(const QString& ASocketName, int ATimeoutMs)
{
    const TFileDescriptor socket(NewSocket());
    if (!ConnectTo(socket.Handle(), ASocketName) || !SendAll(socket.Handle(), kSendToProcess)) {
        return false;
    }
    // Wait for the answer: the receiver has taken the arguments when it comes.
    QByteArray buffer;
    QByteArray answer;
    return ReadLine(socket.Handle(), buffer, answer, ATimeoutMs) && answer == kAnswer;
}

TInstanceAnswer SendAndAwaitAnswer(const QString& ASocketName, const QString& AToken,
                                   int ATimeoutMs)
{
    TInstanceAnswer result;
    const TFileDescriptor socket(NewSocket());
    if (!ConnectTo(socket.Handle(), ASocketName)) {
        return result;
    }
    result.Kind = TInstanceAnswer::akNotTaken;
    if (!SendAll(socket.Handle(), kSendToProcess.chopped(1) + ' ' + AToken.toLatin1() + '\n')) {
        return result;
    }
    QByteArray buffer;
    QByteArray line;
    if (!ReadLine(socket.Handle(), buffer, line, ATimeoutMs) || line != kAnswer) {
        return result;
    }
    result.Kind = TInstanceAnswer::akInstanceGone;
    if (!ReadLine(socket.Handle(), buffer, line, -1)) {
        return result;
    }
    line.chop(1);
    for (int kind = TInstanceAnswer::akLink; kind <= TInstanceAnswer::akCancelled; ++kind) {
        const QByteArray word = QByteArray(kAnswerWords[kind]) + ' ';
        if (line.startsWith(word)) {
            result.Kind = static_cast<TInstanceAnswer::TKind>(kind);
            result.Text = QString::fromUtf8(line.mid(word.size()));
            return result;
        }
    }
    return result;
}

} // namespace grabwire
