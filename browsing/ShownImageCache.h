#pragma once

#include "browsing/DecodeJob.h"
#include "browsing/MemoryBudget.h"
#include "browsing/NeighbourPolicy.h"
#include "imageio/DisplayImage.h"
#include "system/FileFinder.h"
#include "system/FileStamp.h"

#include <QObject>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <vector>

// The decoded images of the shown file and of its two neighbours in the
// listing, at most three. The neighbours are decoded on a worker thread
// (DecodeJob), in the order NeighbourPolicy gives, while the shown one is
// on screen, so that a step to either draws at once.
//
// An image is kept with the stamp of the file it was decoded from (path,
// identity, size, modification time); a file that no longer matches is
// decoded afresh, so what is drawn is always what a fresh decode gives.
// Together the images held and the decodes under way take at most the
// decode limit's memory (MemoryBudget).
//
// Used on the user-interface thread only; the worker touches nothing but
// its own jobs and the dropped images handed to it to release.
class ShownImageCache
{
public:
    ShownImageCache();
    ~ShownImageCache();
    ShownImageCache(const ShownImageCache&) = delete;
    ShownImageCache& operator=(const ShownImageCache&) = delete;

    // The image of `entry`, set to draw one image pixel per device pixel,
    // null when its name is not of a browsed format or the file does not
    // decode. Drops every image other than those of `entry` and its
    // neighbours, waits for the entry's own decode if the worker is on it
    // or decodes it here, then sets the worker on the neighbours. Valid
    // until the next call.
    const DisplayImage& show(const FoundFile& entry, const NeighbourPolicy::Neighbours& neighbours,
                             qreal devicePixelRatio);

    // Waits until the neighbours' decodes have ended (tests and benchmarks).
    void waitForNeighbours();
    // Images held, decoded or being decoded.
    int heldImages() const { return int(m_slots.size()); }

private:
    // A file's image once decoded; a file that does not decode is kept as a
    // null image, so that repaints do not try it again until it changes.
    struct Decoded
    {
        FileStamp stamp;
        DisplayImage image;
    };
    struct Slot
    {
        QString path;
        std::optional<DecodeJob> job; // while the worker has its decode
        std::optional<Decoded> decoded;
    };
    using SlotList = std::vector<std::unique_ptr<Slot>>;

    Slot* find(const QString& path);
    Slot& findOrAdd(const QString& path);
    void drop(SlotList::iterator slot);
    void dropAllBut(const QStringList& paths);
    // Hands the image to the worker, which releases it before any decode
    // asked for after this.
    void releaseOnWorker(DisplayImage image);
    enum class Wait
    {
        No,           // only a finished decode's result is taken
        OrTakeBack,   // a decode not started yet is taken back instead
        ForTheWorker, // the worker's decode is waited for in any case
    };
    // Takes the worker's result into the slot. False when the slot has
    // nothing to offer (and should go).
    bool collect(Slot& slot, Wait wait);
    void take(Slot& slot, std::optional<ImageDecoder::Result> result);
    void decodeHere(Slot& slot, FREE_IMAGE_FORMAT format);
    // Whether a neighbour is to be decoded anew: a regular file with no slot
    // yet, or a slot with no decode under way and no image of the file as it
    // is now. A decode the worker has finished is taken in on the way.
    bool needsDecode(const FoundFile& entry);
    // `decodesStarting`: this one and those still to start after it.
    void startDecode(const FoundFile& entry, FREE_IMAGE_FORMAT format, int decodesStarting);

    SlotList m_slots;
    MemoryBudget m_budget;
    // Takes the jobs' results when the event loop runs before they are
    // asked for; declared before the worker, which goes first.
    QObject m_receiver;
    QThreadPool m_worker;
};
