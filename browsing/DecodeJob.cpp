#include "browsing/DecodeJob.h"

#include <QObject>
#include <QThreadPool>

DecodeJob::DecodeJob(QThreadPool& worker, QObject& receiver, const QString& path,
                     FREE_IMAGE_FORMAT format, qint64 room)
    : m_room(room), m_result(std::make_shared<std::optional<ImageDecoder::Result>>())
{
    m_task = BackgroundTask::run(
        worker, &receiver,
        [path, format, room](const Cancellation& cancel) {
            return ImageDecoder::decode(path, format, room, &cancel);
        },
        [result = m_result](ImageDecoder::Result decoded) { *result = std::move(decoded); });
}

std::optional<ImageDecoder::Result> DecodeJob::takeResult()
{
    m_task.deliverNow();
    return std::exchange(*m_result, std::nullopt);
}
