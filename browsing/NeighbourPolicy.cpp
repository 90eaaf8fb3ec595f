/*
 * Picks the entries beside the shown one and orders them for decoding. The paths to keep are built
 * from that same order, so both lists name the same neighbours.
 */
#include "browsing/NeighbourPolicy.h"

NeighbourPolicy::Neighbours NeighbourPolicy::around(const QList<FoundFile>& listing,
                                                    qsizetype position)
{
    Neighbours neighbours;
    if (position < 0 || position >= listing.size())
        return neighbours;
    if (position + 1 < listing.size())
        neighbours.next = &listing[position + 1];
    if (position > 0)
        neighbours.previous = &listing[position - 1];
    return neighbours;
}

QStringList NeighbourPolicy::wanted(const FoundFile& shown, const Neighbours& neighbours)
{
    QStringList paths{shown.path};
    for (const FoundFile* neighbour : decodeOrder(neighbours))
        paths.append(neighbour->path);
    return paths;
}

QList<const FoundFile*> NeighbourPolicy::decodeOrder(const Neighbours& neighbours)
{
    QList<const FoundFile*> order;
    for (const FoundFile* neighbour : {neighbours.next, neighbours.previous}) {
        // A missing neighbour is skipped, and when both have one path only the next is kept, so
        // that no file is decoded twice.
        if (neighbour && (order.isEmpty() || order.front()->path != neighbour->path))
            order.append(neighbour);
    }
    return order;
}
