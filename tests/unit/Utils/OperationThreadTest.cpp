/*
 * Runs small operations through a TOperationThread and checks how it orders, cancels, queues and
 * frees them. The operations write their steps to a TJournal shared by the threads, and the tests
 * poll that journal with WaitUntil before they compare its entries. OnStateChange handlers run on
 * the main thread while the worker waits in Update, so the main thread has to keep processing
 * events for such a worker to advance. A journal must outlive the thread that uses it, because
 * operations freed by the thread's destruction still add entries.
 */
#include "TestEnvironment.h"
#include "Utils/MainThread.h"
#include "Utils/OperationThread.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace grabwire;
using test::WaitUntil;

namespace {

// What the operations did, in the order they did it, from whichever thread. Kept in plain
// standard strings: Qt's shared containers, copied across threads, confuse ThreadSanitizer.
class TJournal {
public:
    void Add(const QString& AEntry)
    {
        std::lock_guard lock(FLock);
        FEntries.push_back(AEntry.toStdString());
    }
    // Returns a copy built under the lock, so a test can compare or walk it while the worker goes
    // on adding entries.
    QStringList Entries() const
    {
        std::lock_guard lock(FLock);
        QStringList entries;
        for (const std::string& entry : FEntries) {
            entries.append(QString::fromStdString(entry));
        }
        return entries;
    }
    // Matches a whole entry, not a part of one: a search for "op1 freed" is not satisfied by "op10
    // freed".
    bool Contains(const QString& AEntry) const
    {
        const std::string wanted = AEntry.toStdString();
        std::lock_guard lock(FLock);
        return std::find(FEntries.begin(), FEntries.end(), wanted) != FEntries.end();
    }

private:
    // Mutable, so that the const readers can lock it too.
    mutable std::mutex FLock;
    std::vector<std::string> FEntries;
};

// An operation whose work is a function given by the test and which journals its own life. One
// named "a" with no body leaves "a execute", "a complete 0" and "a freed"; one that raises also
// leaves an "exception" entry with the message.
class TTestOperation : public TOperation {
public:
    using TBody = std::function<int(TTestOperation&)>;

    TTestOperation(TJournal& AJournal, QString AName, TBody ABody = {})
        : FJournal(AJournal)
        , FBody(std::move(ABody))
    {
        SetName(std::move(AName));
        // Both handlers capture this, so they may be called only while the operation is alive.
        // That is why the tests look for "complete" and "exception" ahead of "freed".
        OnComplete = [this](TOperation*, int ACode) {
            FJournal.Add(Name() + QStringLiteral(" complete %1").arg(ACode));
        };
        OnException = [this](TOperation*, const std::exception& E) {
            FJournal.Add(Name() + QStringLiteral(" exception ") + QString::fromUtf8(E.what()));
        };
    }
    // The base part still exists while this body runs, so Name() can be read for the last entry.
    ~TTestOperation() override { FJournal.Add(Name() + QStringLiteral(" freed")); }

    // Blocks the operation until a cancel request arrives (or a long safety timeout).
    static int UntilCancelled(TTestOperation& AOp)
    {
        // The wait can also end because the ten seconds ran out, so the status decides the code:
        // ERROR_CANCELLED, journalled as 1223, after a request, and 0 after a timeout. A lost
        // request therefore shows as a wrong code instead of a hanging test.
        AOp.WaitForCancel(10000);
        return AOp.WasCancelled() ? ERROR_CANCELLED : 0;
    }

protected:
    int DoExecute() override
    {
        FJournal.Add(Name() + QStringLiteral(" execute"));
        // Without a body the operation succeeds with 0. Otherwise the body's result becomes the
        // code passed to OnComplete, and an exception from the body passes through to the caller.
        return FBody ? FBody(*this) : 0;
    }

private:
    // Held by reference: the journal has to live until the destructor above has written its entry.
    TJournal& FJournal;
    TBody FBody;
};

// Further classes of command, for the exclusive send.
class TOtherOperation : public TTestOperation {
    using TTestOperation::TTestOperation;
};
// Differs from its base in type only. The exclusive send compares the exact class, so a command of
// this type replaces neither a queued TTestOperation nor a queued TOtherOperation.
class TThirdOperation : public TTestOperation {
    using TTestOperation::TTestOperation;
};

class OperationThreadTest : public ::testing::Test {
protected:
    std::unique_ptr<TTestOperation> Op(const QString& AName, TTestOperation::TBody ABody = {})
    {
        return std::make_unique<TTestOperation>(FJournal, AName, std::move(ABody));
    }
    // Sends an operation that holds the thread until it is cancelled, and waits until it runs.
    void Occupy()
    {
        FThread->SendCommand(Op(QStringLiteral("blocker"), &TTestOperation::UntilCancelled));
        // Until the blocker has started it is still a queued command. Tests that count the queue
        // or cancel the current operation depend on it having left the queue by the time this
        // returns.
        ASSERT_TRUE(
            WaitUntil([this] { return FJournal.Contains(QStringLiteral("blocker execute")); }));
    }

