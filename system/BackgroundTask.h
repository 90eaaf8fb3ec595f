#pragma once

#include "system/Cancellation.h"

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The one way work leaves the user-interface thread. A task runs on a pool
// with a Cancellation of its own, and its result is handed to a receiver on
// the receiver's thread, through that thread's event loop. The receiver's
// lifetime guards the hand-off, as a QFutureWatcher parented to it would:
// once the receiver is gone the result is dropped, never delivered, so the
// delivery may use the receiver freely. The work itself must touch nothing
// but what it was given.
//
// A task withdrawn before a worker takes it up does not run; a cancelled
// one runs all the same, sees its Cancellation set at once, and delivers
// what it made of that. An exception out of the work is logged and
// delivers nothing.
class BackgroundTask
{
public:
    BackgroundTask() = default;

    // Runs work(const Cancellation&) on the pool and calls deliver(result)
    // on the receiver's thread. Tasks of higher priority start first.
    template <typename Work, typename Deliver>
    static BackgroundTask run(QThreadPool& pool, QObject* receiver, Work work, Deliver deliver,
                              int priority = 0);

    bool isValid() const { return bool(m_state); }
    // The work gives up at its next check; its result is still delivered.
    void cancel();
    // Cancels and drops the result: nothing is delivered from now on.
    void discard();
    // Takes the task back when no worker has started it: true when its work
    // will never run (and nothing will be delivered).
    bool withdraw();
    // Whether the work has returned or will never run.
    bool isFinished() const;
    // Whether a worker is on the work now.
    bool isRunning() const;
    void waitForFinished() const;
    // Waits for the work, then delivers its result here and now rather than
    // through the event loop, unless it was delivered or dropped already.
    void deliverNow();

private:
    struct State;
    struct Relay;

    explicit BackgroundTask(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    static std::shared_ptr<State> makeState(QObject* receiver);
    static Cancellation& cancellationOf(State& state);
    static void setDelivery(State& state, std::function<void()> delivery);
    // Runs on the worker: false when the task was withdrawn.
    static bool begin(State& state);
    static void end(const std::shared_ptr<State>& state);
    static void logFailure(const char* what);
    // On the receiver's thread: the delivery runs once, and the relay goes.
    static void deliverOnce(const std::shared_ptr<State>& state);
    // No delivery is wanted any more.
    static void dropDelivery(State& state);

    std::shared_ptr<State> m_state;
};

template <typename Work, typename Deliver>
BackgroundTask BackgroundTask::run(QThreadPool& pool, QObject* receiver, Work work, Deliver deliver,
                                   int priority)
{
    using Result = std::invoke_result_t<Work&, const Cancellation&>;
    static_assert(!std::is_void_v<Result>, "a task gives a result");
    std::shared_ptr<State> state = makeState(receiver);
    auto result = std::make_shared<std::optional<Result>>();
    setDelivery(*state, [result, deliver = std::move(deliver)]() mutable {
        if (*result)
            deliver(std::move(**result));
    });
    // QThreadPool copies what it runs.
    auto shared = std::make_shared<Work>(std::move(work));
    pool.start(
        [state, result, shared] {
            if (begin(*state)) {
                try {
                    result->emplace((*shared)(cancellationOf(*state)));
                } catch (const std::exception& error) {
                    logFailure(error.what());
                } catch (...) {
                    logFailure("an exception of unknown type");
                }
            }
            end(state);
        },
        priority);
    return BackgroundTask(std::move(state));
}
