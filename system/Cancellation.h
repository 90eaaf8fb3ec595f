#pragma once

#include <atomic>

// A request to stop, made on one thread and seen on another: a load, a save
// or a pass takes one and gives up at its next check once it is set. The
// only way anything running off the user-interface thread is stopped.
class Cancellation
{
public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // For callers that may have none.
    static bool isSet(const Cancellation* cancellation)
    {
        return cancellation && cancellation->isCancelled();
    }

private:
    std::atomic<bool> m_cancelled{false};
};
