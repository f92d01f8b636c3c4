// Uploads one large file as a multipart form to a loopback sink, once through a web operation
// (with its progress reaching the main thread as in the program) and once through the curl
// command line, and prints both throughputs and their ratio.
// Usage: bench_upload [size in MiB, default 256] [rounds, default 3]

#include "Classes/Config.h"
#include "Logic/WebOperation.h"
#include "Utils/MainThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace grabwire;

namespace {

class TPostOperation : public TWebOperation {
public:
    TPostOperation(IPtr<IConfig> AConfig, QString AURL, QString AFile)
        : TWebOperation(std::move(AConfig))
        , FURL(std::move(AURL))
        , FFile(std::move(AFile))
    {
    }

protected:
    // Returns 0 if the sink's answer contains a <url> tag and -1 otherwise; main stops the run on
    // anything but 0.
    int DoExecute() override
    {
        PrepareHTTP();
        // The same form that curl sends below: a field mode with the text upload, then the file,
        // given by its path and labelled image/jpeg. The two must stay alike for the ratio to mean
        // anything.
        const QByteArray answer
            = HTTPClient().PostMultipart(FURL,
                                         {{QStringLiteral("mode"), "upload", {}, {}, {}, {}},
                                          {QStringLiteral("file"),
                                           {},
                                           FFile,
                                           QStringLiteral("big.bin"),
                                           QStringLiteral("image/jpeg"),
                                           {}}});
        return answer.contains("<url>") ? 0 : -1;
    }

private:
    QString FURL;
    QString FFile;
};

// Works on a copy and needs at least one value; for an even count it takes the upper of the middle
// two.
double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;

    QProcess sink;
    sink.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(GRABWIRE_BENCH_DIR "/service/upload_sink.py")});
    // The first output tells that the sink is up and also carries the port, so nothing may be sent
    // before it arrives.
    if (!sink.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the sink did not start\n");
        return 1;
    }
    // Takes what follows the first space, so a line of one word and 40123 gives port 40123.
    const int port = QString::fromUtf8(sink.readLine()).trimmed().section(u' ', 1).toInt();
    const QString url = QStringLiteral("http://127.0.0.1:%1/upload/").arg(port);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.bin"));
    {
        // The inner block closes the file, and so flushes it, before any upload reads it.
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        // One block is 1 MiB and is written mib times: 256 gives 268435456 bytes, matching the
        // figure computed below.
        const QByteArray block(1 << 20, '\x5A');
        for (qint64 i = 0; i < mib; ++i) {
            out.write(block);
        }
    }
    const double bytes = static_cast<double>(mib) * 1048576.0;
    const IPtr<TGrabwireConfig> config = MakeIntf<TGrabwireConfig>();

    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < rounds; ++round) {
        auto thread = TThread::Create<TOperationThread<TWebOperation>>();
        // Starts at a value that DoExecute does not return, and is atomic because the completion
        // may set it from another thread.
        std::atomic<int> code{-100};
        auto op = std::make_unique<TPostOperation>(config, url, file);
        QEventLoop loop;
        // The main thread sleeps in its event loop, serving the progress hand-overs, as in the
        // program; the completion wakes it.
        op->OnComplete = [&code, &loop](TOperation*, int ACode) {
            // Stored before the quit is posted, so the result is there when exec() returns. The
            // callback refers to code and loop, which must therefore outlive it.
            code = ACode;
            // Queued, so that an upload finishing before exec() starts is not missed: the posted
            // quit waits for the loop, whereas a direct call would have no effect yet and leave
            // exec() waiting.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        };
        QElapsedTimer timer;
        timer.start();
        // The operation is handed over here, so its callback has to be set beforehand.
        thread->SendCommand(std::move(op));
        loop.exec();
        // Bytes per nanosecond turned into MiB per second: 256 MiB in half a second gives 512. The
        // time includes the queueing and the wake-up of the main thread.
        ours.push_back(bytes / timer.nsecsElapsed() * 1e9 / 1048576.0);
        if (code != 0) {
            std::fprintf(stderr, "upload through the operation failed (%d)\n", code.load());
            return 1;
        }

        QProcess curl;
        // Restarted before the process starts, so launching curl counts towards its time.
        timer.restart();
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-F"), QStringLiteral("mode=upload"), QStringLiteral("-F"),
                    QStringLiteral("file=@%1;type=image/jpeg").arg(file), url});
        // -1 lifts the default limit of 30 seconds, which a large upload could exceed.
        curl.waitForFinished(-1);
        theirs.push_back(bytes / timer.nsecsElapsed() * 1e9 / 1048576.0);
    }
    // Closing its standard input gives the sink an end of file; it then has up to three seconds to
    // exit.
    sink.closeWriteChannel();
    sink.waitForFinished(3000);

    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf("upload of %lld MiB, median of %d rounds\n", static_cast<long long>(mib), rounds);
    std::printf("  web operation: %8.1f MiB/s\n", a);
    std::printf("  curl command:  %8.1f MiB/s\n", b);
    // Above 1 the web operation is the faster one; 950 against 1000 MiB/s gives 0.95 and just
    // meets the goal.
    std::printf("  ratio:         %8.3f (goal: at least 0.95)\n", a / b);
    return 0;
}
