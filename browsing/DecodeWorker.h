#pragma once

#include "browsing/MemoryBudget.h"
#include "imageio/ImageDecoder.h"
#include "system/BackgroundPool.h"

#include <FreeImage.h>
#include <QString>
#include <functional>

// What the view's decodes and the thumbnail strip's share, so that together
// they stay within one decode limit: one worker thread, on which no two
// decodes ever run at once, and one MemoryBudget, which counts the images
// both hold and the room each decode was promised. The main window makes
// one for its view and its strip; a view or a strip made alone makes its
// own. A test may give it a smaller limit, or plant another decoder.
//
// Owned jointly (std::shared_ptr) by those who use it: the last one to go
// ends the worker, waiting for it only as long as BackgroundPool does.
class DecodeWorker
{
public:
    // ImageDecoder::decode's signature; called on the worker thread.
    using Decoder = std::function<ImageDecoder::Result(
        const QString& path, FREE_IMAGE_FORMAT format, qint64 room, const Cancellation* cancel)>;

    // The program's decode limit and ImageDecoder::decode.
    DecodeWorker();
    DecodeWorker(qint64 limit, Decoder decoder);
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    QThreadPool& pool() { return m_pool; }
    MemoryBudget& budget() { return m_budget; }
    // Copied into each task, which calls it on the worker.
    const Decoder& decoder() const { return m_decoder; }

private:
    Decoder m_decoder;
    MemoryBudget m_budget;
    // Declared last, so that it goes first: its tasks use nothing above.
    BackgroundPool m_pool;
};
