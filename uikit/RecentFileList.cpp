/*
 * Keeps paths newest first, without duplicates and within the limit set at construction.
 */
#include "uikit/RecentFileList.h"

RecentFileList::RecentFileList(int maxEntries) : m_maxEntries(maxEntries) {}

void RecentFileList::add(const QString& path)
{
    // With a limit of 3, adding b to a, b, c gives b, a, c, and adding d then drops c.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_maxEntries)
        m_entries.removeLast();
}

void RecentFileList::setEntries(const QStringList& entries)
{
    m_entries.clear();
    for (const QString& path : entries) {
        // Of equal paths the first keeps its place.
        if (!path.isEmpty() && !m_entries.contains(path) && m_entries.size() < m_maxEntries)
            m_entries.append(path);
    }
}
