/*
 * Turns a zoom mode and factor into the scale, size, position and percentage of a drawn picture.
 * The object stores only the mode and factor, so callers pass the picture and view sizes on each
 * query, and a fitted scale follows the view without any update. Stepping starts from the scale in
 * effect, then goes through setFixed, which normalises and clamps it.
 */
#include "uikit/ZoomModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// The steps of Ctrl+= and Ctrl+-, from a sixteenth to eight times.
constexpr double kSteps[] = {1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4,
                             1.0 / 3,  1.0 / 2,  2.0 / 3, 1.0,     1.5,
                             2.0,      3.0,      4.0,     6.0,     8.0};
// Two factors this close are the same step.
constexpr double kSameStep = 1e-6;
const QString kFitSetting = QStringLiteral("fit");
} // namespace

void ZoomModel::toggleFit()
{
    if (m_mode == Mode::Fit)
        setNatural();
    else
        m_mode = Mode::Fit;
}

void ZoomModel::setNatural()
{
    m_mode = Mode::Natural;
    m_factor = 1.0;
}

void ZoomModel::setFixed(double factor)
{
    // The negated test also catches NaN, which would fail a plain `factor <= 0`. Since anything
    // near 1 becomes Natural, Fixed never holds 100 %.
    if (!(factor > 0) || std::abs(factor - 1.0) < kSameStep) {
        setNatural();
        return;
    }
    m_mode = Mode::Fixed;
    m_factor = std::clamp(factor, kMinFactor, kMaxFactor);
}

bool ZoomModel::zoomIn(QSize picture, QSize view)
{
    const double now = factor(picture, view);
    // The margin keeps a nearly equal factor from finding its own step: 0.3333333 moves on to 1/2,
    // not 1/3. A fitted 0.3 goes to 1/3 and leaves Fit.
    const auto* next = std::find_if(std::begin(kSteps), std::end(kSteps),
                                    [now](double step) { return step > now + kSameStep; });
    if (next == std::end(kSteps))
        return false;
    setFixed(*next);
    return true;
}

bool ZoomModel::zoomOut(QSize picture, QSize view)
{
    const double now = factor(picture, view);
    // Searching backwards finds the largest smaller step. A picture fitted below 1/16 has none, so
    // it stays in Fit.
    const auto below = std::find_if(std::rbegin(kSteps), std::rend(kSteps),
                                    [now](double step) { return step < now - kSameStep; });
    if (below == std::rend(kSteps))
        return false;
    setFixed(*below);
    return true;
}

double ZoomModel::factor(QSize picture, QSize view) const
{
    switch (m_mode) {
    case Mode::Natural:
        return 1.0;
    case Mode::Fixed:
        return m_factor;
    case Mode::Fit:
        break;
    }
    if (picture.isEmpty() || view.isEmpty())
        return 1.0;
    const double across = double(view.width()) / picture.width();
    const double down = double(view.height()) / picture.height();
    // The tighter direction wins: 1000x500 in a 400x300 view gives min(1, 0.4, 0.6) = 0.4, drawn
    // at 400x200 with origin (0, 50).
    return std::min({1.0, across, down});
}

QSize ZoomModel::drawnSize(QSize picture, QSize view) const
{
    if (picture.isEmpty())
        return picture;
    const double by = factor(picture, view);
    if (by == 1.0)
        return picture;
    const auto scale = [by](int extent) {
        return std::max(1, static_cast<int>(std::lround(extent * by)));
    };
    QSize drawn(scale(picture.width()), scale(picture.height()));
    // Rounding may not take a fitted picture past the view.
    if (m_mode == Mode::Fit)
        drawn = drawn.boundedTo(view.expandedTo(QSize(1, 1)));
    return drawn;
}

QPoint ZoomModel::origin(QSize picture, QSize view) const
{
    if (m_mode != Mode::Fit)
        return {};
    const QSize drawn = drawnSize(picture, view);
    // With an empty view the factor falls back to 1, so the picture can exceed the view; the floor
    // prevents a negative origin.
    return {std::max(0, (view.width() - drawn.width()) / 2),
            std::max(0, (view.height() - drawn.height()) / 2)};
}

int ZoomModel::percent(QSize picture, QSize view) const
{
    return static_cast<int>(std::lround(factor(picture, view) * 100));
}

QPoint ZoomModel::scrollAround(QPoint position, QPoint cursor, double oldFactor, double newFactor)
{
    if (!(oldFactor > 0))
        return position;
    const double by = newFactor / oldFactor;
    // Position plus cursor is the point in scaled picture coordinates. Position 100 and cursor 50,
    // going from 1 to 2, give 150 * 2 - 50 = 250. The result is not clamped and can be negative.
    return {static_cast<int>(std::lround((position.x() + cursor.x()) * by - cursor.x())),
            static_cast<int>(std::lround((position.y() + cursor.y()) * by - cursor.y()))};
}

QString ZoomModel::toSetting() const
{
    switch (m_mode) {
    case Mode::Natural:
        return {};
    case Mode::Fit:
        return kFitSetting;
    case Mode::Fixed:
        break;
    }
    // Seventeen significant digits let a double such as 1/3 read back exactly.
    return QString::number(m_factor, 'g', 17);
}

ZoomModel ZoomModel::fromSetting(const QString& text)
{
    ZoomModel zoom;
    if (text == kFitSetting) {
        zoom.m_mode = Mode::Fit;
        return zoom;
    }
    bool ok = false;
    const double factor = text.toDouble(&ok);
    // Empty or unparsable text leaves the default, Natural; numbers out of range are clamped by
    // setFixed.
    if (ok)
        zoom.setFixed(factor);
    return zoom;
}
