#include "browsing/COrvaneView.h"

#include "browsing/COrvaneDoc.h"
#include "browsing/ListingWalk.h"
#include "browsing/Logging.h"
#include "browsing/NeighbourPolicy.h"
#include "browsing/ShownImageCache.h"
#include "browsing/ShownName.h"
#include "browsing/ThumbnailModel.h"
#include "browsing/WhereText.h"
#include "extraction/ExtractionCommand.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "system/Paths.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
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
    // The wheel over the bars goes through the view's own rules.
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
    // What the status bar says follows every draw, however it ends.
    QString where;
    const QList<FoundFile> listedBefore = m_shownListing;
    const int positionBefore = m_shownPosition;
    struct Told
    {
        COrvaneView& view;
        QString& where;
        const QList<FoundFile>& listedBefore;
        int positionBefore;
        ~Told()
        {
            view.setWhere(where);
            if (view.m_shownPosition != positionBefore ||
                !ThumbnailModel::sameListing(view.m_shownListing, listedBefore))
                emit view.positionChanged();
        }
    } told{*this, where, listedBefore, positionBefore};
    m_shownPosition = 0;
    // The zoom steps from the size of the picture drawn, none while none is.
    m_shownPicture = QSize();
    if (!m_document)
        return;
    if (!enterBrowsedFolder())
        return;
    // Listed at every repaint; the listing is taken again only when the
    // folder has changed.
    const QList<FoundFile>& listing = m_listings.find(Paths::current(), kImagePattern);
    m_shownListing = listing;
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
    m_shownPosition = walked.index;
    where = WhereText::format(walked.index, listing.size(), walked.entry->name, {}, -1);

    // Nothing that goes wrong from here on (memory running out included)
    // may leave the paint event.
    try {
        const ShownImageCache::Shown shown = m_images->show(
            *walked.entry, neighbours, deviceRatio(), {m_zoom, m_scroll.fullClientSize()});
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
            if (shown.width <= INT_MAX && shown.height <= INT_MAX)
                where = WhereText::format(walked.index, listing.size(), walked.entry->name,
                                          QSize(int(shown.width), int(shown.height)), -1);
            break;
        case ShownImageCache::Shown::State::Image:
            drawImage(painter, *shown.image, shown.scaled);
            where = WhereText::format(
                walked.index, listing.size(), walked.entry->name, shown.image->size(),
                m_zoom.percent(shown.image->size(), m_scroll.fullClientSize()));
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

// Natural and zoomed pictures start at the origin and scroll; a fitted one
// is centred and has no bars. A smaller copy is drawn as it is; a picture
// zoomed past 100 % is enlarged by the painter, pixel by pixel, over what
// is exposed only, and so is one whose smaller copy is still being made.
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
    // settings.
    std::optional<Settings> own;
    Settings* settings = m_settings;
    if (!settings)
        settings = &own.emplace();
    ExtractionCommand command(this);
    command.setOptions(settings->extractionOptions());
    command.setSettings(settings);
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

void COrvaneView::showPosition(int index)
{
    if (!m_document || index < 1)
        return;
    m_document->m_nImageIndex = index;
    invalidate();
}

void COrvaneView::OnZoomFit()
{
    ZoomModel zoom = m_zoom;
    zoom.toggleFit();
    applyZoom(zoom, QPoint());
}

void COrvaneView::OnZoomNatural()
{
    ZoomModel zoom = m_zoom;
    zoom.setNatural();
    applyZoom(zoom, QPoint());
}

void COrvaneView::OnZoomIn()
{
    zoomAround(true, zoomCursor());
}

void COrvaneView::OnZoomOut()
{
    zoomAround(false, zoomCursor());
}

void COrvaneView::setZoom(const ZoomModel& zoom)
{
    applyZoom(zoom, QPoint());
}

QPoint COrvaneView::zoomCursor() const
{
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    const QPoint at = viewport()->rect().contains(pointer) ? pointer : viewport()->rect().center();
    return (QPointF(at) * deviceRatio()).toPoint();
}

void COrvaneView::zoomAround(bool in, QPoint cursor)
{
    const QSize view = m_scroll.fullClientSize();
    ZoomModel zoom = m_zoom;
    const double before = zoom.factor(m_shownPicture, view);
    if (!(in ? zoom.zoomIn(m_shownPicture, view) : zoom.zoomOut(m_shownPicture, view)))
        return;
    // Where the picture stood in the view: a fitted one is centred.
    const QPoint position = m_scroll.position() - m_zoom.origin(m_shownPicture, view);
    applyZoom(zoom,
              ZoomModel::scrollAround(position, cursor, before, zoom.factor(m_shownPicture, view)));
}

// The bars are set for the new drawn size at once, so that the position
// asked for can be taken; the draw that follows finds them as it would set
// them.
void COrvaneView::applyZoom(const ZoomModel& zoom, QPoint position)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    const QSize drawn = m_zoom.drawnSize(m_shownPicture, m_scroll.fullClientSize());
    const QSize full = m_scroll.fullClientSize();
    // A zoom sets the bars for the picture's new size, no bars at all when
    // it fits.
    if (m_zoom.mode() == ZoomModel::Mode::Fit ||
        (drawn.width() <= full.width() && drawn.height() <= full.height())) {
        m_scroll.hideBars();
    } else if (!m_shownPicture.isEmpty()) {
        // Showing one bar can make the other needed: a second pass settles it.
        m_scroll.fitToImage(drawn);
        m_scroll.fitToImage(drawn);
        m_scroll.scrollTo(ScrollModel::Horizontal, position.x());
        m_scroll.scrollTo(ScrollModel::Vertical, position.y());
    }
    applyScrollModel();
    emit zoomChanged();
}