    // Declared before FThread and therefore destroyed after it, since members go in reverse order.
    // The operations that the thread frees on its way out can still write here.
    TJournal FJournal;
    std::unique_ptr<TOperationThread<TTestOperation>> FThread
        = TThread::Create<TOperationThread<TTestOperation>>();
};

TEST_F(OperationThreadTest, Operations_Should_RunOneAtATimeInOrder_AndBeFreedAfterCompleting)
{
    // Sent without waiting in between, so later commands can queue up behind a running one. The
    // exact list below then proves that nothing of "b" happens before "a" has been freed.
    for (const char* name : {"a", "b", "c"}) {
        FThread->SendCommand(Op(QString::fromLatin1(name)));
    }
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("c freed")); }));
    EXPECT_EQ(FJournal.Entries(),
              QStringList({"a execute", "a complete 0", "a freed", "b execute", "b complete 0",
                           "b freed", "c execute", "c complete 0", "c freed"}));
    EXPECT_EQ(FThread->Count(), 0);
    EXPECT_EQ(FThread->CurrentOperation(), nullptr);
}

TEST_F(OperationThreadTest, Send_Should_WakeAWaitingThreadAtOnce)
{
    // With an hour-long wait slice only the send itself can wake the thread in time.
    FThread->DefaultWaitTimeout = 3600 * 1000;
    FThread->SendCommand(Op(QStringLiteral("first")));
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("first freed")); }));
    QThread::msleep(50); // back to waiting
    FThread->SendCommand(Op(QStringLiteral("second")));
    // Three seconds is far below the hour-long slice, so a missed wake-up fails here and cannot
    // pass late by timeout.
    EXPECT_TRUE(
        WaitUntil([this] { return FJournal.Contains(QStringLiteral("second freed")); }, 3000));
}

TEST_F(OperationThreadTest, Cancel_Should_GoEnoughThenAbort_AndRaiseOnTheThirdRequest)
{
    std::atomic<int> stateChanges{0};
    std::atomic<bool> changesOnMain{true};
    // The status climbs from csClear to csEnough to csAbort, one step per request. A body that
    // left as soon as WasCancelled() was true would be gone after the first request.
    auto op = Op(QStringLiteral("blocker"), [](TTestOperation& AOp) {
        // Waits for two requests, so the operation is still current for the third.
        while (AOp.CancelStatus() != csAbort) {
            AOp.WaitForCancel(10);
        }
        return ERROR_CANCELLED;
    });
    // The handler refers to locals of this test, which die before the fixture's thread does.
    // Waiting for the "complete" entry at the end keeps them alive as long as the operation may
    // report changes.
    op->OnStateChange = [&](TOperation*, const QString&, const QString&, int) {
        ++stateChanges;
        // Once one call has come from another thread this stays false, whatever the later calls
        // do.
        changesOnMain = changesOnMain && IsMainThread();
    };
    FThread->SendCommand(std::move(op));
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("blocker execute")); }));

    TCancelStatus seen = csClear;
    // The result tells whether an operation was current and the function ran. It must be true
    // here, as the body does not leave before csAbort.
    ASSERT_TRUE(FThread->WithCurrentOperation([&](TTestOperation* AOp) {
        AOp->Cancel();
        seen = AOp->CancelStatus();
        EXPECT_TRUE(AOp->WasCancelled());
    }));
    EXPECT_EQ(seen, csEnough);
    EXPECT_EQ(stateChanges, 1);

    // The third request may meet the operation after it has left: either it raises the silent
    // abort or there is nothing left to cancel.
    FThread->WithCurrentOperation([&](TTestOperation* AOp) {
        AOp->Cancel();
        seen = AOp->CancelStatus();
        EXPECT_EQ(stateChanges, 2);
        // Made inside the same call as the second request, so the operation cannot be freed in
        // between. The third request raises without a further state change: the status stays
        // csAbort and the count stays 2.
        EXPECT_THROW(AOp->Cancel(), EAbort);
        EXPECT_EQ(AOp->CancelStatus(), csAbort);
    });
    // Only the second request can have set this value, so it also proves that the second call
    // found the blocker.
    EXPECT_EQ(seen, csAbort);
    EXPECT_EQ(stateChanges, 2);
    EXPECT_TRUE(changesOnMain);
    EXPECT_TRUE(
        WaitUntil([this] { return FJournal.Contains(QStringLiteral("blocker complete 1223")); }));
}

