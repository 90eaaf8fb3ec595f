#include "browsing/ThumbnailModel.h"

#include "browsing/Logging.h"
#include "imageio/DecodeLimit.h"
#include "imageio/ImageDecoder.h"

#include <QCoreApplication>

namespace {
// About 64 MiB of thumbnails at 96 x 96 pixels of 32 bits.
constexpr int kCacheCost = 64 * 1024;
// Requests waiting for the worker beyond these are the ones scrolled past.
constexpr int kMaxPending = 48;

QImage makeThumbnail(const QString& path, const QString& name, const Cancellation& cancel)
{
    const FREE_IMAGE_FORMAT format = ImageDecoder::formatOf(name);
    if (format == FIF_UNKNOWN)
        return {};
    const ImageDecoder::Result decoded =
        ImageDecoder::decode(path, format, DecodeLimit::maxDecodedBytes() / 4, &cancel);
    if (decoded.image.isNull() || cancel.isCancelled())
        return {};
    const QSize side(ThumbnailModel::kSide, ThumbnailModel::kSide);
    const QSize size = decoded.image.size().boundedTo(side) == decoded.image.size()
                           ? decoded.image.size()
                           : decoded.image.size().scaled(side, Qt::KeepAspectRatio);
    const DisplayImage small =
        size == decoded.image.size() ? decoded.image : decoded.image.scaled(size);
    return small.toImage();
}
} // namespace

ThumbnailModel::ThumbnailModel(QObject* parent)
    : QAbstractListModel(parent), m_made(kCacheCost),
      m_placeholder(kSide, kSide, QImage::Format_ARGB32)
{
    m_placeholder.fill(Qt::transparent);
    m_worker.setMaxThreadCount(1);
}

ThumbnailModel::~ThumbnailModel()
{
    dropAll();
    m_worker.waitForDone();
}

bool ThumbnailModel::sameListing(const QList<FoundFile>& a, const QList<FoundFile>& b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path)
            return false;
    }
    return true;
}

void ThumbnailModel::setListing(const QList<FoundFile>& listing)
{
    if (sameListing(listing, m_listing)) {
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

void ThumbnailModel::dropAll()
{
    for (BackgroundTask& task : m_pending)
        task.discard();
    m_pending.clear();
    m_pendingOrder.clear();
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
        if (const QImage* made = m_made.object(entry.path))
            return made->isNull() ? m_placeholder : *made;
        request(index.row());
        return m_placeholder;
    default:
        return {};
    }
}

void ThumbnailModel::request(int row) const
{
    const FoundFile& entry = m_listing[row];
    if (m_pending.contains(entry.path))
        return;
    takeBackStale();
    auto* self = const_cast<ThumbnailModel*>(this);
    const QString path = entry.path;
    const QString name = entry.name;
    // The newest request first: it is the row the user looks at now.
    m_pending.insert(
        path,
        BackgroundTask::run(
            m_worker, &self->m_receiver,
            [path, name](const Cancellation& cancel) { return makeThumbnail(path, name, cancel); },
            [self, path](QImage thumbnail) { self->delivered(path, thumbnail); }, ++m_sequence));
    m_pendingOrder.append(path);
}

// The oldest requests not started yet go back; their rows ask again when
// they are drawn again.
void ThumbnailModel::takeBackStale() const
{
    while (m_pendingOrder.size() >= kMaxPending) {
        bool tookOne = false;
        for (qsizetype i = 0; i < m_pendingOrder.size(); ++i) {
            const QString path = m_pendingOrder[i];
            auto task = m_pending.find(path);
            if (task == m_pending.end() || task->withdraw()) {
                m_pending.remove(path);
                m_pendingOrder.removeAt(i);
                tookOne = true;
                break;
            }
        }
        if (!tookOne)
            return;
    }
}

void ThumbnailModel::delivered(const QString& path, const QImage& thumbnail)
{
    m_pending.remove(path);
    m_pendingOrder.removeOne(path);
    ++m_decodesMade;
    if (thumbnail.isNull())
        qCDebug(lcBrowsing) << "no thumbnail for" << path;
    const int cost = std::max<int>(1, int(thumbnail.sizeInBytes() / 1024));
    m_made.insert(path, new QImage(thumbnail), cost);
    const auto row = m_rows.constFind(path);
    if (row == m_rows.constEnd())
        return;
    const QModelIndex changed = index(*row);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

void ThumbnailModel::waitForDecodes()
{
    m_worker.waitForDone();
    QCoreApplication::processEvents();
}
