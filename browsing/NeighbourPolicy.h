#pragma once

#include "system/FileFinder.h"

#include <QList>
#include <QStringList>

// Which images are kept around the shown one, and in which order the
// worker decodes them: the next one first, a step forward being the
// likelier one, then the previous one.
namespace NeighbourPolicy {
struct Neighbours
{
    const FoundFile* next = nullptr; // into the listing
    const FoundFile* previous = nullptr;
};

// The neighbours of the entry at `position` (0-based) of the listing.
Neighbours around(const QList<FoundFile>& listing, qsizetype position);
// The paths worth holding while `shown` is on screen.
QStringList wanted(const FoundFile& shown, const Neighbours& neighbours);
// The neighbours in the order their decodes start, each file once.
QList<const FoundFile*> decodeOrder(const Neighbours& neighbours);
} // namespace NeighbourPolicy
