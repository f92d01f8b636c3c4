#pragma once

#include "Utils/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace grabwire {

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A worker thread with a first-in-first-out queue of commands, handed one at a time to OnCommand
// on the thread. The thread owns every command sent to it and frees each right after handling.
template <class TCmd> class TCommandThread : public TThread {
public:
    using TCommandEvent = std::function<void(TCommandThread* ASender, TCmd* ACmd)>;
    using TWaitTimeoutEvent = std::function<void()>;

    ~TCommandThread() override
    {
        Shutdown();
        ClearCommands();
    }

    int Count() const
    {
        std::lock_guard lock(FLock);
        return static_cast<int>(FCmdQueue.size());
    }

    // Assigned before the thread gets its first command and not changed afterwards.
    void SetOnCommand(TCommandEvent AHandler) { FOnCommand = std::move(AHandler); }
    void SetOnWaitTimeout(TWaitTimeoutEvent AHandler) { FOnWaitTimeout = std::move(AHandler); }

    // Takes every queued command out and frees it unrun.
    virtual void ClearCommands()
    {
        std::deque<std::unique_ptr<TCmd>> pending;
        {
            std::lock_guard lock(FLock);
            pending.swap(FCmdQueue);
        }
    }

    virtual bool PopCommand(std::unique_ptr<TCmd>& ACmd)
    {
        std::lock_guard lock(FLock);
        if (FCmdQueue.empty()) {
            ACmd.reset();
            return false;
        }
        ACmd = std::move(FCmdQueue.front());
        FCmdQueue.pop_front();
        return true;
    }

    // ATimeout WaitForever waits until a command or the stop comes.
    virtual TWaitResult WaitForCommand(uint32_t ATimeout)
    {
        std::unique_lock lock(FLock);
        if (!FCmdQueue.empty() || Terminated()) {
            return TWaitResult::wrSignaled;
        }
        // Reset under the same lock as every append-and-set, so no send is missed.
        FCmdEvent = false;
        if (ATimeout == WaitForever) {
            FCmdCond.wait(lock, [this] { return FCmdEvent; });
            return TWaitResult::wrSignaled;
        }
        const bool signalled = FCmdCond.wait_for(lock, std::chrono::milliseconds(ATimeout),
                                                 [this] { return FCmdEvent; });
        return signalled ? TWaitResult::wrSignaled : TWaitResult::wrTimeout;
    }

    // How long the idle thread sleeps between wake-ups: without a wait-timeout handler there
    // is nothing to wake up for, and it sleeps until a command or the stop comes.
    uint32_t IdleWaitTimeout() const
    {
        return FOnWaitTimeout ? DefaultWaitTimeout.load() : WaitForever;
    }

    virtual void Stop()
    {
        std::lock_guard lock(FLock);
        Terminate();
        SetEventLocked();
    }

    virtual void SendCommand(std::unique_ptr<TCmd> ACmd)
    {
        std::lock_guard lock(FLock);
        FCmdQueue.push_back(std::move(ACmd));
        SetEventLocked();
    }

    // Queues ACmd only when the thread is idle; otherwise ACmd stays with the caller.
    virtual bool SendCommandIfIdle(std::unique_ptr<TCmd>& ACmd)
    {
        std::lock_guard lock(FLock);
        if (FCmdEvent) {
            return false;
        }
        FCmdQueue.push_back(std::move(ACmd));
        SetEventLocked();
        return true;
    }

    // Replaces the first queued command of exactly ACmd's class in its place, or appends ACmd.
    virtual void SendExclusiveCommand(std::unique_ptr<TCmd> ACmd)
    {
        std::unique_ptr<TCmd> replaced;
        {
            std::lock_guard lock(FLock);
            const std::type_info& kind = typeid(*ACmd);
            const auto same = std::find_if(FCmdQueue.begin(), FCmdQueue.end(),
                                           [&kind](const auto& c) { return typeid(*c) == kind; });
            if (same != FCmdQueue.end()) {
                replaced = std::exchange(*same, std::move(ACmd));
            } else {
                FCmdQueue.push_back(std::move(ACmd));
            }
            SetEventLocked();
        }
    }

    static constexpr uint32_t WaitForever = UINT32_MAX;
    // The wait slice in milliseconds while a wait-timeout handler is set; may be changed while
    // the thread runs.
    std::atomic<uint32_t> DefaultWaitTimeout{1000};

protected:
    explicit TCommandThread(bool ACreateSuspended)
        : TThread(ACreateSuspended)
    {
    }

    // Ends the thread: every destructor in the chain calls it first, while its own Stop is
    // still the one that runs.
    void Shutdown()
    {
        try {
            Stop();
        } catch (...) {
            // A repeated cancel raises the silent abort; the thread is terminated regardless.
        }
        WaitFor();
    }

    void Execute() override
    {
        while (!Terminated()) {
            const TWaitResult result = WaitForCommand(IdleWaitTimeout());
            if (Terminated()) {
                break;
            }
            if (result == TWaitResult::wrSignaled) {
                std::unique_ptr<TCmd> cmd;
                if (PopCommand(cmd) && FOnCommand) {
                    FOnCommand(this, cmd.get());
                }
            } else if (result == TWaitResult::wrTimeout && FOnWaitTimeout) {
                FOnWaitTimeout();
            }
        }
    }

    void SetEventLocked()
    {
        FCmdEvent = true;
        FCmdCond.notify_all();
    }

    mutable std::mutex FLock;

private:
    std::deque<std::unique_ptr<TCmd>> FCmdQueue;
    std::condition_variable FCmdCond;
    bool FCmdEvent = false;
    TCommandEvent FOnCommand;
    TWaitTimeoutEvent FOnWaitTimeout;
};

} // namespace grabwire
