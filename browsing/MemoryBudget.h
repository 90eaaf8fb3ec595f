#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// The memory the cache's images take, by path: the bytes of an image held,
// or the room promised to a decode under way, which is the most it may
// take. Together they stay within one limit, the decode limit's.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 limit) : m_limit(limit) {}

    qint64 limit() const { return m_limit; }
    void hold(const QString& path, qint64 bytes) { m_committed.insert(path, bytes); }
    void promise(const QString& path, qint64 room) { m_committed.insert(path, room); }
    void release(const QString& path) { m_committed.remove(path); }

    // What is left for `path` once everything else is counted.
    qint64 leftFor(const QString& path) const;
    // Of what is left for `path`, its share when `decodesStarting` decodes
    // (this one and those still to start after it) share the room.
    qint64 shareFor(const QString& path, int decodesStarting) const;

private:
    qint64 m_limit;
    QHash<QString, qint64> m_committed;
};
