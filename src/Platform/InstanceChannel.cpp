#include "Platform/InstanceChannel.h"

#include "Platform/SingleInstance.h"
#include "Utils/FileUtils.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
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

TInstanceServer::TInstanceServer(QObject* AParent)
    : QObject(AParent)
    , FServer(new QLocalServer(this))
{
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceServer::HandleConnection);
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listen(const QString& ASocketName)
{
    QLocalServer::removeServer(ASocketName);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    return FServer->listen(ASocketName);
}

void TInstanceServer::HandleConnection()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handled = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, handled] {
            if (*handled) {
                // A waiting peer has nothing more to say.
                socket->readAll();
                return;
            }
            if (!socket->canReadLine()) {
                // A peer that sends an endless line is cut off.
                if (socket->bytesAvailable() > kMaxMessage) {
                    socket->abort();
                }
                return;
            }
            *handled = true;
            HandleMessage(socket, socket->readLine(kMaxMessage));
        });
    }
}

void TInstanceServer::HandleMessage(QLocalSocket* ASocket, const QByteArray& AMessage)
{
    const QByteArray waitPrefix = kSendToProcess.chopped(1) + ' ';
    if (AMessage.startsWith(waitPrefix) && AMessage.endsWith('\n')) {
        const QByteArray token = AMessage.mid(waitPrefix.size()).chopped(1);
        if (ValidToken(token)) {
            const QString name = QString::fromLatin1(token);
            FWaiting.insert(name, ASocket);
            connect(ASocket, &QLocalSocket::disconnected, this, [this, name, ASocket] {
                const auto found = FWaiting.constFind(name);
                if (found != FWaiting.constEnd() && found.value() == ASocket) {
                    FWaiting.erase(found);
                }
            });
            Q_EMIT SendToProcess();
            ASocket->write(kAnswer);
            ASocket->flush();
            for (auto early = FEarly.begin(); early != FEarly.end(); ++early) {
                if (early->first == name) {
                    const QByteArray line = early->second;
                    FEarly.erase(early);
                    FWaiting.remove(name);
                    ASocket->write(line);
                    ASocket->flush();
                    ASocket->disconnectFromServer();
                    break;
                }
            }
            return;
        }
    }
    if (AMessage == kSendToProcess) {
        Q_EMIT SendToProcess();
    }
    ASocket->write(kAnswer);
    ASocket->flush();
    ASocket->disconnectFromServer();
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
    const QPointer<QLocalSocket> socket = FWaiting.take(AToken);
    if (socket != nullptr) {
        socket->write(line);
        socket->flush();
        socket->disconnectFromServer();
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
