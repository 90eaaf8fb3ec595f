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
    // Read before the listing: a change while listing leaves a later
    // time than this one, and so a listing that is taken again.
    const std::optional<FileStamp> stamp = FileStamp::of(folder);
    if (m_trusted && stamp && *stamp == *m_stamp && folder == m_folder && pattern == m_pattern)
        return m_listing;

    const qint64 listedAt = wallClockNs();
    m_listing = FileFinder::find(folder, pattern);
    ++m_listingsTaken;
    m_folder = folder;
    m_pattern = pattern;
    m_stamp = stamp;
    m_trusted = false;
    if (stamp && stamp->isDirectory()) {
        const qint64 lastChange = std::max(stamp->modifiedNs, stamp->changedNs);
        m_trusted = listedAt - lastChange > granularityNs(*stamp);
    }
    return m_listing;
}
