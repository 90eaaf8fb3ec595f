/*
 * Keeps one byte count per user and path, and a running total adjusted by the difference whenever
 * an entry is set or released. A hold after a promise for the same key replaces it, so the two are
 * not added up.
 */
#include "browsing/MemoryBudget.h"

#include <algorithm>

MemoryBudget::MemoryBudget(qint64 limit, QObject* parent) : QObject(parent), m_limit(limit) {}

void MemoryBudget::hold(const void* user, const QString& path, qint64 bytes)
{
    set({user, path}, bytes);
}

void MemoryBudget::promise(const void* user, const QString& path, qint64 room)
{
    set({user, path}, room);
}

void MemoryBudget::release(const void* user, const QString& path)
{
    const auto entry = m_committed.constFind({user, path});
    if (entry == m_committed.constEnd())
        return;
    const qint64 was = *entry;
    m_committed.erase(entry);
    m_total -= was;
    // An entry of zero bytes gives no room back, so nobody is told.
    if (was > 0)
        emit roomChanged();
}

void MemoryBudget::set(const Key& key, qint64 bytes)
{
    const qint64 was = m_committed.value(key, 0);
    m_committed.insert(key, bytes);
    m_total += bytes - was;
    m_most = std::max(m_most, m_total);
    if (bytes < was)
        emit roomChanged();
}

qint64 MemoryBudget::leftFor(const void* user, const QString& path) const
{
    // The path's own entry does not count against it: limit 100, total 70 and own 20 leave 50.
    return m_limit - (m_total - m_committed.value({user, path}, 0));
}

qint64 MemoryBudget::shareFor(const void* user, const QString& path, int decodesStarting) const
{
    // With 90 left and two decodes starting, the first gets 45; once that is promised, the second,
    // asking with 1, gets the other 45.
    return std::max<qint64>(0, leftFor(user, path) / std::max(1, decodesStarting));
}

void MemoryBudget::wait(const void* user, const QString& path)
{
    m_waiting.insert({user, path});
}

void MemoryBudget::stopWaiting(const void* user, const QString& path)
{
    if (m_waiting.remove({user, path}))
        emit roomChanged();
}

bool MemoryBudget::othersWaiting(const void* user) const
{
    return std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                       [user](const Key& key) { return key.first != user; });
}
