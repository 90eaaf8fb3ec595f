/*
 * Computes test pictures from a variant or a Netpbm kind, a size and a seed. The patterned
 * variants work out each pixel from its coordinates alone, some shifted by the seed, while the
 * noise and photo variants also consume a random stream, so there the order of draws is part of
 * the result. The two picture() overloads meet in the Noise variant, which takes 8 bit colour
 * samples from the Netpbm overload and turns them into an image.
 */
#include "support/Pictures.h"

#include "support/Xorshift.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace fixtures {

namespace {
// Each variant draws its own stream from a seed; changing an offset would
// change that variant's picture for every seed.
constexpr uint32_t kNoiseSeedOffset = 0x9e3779b9u;
// The same value and the same steps are used by photoLike() in PhotoFixture.cpp, so both draw the
// same picture for a size and seed; a change to one alone parts them.
constexpr uint32_t kPhotoSeedOffset = 0x6d2b79f5u;

// Random values on a grid `scale` pixels apart, smoothly interpolated.
class ValueNoise
{
public:
    // Filling the grid takes one draw per grid point from the caller's generator, so the size and
    // scale decide where the stream stands afterwards.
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
        // The cell comes from whole division and the place inside it from the remainder: at scale
        // 64, x = 80 lies in column 1, a quarter of the way across, which smooth() turns into
        // 0.15625.
        const int cx = x / m_scale, cy = y / m_scale;
        const float fx = smooth(float(x % m_scale) / float(m_scale));
        const float fy = smooth(float(y % m_scale) / float(m_scale));
        const float top = mix(value(cx, cy), value(cx + 1, cy), fx);
        const float bottom = mix(value(cx, cy + 1), value(cx + 1, cy + 1), fx);
        return mix(top, bottom, fy);
    }

private:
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
        // The alpha starts at 40, so even the faintest shape shows, while what lies beneath still
        // comes through.
        const QColor colour(random.below(256), random.below(256), random.below(256),
                            40 + random.below(120));
        const QRectF box(random.below(w) - w / 8, random.below(h) - h / 8,
                         w / 40 + random.below(w / 4), h / 40 + random.below(h / 4));
        painter.setPen(QPen(colour.darker(150), 1 + random.below(6)));
        painter.setBrush(colour);
        switch (i % 4) {
        case 0:
            painter.drawEllipse(box);
            break;
        case 1:
            painter.drawRect(box);
            break;
        case 2: {
            // The glow fades to nothing at half the box's width. The pen is switched off because
            // an outline would give it a hard edge.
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
            // With the top right and bottom left corners as control points, the curve bends one
            // way and then the other, and it is stroked without a fill.
            path.cubicTo(box.topRight(), box.bottomLeft(), box.bottomRight());
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
            break;
        }
        }
    }
}

// The Photo variant.
QImage photo(QSize size, uint32_t seed)
{
    Xorshift32 random(seed, kPhotoSeedOffset);
    QImage image(size, QImage::Format_RGB32);
    const QColor from = QColor::fromHsv(random.below(360), 80 + random.below(120), 200);
    const QColor to =
        QColor::fromHsv(random.below(360), 60 + random.below(150), 40 + random.below(80));
    const int scales[] = {256, 64, 16, 4};
    const float amplitudes[] = {40, 20, 10, 6};
    // The tint grids are drawn after these four, and they shift only red and blue, giving slow
    // changes of colour where light changes all channels alike.
    std::vector<ValueNoise> detail;
    for (const int scale : scales)
        detail.emplace_back(size, scale, random);
    const ValueNoise tintRed(size, 192, random);
    const ValueNoise tintBlue(size, 160, random);

    const float span = float(size.width() + size.height());
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Runs from 0 at the top left to just under 1 at the bottom right, blending from the
            // lighter colour to the darker one.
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
    paintShapes(image, random);
    // Sensor grain over everything.
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.next() % 7) - 3;
            const QRgb c = line[x];
            line[x] =
                qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                     std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    return image;
}

// A picture whose every pixel is computed from its place.
QImage drawn(QSize size, const std::function<QRgb(int, int)>& colour)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colour(x, y));
    }
    return image;
}

// Needs three samples per pixel with a maximum of 255. In a picture 4 wide, the pixel at (1, 2)
// starts at sample (2 * 4 + 1) * 3 = 27.
QImage fromSamples(const NetpbmFixture::Image& samples)
{
    return drawn({samples.width, samples.height}, [&samples](int x, int y) {
        const size_t at = (size_t(y) * size_t(samples.width) + size_t(x)) * 3;
        return qRgb(samples.samples[at], samples.samples[at + 1], samples.samples[at + 2]);
    });
}
} // namespace

