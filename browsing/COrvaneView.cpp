#include "browsing/COrvaneView.h"

#include "browsing/COrvaneDoc.h"
#include "browsing/ListingWalk.h"
#include "browsing/Logging.h"
#include "browsing/NeighbourPolicy.h"
#include "browsing/ShownImageCache.h"
#include "browsing/ShownName.h"
#include "extraction/ExtractionCommand.h"
#include "res/UiText.h"
#include "system/Paths.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QWheelEvent>
#include <cmath>

namespace {
const QString kImagePattern = QStringLiteral("pdf-*.*");
const QSize kInitialTotal(100, 100);
// Room between a note and the view's edges.
constexpr int kNoteMargin = 12;
} // namespace

COrvaneView::COrvaneView(COrvaneDoc* document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document),
      m_images(std::make_unique<ShownImageCache>())
{
    // A picture decoded in the background is drawn as soon as it is there.
    m_images->setOnDelivered([this] { invalidate(); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keys scroll it, so it takes the focus by Tab and by a click.
    setFocusPolicy(Qt::StrongFocus);
    const auto follow = [this](ScrollModel::Axis axis) {
        return [this, axis](int value) {
            if (m_barSync != BarSync::Applying)
                m_scroll.scrollTo(axis, value);
        };
    };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            follow(ScrollModel::Horizontal));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, follow(ScrollModel::Vertical));
    // The bars scroll when dragged or clicked, not under the wheel.
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    updateViewportSize();
}

COrvaneView::~COrvaneView() = default;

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
    if (!m_document)
        return;
    if (!enterBrowsedFolder())
        return;
    // Listed at every repaint; the listing is taken again only when the
    // folder has changed.
    const QList<FoundFile>& listing = m_listings.find(Paths::current(), kImagePattern);
    if (listing.isEmpty()) {
        // A run that found nothing says so where the pictures would be.
        if (m_document->m_nImageIndex > 0 && m_document->m_strImageFolder == m_emptyFolder)
            drawNote(painter, m_emptyFolderNote);
        return;
    }
    const ListingWalk::Result walked = ListingWalk::walk(listing, m_document->m_nImageIndex);
    m_document->m_nImageIndex = walked.index;
    if (!walked.entry)
        return;
    const NeighbourPolicy::Neighbours neighbours =
        NeighbourPolicy::around(listing, walked.index - 1);

    // Nothing that goes wrong from here on (memory running out included)
    // may leave the paint event.
    try {
        const ShownImageCache::Shown shown =
            m_images->show(*walked.entry, neighbours, deviceRatio());
        switch (shown.state) {
        case ShownImageCache::Shown::State::Nothing:
            return;
        case ShownImageCache::Shown::State::Loading:
            drawNote(painter, QString::fromUtf8(uitext::kLoadingPicture).arg(walked.entry->name));
            break;
        case ShownImageCache::Shown::State::TooLarge:
            drawNote(painter, QString::fromUtf8(uitext::kPictureTooLarge)
                                  .arg(walked.entry->name)
                                  .arg(shown.width)
                                  .arg(shown.height));
            break;
        case ShownImageCache::Shown::State::Image:
            shown.image->draw(painter);
            m_scroll.fitToImage(shown.image->size());
            break;
        }
        shownName.set(walked.entry->name);
    } catch (const std::exception& error) {
        qCWarning(lcBrowsing) << "the draw of" << walked.entry->path
                              << "ended early:" << error.what();
    } catch (...) {
        qCWarning(lcBrowsing) << "the draw of" << walked.entry->path
                              << "ended early by an exception of unknown type";
    }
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

// The browsed folder becomes the process's current directory at every draw
// that finds it, as it always has, so that what else works with bare names
// finds the folder's files. Nothing else in the program depends on the
// current directory: everything opens its files by full path.
bool COrvaneView::enterBrowsedFolder()
{
    return Paths::setCurrent(m_document->m_strImageFolder);
}

void COrvaneView::OnExtractImages()
{
    runExtraction(std::nullopt);
}

void COrvaneView::extractFrom(const QString& pdfPath)
{
    runExtraction(pdfPath);
}

void COrvaneView::runExtraction(const std::optional<QString>& givenPdf)
{
    // The options and the remembered folders live in the program's
    // settings, read afresh for each run.
    QSettings settings(ExtractionSettings::organization(), ExtractionSettings::application());
    ExtractionCommand command(this);
    command.setOptions(ExtractionOptions::load(settings));
    command.setSettings(&settings);
    const std::optional<QString> folder = command.run(givenPdf);
    if (!folder)
        return;
    m_emptyFolderNote = command.noImagesNote();
    m_emptyFolder = *folder;
    m_document->m_strImageFolder = *folder;
    m_document->m_nImageIndex = 1;
    invalidate();
}

