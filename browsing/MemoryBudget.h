#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <utility>

// The memory the browsing decodes take, by user (the view's image cache,
// the thumbnail strip) and path: the bytes of an image held, or the room
// promised to a decode under way, which is the most it may take. Together
// they stay within one limit, the decode limit's, whoever asks; each user's
// entries are its own, so that the view and the strip may count the same
// file. Used on the user-interface thread only.
class MemoryBudget : public QObject
{
    Q_OBJECT
public:
    explicit MemoryBudget(qint64 limit, QObject* parent = nullptr);

    qint64 limit() const { return m_limit; }
    void hold(const void* user, const QString& path, qint64 bytes);
    void promise(const void* user, const QString& path, qint64 room);
    void release(const void* user, const QString& path);

    // What is left for `path` once everything else is counted, the other
    // users' entries included.
    qint64 leftFor(const void* user, const QString& path) const;
    // Of what is left for `path`, its share when `decodesStarting` decodes
    // (this one and those still to start after it) share the room.
    qint64 shareFor(const void* user, const QString& path, int decodesStarting) const;

    // A decode that found too little room waits for more; the other users
    // start no decode of their own while one waits, so that the room it
    // waits for comes to it first.
    void wait(const void* user, const QString& path);
    void stopWaiting(const void* user, const QString& path);
    bool othersWaiting(const void* user) const;

    // Everything counted now, and the most ever counted at once (tests and
    // benchmarks).
    qint64 committed() const { return m_total; }
    qint64 mostCommitted() const { return m_most; }

signals:
    // Less is counted than before, or a decode stopped waiting: a decode
    // held back may start now.
    void roomChanged();

private:
    using Key = std::pair<const void*, QString>;
    void set(const Key& key, qint64 bytes);

    qint64 m_limit;
    QHash<Key, qint64> m_committed;
    QSet<Key> m_waiting;
    qint64 m_total = 0;
    qint64 m_most = 0;
};
