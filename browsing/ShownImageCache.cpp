#include "browsing/ShownImageCache.h"

#include "imageio/DecodeLimit.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>

namespace {
const DisplayImage kNoImage;
}

struct ShownImageCache::Job
{
    enum State
    {
        Queued,
        Running,
        Finished,
        Withdrawn, // taken back before the worker started it
    };

    QString path;
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    qint64 room = 0;
    std::atomic_bool cancel{false};
    std::atomic<int> state{Queued};
    ImageDecoder::Result result; // the worker's until Finished

    void run()
    {
        int expected = Queued;
        if (!state.compare_exchange_strong(expected, Running))
            return;
        result = ImageDecoder::decode(path, format, room, &cancel);
        state.store(Finished, std::memory_order_release);
    }

    // True when the worker will never start it.
    bool withdraw()
    {
        int expected = Queued;
        return state.compare_exchange_strong(expected, Withdrawn);
    }
};

ShownImageCache::ShownImageCache()
{
    // One decode in the background at a time, in the order asked for:
    // the next image before the previous one.
    m_worker.setMaxThreadCount(1);
}

ShownImageCache::~ShownImageCache()
{
    dropAllBut({});
    m_worker.waitForDone();
}

const DisplayImage& ShownImageCache::show(const FoundFile& entry, const FoundFile* next,
                                          const FoundFile* previous, qreal devicePixelRatio)
{
    QStringList wanted{entry.path};
    for (const FoundFile* neighbour : {next, previous}) {
        if (neighbour)
            wanted.append(neighbour->path);
    }
    dropAllBut(wanted);

    const FREE_IMAGE_FORMAT format = ImageDecoder::formatOf(entry.name);
    // Neither a name of another format nor anything but a regular file is
    // ever opened.
    const std::optional<FileStamp> now =
        format == FIF_UNKNOWN ? std::nullopt : FileStamp::of(entry.path);
    Slot* shown = nullptr;
    if (now && now->isRegularFile()) {
        shown = find(entry.path);
        // A failed collect leaves the slot with no job and no image.
        if (shown && !collect(*shown, Wait::OrTakeBack))
            shown->decoded = false;
        if (!shown) {
            m_slots.push_back(std::make_unique<Slot>());
            shown = m_slots.back().get();
            shown->path = entry.path;
        }
        if (!shown->decoded || !shown->stamp.sameContentAs(*now))
            decodeHere(*shown, format);
    }

    // Which neighbours need a decode is settled before any starts: the room
    // left is shared among those, and a neighbour whose file changed counts
    // as much as one seen for the first time.
    struct Start
    {
        const FoundFile* entry;
        FREE_IMAGE_FORMAT format;
    };
    std::vector<Start> starts;
    for (const FoundFile* neighbour : {next, previous}) {
        if (!neighbour || (!starts.empty() && starts.front().entry->path == neighbour->path))
            continue;
        const FREE_IMAGE_FORMAT neighbourFormat = ImageDecoder::formatOf(neighbour->name);
        if (neighbourFormat != FIF_UNKNOWN && needsDecode(*neighbour))
            starts.push_back({neighbour, neighbourFormat});
    }
    int starting = int(starts.size());
    for (const Start& start : starts)
        startDecode(*start.entry, start.format, starting--);

    if (!shown || !shown->decoded || shown->image.isNull())
        return kNoImage;
    // The only reference, so this changes no pixels.
    if (shown->image.devicePixelRatio() != devicePixelRatio)
        shown->image.setDevicePixelRatio(devicePixelRatio);
    return shown->image;
}

void ShownImageCache::waitForNeighbours()
{
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if ((*it)->job && !collect(**it, Wait::ForTheWorker))
            it = m_slots.erase(it);
        else
            ++it;
    }
}

ShownImageCache::Slot* ShownImageCache::find(const QString& path)
{
    for (const auto& slot : m_slots) {
        if (slot->path == path)
            return slot.get();
    }
    return nullptr;
}

