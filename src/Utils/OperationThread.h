#pragma once

#include "Intf/Base.h"
#include "Utils/CommandThread.h"
#include "Utils/Exceptions.h"
#include "Utils/Logger.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace grabwire {

enum TCancelStatus : uint8_t { csClear, csEnough, csAbort };

class TOperation;
class TThread;

using TOperationEvent = std::function<void(TOperation* AOperation)>;
using TOperationStateChangeEvent = std::function<void(
    TOperation* AOperation, const QString& ACaption, const QString& AInfo, int AProgress)>;
using TOperationErrorEvent = std::function<void(TOperation* AOperation, const QString& AErrorID,
                                                const QString& AErrorText)>;
using TOperationExceptionEvent
    = std::function<void(TOperation* AOperation, const std::exception& AException)>;
using TOperationCompleteEvent = std::function<void(TOperation* AOperation, int AExitCode)>;

// The system's code for an operation that noticed a cancel request.
constexpr int ERROR_CANCELLED = 1223;

// A cancellable unit of background work, run once by an operation thread, which frees it right
// after it completes. OnExecute, OnComplete and OnException fire on the operation thread;
// OnStateChange fires on the main thread.
class TOperation {
public:
    TOperation() = default;
    TOperation(const TOperation&) = delete;
    TOperation& operator=(const TOperation&) = delete;
    virtual ~TOperation() = default;

    // Runs the operation on the calling thread; does nothing on the main thread.
    void Execute();
    // First call: csEnough, second: csAbort, third: raises EAbort. Any thread.
    virtual void Cancel();
    bool WasCancelled();
    // Delivers DoStateChange on the main thread and waits for it.
    void Update();
    void ReportException(const std::exception& E);
    void ReportError(const QString& AErrorID, const QString& AErrorText);
    // Waits up to AMilliseconds for a cancel request; true when one came.
    bool WaitForCancel(int AMilliseconds);

    TCancelStatus CancelStatus() const { return LockedRead(FLock, FCancelStatus); }
    QString Name() const { return LockedRead(FLock, FName); }
    void SetName(const QString& AValue);
    QString Caption() const { return LockedRead(FLock, FCaption); }
    void SetCaption(const QString& AValue);
    QString Info() const { return LockedRead(FLock, FInfo); }
    void SetInfo(const QString& AValue);
    int Progress() const { return LockedRead(FLock, FProgress); }
    void SetProgress(int AValue);
    int ExitCode() const { return LockedRead(FLock, FExitCode); }
    // True when the run ended by an exception, which OnException reports after OnComplete.
    bool Raised() const { return LockedRead(FLock, FRaised); }

    TThread* CurrentThread() const { return LockedRead(FLock, FCurrentThread); }
    void SetCurrentThread(TThread* AThread);

    TOperationEvent OnExecute;
    TOperationStateChangeEvent OnStateChange;
    TOperationErrorEvent OnError;
    TOperationExceptionEvent OnException;
    TOperationCompleteEvent OnComplete;

protected:
    virtual void DoStateChange();
    virtual void DoBeginExecute();
    virtual void DoComplete(int AExitCode);
    virtual void DoException(const std::exception& E);
    virtual void DoError(const QString& AErrorID, const QString& AErrorText);
    virtual int DoExecute() = 0;
    virtual TCancelStatus InitialCancelStatus() const { return csClear; }

private:
    mutable std::recursive_mutex FLock;
    std::condition_variable_any FCancelledCond;
    TThread* FCurrentThread = nullptr;
    TCancelStatus FCancelStatus = csClear;
    int FExitCode = -1;
    bool FRaised = false;
    bool FCancelledEvent = false;
    QString FName;
    QString FCaption;
    QString FInfo;
    int FProgress = 0;
};

// Runs queued operations one at a time and remembers the running one, so that the user
// interface can show and cancel it.
//
// The running operation is freed by this thread as soon as it completes, so other threads reach
// it only through WithCurrentOperation / CancelCurrentOperation: they pin the operation, and the
// thread does not free it before every pin is released.
template <class TOp> class TOperationThread : public TCommandThread<TOp> {
    using TBase = TCommandThread<TOp>;

public:
    ~TOperationThread() override { this->Shutdown(); }

    // The operation being executed, for identity checks only: it may be freed at any moment.
    // Use WithCurrentOperation to touch it.
    TOp* CurrentOperation() const
    {
        std::lock_guard lock(this->FLock);
        return FCurrentOperation;
    }

    // Calls AProc with the running operation kept alive for the call; false when none runs.
    template <class TProc> bool WithCurrentOperation(TProc&& AProc)
    {
        TOp* op = nullptr;
        {
            std::lock_guard lock(this->FLock);
            op = FCurrentOperation;
            if (op == nullptr) {
                return false;
            }
            ++FPins;
        }
        struct TUnpin {
            TOperationThread* Thread;
            ~TUnpin()
            {
                {
                    std::lock_guard lock(Thread->FLock);
                    --Thread->FPins;
                }
                Thread->FPinsCond.notify_all();
            }
        } unpin{this};
        AProc(op);
        return true;
    }

    // Cancels the running operation, if any. A third request raises EAbort.
    bool CancelCurrentOperation()
    {
        return WithCurrentOperation([](TOp* AOp) { AOp->Cancel(); });
    }

    void Stop() override
    {
        // Terminated before the cancel, so that the thread takes no further command once the
        // cancelled operation returns.
        this->Terminate();
        try {
            CancelCurrentOperation();
        } catch (...) {
            TBase::Stop();
            throw;
        }
        TBase::Stop();
    }

    virtual void ProcessCommand(TBase* /*ASender*/, TOp* ACmd)
    {
        if (ACmd == nullptr) {
            return;
        }
        {
            std::lock_guard lock(this->FLock);
            FCurrentOperation = ACmd;
        }
        ACmd->SetCurrentThread(this);
        try {
            ACmd->Execute();
        } catch (const std::exception& E) {
            try {
                ACmd->ReportException(E);
            } catch (...) {
                VxLogException(E, QStringLiteral(" TOperationThread.ProcessCommand "));
            }
        } catch (...) {
            // Not an exception of ours: it must still not end the thread.
            VxLog(QStringLiteral(
                "EXCEPTION of an unknown kind in  TOperationThread.ProcessCommand "));
        }
        Release(ACmd);
    }

protected:
    friend class TThread;

    TOperationThread()
        : TBase(false)
    {
        this->SetOnCommand([this](TBase* ASender, TOp* ACmd) { ProcessCommand(ASender, ACmd); });
    }

private:
    // Forgets the operation and waits until no other thread holds it, so it can be freed.
    void Release(TOp* ACmd)
    {
        ACmd->SetCurrentThread(nullptr);
        std::unique_lock lock(this->FLock);
        FCurrentOperation = nullptr;
        FPinsCond.wait(lock, [this] { return FPins == 0; });
    }

    TOp* FCurrentOperation = nullptr;
    int FPins = 0;
    std::condition_variable FPinsCond;
};

} // namespace grabwire
