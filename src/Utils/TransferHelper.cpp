/*
 * Runs one web request in a child process and brings its answer back over pipes. GetInHelper
 * serializes a client's settings and the address, starts the configured command, polls it until it
 * ends and turns the record it wrote into a return value or an exception. RunTransferHelper is the
 * far end: it rebuilds a client from the standard input, performs the Get and writes that record.
 * Both messages start with a magic number and carry untagged fields, so writer and reader must
 * agree on order, integer widths and stream version.
 */
#include "Utils/TransferHelper.h"

#include "Utils/ChildProcess.h"
#include "Utils/WebClient.h"

#include <QDataStream>
#include <QIODevice>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace grabwire {

namespace {

// Both sides are the same program; a helper of another build answers nothing that reads.
constexpr quint32 kRequestMagic = 0x47575251; // "GWRQ"
constexpr quint32 kResultMagic = 0x47575253; // "GWRS"
constexpr auto kStreamVersion = QDataStream::Qt_6_0;
// What the helper is allowed beyond the request's own deadlines before it is ended.
constexpr int kHelperGraceMs = 10000;
// A request is a few addresses and names.
constexpr qsizetype kMaxRequestBytes = qsizetype(64) * 1024;

// Travels between the processes as a qint32. GetInHelper raises a value it does not know as a
// plain failure.
enum TResultKind : qint32 { rkAnswer = 0, rkFailure = 1, rkHttpStatus = 2 };

// A function-local static is built on first use, so the order of static initialization does not
// matter.
std::mutex& CommandLock()
{
    static std::mutex lock;
    return lock;
}
// The caller must hold CommandLock for as long as it uses the returned reference.
std::vector<QByteArray>& Command()
{
    static std::vector<QByteArray> command;
    return command;
}

// The order and the casts are the format ReadClient expects. A new setting has to be added at the
// same position in both functions.
void WriteClient(QDataStream& AOut, const THttpClient& AClient, const QString& AURL)
{
    AOut << kRequestMagic << AURL << AClient.UserAgent << AClient.BasicUser << AClient.BasicPassword
         << AClient.CredentialsOrigin << AClient.PreemptiveAuth
         << static_cast<qint64>(AClient.MaxAnswerBytes) << qint32(AClient.RequestTimeoutMs)
         << qint32(AClient.ConnectTimeoutMs) << qint32(AClient.StallTimeoutS)
         << AClient.Proxy.Active << AClient.Proxy.Host << qint32(AClient.Proxy.Port)
         << AClient.Proxy.Authorization << AClient.Proxy.User << AClient.Proxy.Password;
}

// False when the stream does not hold a whole request of this build.
bool ReadClient(QDataStream& AIn, THttpClient& AClient, QString& AURL)
{
    // Locals of the widths WriteClient sent, so the format does not depend on the types of the
    // client's fields.
    quint32 magic = 0;
    qint64 maxAnswer = 0;
    qint32 requestTimeout = 0;
    qint32 connectTimeout = 0;
    qint32 stall = 0;
    qint32 proxyPort = 0;
    AIn >> magic;
    if (magic != kRequestMagic) {
        return false;
    }
    AIn >> AURL >> AClient.UserAgent >> AClient.BasicUser >> AClient.BasicPassword
        >> AClient.CredentialsOrigin >> AClient.PreemptiveAuth >> maxAnswer >> requestTimeout
        >> connectTimeout >> stall >> AClient.Proxy.Active >> AClient.Proxy.Host >> proxyPort
        >> AClient.Proxy.Authorization >> AClient.Proxy.User >> AClient.Proxy.Password;
    AClient.MaxAnswerBytes = maxAnswer;
    AClient.RequestTimeoutMs = requestTimeout;
    AClient.ConnectTimeoutMs = connectTimeout;
    AClient.StallTimeoutS = stall;
    AClient.Proxy.Port = proxyPort;
    // A QDataStream keeps its first error, so this one check covers all the reads above, a request
    // cut short included.
    return AIn.status() == QDataStream::Ok;
}

QByteArray ReadAllInput()
{
    QByteArray data;
    char buffer[4096];
    // The loop may pass the limit by up to one buffer, and that is how RunTransferHelper
    // recognizes an oversized request: at exactly 65536 bytes it reads once more, and a single
    // further byte makes the size 65537.
    while (data.size() <= kMaxRequestBytes) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the input. A read error ends the loop too, and a request it cut short
        // then fails in ReadClient.
        if (n <= 0) {
            break;
        }
        data.append(buffer, n);
    }
    return data;
}

