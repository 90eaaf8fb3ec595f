/*
 * Plants FIFOs, folders and device links for tests, and guards calls that could block on them. The
 * watchdog's thread sleeps on a condition variable until stop() or the limit; m_mutex guards the
 * two flags both sides use. The destructor calls stop(), so the thread is joined before the
 * members go.
 */
#include "support/NonRegularFiles.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

bool plantNonRegular(const QString& path, NonRegular kind)
{
    switch (kind) {
    case NonRegular::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case NonRegular::Folder:
        return QDir().mkdir(path);
    case NonRegular::DeviceLink:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    }
    return false;
}

// The thread starts in the initialiser list and uses the other members at once, so m_thread has to
// stay the last one declared.
Watchdog::Watchdog(std::chrono::seconds limit, const QString& planted)
    : m_planted(QFile::encodeName(planted)), m_thread([this, limit] { watch(limit); })
{
}

Watchdog::~Watchdog()
{
    stop();
}

bool Watchdog::stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_stopping.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    // Read after the join, when the thread can no longer change it; a second stop() skips the join
    // and returns the same answer.
    return m_expired;
}

bool Watchdog::plantedIsFifo() const
{
    // lstat does not follow links, so a link to a FIFO does not count.
    struct stat info = {};
    return !m_planted.isEmpty() && ::lstat(m_planted.constData(), &info) == 0 &&
           S_ISFIFO(info.st_mode);
}

void Watchdog::watch(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stopping.wait_for(lock, limit, [this] { return m_stopped; }))
        return;
    m_expired = true;
    if (plantedIsFifo()) {
        constexpr std::chrono::milliseconds kRetry(100);
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        // Waiting releases the mutex, which lets stop() set its flag between attempts.
        while (!m_stopping.wait_for(lock, kRetry, [this] { return m_stopped; })) {
            if (std::chrono::steady_clock::now() >= giveUp)
                break;
            // Without a reader waiting the open fails at once, and the
            // next round tries again.
            const int writer = ::open(m_planted.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        if (m_stopped)
            return;
    }
    std::fprintf(stderr, "the call watched did not come back within %lld s\n",
                 static_cast<long long>(limit.count()));
    std::abort();
}

} // namespace fixtures
