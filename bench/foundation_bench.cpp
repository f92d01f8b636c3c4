// The cost of one command round trip through an idle operation thread, and of one log line.

#include "Utils/Logger.h"
#include "Utils/OperationThread.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>

using namespace grabwire;

namespace {

// Signals its own destruction, the last step of a round trip.
class TDoneSignal {
public:
    void Set()
    {
        {
            std::lock_guard lock(FLock);
            FDone = true;
        }
        FCond.notify_one();
    }
    void WaitAndReset()
    {
        std::unique_lock lock(FLock);
        FCond.wait(lock, [this] { return FDone; });
        FDone = false;
    }

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FDone = false;
};

class TEmptyOperation : public TOperation {
public:
    explicit TEmptyOperation(TDoneSignal& ADone)
        : FDone(ADone)
    {
    }
    ~TEmptyOperation() override { FDone.Set(); }

protected:
    int DoExecute() override { return 0; }

private:
    TDoneSignal& FDone;
};

// Queue, wake, execute and free one operation on an idle thread.
void BM_SendCommandRoundTrip(benchmark::State& AState)
{
    auto thread = TThread::Create<TOperationThread<TOperation>>();
    TDoneSignal done;
    for (auto _ : AState) {
        thread->SendCommand(std::make_unique<TEmptyOperation>(done));
        done.WaitAndReset();
    }
}
BENCHMARK(BM_SendCommandRoundTrip)->UseRealTime();

void BM_VxLogLine(benchmark::State& AState)
{
    QTemporaryDir dir;
    SetVxLogger(MakeIntf<TVxLogger>(dir.path(), QStringLiteral("Bench.log"), false, true,
                                    TVxLogger::MaxFileSizeLimit));
    for (auto _ : AState) {
        VxLog(QStringLiteral("Upload complete: %s (%d bytes)"),
              {QStringLiteral("https://example.org/abc"), 123456});
    }
    SetVxLogger({});
}
BENCHMARK(BM_VxLogLine);

} // namespace
