#include "browsing/DecodeJob.h"

#include "browsing/DecodeWorker.h"

#include <QObject>

DecodeJob::DecodeJob(DecodeWorker& worker, QObject& receiver, const QString& path,
                     FREE_IMAGE_FORMAT format, qint64 room, Priority priority,
                     const ScaleTarget& target, std::function<void()> delivered)
    : m_room(room), m_result(std::make_shared<std::optional<Output>>())
{
    // Taken at once rather than through the event loop, nothing is told.
    auto takenNow = std::make_shared<bool>(false);
    m_takenNow = takenNow;
    m_task = BackgroundTask::run(
        worker.pool(), &receiver,
        [decode = worker.decoder(), path, format, room, target](const Cancellation& cancel) {
            Output output;
            try {
                output.decoded = decode(path, format, room, &cancel);
                // The smaller copy is made here too, so that a step to a
                // preloaded picture does not scale it on the user's thread;
                // it must fit in what is left of the room.
                const DisplayImage& image = output.decoded.image;
                const QSize drawn = scaledSize(target, image.size());
                if (!image.isNull() && drawn != image.size() && !cancel.isCancelled() &&
                    output.decoded.bytes + qint64(drawn.width()) * drawn.height() * 4 <= room)
                    output.scaled = image.scaled(drawn);
            } catch (...) {
                // Memory running out in a reader, say: the file is told as
                // one that cannot be shown, and the stamp is taken where
                // the result is taken in.
                output = Output{};
                output.decoded.outcome = ImageDecoder::Result::Outcome::Refused;
                output.decoded.failure = Failure::ofException(std::current_exception());
            }
            return output;
        },
        [result = m_result, takenNow, delivered = std::move(delivered)](Output decoded) {
            *result = std::move(decoded);
            if (!*takenNow && delivered)
                delivered();
        },
        priority);
}

QSize DecodeJob::scaledSize(const ScaleTarget& target, QSize picture)
{
    const QSize drawn = target.zoom.drawnSize(picture, target.view);
    if (drawn.width() < picture.width() && drawn.height() <= picture.height())
        return drawn;
    if (drawn.height() < picture.height() && drawn.width() <= picture.width())
        return drawn;
    return picture;
}

std::optional<DecodeJob::Output> DecodeJob::takeResult()
{
    *m_takenNow = true;
    m_task.deliverNow();
    return std::exchange(*m_result, std::nullopt);
}
