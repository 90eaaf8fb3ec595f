// The smaller copies of the cache's pictures for the zoom: made on the
// worker, one picture and drawn size at a time (ShownImageCache.cpp holds
// the decodes).
#include "browsing/DecodeWorker.h"
#include "browsing/ShownImageCache.h"

// Scaling a large picture down smoothly takes about as long as decoding
// it, so the user's thread never does it: until the copy is there the view
// draws the picture through the painter.
const DisplayImage* ShownImageCache::scaledCopy(Slot& slot, qreal devicePixelRatio, int priority)
{
    Decoded& decoded = *slot.decoded;
    // Set while no copy of the image shares its pixels, so that it changes
    // none.
    if (decoded.image.devicePixelRatio() != devicePixelRatio)
        decoded.image.setDevicePixelRatio(devicePixelRatio);
    const QSize drawn = DecodeJob::scaledSize(m_target, decoded.image.size());
    if (drawn == decoded.image.size()) {
        stopScaling(slot);
        if (!decoded.scaled.isNull()) {
            releaseOnWorker(std::move(decoded.scaled));
            decoded.scaled = DisplayImage();
            m_budget.hold(this, slot.path, decoded.image.bytes());
        }
        return nullptr;
    }
    if (decoded.scaled.size() != drawn) {
        startScaling(slot, drawn, priority);
        return nullptr;
    }
    stopScaling(slot);
    if (decoded.scaled.devicePixelRatio() != devicePixelRatio)
        decoded.scaled.setDevicePixelRatio(devicePixelRatio);
    return &decoded.scaled;
}

void ShownImageCache::startScaling(Slot& slot, QSize size, int priority)
{
    if (slot.scaling && slot.scalingTo == size)
        return;
    stopScaling(slot);
    slot.scalingTo = size;
    // The worker reads the pixels through a copy that shares them.
    slot.scaling = BackgroundTask::run(
        m_worker->pool(), &m_receiver,
        [image = slot.decoded->image, size](const Cancellation& cancel) {
            return cancel.isCancelled() ? DisplayImage() : image.scaled(size);
        },
        [this, path = slot.path, size](DisplayImage copy) {
            Slot* done = find(path);
            if (!done || !done->scaling || done->scalingTo != size)
                return;
            done->scaling.reset();
            if (!done->decoded || copy.isNull())
                return;
            releaseOnWorker(std::move(done->decoded->scaled));
            done->decoded->scaled = std::move(copy);
            m_budget.hold(this, path, done->decoded->image.bytes() + done->decoded->scaled.bytes());
            if (m_onDelivered)
                m_onDelivered();
        },
        priority);
}

void ShownImageCache::stopScaling(Slot& slot)
{
    if (!slot.scaling)
        return;
    slot.scaling->discard();
    slot.scaling.reset();
}

int ShownImageCache::scaledCopies() const
{
    int copies = 0;
    for (const auto& slot : m_slots)
        copies += slot->decoded && !slot->decoded->scaled.isNull() ? 1 : 0;
    return copies;
}

bool ShownImageCache::isScaling() const
{
    const Slot* shown = find(m_shownPath);
    return shown && shown->scaling.has_value();
}
