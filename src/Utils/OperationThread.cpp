/*
 * Runs one unit of background work and shares its state with other threads. Execute resets the
 * status, calls DoBeginExecute, does the work in DoExecute and ends in DoComplete, while Cancel
 * raises the status step by step for the work to poll or wait on. FLock guards the shared state
 * and is not held by this code while the event handlers run.
 */
#include "Utils/OperationThread.h"

#include "Utils/MainThread.h"

#include <chrono>

namespace grabwire {

void TOperation::Execute()
{
    if (IsMainThread()) {
        return;
    }
    {
        std::lock_guard lock(FLock);
        FCancelStatus = InitialCancelStatus();
        FExitCode = -1;
        FRaised = false;
    }
    try {
        DoBeginExecute();
        const int code = DoExecute();
        std::lock_guard lock(FLock);
        FExitCode = code;
    } catch (...) {
        {
            std::lock_guard lock(FLock);
            FRaised = true;
        }
        // Completion is signalled on failure too, with the exit code still -1, and before the
        // rethrow that lets the thread report the exception.
        DoComplete(ExitCode());
        throw;
    }
    DoComplete(ExitCode());
}

void TOperation::Cancel()
{
    {
        std::lock_guard lock(FLock);
        const TCancelStatus previous = FCancelStatus;
        FCancelledEvent = true;
        FCancelledCond.notify_all();
        if (previous == csAbort) {
            throw EAbort(QStringLiteral("Operation aborted"));
        }
        FCancelStatus = previous == csClear ? csEnough : csAbort;
    }
    // Outside the lock: Update waits for the main thread, which may itself need FLock to read the
    // state.
    Update();
}

bool TOperation::WasCancelled()
{
    std::lock_guard lock(FLock);
    // Compares with the initial status because a subclass may start at something other than
    // csClear.
    return FCancelStatus != InitialCancelStatus();
}

bool TOperation::WaitForCancel(int AMilliseconds)
{
    std::unique_lock lock(FLock);
    // The flag is never reset, so after one request later waits return true at once.
    return FCancelledCond.wait_for(lock, std::chrono::milliseconds(AMilliseconds),
                                   [this] { return FCancelledEvent; });
}

void TOperation::Update()
{
    Synchronize([this] { DoStateChange(); });
}

void TOperation::ReportException(const std::exception& E)
{
    DoException(E);
}

void TOperation::ReportError(const QString& AErrorID, const QString& AErrorText)
{
    DoError(AErrorID, AErrorText);
}

void TOperation::DoStateChange()
{
    if (OnStateChange) {
        OnStateChange(this, Caption(), Info(), Progress());
    }
}

void TOperation::DoBeginExecute()
{
    if (OnExecute) {
        OnExecute(this);
    }
}

void TOperation::DoComplete(int AExitCode)
{
    if (OnComplete) {
        OnComplete(this, AExitCode);
    }
}

void TOperation::DoException(const std::exception& E)
{
    if (OnException) {
        OnException(this, E);
    }
}

void TOperation::DoError(const QString& AErrorID, const QString& AErrorText)
{
    if (OnError) {
        OnError(this, AErrorID, AErrorText);
    }
}

void TOperation::SetName(const QString& AValue)
{
    std::lock_guard lock(FLock);
    FName = AValue;
}

void TOperation::SetCaption(const QString& AValue)
{
    std::lock_guard lock(FLock);
    FCaption = AValue;
}

void TOperation::SetInfo(const QString& AValue)
{
    std::lock_guard lock(FLock);
    FInfo = AValue;
}

void TOperation::SetProgress(int AValue)
{
    std::lock_guard lock(FLock);
    FProgress = AValue;
}

void TOperation::SetCurrentThread(TThread* AThread)
{
    std::lock_guard lock(FLock);
    FCurrentThread = AThread;
}

} // namespace grabwire