bool WriteAllOutput(const QByteArray& AData)
{
    // A pipe may accept just part of the data, so each round continues where the previous write
    // stopped.
    qsizetype done = 0;
    while (done < AData.size()) {
        const ssize_t n = write(STDOUT_FILENO, AData.constData() + done,
                                static_cast<size_t>(AData.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

void SetTransferHelper(std::vector<QByteArray> ACommand)
{
    const std::lock_guard lock(CommandLock());
    Command() = std::move(ACommand);
}

bool TransferHelperSet()
{
    const std::lock_guard lock(CommandLock());
    return !Command().empty();
}

QByteArray GetInHelper(const THttpClient& AClient, const QString& AURL)
{
    std::vector<QByteArray> command;
    {
        // The command is copied so that the lock is not held while the child starts and runs.
        const std::lock_guard lock(CommandLock());
        command = Command();
    }
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        WriteClient(out, AClient, AURL);
    }
    TChildProcess helper;
    if (command.empty() || !helper.Start(command, {}, true)) {
        throw EWebClientError(QStringLiteral("The transfer helper could not be started: %1")
                                  .arg(QString::fromLocal8Bit(std::strerror(helper.Error()))));
    }
    helper.WriteInput(request);
    // With 15000 ms to connect and 30000 ms for the request the limit is 55000 ms. A request
    // timeout of zero or less switches this deadline off below, and then the loop ends by the
    // helper finishing or by an abort.
    const int limitMs = AClient.ConnectTimeoutMs + AClient.RequestTimeoutMs + kHelperGraceMs;
    const auto started = std::chrono::steady_clock::now();
    while (!helper.Finished()) {
        if (AClient.Aborted()) {
            helper.Stop(0);
            throw EWebClientError(QStringLiteral("Connection closed"));
        }
        if (AClient.RequestTimeoutMs > 0
            && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(limitMs)) {
            helper.Stop(0);
            throw EWebClientError(
                QStringLiteral("The transfer helper did not end within %1 s").arg(limitMs / 1000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(TChildProcess::PollMs));
    }
    // The answer (up to its limit) and a little framing.
    constexpr qsizetype kFraming = qsizetype(64) * 1024;
    // A limit of 1000000 bytes allows 2065536 bytes of output; without a limit 1 GiB is accepted.
    const qsizetype limit
        = AClient.MaxAnswerBytes > 0 ? AClient.MaxAnswerBytes * 2 + kFraming : qsizetype(1) << 30;
    bool complete = false;
    const QByteArray result = helper.Output(limit, &complete);
    QDataStream in(result);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    qint32 kind = rkFailure;
    qint32 code = 0;
    QString message;
    QByteArray body;
    in >> magic >> kind >> code >> message >> body;
    // A request that failed still exits with 0, since its failure travels in the record. Reaching
    // this branch means there is no usable record, so the helper's error output is the best
    // explanation left.
    if (helper.ExitCode() != 0 || !complete || magic != kResultMagic
        || in.status() != QDataStream::Ok) {
        const QString said = QString::fromLocal8Bit(helper.ErrorOutput()).trimmed();
        throw EWebClientError(QStringLiteral("The transfer helper failed (exit code %1)%2")
                                  .arg(helper.ExitCode())
                                  .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }
    switch (kind) {
    case rkAnswer:
        return body;
    case rkHttpStatus:
        throw EHTTPProtocolError(code, message);
    default:
        throw EWebClientError(message);
    }
}

int RunTransferHelper()
{
    const QByteArray request = ReadAllInput();
    QDataStream in(request);
    in.setVersion(kStreamVersion);
    THttpClient client(nullptr);
    QString url;
    if (request.size() > kMaxRequestBytes || !ReadClient(in, client, url)) {
        std::fprintf(stderr, "the request could not be read\n");
        return 2;
    }
    qint32 kind = rkAnswer;
    qint32 code = 0;
    QString message;
    QByteArray body;
    // The first matching handler wins, so the HTTP status stands ahead of the general ones and
    // keeps its response code.
    try {
        body = client.Get(url);
    } catch (const EHTTPProtocolError& E) {
        kind = rkHttpStatus;
        code = E.ResponseCode();
        message = E.Message();
    } catch (const Exception& E) {
        kind = rkFailure;
        message = E.Message();
    } catch (const std::exception& E) {
        kind = rkFailure;
        message = QString::fromLocal8Bit(E.what());
    }
    // The record has the same five fields in every case; after a failure the body is simply empty.
    QByteArray result;
    {
        QDataStream out(&result, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << kResultMagic << kind << code << message << body;
    }
    return WriteAllOutput(result) ? 0 : 3;
}

} // namespace grabwire