TEST_F(OperationThreadTest, AThirdCancelThroughTheGuard_Should_EndSilently)
{
    QTemporaryDir logDir;
    // The log goes to a temporary directory, so the text read back at the end comes from this test
    // alone.
    SetVxLogger(MakeIntf<TVxLogger>(logDir.path(), QStringLiteral("Test.log"), false, false,
                                    TVxLogger::MaxFileSizeLimit));
    std::atomic<bool> release{false};
    FThread->SendCommand(Op(QStringLiteral("upload"), [&release](TTestOperation& AOp) {
        // Stays current until the test lets it go, so every press meets it.
        while (!release) {
            AOp.WaitForCancel(10);
        }
        return ERROR_CANCELLED;
    }));
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("upload execute")); }));

    // The abort button's handling, as the menu runs it.
    const auto press = [this] {
        // Guarded turns an exception into a false result. The first two presses return true; the
        // third makes CancelCurrentOperation raise EAbort, which gives false but leaves no log
        // entry.
        return Guarded(" TMenuForm.Abort ", [this] { FThread->CancelCurrentOperation(); });
    };
    EXPECT_TRUE(press());
    EXPECT_TRUE(press());
    EXPECT_FALSE(press()); // the silent abort ended the handling
    // The body ignores cancel requests, so this flag alone ends it. Waiting for "freed" afterwards
    // ensures that the worker no longer reads the local flag when the test returns.
    release = true;
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("upload freed")); }));
    // Any other failure of the handling is still logged.
    EXPECT_FALSE(
        Guarded(" TMenuForm.Abort ", [] { throw EInOutError(QStringLiteral("a real failure")); }));
    // The logger is let go before its file is read and before logDir removes the directory.
    SetVxLogger({});

    // The logger adds its own ".log" to the name it was given, hence the doubled ending.
    const QString log
        = QString::fromUtf8(test::ReadAll(logDir.filePath(QStringLiteral("Test.log.log"))));
    EXPECT_EQ(log.count(QStringLiteral("EXCEPTION")), 1) << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("EXCEPTION \"EInOutError\" TMenuForm.Abort : a real failure")));
    EXPECT_FALSE(log.contains(QStringLiteral("EAbort")));
}

TEST_F(OperationThreadTest, Execute_Should_DoNothing_OnTheMainThread)
{
    auto op = Op(QStringLiteral("main"));
    // Called directly instead of through a thread, so it returns before DoExecute: no "execute" or
    // "complete" entry appears and the exit code keeps its initial -1. The operation is still
    // owned here, so there is no "freed" entry either.
    op->Execute();
    EXPECT_TRUE(FJournal.Entries().isEmpty());
    EXPECT_EQ(op->ExitCode(), -1);
}

TEST_F(OperationThreadTest, CancelBeforeExecution_Should_BeForgottenWhenItStarts)
{
    Occupy();
    // The body reports whether the early request survived into the run: 0 means it was forgotten,
    // 1223 would mean it was kept.
    auto queued = Op(QStringLiteral("queued"),
                     [](TTestOperation& AOp) { return AOp.WasCancelled() ? ERROR_CANCELLED : 0; });
    queued->Cancel();
    EXPECT_EQ(queued->CancelStatus(), csEnough);
    FThread->SendCommand(std::move(queued));
    // Reaches the blocker, which Occupy made current, and not the queued operation. Ending the
    // blocker lets the queued one start.
    FThread->CancelCurrentOperation();
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("queued freed")); }));
    EXPECT_TRUE(FJournal.Contains(QStringLiteral("queued complete 0")));
}

TEST_F(OperationThreadTest, RaisingDoExecute_Should_CompleteWithMinusOneBeforeReportingTheException)
{
    FThread->SendCommand(Op(QStringLiteral("bad"), [](TTestOperation&) -> int {
        throw EInOutError(QStringLiteral("disk full"));
    }));
    FThread->SendCommand(Op(QStringLiteral("after")));
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("after freed")); }));
    // The code -1 is reported first and the message second, both before the operation is freed.
    // The entries of "after" show that the thread survives the exception and carries on with its
    // queue.
    EXPECT_EQ(FJournal.Entries(),
              QStringList({"bad execute", "bad complete -1", "bad exception disk full", "bad freed",
                           "after execute", "after complete 0", "after freed"}));
}

