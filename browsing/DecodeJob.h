#pragma once

#include "imageio/ImageDecoder.h"
#include "system/BackgroundTask.h"
#include "uikit/ZoomModel.h"

#include <FreeImage.h>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DecodeWorker;
class QObject;

// One file's decode on the shared worker (DecodeWorker), within the room it
// was given. Its result comes back to the receiver's thread through the
// event loop, where `delivered` is called, or at once when it is taken. A
// decode that throws comes back too, refused with what the exception said,
// so that nothing waits for it in vain.
class DecodeJob
{
public:
    // Work of a higher priority starts first on the shared worker. A dropped
    // image is released before any decode, so that no more images are in
    // memory at once than the cache holds; the strip's thumbnails come
    // after everything the view asks for.
    enum Priority
    {
        kThumbnail = -1,
        kNeighbour = 0,
        kShown = 1,
        kRelease = 2,
    };

    // The decoded image, and the smaller copy the zoom draws it at when
    // it is drawn smaller than its size.
    struct Output
    {
        ImageDecoder::Result decoded;
        DisplayImage scaled;
    };
    // What the image will be drawn at: the zoom, in a view of this many
    // device pixels.
    struct ScaleTarget
    {
        ZoomModel zoom;
        QSize view;
    };

    DecodeJob(DecodeWorker& worker, QObject& receiver, const QString& path,
              FREE_IMAGE_FORMAT format, qint64 room, Priority priority, const ScaleTarget& target,
              std::function<void()> delivered);

    qint64 room() const { return m_room; }
    bool isFinished() const { return m_task.isFinished(); }
    bool isRunning() const { return m_task.isRunning(); }
    // Takes the decode back when the worker has not started it: true when
    // it never will.
    bool withdraw() { return m_task.withdraw(); }
    // Tells a decode under way to stop; it ends on its own, and nothing of
    // it is taken.
    void discard() { m_task.discard(); }
    // Waits for the decode and gives its result; nothing when it was
    // withdrawn or ended without one.
    std::optional<Output> takeResult();

    // The size a picture is drawn at when that is smaller than its own,
    // else its own size.
    static QSize scaledSize(const ScaleTarget& target, QSize picture);

private:
    qint64 m_room;
    std::shared_ptr<std::optional<Output>> m_result;
    std::shared_ptr<bool> m_takenNow;
    BackgroundTask m_task;
};