// A decode under way is told to stop and left to end on its own: nothing
// here waits for it. A decoded image goes to the worker to be released:
// giving a large picture's memory back to the system costs milliseconds
// that a step to the next image should not wait for, and the worker
// releases it before it starts any decode asked for later, so no more
// images are in memory at once than the cache holds.
void ShownImageCache::drop(SlotList::iterator slot)
{
    if (const std::shared_ptr<Job>& job = (*slot)->job) {
        job->cancel.store(true, std::memory_order_relaxed);
        job->withdraw();
    }
    releaseOnWorker(**slot);
    m_slots.erase(slot);
}

void ShownImageCache::releaseOnWorker(Slot& slot)
{
    if (!slot.image.isNull())
        m_worker.start([image = std::move(slot.image)]() mutable { image = DisplayImage(); });
    slot.image = DisplayImage();
}

void ShownImageCache::dropAllBut(const QStringList& paths)
{
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (paths.contains((*it)->path)) {
            ++it;
            continue;
        }
        drop(it);
        it = m_slots.begin();
    }
}

bool ShownImageCache::collect(Slot& slot, Wait wait)
{
    if (!slot.job)
        return slot.decoded;
    const std::shared_ptr<Job> job = slot.job;
    // Not started yet: cheaper to decode here than to wait for the
    // worker to finish what it is on.
    if (wait == Wait::OrTakeBack && job->withdraw()) {
        slot.job.reset();
        return false;
    }
    if (job->state.load(std::memory_order_acquire) != Job::Finished) {
        if (wait == Wait::No)
            return true;
        slot.done.waitForFinished();
    }
    slot.job.reset();
    if (job->state.load(std::memory_order_acquire) != Job::Finished)
        return false;
    return take(slot, std::move(job->result));
}

bool ShownImageCache::take(Slot& slot, ImageDecoder::Result result)
{
    using Outcome = ImageDecoder::Result::Outcome;
    if (!result.stamp || result.outcome == Outcome::NoRoom || result.outcome == Outcome::Cancelled)
        return false;
    slot.decoded = true;
    slot.stamp = *result.stamp;
    slot.image = std::move(result.image);
    slot.bytes = slot.image.isNull() ? 0 : result.bytes;
    slot.room = 0;
    return true;
}

qint64 ShownImageCache::committed(const Slot* except) const
{
    qint64 total = 0;
    for (const auto& slot : m_slots) {
        if (slot.get() != except)
            total += slot->job ? slot->room : slot->bytes;
    }
    return total;
}

void ShownImageCache::decodeHere(Slot& slot, FREE_IMAGE_FORMAT format)
{
    slot.decoded = false;
    slot.image = DisplayImage();
    slot.bytes = 0;
    const qint64 limit = DecodeLimit::maxDecodedBytes();
    ImageDecoder::Result result = ImageDecoder::decode(slot.path, format, limit - committed(&slot));
    if (result.outcome == ImageDecoder::Result::Outcome::NoRoom) {
        // The image asked for comes first: the neighbours make room.
        dropAllBut({slot.path});
        result = ImageDecoder::decode(slot.path, format, limit);
    }
    take(slot, std::move(result));
}

bool ShownImageCache::needsDecode(const FoundFile& entry)
{
    Slot* slot = find(entry.path);
    if (slot) {
        if (!collect(*slot, Wait::No))
            slot->decoded = false;
        if (slot->job)
            return false;
        if (!slot->decoded)
            return true;
    }
    const std::optional<FileStamp> now = FileStamp::of(entry.path);
    if (!slot)
        return now && now->isRegularFile();
    return !now || !slot->stamp.sameContentAs(*now);
}

void ShownImageCache::startDecode(const FoundFile& entry, FREE_IMAGE_FORMAT format,
                                  int decodesStarting)
{
    Slot* slot = find(entry.path);
    if (!slot) {
        m_slots.push_back(std::make_unique<Slot>());
        slot = m_slots.back().get();
        slot->path = entry.path;
    }
    slot->decoded = false;
    // Released before the worker starts on the new decode.
    releaseOnWorker(*slot);
    slot->bytes = 0;
    // The room left is shared among the decodes starting now.
    const qint64 left = DecodeLimit::maxDecodedBytes() - committed(slot);
    slot->room = std::max<qint64>(0, left / std::max(1, decodesStarting));
    auto job = std::make_shared<Job>();
    job->path = entry.path;
    job->format = format;
    job->room = slot->room;
    slot->job = job;
    slot->done = QtConcurrent::run(&m_worker, [job] { job->run(); });
}
