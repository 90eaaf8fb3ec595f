#pragma once

#include "browsing/DecodeJob.h"
#include "browsing/NeighbourPolicy.h"
#include "imageio/DisplayImage.h"
#include "system/FileFinder.h"
#include "system/FileStamp.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DecodeWorker;
class MemoryBudget;

// The decoded images of the shown file and of its two neighbours in the
// listing, at most three, all decoded on the shared worker (DecodeWorker):
// the shown one first, so that a huge picture never holds up the window,
// then the neighbours in the order NeighbourPolicy gives, while the shown
// one is on screen, so that a step to either draws at once.
//
// An image is kept with the stamp of the file it was decoded from (path,
// identity, size, modification time); a file that no longer matches is
// decoded afresh, so what is drawn is always what a fresh decode gives. A
// file that gives no image is kept the same way, with the reason, and not
// tried again until it changes.
//
// The images held and the decodes under way take at most what the shared
// MemoryBudget leaves them beside the thumbnail strip's. A picture that
// finds too little room waits for it: the shown one first drops the
// neighbours, then waits for the strip's decode to end; a neighbour waits
// until its picture fits.
//
// Used on the user-interface thread only; the worker touches nothing but
// its own jobs and the dropped images handed to it to release.
class ShownImageCache
{
public:
    // Shares `worker` with the thumbnail strip; one of its own when null.
    explicit ShownImageCache(std::shared_ptr<DecodeWorker> worker = {});
    ~ShownImageCache();
    ShownImageCache(const ShownImageCache&) = delete;
    ShownImageCache& operator=(const ShownImageCache&) = delete;

    // What there is to draw for an entry.
    struct Shown
    {
        enum class State
        {
            Nothing,  // not of a browsed format, or not a regular file
            Image,    // `image`, set to draw one image pixel per device pixel
            Loading,  // its decode is under way, or waits for room
            TooLarge, // over the decode limit: `width` x `height` pixels
            Failed,   // no image in it (damaged, not a picture, unreadable): `reason`
        };
        State state = State::Nothing;
        const DisplayImage* image = nullptr; // valid until the next call
        // The image at the size the zoom draws it, when that is smaller than
        // its own; null otherwise. Made once per picture and drawn size.
        const DisplayImage* scaled = nullptr;
        qint64 width = 0;
        qint64 height = 0;
        QString reason;
    };

    // The image of `entry` when it is decoded. Drops every image other than
    // those of `entry` and its neighbours; sets the worker on the entry's
    // own decode first, stopping a neighbour's decode under way for it,
    // then on the neighbours' decodes. Never waits for a decode.
    // `target` is what the images are drawn at; the decodes make their
    // smaller copies for it.
    Shown show(const FoundFile& entry, const NeighbourPolicy::Neighbours& neighbours,
               qreal devicePixelRatio, const DecodeJob::ScaleTarget& target = {});
    // Nothing is shown: the images stay for a step back, but none of them
    // is loading or holds the strip back any longer.
    void showNone();
    // Called when a decode has come back through the event loop, or room a
    // decode waits for may have come, so that the view can draw again.
    void setOnDelivered(std::function<void()> onDelivered)
    {
        m_onDelivered = std::move(onDelivered);
    }
    // The worker and the budget its decodes share.
    const std::shared_ptr<DecodeWorker>& worker() const { return m_worker; }
    // Whether the shown entry's decode is under way or waits for room.
    bool isLoading() const;
    // The path of the entry the last show() was for.
    const QString& shownPath() const { return m_shownPath; }
    // The shown entry's image as the last show() gave it, or nullptr; valid
    // until the next call of show().
    const DisplayImage* shownImage() const;

    // Waits until every decode under way has ended, the shown one's and the
    // neighbours', and every smaller copy is made (tests and benchmarks).
    void waitForNeighbours();
    // Images held, decoded or being decoded.
    int heldImages() const { return int(m_slots.size()); }
    // Smaller copies held, and whether the shown picture's is being made.
    int scaledCopies() const;
    bool isScaling() const;

private:
    // A file's image once decoded; a file that does not decode is kept as a
    // null image with the reason, so that repaints do not try it again
    // until it changes.
    struct Decoded
    {
        FileStamp stamp;
        DisplayImage image;
        DisplayImage scaled;
        // Refused by the decode limit, at this claimed size.
        bool overLimit = false;
        qint64 width = 0;
        qint64 height = 0;
        QString failure;
    };
    struct Slot
    {
        QString path;
        std::optional<DecodeJob> job; // while the worker has its decode
        bool shownJob = false;        // the job was started for the shown entry
        std::optional<Decoded> decoded;
        // What the picture takes, when its last decode found the room it
        // was given too small; 0 otherwise. Its next decode starts only
        // once that much is left.
        qint64 needed = 0;
        // The smaller copy being made on the worker, and its size.
        std::optional<BackgroundTask> scaling;
        QSize scalingTo;
    };
    using SlotList = std::vector<std::unique_ptr<Slot>>;

    Slot* find(const QString& path) const;
    Slot& findOrAdd(const QString& path);
    void drop(SlotList::iterator slot);
    void dropAllBut(const QStringList& paths);
    // Hands the image to the worker, which releases it before any decode
    // asked for after this.
    void releaseOnWorker(DisplayImage image);
    enum class Wait
    {
        No,           // only a finished decode's result is taken
        ForTheWorker, // the worker's decode is waited for
    };
    // Takes the worker's result into the slot. False when the slot has
    // nothing to offer (and should go).
    bool collect(Slot& slot, Wait wait);
    void take(Slot& slot, std::optional<DecodeJob::Output> output);
    // The image's smaller copy for the target, when it is there; when the
    // decode made none or one of another size, the worker is set on it
    // (its priority the shown picture's or a neighbour's) and there is
    // none yet. A picture drawn at its own size drops its copy.
    const DisplayImage* scaledCopy(Slot& slot, qreal devicePixelRatio, int priority);
    void startScaling(Slot& slot, QSize size, int priority);
    void stopScaling(Slot& slot);
    void releaseDecoded(Decoded& decoded);
    // Sets the worker on the shown entry's decode before any other, unless
    // it waits for room.
    void startShownDecode(Slot& slot, FREE_IMAGE_FORMAT format);
    // Stops the decodes the worker is on for other files than `path`.
    void stopRunningDecodesBut(const QString& path);
    // Whether a neighbour is to be decoded anew: a regular file with no slot
    // yet, or a slot with no decode under way and no image of the file as it
    // is now, whose picture fits in what is left. A decode the worker has
    // finished is taken in on the way.
    bool needsDecode(const FoundFile& entry);
    // `decodesStarting`: this one and those still to start after it.
    void startDecode(const FoundFile& entry, FREE_IMAGE_FORMAT format, int decodesStarting);
    bool waitsForRoom(const Slot& slot) const { return !slot.job && slot.needed > 0; }
    void roomChanged();

    std::shared_ptr<DecodeWorker> m_worker;
    MemoryBudget& m_budget;
    SlotList m_slots;
    QString m_shownPath;
    DecodeJob::ScaleTarget m_target;
    std::function<void()> m_onDelivered;
    // Takes the jobs' results when the event loop runs before they are
    // asked for, and hears of room freed in the budget.
    QObject m_receiver;
};
