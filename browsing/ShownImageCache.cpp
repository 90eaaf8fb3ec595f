#include "browsing/ShownImageCache.h"

#include "browsing/DecodeWorker.h"
#include "browsing/Logging.h"

#include <algorithm>
#include <utility>

ShownImageCache::ShownImageCache(std::shared_ptr<DecodeWorker> worker)
    : m_worker(worker ? std::move(worker) : std::make_shared<DecodeWorker>()),
      m_budget(m_worker->budget())
{
    // Queued: the room is looked at again once whoever freed it is done.
    QObject::connect(
        &m_budget, &MemoryBudget::roomChanged, &m_receiver, [this] { roomChanged(); },
        Qt::QueuedConnection);
}

// Nothing here waits for the worker: the decodes under way are told to
// stop, and the last owner of the worker waits for it only as long as
// BackgroundPool does.
ShownImageCache::~ShownImageCache()
{
    dropAllBut({});
}

ShownImageCache::Shown ShownImageCache::show(const FoundFile& entry,
                                             const NeighbourPolicy::Neighbours& neighbours,
                                             qreal devicePixelRatio,
                                             const DecodeJob::ScaleTarget& target)
{
    m_target = target;
    dropAllBut(NeighbourPolicy::wanted(entry, neighbours));
    m_shownPath = entry.path;
    // Only the shown picture holds the strip back while it waits for room.
    for (const auto& slot : m_slots) {
        if (slot->path != entry.path)
            m_budget.stopWaiting(this, slot->path);
    }

    const FREE_IMAGE_FORMAT format = ImageDecoder::formatOf(entry.name);
    // Neither a name of another format nor anything but a regular file is
    // ever opened.
    const std::optional<FileStamp> now =
        format == FIF_UNKNOWN ? std::nullopt : FileStamp::of(entry.path);
    Slot* shown = nullptr;
    if (now && now->isRegularFile()) {
        shown = &findOrAdd(entry.path);
        // A neighbour's decode not started yet goes to the front instead.
        if (shown->job && !shown->shownJob && shown->job->withdraw()) {
            shown->job.reset();
            m_budget.release(this, shown->path);
        }
        if (shown->job && !collect(*shown, Wait::No))
            shown->decoded.reset();
        if (!shown->job && (!shown->decoded || !shown->decoded->stamp.sameContentAs(*now)))
            startShownDecode(*shown, format);
    }

    // While the shown picture waits for room, no neighbour takes any.
    if (!shown || !waitsForRoom(*shown)) {
        // Which neighbours need a decode is settled before any starts: the
        // room left is shared among those, and a neighbour whose file
        // changed counts as much as one seen for the first time.
        QList<std::pair<const FoundFile*, FREE_IMAGE_FORMAT>> starts;
        for (const FoundFile* neighbour : NeighbourPolicy::decodeOrder(neighbours)) {
            const FREE_IMAGE_FORMAT neighbourFormat = ImageDecoder::formatOf(neighbour->name);
            if (neighbourFormat != FIF_UNKNOWN && needsDecode(*neighbour))
                starts.append({neighbour, neighbourFormat});
        }
        int starting = int(starts.size());
        for (const auto& [neighbour, neighbourFormat] : std::as_const(starts))
            startDecode(*neighbour, neighbourFormat, starting--);
    }
    // Neighbours decoded for another zoom get their copies for this one,
    // after the shown picture's, so that a step still draws at once.
    for (const FoundFile* neighbour : NeighbourPolicy::decodeOrder(neighbours)) {
        Slot* slot = find(neighbour->path);
        if (slot && !slot->job && slot->decoded && !slot->decoded->image.isNull())
            scaledCopy(*slot, devicePixelRatio, DecodeJob::kNeighbour);
    }

    Shown result;
    if (!shown)
        return result;
    if (shown->job || waitsForRoom(*shown)) {
        result.state = Shown::State::Loading;
        return result;
    }
    if (!shown->decoded)
        return result;
    Decoded& decoded = *shown->decoded;
    if (decoded.overLimit) {
        result.state = Shown::State::TooLarge;
        result.width = decoded.width;
        result.height = decoded.height;
        return result;
    }
    if (decoded.image.isNull()) {
        result.state = Shown::State::Failed;
        result.reason = decoded.failure;
        return result;
    }
    // The only reference, so this changes no pixels.
    if (decoded.image.devicePixelRatio() != devicePixelRatio)
        decoded.image.setDevicePixelRatio(devicePixelRatio);
    result.state = Shown::State::Image;
    result.image = &decoded.image;
    result.scaled = scaledCopy(*shown, devicePixelRatio, DecodeJob::kShown);
    return result;
}

