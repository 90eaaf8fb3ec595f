#pragma once

#include "system/FileFinder.h"
#include "system/FileStamp.h"

#include <QList>
#include <QString>
#include <optional>

// FileFinder::find for a folder asked for again and again: the last
// listing is given again while the folder is unchanged, told by its
// identity and its modification and status-change times, to the
// nanosecond.
//
// A listing taken within the file system's timestamp granularity of the
// folder's last change is not trusted: a later change within the same
// clock tick would leave the times as they are. Such a listing is taken
// again at the next request, until the folder has been still for longer
// than that granularity.
class ListingCache
{
public:
    const QList<FoundFile>& find(const QString& folder, const QString& pattern);
    // How many times the folder was really listed.
    int listingsTaken() const { return m_listingsTaken; }

    // A timestamp without a fraction of a second suggests a file system
    // that keeps whole (or even two) seconds.
    static qint64 granularityNs(const FileStamp& stamp);

private:
    QString m_folder;
    QString m_pattern;
    std::optional<FileStamp> m_stamp;
    bool m_trusted = false;
    QList<FoundFile> m_listing;
    int m_listingsTaken = 0;
};
