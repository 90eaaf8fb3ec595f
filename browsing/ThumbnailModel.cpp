/*
 * Makes thumbnails on demand: a draw that finds none for its row gets the placeholder and leaves a
 * request, and the start is posted to the event loop. One decode at a time then runs on the
 * worker's pool, under a promise of room in the shared budget. Its result comes back to be kept,
 * announced to the views and followed by the next start. A picture that lacked room is set aside
 * by path until the budget reports a change. Only the decode itself runs off the model's thread,
 * on values copied into it.
 */
#include "browsing/ThumbnailModel.h"

#include "browsing/DecodeJob.h"
#include "browsing/DecodeWorker.h"
#include "browsing/Logging.h"

#include <QCoreApplication>
#include <algorithm>

namespace {
// About 64 MiB of thumbnails at 96 x 96 pixels of 32 bits.
constexpr int kCacheCost = 64 * 1024;
// Requests waiting beyond these are the ones scrolled past.
constexpr int kMaxPending = 48;
// The most of the budget's limit one thumbnail's decode takes.
constexpr int kShareOfLimit = 4;

// Fits the image into the square without enlarging it: 4000 x 3000 becomes 96 x 72, while 50 x 40
// stays as it is. It runs on the worker.
QImage scaledDown(const DisplayImage& image)
{
    const QSize side(ThumbnailModel::kSide, ThumbnailModel::kSide);
    const QSize size = image.size().boundedTo(side) == image.size()
                           ? image.size()
                           : image.size().scaled(side, Qt::KeepAspectRatio);
    const DisplayImage small = size == image.size() ? image : image.scaled(size);
    return small.toImage();
}
} // namespace

ThumbnailModel::ThumbnailModel(std::shared_ptr<DecodeWorker> worker, QObject* parent)
    : QAbstractListModel(parent),
      m_worker(worker ? std::move(worker) : std::make_shared<DecodeWorker>()), m_made(kCacheCost),
      m_placeholder(kSide, kSide, QImage::Format_ARGB32)
{
    m_placeholder.fill(Qt::transparent);
    // Queued: whoever freed the room finishes first, the view's decode
    // that waited for it included.
    connect(
        &m_worker->budget(), &MemoryBudget::roomChanged, &m_receiver, [this] { roomChanged(); },
        Qt::QueuedConnection);
}

// The decode under way is told to stop; nothing here waits for it.
ThumbnailModel::~ThumbnailModel()
{
    dropAll();
}

void ThumbnailModel::setListing(const QList<FoundFile>& listing)
{
    // For the same files only the entries are replaced; thumbnails, requests and the decode under
    // way all stay.
    if (FileFinder::sameFiles(listing, m_listing)) {
        m_listing = listing;
        return;
    }
    beginResetModel();
    dropAll();
    m_made.clear();
    m_listing = listing;
    m_rows.clear();
    for (qsizetype row = 0; row < m_listing.size(); ++row)
        m_rows.insert(m_listing[row].path, int(row));
    endResetModel();
}

// The promise is released by path, so this has to come before the path is cleared. A start already
// posted is left to run: it finds the queue as it is then, and returns if that is empty.
void ThumbnailModel::dropAll()
{
    m_running.discard();
    m_running = BackgroundTask();
    if (!m_runningPath.isEmpty())
        m_worker->budget().release(this, m_runningPath);
    m_runningPath.clear();
    m_queue.clear();
    m_waiting.clear();
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_listing.size());
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_listing.size())
        return {};
    const FoundFile& entry = m_listing[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return entry.name;
    case Qt::DecorationRole:
        // A null image marks a file that gave no thumbnail: it draws as the placeholder and is not
        // requested again. A thumbnail the cache has evicted is simply requested anew.
        if (const QImage* made = m_made.object(entry.path))
            return made->isNull() ? m_placeholder : *made;
        request(index.row());
        return m_placeholder;
    default:
        return {};
    }
}

// Asked for while a view draws, which must not start work itself: the
// decode starts once the event loop is back.
void ThumbnailModel::request(int row) const
{
    const QString& path = m_listing[row].path;
    if (path == m_runningPath || m_waiting.contains(path))
        return;
    // Asking again moves a path to the newest end. Beyond 48 the oldest go, and a dropped row is
    // requested again when it is next drawn.
    m_queue.removeOne(path);
    m_queue.append(path);
    while (m_queue.size() > kMaxPending)
        m_queue.removeFirst();
    if (m_startQueued)
        return;
    // One posted start serves all the requests made before it runs.
    m_startQueued = true;
    auto* self = const_cast<ThumbnailModel*>(this);
    QMetaObject::invokeMethod(
        &self->m_receiver,
        [self] {
            self->m_startQueued = false;
            self->startNext();
        },
        Qt::QueuedConnection);
}

