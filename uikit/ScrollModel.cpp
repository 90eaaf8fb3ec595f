#include "uikit/ScrollModel.h"

#include <algorithm>

int ScrollModel::Bar::maxPosition() const
{
    return std::max(minimum, maximum - std::max(page - 1, 0));
}

bool ScrollModel::Bar::operator==(const Bar& other) const
{
    return visible == other.visible && minimum == other.minimum && maximum == other.maximum &&
           page == other.page && position == other.position;
}

bool ScrollModel::operator==(const ScrollModel& other) const
{
    return m_fullClient == other.m_fullClient && m_barExtent == other.m_barExtent &&
           m_hasSizes == other.m_hasSizes && m_total == other.m_total && m_page == other.m_page &&
           m_line == other.m_line && m_horizontal == other.m_horizontal &&
           m_vertical == other.m_vertical;
}

void ScrollModel::setViewport(QSize fullClient, QSize barExtent)
{
    m_fullClient = fullClient;
    m_barExtent = barExtent;
}

QSize ScrollModel::clientSize() const
{
    return {std::max(0, m_fullClient.width() - (m_vertical.visible ? m_barExtent.width() : 0)),
            std::max(0, m_fullClient.height() - (m_horizontal.visible ? m_barExtent.height() : 0))};
}

void ScrollModel::setScrollSizes(QSize total, QSize page, QSize line)
{
    m_hasSizes = true;
    m_total = total;
    const auto orTenth = [](int extent, int whole) { return extent > 0 ? extent : whole / 10; };
    m_page = {orTenth(page.width(), total.width()), orTenth(page.height(), total.height())};
    m_line = {orTenth(line.width(), m_page.width()), orTenth(line.height(), m_page.height())};
    updateBars();
}

void ScrollModel::updateBars()
{
    // A bar is needed when the total does not fit; one bar takes room from
    // the other direction and can make the other bar needed too.
    bool needHorizontal = m_total.width() > m_fullClient.width();
    bool needVertical = m_total.height() > m_fullClient.height();
    if (needHorizontal && !needVertical)
        needVertical = m_total.height() > m_fullClient.height() - m_barExtent.height();
    if (needVertical && !needHorizontal)
        needHorizontal = m_total.width() > m_fullClient.width() - m_barExtent.width();
    m_horizontal.visible = needHorizontal;
    m_vertical.visible = needVertical;

    const QSize client = clientSize();
    const auto update = [](Bar& bar, bool needed, int total, int clientExtent) {
        if (!needed) {
            bar = Bar{};
            return;
        }
        bar.minimum = 0;
        bar.maximum = total - 1;
        bar.page = clientExtent;
        bar.position = std::clamp(bar.position, 0, bar.maxPosition());
    };
    update(m_horizontal, needHorizontal, m_total.width(), client.width());
    update(m_vertical, needVertical, m_total.height(), client.height());
}

void ScrollModel::setScrollRange(Axis axis, int minimum, int maximum)
{
    Bar& bar = barRef(axis);
    bar.minimum = minimum;
    bar.maximum = maximum;
    bar.visible = minimum != maximum;
    bar.position = std::clamp(bar.position, bar.minimum, bar.maxPosition());
}

void ScrollModel::showBothBars()
{
    m_horizontal.visible = true;
    m_vertical.visible = true;
    const QSize client = clientSize();
    m_horizontal.page = client.width();
    m_vertical.page = client.height();
    m_horizontal.position =
        std::clamp(m_horizontal.position, m_horizontal.minimum, m_horizontal.maxPosition());
    m_vertical.position =
        std::clamp(m_vertical.position, m_vertical.minimum, m_vertical.maxPosition());
}

void ScrollModel::scrollTo(Axis axis, int position)
{
    Bar& bar = barRef(axis);
    bar.position = std::clamp(position, bar.minimum, bar.maxPosition());
}

void ScrollModel::fitToImage(QSize image)
{
    // An image taller than the client area needs the bars as much as a
    // wider one: without them its lower part could never be seen.
    const QSize client = clientSize();
    if (image.width() <= client.width() && image.height() <= client.height()) {
        clampTo(image);
        return;
    }
    if (!(m_hasSizes && m_total == image && m_page == client)) {
        setScrollSizes(image, client);
        // One more than the bars' own maximum for this total, so the bars
        // scroll one pixel past the image's last column and row.
        setScrollRange(Horizontal, 0, image.width());
        setScrollRange(Vertical, 0, image.height());
    }
    showBothBars();
    clampTo(image);
}

void ScrollModel::clampTo(QSize image)
{
    const QSize client = clientSize();
    // As far as the bars' own range lets a picture of this size go: one
    // pixel past its last column or row, nothing for one that fits.
    const auto furthest = [](int extent, int clientExtent) {
        return extent <= clientExtent ? 0 : extent - clientExtent + 1;
    };
    m_horizontal.position =
        std::min(m_horizontal.position, furthest(image.width(), client.width()));
    m_vertical.position = std::min(m_vertical.position, furthest(image.height(), client.height()));
}

void ScrollModel::hideBars()
{
    m_hasSizes = true;
    m_total = QSize(0, 0);
    m_page = QSize(0, 0);
    m_line = QSize(0, 0);
    m_horizontal = Bar{};
    m_vertical = Bar{};
}
