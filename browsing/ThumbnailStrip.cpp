/*
 * Shows the thumbnails as a single scrolling row in a dock, with the shown picture selected.
 * Positions run from 1 outside and rows from 0 inside, so they are converted on the way in and on
 * the way out. A choice is only signalled; the selection follows the picture through setShown().
 */
#include "browsing/ThumbnailStrip.h"

#include "browsing/ThumbnailModel.h"

#include <QListView>
#include <QScrollBar>

namespace {
// Room around each thumbnail for its name below it.
constexpr int kCellWidth = ThumbnailModel::kSide + 24;
// With 96-pixel thumbnails a cell is 120 x 132.
constexpr int kCellHeight = ThumbnailModel::kSide + 36;
} // namespace

ThumbnailStrip::ThumbnailStrip(const QString& title, std::shared_ptr<DecodeWorker> worker,
                               QWidget* parent)
    : QDockWidget(title, parent), m_model(new ThumbnailModel(std::move(worker), this)),
      m_list(new QListView(this))
{
    setObjectName(QStringLiteral("thumbnailStrip"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    m_list->setObjectName(QStringLiteral("thumbnailList"));
    m_list->setAccessibleName(title);
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(false);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    // Every cell the same size: the layout of thousands of rows asks the
    // model for nothing, and only the rows drawn ask for their thumbnails.
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(QSize(ThumbnailModel::kSide, ThumbnailModel::kSide));
    m_list->setGridSize(QSize(kCellWidth, kCellHeight));
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Leaves room for the horizontal scroll bar below a full cell, so that it does not cover the
    // names.
    m_list->setMinimumHeight(kCellHeight + m_list->horizontalScrollBar()->sizeHint().height() + 4);
    m_list->setModel(m_model);
    setWidget(m_list);
    // A click and an activation, such as the Enter key, both choose. One gesture can give both
    // signals on some platforms, so the same position may be emitted twice.
    connect(m_list, &QListView::clicked, this, &ThumbnailStrip::choose);
    connect(m_list, &QListView::activated, this, &ThumbnailStrip::choose);
}

void ThumbnailStrip::setShown(const QList<FoundFile>& listing, int position)
{
    // A hidden strip takes no listing and so asks for no decodes; it needs another call once it is
    // visible.
    if (isHidden())
        return;
    m_model->setListing(listing);
    m_position = position;
    selectShown();
}

void ThumbnailStrip::selectShown()
{
    // Position 0 gives row -1, which is no valid index, and so clears the selection.
    const QModelIndex shown = m_model->index(m_position - 1);
    if (!shown.isValid()) {
        m_list->clearSelection();
        return;
    }
    if (m_list->currentIndex() != shown)
        m_list->setCurrentIndex(shown);
    m_list->scrollTo(shown);
}

void ThumbnailStrip::choose(const QModelIndex& index)
{
    if (index.isValid())
        emit pictureChosen(index.row() + 1);
}
