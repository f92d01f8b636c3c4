#include "Platform/InstanceChannel.h"

#include "Platform/SingleInstance.h"
#include "Utils/FileUtils.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace grabwire {

namespace {

const QByteArray kSendToProcess = QByteArray::number(WM_SENDTOPROCESS) + '\n';
const QByteArray kAnswer = "OK\n";
constexpr qsizetype kMaxMessage = 64;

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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // A peer that sends an endless line is cut off.
                if (socket->bytesAvailable() > kMaxMessage) {
                    socket->abort();
                }
                return;
            }
            const QByteArray message = socket->readLine(kMaxMessage);
            if (message == kSendToProcess) {
                Q_EMIT SendToProcess();
            }
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

QString InstanceSocketName(const QString& AName)
{
    return TSingleInstance::RuntimeFolder() + u'/' + AName + QStringLiteral(".sock");
}

bool SendToRunningInstance(const QString& ASocketName, int ATimeoutMs)
{
    const TFileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Handle() < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(ASocketName);
    if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (::connect(socket.Handle(), reinterpret_cast<const sockaddr*>(&address), sizeof(address))
        != 0) {
        return false;
    }
    if (::send(socket.Handle(), kSendToProcess.constData(),
               static_cast<size_t>(kSendToProcess.size()), MSG_NOSIGNAL)
        != kSendToProcess.size()) {
        return false;
    }
    // Wait for the answer: the receiver has taken the arguments when it comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    QByteArray answer;
    while (!answer.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return false;
        }
        pollfd pfd{socket.Handle(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[16];
        const ssize_t n = ::recv(socket.Handle(), buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        answer.append(buffer, n);
    }
    return answer == kAnswer;
}

} // namespace grabwire
