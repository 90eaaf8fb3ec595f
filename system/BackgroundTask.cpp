/*
 * Carries a task's state between the worker that runs it and the receiver's thread that takes its
 * result. The worker passes through begin() and end(), and end() posts deliverOnce() to a relay
 * object owned by the receiver. The mutex guards the progress flags and the relay pointer, while
 * the delivery and its flag are left to the receiver's thread and need no lock.
 */
#include "system/BackgroundTask.h"

#include "system/Logging.h"

#include <QPointer>
#include <condition_variable>
#include <mutex>

struct BackgroundTask::State
{
    Cancellation cancellation;
    mutable std::mutex mutex;
    mutable std::condition_variable finishedChanged;
    bool started = false;
    bool withdrawn = false;
    bool finished = false;
    // The receiver's child that takes the delivery; null once it is gone.
    // Guarded by the mutex, so that the worker never posts to a dead one.
    Relay* relay = nullptr;
    // The receiver's thread only.
    bool delivered = false;
    std::function<void()> delivery;
};

// Lives as the receiver's child: deleted with it, it takes its posted
// delivery along and tells the worker not to post one.
struct BackgroundTask::Relay : QObject
{
    // Only a weak pointer, so that a relay waiting for its receiver to go does not keep the state
    // alive.
    Relay(QObject* receiver, std::weak_ptr<State> state) : QObject(receiver), m_state(state) {}
    ~Relay() override
    {
        if (const std::shared_ptr<State> state = m_state.lock()) {
            std::lock_guard lock(state->mutex);
            if (state->relay == this)
                state->relay = nullptr;
        }
    }

    std::weak_ptr<State> m_state;
};

std::shared_ptr<BackgroundTask::State> BackgroundTask::makeState(QObject* receiver)
{
    Q_ASSERT(receiver);
    auto state = std::make_shared<State>();
    // A QObject must be created on its parent's thread, so a task has to be started on the
    // receiver's.
    state->relay = new Relay(receiver, state);
    return state;
}

Cancellation& BackgroundTask::cancellationOf(State& state)
{
    return state.cancellation;
}

void BackgroundTask::setDelivery(State& state, std::function<void()> delivery)
{
    state.delivery = std::move(delivery);
}

// Shares the mutex with withdraw(), so just one of them wins: the work starts or it is taken back.
bool BackgroundTask::begin(State& state)
{
    std::lock_guard lock(state.mutex);
    if (state.withdrawn)
        return false;
    state.started = true;
    return true;
}

// Called for a withdrawn task too, which frees anyone in waitForFinished(). Posting under the lock
// keeps ~Relay(), which needs the same mutex, from finishing between the test and the post.
void BackgroundTask::end(const std::shared_ptr<State>& state)
{
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->finishedChanged.notify_all();
    if (state->relay && !state->withdrawn)
        QMetaObject::invokeMethod(
            state->relay, [state] { deliverOnce(state); }, Qt::QueuedConnection);
}

void BackgroundTask::logFailure(const char* what)
{
    qCWarning(lcSystem) << "a background task ended by an exception:" << what;
}

void BackgroundTask::cancel()
{
    if (m_state)
        m_state->cancellation.cancel();
}

void BackgroundTask::discard()
{
    if (!m_state)
        return;
    m_state->cancellation.cancel();
    dropDelivery(*m_state);
}

bool BackgroundTask::withdraw()
{
    if (!m_state)
        return true;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->started)
            return false;
        m_state->withdrawn = true;
    }
    // Called after the lock is released, since dropDelivery() takes the same mutex, which is not
    // recursive.
    dropDelivery(*m_state);
    return true;
}

bool BackgroundTask::isFinished() const
{
    if (!m_state)
        return true;
    std::lock_guard lock(m_state->mutex);
    return m_state->finished || m_state->withdrawn;
}

bool BackgroundTask::isRunning() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->started && !m_state->finished;
}

void BackgroundTask::waitForFinished() const
{
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->finishedChanged.wait(lock, [this] { return m_state->finished; });
}

void BackgroundTask::deliverNow()
{
    if (!m_state)
        return;
    waitForFinished();
    // A delivery already queued does no harm: whichever comes second finds the delivered flag set.
    deliverOnce(m_state);
}

void BackgroundTask::dropDelivery(State& state)
{
    state.delivered = true;
    state.delivery = nullptr;
    QObject* relay = nullptr;
    {
        std::lock_guard lock(state.mutex);
        relay = std::exchange(state.relay, nullptr);
    }
    // Not deleted at once, because deliverOnce() may be running in a call posted to this very
    // relay.
    if (relay)
        relay->deleteLater();
}

void BackgroundTask::deliverOnce(const std::shared_ptr<State>& state)
{
    if (state->delivered)
        return;
    // Moved out before dropDelivery() clears it. The task is thus marked as delivered before the
    // callback runs, so a callback that calls deliverNow() does not run twice.
    const std::function<void()> delivery = std::move(state->delivery);
    dropDelivery(*state);
    if (delivery)
        delivery();
}
