#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

// How large a picture is drawn, kept apart from any widget. Sizes are in
// device pixels: at 100 % one picture pixel covers one device pixel.
//
// Natural draws the picture at 100 % from the top-left corner, the way the
// view always has. Fit scales it down to the view (never up past 100 %) and
// centres it, with no scroll bars. Fixed draws it at a chosen factor, one of
// the zoom steps, from the top-left corner, scrolled like a natural one.
class ZoomModel
{
public:
    enum class Mode
    {
        Natural,
        Fit,
        Fixed,
    };

    static constexpr double kMinFactor = 1.0 / 16;
    static constexpr double kMaxFactor = 8.0;

    Mode mode() const { return m_mode; }
    // The factor of a Fixed zoom; 1 for the others.
    double fixedFactor() const { return m_mode == Mode::Fixed ? m_factor : 1.0; }

    // F: fit when not fitting, natural size when fitting.
    void toggleFit();
    void setNatural();
    // A factor of 1 is the natural size; others are kept within the steps'
    // range.
    void setFixed(double factor);
    // The next step above or below the factor the picture is drawn at now;
    // false when there is none (the factor stays).
    bool zoomIn(QSize picture, QSize view);
    bool zoomOut(QSize picture, QSize view);

    // The factor `picture` is drawn at in a view of `view` device pixels.
    double factor(QSize picture, QSize view) const;
    // The size it is drawn at, at least one pixel each way.
    QSize drawnSize(QSize picture, QSize view) const;
    // Where its top-left corner goes in the view, before scrolling: centred
    // when fitting, the origin otherwise.
    QPoint origin(QSize picture, QSize view) const;
    // Whole percent, as the status bar shows it.
    int percent(QSize picture, QSize view) const;

    // The scroll position that keeps the picture point under `cursor`
    // (viewport device pixels) under it when the factor changes.
    static QPoint scrollAround(QPoint position, QPoint cursor, double oldFactor, double newFactor);

    // The setting's text: "fit", or the fixed factor; empty for natural.
    QString toSetting() const;
    static ZoomModel fromSetting(const QString& text);

    bool operator==(const ZoomModel& other) const
    {
        return m_mode == other.m_mode && m_factor == other.m_factor;
    }
    bool operator!=(const ZoomModel& other) const { return !(*this == other); }

private:
    Mode m_mode = Mode::Natural;
    double m_factor = 1.0;
};