void ShownImageCache::showNone()
{
    m_shownPath.clear();
    for (const auto& slot : m_slots)
        m_budget.stopWaiting(this, slot->path);
}

void ShownImageCache::releaseDecoded(Decoded& decoded)
{
    releaseOnWorker(std::move(decoded.image));
    releaseOnWorker(std::move(decoded.scaled));
}

bool ShownImageCache::isLoading() const
{
    const Slot* shown = find(m_shownPath);
    return shown && (shown->job || waitsForRoom(*shown));
}

const DisplayImage* ShownImageCache::shownImage() const
{
    const Slot* shown = find(m_shownPath);
    if (!shown || shown->job || !shown->decoded || shown->decoded->image.isNull())
        return nullptr;
    return &shown->decoded->image;
}

void ShownImageCache::startShownDecode(Slot& slot, FREE_IMAGE_FORMAT format)
{
    stopRunningDecodesBut(slot.path);
    stopScaling(slot);
    slot.decoded.reset();
    m_budget.release(this, slot.path);
    if (slot.needed > 0) {
        // The image asked for comes first: the neighbours make room, and
        // what the strip holds is waited for.
        dropAllBut({slot.path});
        if (m_budget.leftFor(this, slot.path) < slot.needed) {
            m_budget.wait(this, slot.path);
            return;
        }
    }
    slot.needed = 0;
    m_budget.stopWaiting(this, slot.path);
    const qint64 room = m_budget.leftFor(this, slot.path);
    m_budget.promise(this, slot.path, room);
    slot.shownJob = true;
    slot.job.emplace(*m_worker, m_receiver, slot.path, format, room, DecodeJob::kShown, m_target,
                     m_onDelivered);
}

// A neighbour's decode under way would hold the shown one up for as long as
// it takes; it is stopped, and started again behind the shown one.
void ShownImageCache::stopRunningDecodesBut(const QString& path)
{
    for (const auto& slot : m_slots) {
        if (slot->path == path || !slot->job || !slot->job->isRunning())
            continue;
        slot->job->discard();
        slot->job.reset();
        m_budget.release(this, slot->path);
    }
}

void ShownImageCache::waitForNeighbours()
{
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if ((*it)->job && !collect(**it, Wait::ForTheWorker)) {
            m_budget.release(this, (*it)->path);
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    // A delivery ends the task it comes from; the slots stay.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i]->scaling) {
            BackgroundTask task = *m_slots[i]->scaling;
            task.deliverNow();
        }
    }
}

ShownImageCache::Slot* ShownImageCache::find(const QString& path) const
{
    for (const auto& slot : m_slots) {
        if (slot->path == path)
            return slot.get();
    }
    return nullptr;
}

ShownImageCache::Slot& ShownImageCache::findOrAdd(const QString& path)
{
    if (Slot* slot = find(path))
        return *slot;
    m_slots.push_back(std::make_unique<Slot>());
    m_slots.back()->path = path;
    return *m_slots.back();
}

// A decode under way is told to stop and left to end on its own: nothing
// here waits for it. A decoded image goes to the worker to be released:
// giving a large picture's memory back to the system costs milliseconds
// that a step to the next image should not wait for, and the worker
// releases it before it starts any decode asked for later, so no more
// images are in memory at once than the budget counts.
void ShownImageCache::drop(SlotList::iterator slot)
{
    if ((*slot)->job)
        (*slot)->job->discard();
    stopScaling(**slot);
    if ((*slot)->decoded)
        releaseDecoded(*(*slot)->decoded);
    const QString path = (*slot)->path;
    m_slots.erase(slot);
    m_budget.stopWaiting(this, path);
    m_budget.release(this, path);
}

