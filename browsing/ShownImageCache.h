#pragma once

#include "imageio/ImageDecoder.h"
#include "imageio/DisplayImage.h"
#include "system/FileFinder.h"

#include <QFuture>
#include <QThreadPool>
#include <memory>
#include <vector>

// The decoded images of the shown file and of its two neighbours in the
// listing, at most three. The neighbours are decoded on a worker thread,
// the next one first, while the shown one is on screen, so that a step to
// either draws at once.
//
// An image is kept with the stamp of the file it was decoded from (path,
// identity, size, modification time); a file that no longer matches is
// decoded afresh, so what is drawn is always what a fresh decode gives.
// Together the images held and the decodes under way take at most the
// decode limit's memory.
//
// Used on the user-interface thread only; the worker touches nothing but
// its own job and the dropped images handed to it to release.
class ShownImageCache
{
public:
    ShownImageCache();
    ~ShownImageCache();
    ShownImageCache(const ShownImageCache&) = delete;
    ShownImageCache& operator=(const ShownImageCache&) = delete;

    // The image of `entry`, set to draw one image pixel per device pixel,
    // null when its name is not of a browsed format or the file does not
    // decode. Drops every image other than those of `entry`, `next` and
    // `previous` (either may be null), waits for the entry's own decode
    // if the worker is on it or decodes it here, then sets the worker on
    // the neighbours. Valid until the next call.
    const DisplayImage& show(const FoundFile& entry, const FoundFile* next,
                             const FoundFile* previous, qreal devicePixelRatio);

    // Waits until the neighbours' decodes have ended (tests and benchmarks).
    void waitForNeighbours();
    // Images held, decoded or being decoded.
    int heldImages() const { return int(m_slots.size()); }

private:
    struct Job;
    struct Slot
    {
        QString path;
        // While the worker has the decode.
        std::shared_ptr<Job> job;
        QFuture<void> done;
        qint64 room = 0;
        // Once decoded; a file that does not decode is kept as a null
        // image, so that repaints do not try it again until it changes.
        bool decoded = false;
        FileStamp stamp;
        DisplayImage image;
        qint64 bytes = 0;
    };
    using SlotList = std::vector<std::unique_ptr<Slot>>;

    Slot* find(const QString& path);
    void drop(SlotList::iterator slot);
    // Hands the slot's image to the worker, which releases it before any
    // decode asked for after this.
    void releaseOnWorker(Slot& slot);
    void dropAllBut(const QStringList& paths);
    enum class Wait
    {
        No,           // only a finished decode's result is taken
        OrTakeBack,   // a decode not started yet is taken back instead
        ForTheWorker, // the worker's decode is waited for in any case
    };
    // Takes the worker's result into the slot. False when the slot has
    // nothing to offer (and should go).
    bool collect(Slot& slot, Wait wait);
    bool take(Slot& slot, ImageDecoder::Result result);
    // Memory of all slots but `except`: images held, room given to decodes.
    qint64 committed(const Slot* except) const;
    void decodeHere(Slot& slot, FREE_IMAGE_FORMAT format);
    // Whether a neighbour is to be decoded anew: a regular file with no slot
    // yet, or a slot with no decode under way and no image of the file as it
    // is now. A decode the worker has finished is taken in on the way.
    bool needsDecode(const FoundFile& entry);
    // `decodesStarting`: this one and those still to start after it.
    void startDecode(const FoundFile& entry, FREE_IMAGE_FORMAT format, int decodesStarting);

    SlotList m_slots;
    QThreadPool m_worker;
};