// Red and green repeat every 256 pixels, and blue tells the blocks apart: 60, 110, 160 and 210 for
// the four within 512 x 512. Past that, colours recur: (512, 0) and (0, 256) both give 0, 0, 160.
QRgb cardPixel(int x, int y)
{
    return qRgb(x % 256, y % 256, 60 + (x / 256) * 50 + (y / 256) * 100);
}

QImage picture(Variant variant, QSize size, uint32_t seed)
{
    const int s = int(seed);
    switch (variant) {
    case Variant::Card:
        return drawn(size, cardPixel);
    case Variant::Weave:
        // For seed 1 the pixel at (2, 3) is red 95, green 202 and blue 59.
        return drawn(size, [s](int x, int y) {
            return qRgb((x * 41 + s * 13) % 256, (y * 67 + s) % 256, (x * y * 5 + s * 29) % 256);
        });
    case Variant::Plaid:
        return drawn(size, [](int x, int y) {
            return qRgb((x * 37 + y * 11) % 256, (y * 53) % 256, (x * y * 7) % 256);
        });
    case Variant::Lattice:
        // A step across moves red by 3 and a step down moves green by 5, so adjacent pixels
        // differ. Going from one seed to the next shifts red by 40 and green by 70, modulo 256.
        return drawn(size, [s](int x, int y) {
            return qRgb((x * 3 + s * 40) % 256, (y * 5 + s * 70) % 256, (x ^ y ^ s) % 256);
        });
    case Variant::Noise:
        // The Colour kind gives the three channels and the maximum of 255 that fromSamples()
        // relies on.
        return fromSamples(picture(NetpbmFixture::Kind::Colour, size, seed));
    case Variant::Photo:
        break;
    }
    return photo(size, seed);
}

// Fills the samples row by row with the channels interleaved, taking one draw per sample. Kinds
// with the same number of channels therefore see the same draws for a given size and seed,
// whatever their depth.
NetpbmFixture::Image picture(NetpbmFixture::Kind kind, QSize size, uint32_t seed)
{
    using Kind = NetpbmFixture::Kind;
    const int width = size.width();
    const int height = size.height();
    NetpbmFixture::Image image;
    image.width = width;
    image.height = height;
    image.channels = (kind == Kind::Colour || kind == Kind::Colour16) ? 3 : 1;
    switch (kind) {
    case Kind::Bitmap:
        image.maxval = 1;
        break;
    case Kind::Grey:
    case Kind::Colour:
        image.maxval = 255;
        break;
    case Kind::Grey16:
    case Kind::Colour16:
        image.maxval = 65535;
        break;
    }
    image.samples.resize(size_t(width) * size_t(height) * size_t(image.channels));
    Xorshift32 noise(seed, kNoiseSeedOffset);
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < image.channels; ++c) {
                const uint32_t r = noise.next();
                // Column x is set when the remainder reaches x. At a width of 8, column 0 is set
                // for every draw, and column 7 only when the remainder is 7, about one time in
                // eight.
                if (kind == Kind::Bitmap) {
                    // Dense on the left, sparse on the right.
                    image.samples[i++] = uint16_t((r % uint32_t(width)) >= uint32_t(x));
                    continue;
                }
                // A gradient that runs a different way in each channel, with
                // noise of about a sixteenth of the range on top.
                const int64_t span = int64_t(width) + height;
                // Each form runs from 0 to width + height - 2, which is why the scaling below
                // divides by span - 2.
                int64_t base = c == 0   ? int64_t(x) + y
                               : c == 1 ? int64_t(width - 1 - x) + y
                                        : int64_t(x) + (height - 1 - y);
                // Multiplying first keeps the precision, and 64 bits hold the product at 16 bit
                // depth. The floor of 1 avoids dividing by zero for a 1 x 1 picture. In a 4 x 3
                // picture at 8 bits, a base of 2 becomes 2 * 255 / 5 = 102.
                base = base * image.maxval / std::max<int64_t>(span - 2, 1);
                const int64_t jitter = int64_t(r % 33u) - 16;
                // The factor is 1 for a maximum of 255 and 256 for 65535, so the noise reaches 16
                // or 4096 either way.
                const int64_t value = base + jitter * (image.maxval / 256 + 1);
                // Clamped before narrowing, as a negative value would wrap round to a bright one.
                image.samples[i++] = uint16_t(std::clamp<int64_t>(value, 0, image.maxval));
            }
        }
    }
    return image;
}

} // namespace fixtures
