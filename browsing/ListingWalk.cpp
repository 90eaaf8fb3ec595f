/*
 * Maps a 1-based index to its entry: of 5 entries, index 9 becomes 5 and gives listing[4].
 */
#include "browsing/ListingWalk.h"

ListingWalk::Result ListingWalk::walk(const QList<FoundFile>& listing, int index)
{
    Result result;
    result.index = index;
    if (listing.isEmpty() || index <= 0)
        return result;
    if (index > listing.size())
        result.index = static_cast<int>(listing.size());
    result.entry = &listing[result.index - 1];
    return result;
}