TEST_F(OperationThreadTest,
       SendCommandIfIdle_Should_RefuseWhileBusy_AndLeaveTheCommandWithTheCaller)
{
    Occupy();
    auto op = Op(QStringLiteral("maybe"));
    // The pointer is passed by reference and emptied only on acceptance: after false the caller
    // still owns the command, after true op is null.
    EXPECT_FALSE(FThread->SendCommandIfIdle(op));
    ASSERT_NE(op, nullptr);
    FThread->CancelCurrentOperation();
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("blocker freed")); }));
    // Accepted as soon as the thread has gone back to waiting.
    EXPECT_TRUE(WaitUntil([this, &op] { return FThread->SendCommandIfIdle(op); }));
    EXPECT_EQ(op, nullptr);
    EXPECT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("maybe freed")); }));
}

TEST_F(OperationThreadTest,
       SendExclusiveCommand_Should_ReplaceTheQueuedCommandOfTheSameClassInPlace)
{
    Occupy();
    FThread->SendCommand(std::make_unique<TOtherOperation>(FJournal, QStringLiteral("old")));
    FThread->SendCommand(Op(QStringLiteral("plain")));
    // The queue holds "old" and "plain" at this point. "new" takes the place of "old" and "plain2"
    // that of "plain", so the order is kept, the count stays 2 and the replaced commands are freed
    // without having run.
    FThread->SendExclusiveCommand(
        std::make_unique<TOtherOperation>(FJournal, QStringLiteral("new")));
    // The running blocker is a TTestOperation as well, but only queued commands are replaced.
    FThread->SendExclusiveCommand(Op(QStringLiteral("plain2")));
    EXPECT_EQ(FThread->Count(), 2);
    EXPECT_TRUE(FJournal.Contains(QStringLiteral("old freed")));

    // With none of its class queued, the command goes to the end.
    FThread->SendExclusiveCommand(
        std::make_unique<TThirdOperation>(FJournal, QStringLiteral("last")));
    FThread->CancelCurrentOperation();
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("last freed")); }));
    QStringList executed;
    // Keeps the names of the operations that really ran: "plain2 execute" becomes "plain2", while
    // "complete" and "freed" entries are skipped.
    for (const QString& entry : FJournal.Entries()) {
        if (entry.endsWith(QStringLiteral(" execute"))) {
            executed.append(entry.section(u' ', 0, 0));
        }
    }
    EXPECT_EQ(executed, QStringList({"blocker", "new", "plain2", "last"}));
    EXPECT_FALSE(FJournal.Contains(QStringLiteral("old execute")));
    EXPECT_FALSE(FJournal.Contains(QStringLiteral("plain execute")));
}

TEST_F(OperationThreadTest, Destruction_Should_CancelTheRunningOperation_WaitForIt_AndFreeTheQueue)
{
    Occupy();
    FThread->SendCommand(Op(QStringLiteral("queued1")));
    FThread->SendCommand(Op(QStringLiteral("queued2")));
    FThread.reset();
    // Needs no WaitUntil, because the destructor returns only after the worker has ended. The
    // queued operations have a "freed" entry but no "execute", and they are freed in queue order.
    EXPECT_EQ(FJournal.Entries(),
              QStringList({"blocker execute", "blocker complete 1223", "blocker freed",
                           "queued1 freed", "queued2 freed"}));
}

TEST_F(OperationThreadTest, Destruction_Should_NotDeadlock_WithAnOperationWaitingForTheMainThread)
{
    std::atomic<int> updates{0};
    auto op = Op(QStringLiteral("chatty"), [](TTestOperation& AOp) {
        while (!AOp.WasCancelled()) {
            AOp.SetProgress(AOp.Progress() + 1);
            // Blocks the worker until the main thread has run OnStateChange, so the destruction
            // below is likely to find it waiting here.
            AOp.Update();
        }
        return ERROR_CANCELLED;
    });
    op->OnStateChange = [&updates](TOperation*, const QString&, const QString&, int) { ++updates; };
    FThread->SendCommand(std::move(op));
    ASSERT_TRUE(WaitUntil([&updates] { return updates > 5; }));
    // No events are processed from here on, except by the destructor's own wait.
    FThread.reset();
    EXPECT_TRUE(FJournal.Contains(QStringLiteral("chatty freed")));
}

