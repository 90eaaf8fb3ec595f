#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QPalette;
class QWidget;

// A toolbar's images, cut from strips of square glyphs side by side: one
// strip drawn for screens of one device pixel per pixel and, optionally, one
// drawn at twice the size. A key colour in the strips stands for the button
// face. The icons are made for a palette: parts of a glyph that would sink
// into the palette's button or window colour get an outline that stands out
// from it.
class ToolbarIcons
{
public:
    // WCAG 2's least contrast for the parts of a graphic needed to make it
    // out, which every glyph's edge keeps against the button face.
    static constexpr double kGraphicContrast = 3.0;
    // WCAG 2's contrast ratio of two colours' relative luminances, 1 to 21.
    static double contrast(QRgb a, QRgb b);

    // strip2x may be null; when it is not, it must be twice the strip's size.
    ToolbarIcons(const QImage& strip, const QImage& strip2x, int side, QColor faceKey);

    // Reads the strip at path and, beside it, its 2x drawing under Qt's
    // "@2x" name with a .png suffix (toolbar.bmp, toolbar@2x.png).
    static ToolbarIcons load(const QString& path, int side, QColor faceKey);

    bool isNull() const { return m_strip.isNull(); }

    // Both drawings, the 2x one with a device-pixel ratio of 2, so that Qt
    // takes the sharp one on screens of 1.5 or 2 device pixels per pixel
    // (and scales the 2x one down in between).
    QIcon icon(int index, const QPalette& palette) const;
    // One glyph as shown on the palette's buttons, scale 1 or 2 (the 1x
    // glyph when there is no 2x drawing); transparent where the face shows.
    QImage glyph(int index, int scale, const QPalette& palette) const;

private:
    bool hasDoubleSize() const { return !m_strip2x.isNull(); }

    QImage m_strip;
    QImage m_strip2x;
    int m_side;
    QRgb m_faceKey;
};

// Keeps toolbar actions' icons made for the palette of the window that
// shows them, making them again whenever that palette changes (a desktop
// switching to a dark scheme, or the program's own palette).
class ToolbarIconSet : public QObject
{
    Q_OBJECT
public:
    ToolbarIconSet(ToolbarIcons icons, QWidget* window);

    // The set for the strip at path (see ToolbarIcons::load), owned by the
    // window; nullptr when the strip cannot be read.
    static ToolbarIconSet* load(const QString& path, int side, QColor faceKey, QWidget* window);

    void bind(QAction* action, int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding
    {
        QPointer<QAction> action;
        int index;
    };

    void refresh();

    ToolbarIcons m_icons;
    QWidget* m_window;
    QList<Binding> m_bindings;
};
