#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace grabwire {

// A worker thread with a terminated flag. The thread starts only after the whole object is
// built (Create), so its body never runs against a half-constructed object.
class TThread {
public:
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    // Builds a thread object and starts it unless it was created suspended.
    template <class T, class... TArgs> static std::unique_ptr<T> Create(TArgs&&... AArgs)
    {
        std::unique_ptr<T> thread(new T(std::forward<TArgs>(AArgs)...));
        thread->AfterConstruction();
        return thread;
    }

    // Starts a thread created suspended.
    void Start();
    void Terminate() noexcept { FTerminated = true; }
    bool Terminated() const noexcept { return FTerminated; }
    // Waits until the body has returned. On the main thread it keeps serving the workers'
    // calls to the main thread meanwhile.
    void WaitFor();
    std::thread::id ThreadID() const noexcept { return FThreadID; }

protected:
    explicit TThread(bool ACreateSuspended);
    virtual void Execute() = 0;

private:
    void AfterConstruction();
    void Run();

    bool FCreateSuspended;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
    std::atomic<std::thread::id> FThreadID{};
    std::mutex FFinishLock;
    std::condition_variable FFinishCond;
    bool FFinished = false;
};

} // namespace grabwire
