// Times the program's Netpbm loader against FreeImage_Load on the same large
// raw files (P6, P5 and P4, as the extraction tool writes them), alternating
// the two so that drift on a shared machine falls on both alike, and checks
// that both give the same bitmap.
//
//   bench_netpbm_load [--size WxH] [--rounds R]

#include "platform/FreeImageBitmap.h"
#include "platform/NetpbmFile.h"
#include "support/BitmapComparison.h"

#include <FreeImage.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
class Random
{
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float unit() { return float(next() >> 8) / float(1u << 24); }

private:
    uint32_t m_state;
};

// Smooth noise in 0..1 with features about `cell` pixels across.
class ValueNoise
{
public:
    ValueNoise(int width, int height, int cell, uint32_t seed)
        : m_cell(cell), m_columns(width / cell + 2), m_lattice()
    {
        Random random(seed);
        m_lattice.resize(size_t(m_columns) * size_t(height / cell + 2));
        for (float& value : m_lattice)
            value = random.unit();
    }
    float at(int x, int y) const
    {
        const int cx = x / m_cell, cy = y / m_cell;
        const float fx = smooth(float(x % m_cell) / float(m_cell));
        const float fy = smooth(float(y % m_cell) / float(m_cell));
        const float* row = m_lattice.data() + size_t(cy) * size_t(m_columns) + size_t(cx);
        const float top = row[0] + (row[1] - row[0]) * fx;
        const float bottom = row[m_columns] + (row[m_columns + 1] - row[m_columns]) * fx;
        return top + (bottom - top) * fy;
    }

private:
    static float smooth(float t) { return t * t * (3 - 2 * t); }
    int m_cell;
    int m_columns;
    std::vector<float> m_lattice;
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top row first
};

// Something like a photograph: gradients, noise at several scales, shapes
// with hard edges, and grain.
Picture photoLike(int width, int height)
{
    Picture picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    const ValueNoise noises[] = {{width, height, 512, 1},
                                 {width, height, 96, 2},
                                 {width, height, 17, 3},
                                 {width, height, 3, 4}};
    const float weights[] = {0.45f, 0.3f, 0.17f, 0.08f};
    Random grain(5);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            float texture = 0;
            for (int octave = 0; octave < 4; ++octave)
                texture += weights[octave] * noises[octave].at(x, y);
            const float gx = float(x) / float(width), gy = float(y) / float(height);
            const float channel[3] = {0.55f * texture + 0.45f * gx,
                                      0.7f * texture + 0.3f * (1 - gy),
                                      0.6f * texture + 0.4f * (gx * gy)};
            for (int c = 0; c < 3; ++c) {
                const float jitter = float(int(grain.next() % 17) - 8);
                row[x * 3 + c] = uint8_t(std::clamp(channel[c] * 255.0f + jitter, 0.0f, 255.0f));
            }
        }
    }
    Random shapes(6);
    for (int i = 0; i < 60; ++i) {
        const int cx = int(shapes.next() % uint32_t(width));
        const int cy = int(shapes.next() % uint32_t(height));
        const int radius = 20 + int(shapes.next() % uint32_t(std::max(1, width / 12)));
        const bool circle = i % 2 == 0;
        const uint8_t colour[3] = {uint8_t(shapes.next()), uint8_t(shapes.next()),
                                   uint8_t(shapes.next())};
        for (int y = std::max(0, cy - radius); y < std::min(height, cy + radius); ++y) {
            for (int x = std::max(0, cx - radius); x < std::min(width, cx + radius); ++x) {
                const int dx = x - cx, dy = y - cy;
                if (circle && dx * dx + dy * dy > radius * radius)
                    continue;
                uint8_t* pixel = picture.rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
                for (int c = 0; c < 3; ++c)
                    pixel[c] = uint8_t((pixel[c] + 3 * colour[c]) / 4);
            }
        }
    }
    return picture;
}