void ShownImageCache::releaseOnWorker(DisplayImage image)
{
    if (image.isNull())
        return;
    BackgroundTask::run(
        m_worker->pool(), &m_receiver,
        [image = std::move(image)](const Cancellation&) mutable {
            image = DisplayImage();
            return true;
        },
        [](bool) {}, DecodeJob::kRelease);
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
        return slot.decoded.has_value() || slot.needed > 0;
    if (wait == Wait::No && !slot.job->isFinished())
        return true;
    std::optional<DecodeJob::Output> result = slot.job->takeResult();
    slot.job.reset();
    take(slot, std::move(result));
    return slot.decoded.has_value() || slot.needed > 0;
}

void ShownImageCache::take(Slot& slot, std::optional<DecodeJob::Output> output)
{
    using Outcome = ImageDecoder::Result::Outcome;
    ImageDecoder::Result* result = output ? &output->decoded : nullptr;
    m_budget.release(this, slot.path);
    const bool shown = std::exchange(slot.shownJob, false);
    slot.decoded.reset();
    if (!result || result->outcome == Outcome::Cancelled)
        return;
    if (result->outcome == Outcome::NoRoom) {
        // More than the whole budget can ever give is as good as over the
        // decode limit; anything less waits until it fits, and the shown
        // picture holds the strip back from now on.
        if (result->bytes <= m_budget.limit() || !result->stamp) {
            slot.needed = std::max<qint64>(result->bytes, 1);
            if (shown)
                m_budget.wait(this, slot.path);
            return;
        }
        result->overLimit = true;
    }
    // A file refused before it was opened (a decode that threw, one that
    // could not be opened) is kept as it is now, so that it is not tried
    // again until it changes.
    const std::optional<FileStamp> stamp = result->stamp ? result->stamp : FileStamp::of(slot.path);
    if (!stamp)
        return;
    if (result->image.isNull())
        qCDebug(lcBrowsing) << "not drawn:" << slot.path << "-" << result->failure.text();
    slot.decoded = Decoded{
        *stamp,        std::move(result->image), std::move(output->scaled), result->overLimit,
        result->width, result->height,           result->failure.text()};
    m_budget.hold(this, slot.path,
                  slot.decoded->image.isNull() ? 0 : result->bytes + slot.decoded->scaled.bytes());
}

bool ShownImageCache::needsDecode(const FoundFile& entry)
{
    Slot* slot = find(entry.path);
    if (slot) {
        if (!collect(*slot, Wait::No))
            slot->decoded.reset();
        if (slot->job)
            return false;
        if (slot->needed > 0)
            return m_budget.leftFor(this, slot->path) >= slot->needed;
        if (!slot->decoded)
            return true;
    }
    const std::optional<FileStamp> now = FileStamp::of(entry.path);
    if (!slot)
        return now && now->isRegularFile();
    return !now || !slot->decoded->stamp.sameContentAs(*now);
}

void ShownImageCache::startDecode(const FoundFile& entry, FREE_IMAGE_FORMAT format,
                                  int decodesStarting)
{
    Slot& slot = findOrAdd(entry.path);
    stopScaling(slot);
    // Released before the worker starts on the new decode.
    if (slot.decoded)
        releaseDecoded(*slot.decoded);
    slot.decoded.reset();
    m_budget.release(this, slot.path);
    qint64 room = m_budget.shareFor(this, slot.path, decodesStarting);
    if (slot.needed > 0) {
        // Its size is known: it starts when that much is left.
        if (m_budget.leftFor(this, slot.path) < slot.needed)
            return;
        room = std::max(room, slot.needed);
    }
    slot.needed = 0;
    m_budget.promise(this, slot.path, room);
    slot.shownJob = false;
    slot.job.emplace(*m_worker, m_receiver, entry.path, format, room, DecodeJob::kNeighbour,
                     m_target, m_onDelivered);
}

// Room came free, or a decode stopped waiting for it: a picture that waits
// is looked at again by the next draw.
void ShownImageCache::roomChanged()
{
    const bool waiting = std::any_of(m_slots.cbegin(), m_slots.cend(),
                                     [this](const auto& slot) { return waitsForRoom(*slot); });
    if (waiting && m_onDelivered)
        m_onDelivered();
}
