#pragma once

#include <QStringList>

class QSettings;

// The files most recently opened or saved, newest first, kept in one
// settings group under the keys "File1", "File2" and so on.
class RecentFileList
{
public:
    RecentFileList(const QString& section, int maxEntries);

    // Puts the path first, dropping an older entry for the same path and
    // the oldest entry when the list is full.
    void add(const QString& path);
    const QStringList& entries() const { return m_entries; }

    void readFrom(QSettings& settings);
    // Replaces the whole group with the list's entries.
    void writeTo(QSettings& settings) const;

private:
    QString m_section;
    int m_maxEntries;
    QStringList m_entries;
};
