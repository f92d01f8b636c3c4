/*
 * Lets a worker thread run a function on the main thread and get its exception back. The worker
 * queues a pointer to a request on its own stack, posts a wake-up to Qt's event loop and sleeps.
 * The main thread takes requests off in order, runs each function without holding the lock, marks
 * it done and wakes the sleepers. One mutex guards both the queue and the done flags.
 */
#include "Utils/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace grabwire {

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id GMainThreadId = std::this_thread::get_id();

struct TSyncRequest {
    const std::function<void()>* Proc = nullptr;
    std::exception_ptr Error;
    bool Done = false;
};

std::mutex GSyncLock;
std::condition_variable GSyncDone;
std::deque<TSyncRequest*> GSyncQueue;

} // namespace

bool IsMainThread()
{
    return std::this_thread::get_id() == GMainThreadId;
}

void Synchronize(const std::function<void()>& AProc)
{
    if (IsMainThread()) {
        AProc();
        return;
    }
    TSyncRequest request;
    request.Proc = &AProc;
    {
        std::lock_guard lock(GSyncLock);
        GSyncQueue.push_back(&request);
    }
    // Without an application object nothing is posted, and the wait ends only when the main thread
    // calls CheckSynchronize itself.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    }
    std::unique_lock lock(GSyncLock);
    // notify_all wakes every waiting worker, so each checks its own flag and sleeps on if another
    // request was finished.
    GSyncDone.wait(lock, [&request] { return request.Done; });
    if (request.Error) {
        std::rethrow_exception(request.Error);
    }
}

void CheckSynchronize()
{
    if (!IsMainThread()) {
        return;
    }
    for (;;) {
        TSyncRequest* request = nullptr;
        {
            std::lock_guard lock(GSyncLock);
            if (GSyncQueue.empty()) {
                return;
            }
            request = GSyncQueue.front();
            GSyncQueue.pop_front();
        }
        try {
            (*request->Proc)();
        } catch (...) {
            request->Error = std::current_exception();
        }
        {
            std::lock_guard lock(GSyncLock);
            // Error is stored before this flag is set. Once the lock is released the worker may
            // return and its request is gone, so nothing may touch request afterwards.
            request->Done = true;
        }
        GSyncDone.notify_all();
    }
}

} // namespace grabwire
