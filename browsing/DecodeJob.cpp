#include "browsing/DecodeJob.h"

#include <QObject>
#include <QThreadPool>

DecodeJob::DecodeJob(QThreadPool& worker, QObject& receiver, const QString& path,
                     FREE_IMAGE_FORMAT format, qint64 room, Priority priority,
                     std::function<void()> delivered)
    : m_room(room), m_result(std::make_shared<std::optional<ImageDecoder::Result>>())
{
    // Taken at once rather than through the event loop, nothing is told.
    auto takenNow = std::make_shared<bool>(false);
    m_takenNow = takenNow;
    m_task = BackgroundTask::run(
        worker, &receiver,
        [path, format, room](const Cancellation& cancel) {
            return ImageDecoder::decode(path, format, room, &cancel);
        },
        [result = m_result, takenNow,
         delivered = std::move(delivered)](ImageDecoder::Result decoded) {
            *result = std::move(decoded);
            if (!*takenNow && delivered)
                delivered();
        },
        priority);
}

std::optional<ImageDecoder::Result> DecodeJob::takeResult()
{
    *m_takenNow = true;
    m_task.deliverNow();
    return std::exchange(*m_result, std::nullopt);
}