void COrvaneView::OnEditCopy()
{
    const DisplayImage* image = m_images->shownImage();
    if (!image || m_shownPosition == 0)
        return;
    QApplication::clipboard()->setImage(image->toImage());
}

void COrvaneView::setWhere(const QString& text)
{
    if (text == m_whereText)
        return;
    m_whereText = text;
    setAccessibleDescription(text);
    emit whereChanged(text);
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
    if (event->modifiers() & Qt::ControlModifier) {
        const int turn =
            event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        if (turn != 0)
            zoomAround(turn > 0, (event->position() * deviceRatio()).toPoint());
        event->accept();
        return;
    }
    scrollByWheel(event);
}

// Like a scrolling view's wheel: the desktop's number of lines a notch, by
// the line step, at most a page; only a bar that shows moves.
void COrvaneView::scrollByWheel(QWheelEvent* event)
{
    QPoint delta = event->angleDelta();
    // Shift turns the wheel's scroll across, as it does in most programs.
    if (event->modifiers() & Qt::ShiftModifier)
        delta = QPoint(delta.y() != 0 ? delta.y() : delta.x(), 0);
    constexpr int kNotch = 120;
    const int lines = std::max(1, QApplication::wheelScrollLines());
    m_wheelRest += delta * lines;
    const QPoint whole(m_wheelRest.x() / kNotch, m_wheelRest.y() / kNotch);
    m_wheelRest -= whole * kNotch;
    const auto scroll = [](QScrollBar* bar, bool visible, int turnedLines) {
        if (!visible || turnedLines == 0)
            return;
        const int amount =
            std::clamp(turnedLines * bar->singleStep(), -bar->pageStep(), bar->pageStep());
        // Turning the wheel away from oneself scrolls up, as everywhere.
        bar->setValue(bar->value() - amount);
    };
    scroll(horizontalScrollBar(), m_scroll.bar(ScrollModel::Horizontal).visible, whole.x());
    scroll(verticalScrollBar(), m_scroll.bar(ScrollModel::Vertical).visible, whole.y());
    event->accept();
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

// The wheel over a bar does what it does over the picture.
bool COrvaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel &&
        (watched == horizontalScrollBar() || watched == verticalScrollBar())) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier)
            return true;
        scrollByWheel(wheel);
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
