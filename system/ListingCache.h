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
//
// The two halves are there on their own too, for a listing taken on one
// thread (take) and checked on another (stillHolds).
class ListingCache
{
public:
    // A listing, and what tells whether it still holds.
    struct Listing
    {
        QString folder;
        QString pattern;
        // The folder's stamp, read before the listing was taken.
        std::optional<FileStamp> stamp;
        bool trusted = false;
        QList<FoundFile> entries;
    };

    const QList<FoundFile>& find(const QString& folder, const QString& pattern);
    // How many times the folder was really listed.
    int listingsTaken() const { return m_listingsTaken; }

    // Lists the folder; touches nothing but the folder.
    static Listing take(const QString& folder, const QString& pattern);
    // Whether the folder is as the trusted listing found it: one stat().
    static bool stillHolds(const Listing& listing);

    // A timestamp without a fraction of a second suggests a file system
    // that keeps whole (or even two) seconds.
    static qint64 granularityNs(const FileStamp& stamp);

private:
    std::optional<Listing> m_last;
    int m_listingsTaken = 0;
};