// The index has no upper bound here: the next repaint lowers it to the
// number of images when it has gone past the last one.
void COrvaneView::OnNextImage()
{
    ++m_document->m_nImageIndex;
    invalidate();
}

void COrvaneView::OnPrevImage()
{
    if (m_document->m_nImageIndex > 1)
        --m_document->m_nImageIndex;
    invalidate();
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

// The scroll model counts device pixels, from the client area with no bar.
void COrvaneView::updateViewportSize()
{
    const qreal ratio = deviceRatio();
    const auto device = [ratio](QSize size) {
        return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
    };
    const QSize bars(verticalScrollBar()->sizeHint().width(),
                     horizontalScrollBar()->sizeHint().height());
    // Qt leaves out the room of a bar that is always on.
    QSize full = maximumViewportSize();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        full.rwidth() += bars.width();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        full.rheight() += bars.height();
    m_scroll.setViewport(device(full), device(bars));
}

void COrvaneView::applyScrollModel()
{
    m_barSync = BarSync::Applying;
    const auto apply = [](QScrollBar* scrollBar, const ScrollModel::Bar& bar, int page, int line) {
        scrollBar->setRange(bar.minimum, bar.maxPosition());
        scrollBar->setPageStep(std::max(page, 1));
        scrollBar->setSingleStep(std::max(line, 1));
        scrollBar->setValue(bar.position);
    };
    const ScrollModel::Bar& horizontal = m_scroll.bar(ScrollModel::Horizontal);
    const ScrollModel::Bar& vertical = m_scroll.bar(ScrollModel::Vertical);
    setHorizontalScrollBarPolicy(horizontal.visible ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical.visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    apply(horizontalScrollBar(), horizontal, m_scroll.pageSize().width(),
          m_scroll.lineSize().width());
    apply(verticalScrollBar(), vertical, m_scroll.pageSize().height(),
          m_scroll.lineSize().height());
    m_barSync = BarSync::InStep;
    viewport()->update();
}

// The bars change the viewport's size, which must not happen inside its
// own paint event; like a window's size message after its bars changed,
// the update comes once the paint is over and repaints everything.
void COrvaneView::scheduleScrollSync()
{
    if (m_barSync == BarSync::Queued)
        return;
    m_barSync = BarSync::Queued;
    QMetaObject::invokeMethod(this, &COrvaneView::applyScrollModel, Qt::QueuedConnection);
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

void COrvaneView::scrollContentsBy(int dx, int dy)
{
    if (m_barSync == BarSync::Applying)
        return;
    const qreal ratio = deviceRatio();
    const qreal x = dx / ratio;
    const qreal y = dy / ratio;
    if (x == std::floor(x) && y == std::floor(y))
        viewport()->scroll(static_cast<int>(x), static_cast<int>(y));
    else
        viewport()->update();
}

void COrvaneView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

namespace {
// What a key does to each bar.
struct KeyScroll
{
    int key;
    QAbstractSlider::SliderAction horizontal;
    QAbstractSlider::SliderAction vertical;
};
constexpr KeyScroll kKeyScrolls[] = {
    {Qt::Key_Left, QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderNoAction},
    {Qt::Key_Right, QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderNoAction},
    {Qt::Key_Up, QAbstractSlider::SliderNoAction, QAbstractSlider::SliderSingleStepSub},
    {Qt::Key_Down, QAbstractSlider::SliderNoAction, QAbstractSlider::SliderSingleStepAdd},
    {Qt::Key_Home, QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderToMinimum},
    {Qt::Key_End, QAbstractSlider::SliderToMaximum, QAbstractSlider::SliderToMaximum},
};
} // namespace

void COrvaneView::keyPressEvent(QKeyEvent* event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore();
        return;
    }
    for (const KeyScroll& scroll : kKeyScrolls) {
        if (event->key() != scroll.key)
            continue;
        if (scroll.horizontal != QAbstractSlider::SliderNoAction &&
            m_scroll.bar(ScrollModel::Horizontal).visible)
            horizontalScrollBar()->triggerAction(scroll.horizontal);
        if (scroll.vertical != QAbstractSlider::SliderNoAction &&
            m_scroll.bar(ScrollModel::Vertical).visible)
            verticalScrollBar()->triggerAction(scroll.vertical);
        event->accept();
        return;
    }
    event->ignore();
}

bool COrvaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel &&
        (watched == horizontalScrollBar() || watched == verticalScrollBar()))
        return true;
    return QAbstractScrollArea::eventFilter(watched, event);
}