QByteArray encodeP6(const Picture& picture)
{
    QByteArray out = "P6\n" + QByteArray::number(picture.width) + " " +
                     QByteArray::number(picture.height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(picture.rgb.data()), qsizetype(picture.rgb.size()));
    return out;
}

uint8_t luma(const uint8_t* pixel)
{
    return uint8_t((pixel[0] * 77 + pixel[1] * 150 + pixel[2] * 29) >> 8);
}

QByteArray encodeP5(const Picture& picture)
{
    QByteArray out = "P5\n" + QByteArray::number(picture.width) + " " +
                     QByteArray::number(picture.height) + "\n255\n";
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    for (size_t i = 0; i < pixels; ++i)
        out.append(char(luma(&picture.rgb[i * 3])));
    return out;
}

// Thresholded against ordered dither, as a scan of a printed page would be.
QByteArray encodeP4(const Picture& picture)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    QByteArray out = "P4\n" + QByteArray::number(picture.width) + " " +
                     QByteArray::number(picture.height) + "\n";
    const int rowBytes = (picture.width + 7) / 8;
    QByteArray row(rowBytes, '\0');
    for (int y = 0; y < picture.height; ++y) {
        row.fill('\0');
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* pixel = &picture.rgb[(size_t(y) * size_t(picture.width) + x) * 3];
            if (luma(pixel) < bayer[y % 4][x % 4] * 16 + 8)
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double secondsFor(const std::function<FreeImageBitmap()>& load, FreeImageBitmap& result)
{
    QElapsedTimer timer;
    timer.start();
    result = load();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Times both loaders on one file; false when they disagree or one fails.
bool compare(const char* label, const QString& path, qint64 bytes, int rounds)
{
    // Read once untimed, so that both find the file in the page cache.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        while (!file.read(1 << 20).isEmpty()) {
        }
    }
    std::vector<double> freeImage, ours;
    for (int round = 0; round < rounds; ++round) {
        FreeImageBitmap expected, loaded;
        const auto viaFreeImage = [&] {
            freeImage.push_back(
                secondsFor([&] { return FreeImageBitmap::load(FIF_PPM, path); }, expected));
        };
        const auto viaLoader = [&] {
            ours.push_back(secondsFor([&] { return Netpbm::load(path); }, loaded));
        };
        if (round % 2) {
            viaLoader();
            viaFreeImage();
        } else {
            viaFreeImage();
            viaLoader();
        }
        const QString difference = fixtures::bitmapDifference(loaded.get(), expected.get());
        if (!difference.isEmpty()) {
            std::fprintf(stderr, "%s: the loaders disagree: %s\n", label, qPrintable(difference));
            return false;
        }
    }
    const double base = median(freeImage), mine = median(ours);
    std::printf("%s (%.1f MB): medians of %d: Netpbm::load %.4f s / FreeImage_Load %.4f s = "
                "%.3fx (target <= 0.1x); bitmaps identical\n",
                label, double(bytes) / 1e6, rounds, mine, base, mine / base);
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int width = 6000, height = 4000;
    int rounds = 3;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--size")
            std::sscanf(args[i + 1].toLatin1().constData(), "%dx%d", &width, &height);
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QElapsedTimer timer;
    timer.start();
    const Picture picture = photoLike(width, height);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {{"pdf-000.ppm", encodeP6(picture)},
                 {"pdf-001.pgm", encodeP5(picture)},
                 {"pdf-002.pbm", encodeP4(picture)}};
    for (const auto& file : files) {
        QFile out(dir.filePath(file.name));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size())
            return 1;
    }
    std::printf("%d x %d P6, P5 and P4 files written in %.1f s\n", width, height,
                double(timer.elapsed()) / 1000);

    const char* labels[] = {"P6", "P5", "P4"};
    for (int i = 0; i < 3; ++i) {
        const QString label = QStringLiteral("%1 %2 x %3").arg(labels[i]).arg(width).arg(height);
        if (!compare(qPrintable(label), dir.filePath(files[i].name), files[i].bytes.size(), rounds))
            return 1;
    }
    return 0;
}
