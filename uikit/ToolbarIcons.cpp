#include "uikit/ToolbarIcons.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {
// What an outline asks of its colour: the contrast WCAG 2 asks of text, so
// that it is plainly clear of the least a glyph's edge may have.
const double kOutlineContrast = 4.5;

// sRGB channels made linear, weighted for the eye.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb)
{
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

// A tool button shows its glyph on the window colour and, under the pointer
// or pressed, on the button colour; a glyph has to stand out from both.
struct Faces
{
    QRgb button;
    QRgb window;

    double lowestContrast(QRgb colour) const
    {
        return std::min(ToolbarIcons::contrast(colour, button),
                        ToolbarIcons::contrast(colour, window));
    }
};

// The palette's button text when it is clear of both faces, as on a dark
// palette's white; otherwise black or white, whichever is clearer.
QRgb outlineColour(const QPalette& palette, const Faces& faces)
{
    const QRgb text = palette.color(QPalette::ButtonText).rgb();
    if (faces.lowestContrast(text) >= kOutlineContrast)
        return text;
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    return faces.lowestContrast(black) >= faces.lowestContrast(white) ? black : white;
}

// Whether a pixel is shown: the strips are keyed, so a pixel is either the
// glyph's own or the face.
bool opaque(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) != 0;
}

// Rings every weak pixel (one too close to a face) with the outline colour,
// `width` pixels wide, on the transparent pixels round it, so that what
// meets the face is the outline and not the weak pixel.
void addOutline(QImage& glyph, const Faces& faces, QRgb outline, int width)
{
    const QImage drawn = glyph;
    const int w = drawn.width();
    const int h = drawn.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!opaque(drawn, x, y) ||
                faces.lowestContrast(drawn.pixel(x, y)) >= ToolbarIcons::kGraphicContrast)
                continue;
            for (int ny = std::max(0, y - width); ny <= std::min(h - 1, y + width); ++ny) {
                for (int nx = std::max(0, x - width); nx <= std::min(w - 1, x + width); ++nx) {
                    if (!opaque(drawn, nx, ny))
                        glyph.setPixel(nx, ny, outline);
                }
            }
        }
    }
}

QString doubleSizePath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("@2x.png");
}
} // namespace

double ToolbarIcons::contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ToolbarIcons::ToolbarIcons(const QImage& strip, const QImage& strip2x, int side, QColor faceKey)
    : m_strip(strip.convertToFormat(QImage::Format_ARGB32)), m_side(side),
      m_faceKey(faceKey.rgb() & RGB_MASK)
{
    if (!strip2x.isNull() && strip2x.size() == strip.size() * 2)
        m_strip2x = strip2x.convertToFormat(QImage::Format_ARGB32);
}

ToolbarIcons ToolbarIcons::load(const QString& path, int side, QColor faceKey)
{
    return ToolbarIcons(QImage(path), QImage(doubleSizePath(path)), side, faceKey);
}

QImage ToolbarIcons::glyph(int index, int scale, const QPalette& palette) const
{
    // Without a 2x drawing the 1x glyph serves, and Qt scales it.
    const int used = scale == 2 && hasDoubleSize() ? 2 : 1;
    const QImage& strip = used == 2 ? m_strip2x : m_strip;
    const int side = m_side * used;
    QImage glyph = strip.copy(index * side, 0, side, side);
    glyph.setDevicePixelRatio(used);
    for (int y = 0; y < side; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < side; ++x) {
            if ((row[x] & RGB_MASK) == m_faceKey)
                row[x] = 0;
        }
    }
    const Faces faces{palette.color(QPalette::Button).rgb(), palette.color(QPalette::Window).rgb()};
    addOutline(glyph, faces, outlineColour(palette, faces), used);
    return glyph;
}

QIcon ToolbarIcons::icon(int index, const QPalette& palette) const
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(glyph(index, 1, palette)));
    if (hasDoubleSize()) {
        const QPixmap drawn = QPixmap::fromImage(glyph(index, 2, palette));
        QPixmap twice = drawn;
        twice.setDevicePixelRatio(2.0);
        icon.addPixmap(twice);
        // Qt 6.4 matches the ratio-2 image only from a ratio of 1.75 up; below
        // that it takes the 1x image and blows it up. As a plain larger size
        // the 2x drawing is what it scales down at 1.25 and 1.5 instead.
        QPixmap larger = drawn;
        larger.setDevicePixelRatio(1.0);
        icon.addPixmap(larger);
    }
    return icon;
}

ToolbarIconSet::ToolbarIconSet(ToolbarIcons icons, QWidget* window)
    : QObject(window), m_icons(std::move(icons)), m_window(window)
{
    window->installEventFilter(this);
}

ToolbarIconSet* ToolbarIconSet::load(const QString& path, int side, QColor faceKey, QWidget* window)
{
    ToolbarIcons icons = ToolbarIcons::load(path, side, faceKey);
    if (icons.isNull())
        return nullptr;
    return new ToolbarIconSet(std::move(icons), window);
}

void ToolbarIconSet::bind(QAction* action, int index)
{
    m_bindings.append({action, index});
    action->setIcon(m_icons.icon(index, m_window->palette()));
}

void ToolbarIconSet::refresh()
{
    const QPalette palette = m_window->palette();
    for (const Binding& binding : std::as_const(m_bindings)) {
        if (binding.action)
            binding.action->setIcon(m_icons.icon(binding.index, palette));
    }
}

bool ToolbarIconSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // The window's palette is already the new one when PaletteChange
        // comes. ApplicationPaletteChange comes before the window has taken
        // the new application palette over, so the icons follow a turn later.
        if (event->type() == QEvent::PaletteChange)
            refresh();
        else if (event->type() == QEvent::ApplicationPaletteChange)
            QMetaObject::invokeMethod(this, &ToolbarIconSet::refresh, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
