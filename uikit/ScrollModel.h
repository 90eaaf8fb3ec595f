#pragma once

#include <QPoint>
#include <QSize>

// The scroll state of a scrolling view, in device pixels, kept apart from
// any widget: the stored total, page and line sizes, and for each bar
// whether it shows, its range, its page and its position.
//
// Sizes follow the classic scrolling-view rules: a zero (or unset) page is
// a tenth of the total, a zero line a tenth of the page; a bar's range is inclusive,
// so its position runs from minimum to maximum - page + 1.
class ScrollModel
{
public:
    enum Axis
    {
        Horizontal,
        Vertical
    };

    struct Bar
    {
        bool visible = false;
        int minimum = 0;
        int maximum = 0;
        int page = 0;
        int position = 0;

        int maxPosition() const;
        bool operator==(const Bar& other) const;
        bool operator!=(const Bar& other) const { return !(*this == other); }
    };

    // The client area with no bar shown, and how much of it a vertical bar
    // (width) and a horizontal bar (height) take. Changes nothing else:
    // a new size does not recompute the bars.
    void setViewport(QSize fullClient, QSize barExtent);
    // The client area left beside the bars that show.
    QSize clientSize() const;

    // Stores the sizes, then recomputes at once for the current client area
    // which bars show, their ranges and pages, and clamps the position.
    void setScrollSizes(QSize total, QSize page = {}, QSize line = {});
    QSize totalSize() const { return m_total; }
    QSize pageSize() const { return m_page; }
    QSize lineSize() const { return m_line; }

    // Sets a bar's range as a window's own scroll bar takes it: a bar with
    // an empty range hides, any other shows; the position is clamped.
    void setScrollRange(Axis axis, int minimum, int maximum);
    // Shows both bars whatever their ranges; each bar's page becomes the
    // client extent left once both show.
    void showBothBars();
    // Moves a bar as the user does, within its range.
    void scrollTo(Axis axis, int position);

    // What a draw does for an image shown at the origin: when it does not
    // fit the client area, the scroll sizes become the image's size and the
    // page the client size (unless they already are), each bar's range runs
    // from 0 to the image's extent, and both bars show. An image that fits
    // leaves the bars as they were.
    //
    // Either way the position is then kept only where the image can be
    // scrolled to: an image is never left drawn wholly outside the client
    // area by the position an earlier, larger one was scrolled to.
    void fitToImage(QSize image);
    // Hides both bars and brings the position back to the origin, for a
    // picture drawn whole within the client area.
    void hideBars();
    // The client area with no bar shown.
    QSize fullClientSize() const { return m_fullClient; }

    const Bar& bar(Axis axis) const { return axis == Horizontal ? m_horizontal : m_vertical; }
    QPoint position() const { return {m_horizontal.position, m_vertical.position}; }

    bool operator==(const ScrollModel& other) const;
    bool operator!=(const ScrollModel& other) const { return !(*this == other); }

private:
    Bar& barRef(Axis axis) { return axis == Horizontal ? m_horizontal : m_vertical; }
    void updateBars();
    void clampTo(QSize image);

    QSize m_fullClient;
    QSize m_barExtent;
    bool m_hasSizes = false;
    QSize m_total;
    QSize m_page;
    QSize m_line;
    Bar m_horizontal;
    Bar m_vertical;
};
