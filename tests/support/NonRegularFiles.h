#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fixtures {

// Entries under an image's name that are no regular file. Opening a FIFO
// for reading waits for a writer; reading a device may never end.
enum class NonRegular
{
    Fifo,
    Folder,
    DeviceLink, // a symbolic link to /dev/zero
};

// Makes the entry at `path`; false when it could not.
bool plantNonRegular(const QString& path, NonRegular kind);

// Watches, from a thread of its own and for as long as it lives, a call
// that may never come back. Once `limit` has passed with `planted` naming a
// FIFO, it opens the FIFO for writing again and again, so that an open for
// reading blocked on it returns and the test can fail rather than hang.
// Whatever still hangs a second `limit` later, or hangs with no FIFO to
// open, ends the whole test program with a message: it would otherwise
// hold the run until its timeout.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit, const QString& planted = QString());
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Stops watching; true when the limit had passed.
    bool stop();

private:
    void watch(std::chrono::seconds limit);
    bool plantedIsFifo() const;

    const QByteArray m_planted;
    std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stopped = false;
    bool m_expired = false;
    std::thread m_thread;
};

} // namespace fixtures

Q_DECLARE_METATYPE(fixtures::NonRegular)
