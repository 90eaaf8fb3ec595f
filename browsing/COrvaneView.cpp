#include "browsing/COrvaneView.h"

#include "browsing/COrvaneDoc.h"
#include "browsing/FolderExtraction.h"
#include "browsing/Logging.h"
#include "browsing/NeighbourPolicy.h"
#include "browsing/ShownImageCache.h"
#include "browsing/ShownName.h"
#include "browsing/StatusLine.h"
#include "res/UiText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <climits>

namespace {
const QSize kInitialTotal(100, 100);
// Room between a note and the view's edges.
constexpr int kNoteMargin = 12;
} // namespace

COrvaneView::COrvaneView(COrvaneDoc* document, QWidget* parent,
                         std::shared_ptr<DecodeWorker> decodes)
    : QAbstractScrollArea(parent), m_document(document),
      m_images(std::make_unique<ShownImageCache>(std::move(decodes)))
{
    if (m_document) {
        m_extraction = std::make_unique<FolderExtraction>(*m_document, this);
        // Whatever the state changes, the view shows it.
        connect(m_document, &COrvaneDoc::changed, this, &COrvaneView::invalidate);
    }
    // A picture decoded in the background is drawn as soon as it is there.
    m_images->setOnDelivered([this] { invalidate(); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keys scroll it, so it takes the focus by Tab and by a click.
    setFocusPolicy(Qt::StrongFocus);
    followScrollBars();
    updateViewportSize();
}

COrvaneView::~COrvaneView() = default;

std::shared_ptr<DecodeWorker> COrvaneView::decodes() const
{
    return m_images->worker();
}

void COrvaneView::OnInitialUpdate()
{
    invalidate();
    updateViewportSize();
    m_scroll.setScrollSizes(kInitialTotal);
    applyScrollModel();
    // Before the main window is first shown the view has no size of its
    // own yet; the bars are worked out again for the size it is shown at.
    if (!isVisible())
        m_barSync = BarSync::AwaitingShow;
}

void COrvaneView::OnDraw(QPainter& painter)
{
    ShownName shownName(*this);
    // What the status bar says, and the note the view shows, follow every
    // draw, however it ends. (The view's own account of what it drew: the
    // browsing state is only read here.)
    QString statusLine;
    QString note;
    struct AfterDraw
    {
        COrvaneView& view;
        QString& statusLine;
        QString& note;
        ~AfterDraw()
        {
            view.setStatusLine(statusLine);
            view.m_noteText = note;
        }
    } afterDraw{*this, statusLine, note};
    // The zoom steps from the size of the picture drawn, none while none is.
    m_shownPicture = QSize();
    if (!m_document)
        return;
    const FoundFile* entry = m_document->shownEntry();
    if (!entry) {
        m_images->showNone();
        // A run that found nothing says so where the pictures would be.
        note = m_document->emptyFolderNote();
        drawNote(painter, note);
        return;
    }
    const QList<FoundFile>& listing = m_document->listing();
    const int position = m_document->shownPosition();
    const NeighbourPolicy::Neighbours neighbours = NeighbourPolicy::around(listing, position - 1);
    statusLine = StatusLine::format(position, listing.size(), entry->name, {}, -1);

    // Nothing that goes wrong from here on (memory running out included)
    // may leave the paint event.
    try {
        const ShownImageCache::Shown shown =
            m_images->show(*entry, neighbours, deviceRatio(), {m_zoom, m_scroll.fullClientSize()});
        switch (shown.state) {
        case ShownImageCache::Shown::State::Nothing:
            return;
        case ShownImageCache::Shown::State::Loading:
            note = QString::fromUtf8(uitext::kLoadingPicture).arg(entry->name);
            break;
        case ShownImageCache::Shown::State::TooLarge:
            note = QString::fromUtf8(uitext::kPictureTooLarge)
                       .arg(entry->name)
                       .arg(shown.width)
                       .arg(shown.height);
            if (shown.width <= INT_MAX && shown.height <= INT_MAX)
                statusLine = StatusLine::format(position, listing.size(), entry->name,
                                                QSize(int(shown.width), int(shown.height)), -1);
            break;
        case ShownImageCache::Shown::State::Failed:
            note = QString::fromUtf8(uitext::kPictureNotShown).arg(entry->name, shown.reason);
            break;
        case ShownImageCache::Shown::State::Image:
            drawImage(painter, *shown.image, shown.scaled);
            statusLine =
                StatusLine::format(position, listing.size(), entry->name, shown.image->size(),
                                   m_zoom.percent(shown.image->size(), m_scroll.fullClientSize()));
            break;
        }
        drawNote(painter, note);
        shownName.set(entry->name);
    } catch (const std::exception& error) {
        qCWarning(lcBrowsing) << "the draw of" << entry->path << "ended early:" << error.what();
    } catch (...) {
        qCWarning(lcBrowsing) << "the draw of" << entry->path
                              << "ended early by an exception of unknown type";
    }
}

// Natural and zoomed pictures start at the origin and scroll; a fitted one
// is centred and has no bars. A smaller copy is drawn as it is; a picture
// zoomed past 100 % is enlarged by the painter, pixel by pixel, over what
// is exposed only (nearest neighbour, so that pixels show as blocks, unless
// smoothing is on), and so is one whose smaller copy is still being made.
void COrvaneView::drawImage(QPainter& painter, const DisplayImage& image,
                            const DisplayImage* scaled)
{
    const QSize picture = image.size();
    const QSize view = m_scroll.fullClientSize();
    m_shownPicture = picture;
    const double factor = m_zoom.factor(picture, view);
    painter.save();
    if (m_zoom.mode() == ZoomModel::Mode::Fit) {
        m_scroll.hideBars();
        painter.translate(QPointF(m_zoom.origin(picture, view)) / deviceRatio());
    } else {
        m_scroll.fitToImage(m_zoom.drawnSize(picture, view));
    }
    if (scaled) {
        scaled->draw(painter);
    } else {
        if (factor != 1.0)
            painter.scale(factor, factor);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_smoothZoom && factor > 1.0);
        image.draw(painter);
    }
    painter.restore();
}

// A short text centred on the visible area, whatever the scroll position.
void COrvaneView::drawNote(QPainter& painter, const QString& text)
{
    if (text.isEmpty())
        return;
    painter.save();
    painter.resetTransform();
    painter.setPen(viewport()->palette().color(QPalette::WindowText));
    painter.drawText(
        viewport()->rect().adjusted(kNoteMargin, kNoteMargin, -kNoteMargin, -kNoteMargin),
        Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

void COrvaneView::OnExtractImages()
{
    if (m_extraction)
        m_extraction->run();
}

// The index has no upper bound here: the state lowers it to the number of
// images once the event loop runs, when it has gone past the last one.
void COrvaneView::OnNextImage()
{
    if (m_document)
        m_document->nextImage();
}

void COrvaneView::OnPrevImage()
{
    if (m_document)
        m_document->prevImage();
}

void COrvaneView::OnFirstImage()
{
    if (m_document)
        m_document->firstImage();
}

void COrvaneView::OnLastImage()
{
    if (m_document)
        m_document->lastImage();
}

// Only the picture the state shows now, once it is decoded: not the one a
// draw showed before a step that has not been drawn yet.
void COrvaneView::OnEditCopy()
{
    const FoundFile* entry = m_document ? m_document->shownEntry() : nullptr;
    const DisplayImage* image = m_images->shownImage();
    if (!entry || !image || m_images->shownPath() != entry->path)
        return;
    QApplication::clipboard()->setImage(image->toImage());
}

void COrvaneView::OnCopyPath()
{
    const FoundFile* entry = m_document ? m_document->shownEntry() : nullptr;
    if (!entry)
        return;
    QApplication::clipboard()->setText(
        QDir::toNativeSeparators(QFileInfo(entry->path).absoluteFilePath()));
}

void COrvaneView::setStatusLine(const QString& text)
{
    if (text == m_statusLine)
        return;
    m_statusLine = text;
    setAccessibleDescription(text);
    emit statusLineChanged(text);
}

void COrvaneView::waitForNeighbours()
{
    m_images->waitForNeighbours();
    invalidate();
}

bool COrvaneView::isLoading() const
{
    return m_images->isLoading();
}

int COrvaneView::scaledCopies() const
{
    return m_images->scaledCopies();
}

bool COrvaneView::isScaling() const
{
    return m_images->isScaling();
}

int COrvaneView::heldImages() const
{
    return m_images->heldImages();
}

void COrvaneView::invalidate()
{
    viewport()->update();
}

qreal COrvaneView::deviceRatio() const
{
    return viewport()->devicePixelRatioF();
}

void COrvaneView::paintEvent(QPaintEvent*)
{
    updateViewportSize();
    const ScrollModel before = m_scroll;
    {
        QPainter painter(viewport());
        painter.translate(-QPointF(m_scroll.position()) / deviceRatio());
        OnDraw(painter);
    }
    if (m_scroll != before)
        scheduleScrollSync();
}

void COrvaneView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_barSync == BarSync::AwaitingShow)
        OnInitialUpdate();
}

// Only the new size is noted and everything repainted, also when the view
// shrinks; the bars stay as they are until a draw or an initial update.
void COrvaneView::resizeEvent(QResizeEvent*)
{
    updateViewportSize();
    viewport()->update();
}
