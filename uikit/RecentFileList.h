#pragma once

#include <QStringList>

// The files most recently opened or saved, newest first, at most a fixed
// number of them.
class RecentFileList
{
public:
    explicit RecentFileList(int maxEntries);

    // Puts the path first, dropping an older entry for the same path and
    // the oldest entry when the list is full.
    void add(const QString& path);
    const QStringList& entries() const { return m_entries; }
    // The list as kept, newest first: empty entries and repeats dropped,
    // cut to the list's length.
    void setEntries(const QStringList& entries);

private:
    int m_maxEntries;
    QStringList m_entries;
};
