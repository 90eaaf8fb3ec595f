#include "system/BackgroundPool.h"

#include "system/Logging.h"

#include <mutex>
#include <vector>

namespace {
// Pools whose tasks outlived their owner's wait. Kept reachable until they
// are idle, so that nothing running is ever deleted under a thread.
struct LetGo
{
    std::mutex mutex;
    std::vector<std::unique_ptr<QThreadPool>> pools;

    // Deletes the pools that have finished; none of them is waited for.
    void reap()
    {
        std::lock_guard lock(mutex);
        for (auto it = pools.begin(); it != pools.end();) {
            if ((*it)->waitForDone(0))
                it = pools.erase(it);
            else
                ++it;
        }
    }
};

LetGo& letGo()
{
    // Destroyed after main() returns, when waiting for the last of them
    // holds up no window.
    static LetGo pools;
    return pools;
}
} // namespace

BackgroundPool::BackgroundPool(int threads) : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(threads);
}

BackgroundPool::~BackgroundPool()
{
    LetGo& pools = letGo();
    pools.reap();
    m_pool->clear();
    if (m_pool->waitForDone(kShutdownWaitMs))
        return;
    qCDebug(lcSystem) << "a background task ran on past" << kShutdownWaitMs
                      << "ms after its owner went; its pool finishes on its own";
    std::lock_guard lock(pools.mutex);
    pools.pools.push_back(std::move(m_pool));
}

int BackgroundPool::poolsLetGo()
{
    LetGo& pools = letGo();
    pools.reap();
    std::lock_guard lock(pools.mutex);
    return int(pools.pools.size());
}
