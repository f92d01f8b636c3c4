#pragma once

#include <functional>

namespace grabwire {

// True on the thread that started the process, the one that runs the windows.
bool IsMainThread();

// Runs AProc on the main thread and waits until it has run; an exception it raises reaches the
// caller. On the main thread AProc runs at once.
void Synchronize(const std::function<void()>& AProc);

// Runs every call that workers are waiting to have run on the main thread. The event loop does
// this by itself; the main thread calls it while it blocks waiting for a worker, so a worker that
// waits for the main thread at that moment cannot deadlock with it.
void CheckSynchronize();

} // namespace grabwire
