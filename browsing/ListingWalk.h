#pragma once

#include "system/FileFinder.h"

#include <QList>

// Which entry of a folder's listing the browsing index points at, and what
// the index becomes: walking stops at the last entry, so an index past the
// end is lowered to the number of entries. Index 0 (or less) points at no
// entry and stays as it is; an empty listing leaves any index alone.
namespace ListingWalk {
struct Result
{
    const FoundFile* entry = nullptr; // into the listing walked
    int index = 0;
};

Result walk(const QList<FoundFile>& listing, int index);
} // namespace ListingWalk