TEST_F(OperationThreadTest, Update_Should_RunTheHandlerOnTheMainThread_WhileTheWorkerWaits)
{
    std::atomic<bool> onMain{false};
    auto op = Op(QStringLiteral("progress"), [](TTestOperation& AOp) {
        AOp.SetCaption(QStringLiteral("Uploading"));
        AOp.SetProgress(40);
        AOp.Update();
        // The handler has run by now and changed the info text.
        return AOp.Info() == QStringLiteral("seen 40") ? 0 : 5;
    });
    op->OnStateChange
        = [&onMain](TOperation* AOp, const QString& ACaption, const QString&, int AProgress) {
              onMain = IsMainThread();
              // The worker reads this text straight after Update. It is "seen 40" only if both
              // caption and progress arrived; otherwise, or if Update returned too early, the body
              // gives 5 and the check for "complete 0" fails.
              AOp->SetInfo(ACaption == QStringLiteral("Uploading")
                               ? QStringLiteral("seen %1").arg(AProgress)
                               : QString());
          };
    FThread->SendCommand(std::move(op));
    ASSERT_TRUE(WaitUntil([this] { return FJournal.Contains(QStringLiteral("progress freed")); }));
    EXPECT_TRUE(FJournal.Contains(QStringLiteral("progress complete 0")));
    EXPECT_TRUE(onMain);
}

// Cancel requests race against operations completing and being freed: a request either meets a
// live operation or finds none, never a freed one (ThreadSanitizer and ASan builds check this).
TEST_F(OperationThreadTest, CancelCurrentOperation_Should_NeverReachAFreedOperation)
{
    constexpr int kOperations = 300;
    for (int i = 0; i < kOperations; ++i) {
        FThread->SendCommand(Op(QStringLiteral("op%1").arg(i), [](TTestOperation& AOp) {
            // A wait this short makes operations finish all the time while the canceller is
            // sending requests, which brings about the race under test.
            AOp.WaitForCancel(1);
            return 0;
        }));
    }
    std::atomic<bool> done{false};
    std::thread canceller([this, &done] {
        while (!done) {
            // The loop can easily send a third request to the same operation, which raises EAbort.
            // It has to be caught here, since an exception leaving a std::thread function ends the
            // process.
            try {
                FThread->CancelCurrentOperation();
            } catch (const EAbort&) {
            }
        }
    });
    const bool finished = WaitUntil(
        [this] { return FJournal.Contains(QStringLiteral("op%1 freed").arg(kOperations - 1)); },
        20000);
    // Stopped and joined before the result is asserted, also after a timeout. Destroying a
    // std::thread that is still joinable would terminate the program, and the canceller uses
    // FThread until it ends.
    done = true;
    canceller.join();
    EXPECT_TRUE(finished);
}

TEST(CommandThread, AnIdleThread_Should_SleepUntilACommandOrTheStop_WithoutTimedWakeUps)
{
    TJournal journal;
    auto thread = TThread::Create<TOperationThread<TTestOperation>>();
    // Nothing handles a wait timeout: the idle wait has no time limit.
    EXPECT_EQ(thread->IdleWaitTimeout(), TOperationThread<TTestOperation>::WaitForever);
    // Each command is awaited until it is freed before the next one is sent, so the thread can run
    // dry in between and a send has to wake it from a wait without a limit.
    for (int i = 0; i < 3; ++i) {
        thread->SendCommand(
            std::make_unique<TTestOperation>(journal, QStringLiteral("op%1").arg(i)));
        ASSERT_TRUE(WaitUntil([&] { return journal.Contains(QStringLiteral("op%1 freed").arg(i)); },
                              20000));
    }
    // The stop wakes it; the destruction returns.
    thread.reset();
    EXPECT_EQ(journal.Entries().count(QStringLiteral("op2 complete 0")), 1);
}

TEST(CommandThread, Destruction_Should_FreeQueuedCommandsUnrun_When_NeverStarted)
{
    TJournal journal;
    auto thread = TThread::Create<TOperationThread<TTestOperation>>();
    // Stopped and waited for before the send, so no worker is left to take the command. It stays
    // in the queue, counted as 1, until the destruction frees it.
    thread->Stop();
    thread->WaitFor();
    thread->SendCommand(std::make_unique<TTestOperation>(journal, QStringLiteral("late")));
    EXPECT_EQ(thread->Count(), 1);
    thread.reset();
    EXPECT_EQ(journal.Entries(), QStringList{QStringLiteral("late freed")});
}

} // namespace
