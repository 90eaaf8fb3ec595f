#include "system/ListingCache.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kNsPerSecond = 1000 * kNsPerMs;
// File systems with fine timestamps take them from the kernel's coarse
// clock, which ticks every few milliseconds.
constexpr qint64 kFineGranularityNs = 100 * kNsPerMs;
// FAT keeps modification times in steps of two seconds.
constexpr qint64 kCoarseGranularityNs = 2 * kNsPerSecond;

// On the clock that file times are taken from.
qint64 wallClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

qint64 ListingCache::granularityNs(const FileStamp& stamp)
{
    const bool wholeSeconds =
        stamp.modifiedNs % kNsPerSecond == 0 && stamp.changedNs % kNsPerSecond == 0;
    return wholeSeconds ? kCoarseGranularityNs : kFineGranularityNs;
}

const QList<FoundFile>& ListingCache::find(const QString& folder, const QString& pattern)
{
    if (m_last && m_last->folder == folder && m_last->pattern == pattern && stillHolds(*m_last))
        return m_last->entries;
    m_last = take(folder, pattern);
    ++m_listingsTaken;
    return m_last->entries;
}

ListingCache::Listing ListingCache::take(const QString& folder, const QString& pattern)
{
    Listing listing;
    listing.folder = folder;
    listing.pattern = pattern;
    // Read before the listing: a change while listing leaves a later
    // time than this one, and so a listing that is taken again.
    listing.stamp = FileStamp::of(folder);
    const qint64 listedAt = wallClockNs();
    listing.entries = FileFinder::find(folder, pattern);
    if (listing.stamp && listing.stamp->isDirectory()) {
        const qint64 lastChange = std::max(listing.stamp->modifiedNs, listing.stamp->changedNs);
        listing.trusted = listedAt - lastChange > granularityNs(*listing.stamp);
    }
    return listing;
}

bool ListingCache::stillHolds(const Listing& listing)
{
    if (!listing.trusted || !listing.stamp)
        return false;
    const std::optional<FileStamp> now = FileStamp::of(listing.folder);
    return now && *now == *listing.stamp;
}
