#pragma once

#include <QThreadPool>
#include <memory>

// The pool a BackgroundTask runs on, for an owner on the user-interface
// thread that must never wait long for it. A QThreadPool of its own would
// make the owner's destructor wait for the task under way, however long it
// takes; this one waits at most kShutdownWaitMs for tasks that their owners
// have cancelled, and otherwise lets the pool finish on its own: it is kept
// in a list of pools let go, deleted once it is idle (looked at whenever
// another pool goes) or at the end of the program.
//
// The tasks must hold everything they use, as BackgroundTask asks of them,
// since the owner may be gone before they end.
class BackgroundPool
{
public:
    static constexpr int kShutdownWaitMs = 250;

    explicit BackgroundPool(int threads = 1);
    ~BackgroundPool();
    BackgroundPool(const BackgroundPool&) = delete;
    BackgroundPool& operator=(const BackgroundPool&) = delete;

    QThreadPool& pool() { return *m_pool; }
    operator QThreadPool&() { return *m_pool; }

    // Pools let go and not deleted yet (tests).
    static int poolsLetGo();

private:
    std::unique_ptr<QThreadPool> m_pool;
};
