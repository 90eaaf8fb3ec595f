// The view's scroll bars, wheel, keys and zoom: how the input moves the
// picture it draws (COrvaneView.cpp draws it).
#include "browsing/COrvaneView.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// The bars' own moves go into the scroll model, but not the echoes of the
// model being applied to them; the wheel over the bars goes through the
// view's own rules.
void COrvaneView::followScrollBars()
{
    const auto follow = [this](ScrollModel::Axis axis) {
        return [this, axis](int value) {
            if (m_barSync != BarSync::Applying)
                m_scroll.scrollTo(axis, value);
        };
    };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            follow(ScrollModel::Horizontal));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, follow(ScrollModel::Vertical));
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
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

void COrvaneView::setSmoothZoom(bool smooth)
{
    if (smooth == m_smoothZoom)
        return;
    m_smoothZoom = smooth;
    viewport()->update();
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