// With a limit of 400 MiB and 300 left, a thumbnail may take 100; with 60 left, it may take 60.
qint64 ThumbnailModel::roomFor(const QString& path) const
{
    const MemoryBudget& budget = m_worker->budget();
    return std::min(budget.limit() / kShareOfLimit, budget.leftFor(this, path));
}

void ThumbnailModel::startNext()
{
    MemoryBudget& budget = m_worker->budget();
    if (m_running.isValid() || m_queue.isEmpty() || budget.othersWaiting(this))
        return;
    // The newest request first: it is the row the user looks at now.
    QString path;
    auto row = m_rows.constEnd();
    // Paths that are not in the listing are skipped, so the row used below is valid.
    while (row == m_rows.constEnd()) {
        if (m_queue.isEmpty())
            return;
        path = m_queue.takeLast();
        row = m_rows.constFind(path);
    }
    const QString name = m_listing[*row].name;
    const qint64 room = roomFor(path);
    // Promised before the decode starts, so that the budget counts it from the outset. The release
    // comes in delivered() or, when the decode is dropped, in dropAll().
    budget.promise(this, path, room);
    m_runningPath = path;
    m_running = BackgroundTask::run(
        m_worker->pool(), &m_receiver,
        [decode = m_worker->decoder(), path, name, room](const Cancellation& cancel) {
            Made made;
            const FREE_IMAGE_FORMAT format = ImageDecoder::formatOf(name);
            if (format == FIF_UNKNOWN)
                return made;
            try {
                ImageDecoder::Result decoded = decode(path, format, room, &cancel);
                // At least 1, because 0 means that room was not what the decode lacked.
                if (decoded.outcome == ImageDecoder::Result::Outcome::NoRoom)
                    made.needed = std::max<qint64>(decoded.bytes, 1);
                else if (!decoded.image.isNull() && !cancel.isCancelled())
                    made.thumbnail = scaledDown(decoded.image);
                else if (!decoded.failure.reason.isEmpty())
                    qCDebug(lcBrowsing)
                        << "no thumbnail for" << path << "-" << decoded.failure.text();
            } catch (...) {
                qCWarning(lcBrowsing) << "no thumbnail for" << path << "-"
                                      << Failure::ofException(std::current_exception()).text();
            }
            return made;
        },
        [this, path](Made made) { delivered(path, made); }, DecodeJob::kThumbnail);
}

void ThumbnailModel::delivered(const QString& path, const Made& made)
{
    m_running = BackgroundTask();
    m_runningPath.clear();
    const qint64 limit = m_worker->budget().limit() / kShareOfLimit;
    // With a share of 100 MiB, a picture needing 80 waits. One needing 120 could never fit, so it
    // falls to the other branch and is kept as having no thumbnail.
    if (made.needed > 0 && made.needed <= limit) {
        // It fits in a thumbnail's share, once the view leaves that much;
        // only the header was read.
        m_waiting.insert(path, made.needed);
    } else {
        ++m_decodesMade;
        if (made.thumbnail.isNull())
            qCDebug(lcBrowsing) << "no thumbnail for" << path;
        // The cost is in KiB: 96 x 96 pixels of 4 bytes make 36, so about 1800 such thumbnails
        // fit. A null image still costs 1, so that failures count towards the bound too.
        const int cost = std::max<int>(1, int(made.thumbnail.sizeInBytes() / 1024));
        m_made.insert(path, new QImage(made.thumbnail), cost);
        const auto row = m_rows.constFind(path);
        if (row != m_rows.constEnd()) {
            const QModelIndex changed = index(*row);
            emit dataChanged(changed, changed, {Qt::DecorationRole});
        }
    }
    // Releasing the promise tells the budget's users, this one's next
    // decode included.
    m_worker->budget().release(this, path);
    startNext();
}

void ThumbnailModel::roomChanged()
{
    // Each picture is measured against the same room, so several may be queued although only one
    // fits. One that then finds too little room comes back here through delivered(). Queued last,
    // they are started first.
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (roomFor(it.key()) >= it.value()) {
            m_queue.removeOne(it.key());
            m_queue.append(it.key());
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    startNext();
}

void ThumbnailModel::waitForDecodes()
{
    // Lets a start that is already posted run, so that there is a decode to wait for.
    QCoreApplication::processEvents();
    while (m_running.isValid()) {
        // Held as a copy, because delivered() replaces m_running while the result is being handed
        // over.
        BackgroundTask running = m_running;
        running.deliverNow();
        QCoreApplication::processEvents();
    }
}
