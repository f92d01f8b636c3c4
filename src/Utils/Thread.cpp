/*
 * Runs a derived class's Execute on its own std::thread and lets others wait for its end. Run
 * raises a finished flag under a lock, and WaitFor waits for that flag before it joins. Terminate
 * merely sets a flag that the body has to check.
 */
#include "Utils/Thread.h"

#include "Utils/Exceptions.h"
#include "Utils/Logger.h"
#include "Utils/MainThread.h"

#include <chrono>

namespace grabwire {

TThread::TThread(bool ACreateSuspended)
    : FCreateSuspended(ACreateSuspended)
{
}

TThread::~TThread()
{
    if (FThread.joinable()) {
        Terminate();
        WaitFor();
    }
}

void TThread::AfterConstruction()
{
    if (!FCreateSuspended) {
        Start();
    }
}

void TThread::Start()
{
    if (!FThread.joinable()) {
        FThread = std::thread([this] { Run(); });
    }
}

void TThread::Run()
{
    FThreadID = std::this_thread::get_id();
    // An exception that left the thread's function would end the whole program.
    try {
        Execute();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TThread.Execute "));
    } catch (...) {
        VxLog(QStringLiteral("EXCEPTION of an unknown kind in TThread.Execute"));
    }
    {
        std::lock_guard lock(FFinishLock);
        FFinished = true;
    }
    FFinishCond.notify_all();
}

void TThread::WaitFor()
{
    if (!FThread.joinable() || std::this_thread::get_id() == FThread.get_id()) {
        return;
    }
    const bool onMain = IsMainThread();
    std::unique_lock lock(FFinishLock);
    while (!FFinished) {
        // The worker may itself be waiting for the main thread, so its calls are served between
        // waits of 5 ms, with the lock released so that Run can finish.
        if (onMain) {
            lock.unlock();
            CheckSynchronize();
            lock.lock();
            FFinishCond.wait_for(lock, std::chrono::milliseconds(5), [this] { return FFinished; });
        } else {
            FFinishCond.wait(lock, [this] { return FFinished; });
        }
    }
    lock.unlock();
    FThread.join();
}

} // namespace grabwire
