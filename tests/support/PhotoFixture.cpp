/*
 * Draws a repeatable photograph-like picture from a size and a seed. One random stream, started
 * from the seed, feeds two gradient colours, then six grids of noise, then the shapes, then the
 * grain. As all steps share that stream, adding, dropping or reordering a draw changes what comes
 * after it. Colours are worked out as floats and clamped to bytes before the shapes are painted
 * over them.
 */
#include "support/PhotoFixture.h"

#include "support/Xorshift.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace fixtures {

namespace {
// Changing it would change the picture of every seed.
constexpr uint32_t kSeedOffset = 0x6d2b79f5u;

// Random values on a grid `scale` pixels apart, smoothly interpolated.
class ValueNoise
{
public:
    // The two spare columns and rows let at() read a neighbour to the right and below without a
    // bounds check. With a width of 100 and a scale of 64 there are 3 columns, and x = 99 reads
    // columns 1 and 2.
    ValueNoise(QSize size, int scale, Xorshift32& random)
        : m_scale(scale), m_columns(size.width() / scale + 2), m_rows(size.height() / scale + 2),
          m_values(size_t(m_columns) * size_t(m_rows))
    {
        for (float& value : m_values)
            value = random.unit() * 2 - 1;
    }
    // In [-1, 1].
    float at(int x, int y) const
    {
        const int cx = x / m_scale, cy = y / m_scale;
        const float fx = smooth(float(x % m_scale) / float(m_scale));
        const float fy = smooth(float(y % m_scale) / float(m_scale));
        const float top = mix(value(cx, cy), value(cx + 1, cy), fx);
        const float bottom = mix(value(cx, cy + 1), value(cx + 1, cy + 1), fx);
        return mix(top, bottom, fy);
    }

private:
    // The curve is flat at 0 and 1, so neighbouring cells meet without a visible crease along the
    // grid lines.
    static float smooth(float t) { return t * t * (3 - 2 * t); }
    static float mix(float a, float b, float t) { return a + (b - a) * t; }
    float value(int cx, int cy) const
    {
        return m_values[size_t(cy) * size_t(m_columns) + size_t(cx)];
    }

    int m_scale;
    int m_columns;
    int m_rows;
    std::vector<float> m_values;
};

// Gradient, noise and tint together can leave the byte range, so the sum is rounded first and then
// limited.
int clampToByte(float value)
{
    return std::clamp(int(std::lround(value)), 0, 255);
}

void paintShapes(QImage& image, Xorshift32& random)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = image.width(), h = image.height();
    for (int i = 0; i < 24; ++i) {
        const QColor colour(random.below(256), random.below(256), random.below(256),
                            40 + random.below(120));
        // Taking off an eighth lets shapes hang over the left and top edges: for w = 800 the
        // offset is 100, and the base width is 20.
        const QRectF box(random.below(w) - w / 8, random.below(h) - h / 8,
                         w / 40 + random.below(w / 4), h / 40 + random.below(h / 4));
        painter.setPen(QPen(colour.darker(150), 1 + random.below(6)));
        painter.setBrush(colour);
        // The 24 rounds give six each of ellipses, rectangles, soft glows and open curves.
        switch (i % 4) {
        case 0:
            painter.drawEllipse(box);
            break;
        case 1:
            painter.drawRect(box);
            break;
        case 2: {
            QRadialGradient glow(box.center(), box.width() / 2);
            glow.setColorAt(0, colour);
            glow.setColorAt(1, Qt::transparent);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(box);
            break;
        }
        default: {
            QPainterPath path(box.topLeft());
            path.cubicTo(box.topRight(), box.bottomLeft(), box.bottomRight());
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
            break;
        }
        }
    }
}
} // namespace

QImage photoLike(QSize size, uint32_t seed)
{
    Xorshift32 random(seed, kSeedOffset);
    QImage image(size, QImage::Format_RGB32);
    const QColor from = QColor::fromHsv(random.below(360), 80 + random.below(120), 200);
    const QColor to =
        QColor::fromHsv(random.below(360), 60 + random.below(150), 40 + random.below(80));
    const int scales[] = {256, 64, 16, 4};
    const float amplitudes[] = {40, 20, 10, 6};
    std::vector<ValueNoise> detail;
    // Grids are filled coarse to fine, and each is paired by index with its amplitude. The
    // amplitudes add up to 76, which bounds how far light can move a channel either way.
    for (const int scale : scales)
        detail.emplace_back(size, scale, random);
    const ValueNoise tintRed(size, 192, random);
    const ValueNoise tintBlue(size, 160, random);

    const float span = float(size.width() + size.height());
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const float t = float(x + y) / span;
            float light = 0;
            for (size_t o = 0; o < detail.size(); ++o)
                light += amplitudes[o] * detail[o].at(x, y);
            const float red = float(from.red()) * (1 - t) + float(to.red()) * t;
            const float green = float(from.green()) * (1 - t) + float(to.green()) * t;
            const float blue = float(from.blue()) * (1 - t) + float(to.blue()) * t;
            line[x] =
                qRgb(clampToByte(red + light + 25 * tintRed.at(x, y)), clampToByte(green + light),
                     clampToByte(blue + light + 25 * tintBlue.at(x, y)));
        }
    }
    // The shapes come before the grain so that the grain covers them too.
    paintShapes(image, random);
    // Sensor grain over everything.
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The remainder 0 to 6 becomes -3 to 3. One value serves all three channels, so grain
            // changes brightness and hardly the hue.
            const int grain = int(random.next() % 7) - 3;
            const QRgb c = line[x];
            line[x] =
                qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                     std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    return image;
}

} // namespace fixtures
