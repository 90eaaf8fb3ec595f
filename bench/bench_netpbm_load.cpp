// Times the program's Netpbm loader against FreeImage_Load on the same large
// raw files (P6, P5 and P4, as the extraction tool writes them), alternating
// the two so that drift on a shared machine falls on both alike, and checks
// that both give the same bitmap. Each load gets fresh memory, and the ratio
// is taken round by round: median and minimum.
//
//   bench_netpbm_load [--size WxH] [--rounds R]

#include "BenchSupport.h"
#include "imageio/FreeImageBitmap.h"
#include "imageio/NetpbmFile.h"
#include "support/BitmapComparison.h"
#include "support/Pictures.h"

#include <FreeImage.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

namespace {
using bench::median;

// Allocations from this size on are mapped afresh and unmapped when freed:
// glibc's starting threshold, kept from rising.
constexpr int kFreshMemoryFrom = 128 * 1024;

// Qt writes Netpbm files raw, as the tool does: P6 for "PPM", P5 in grey
// for "PGM", P4 for "PBM". Empty when it could not.
QByteArray netpbmBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        return {};
    return bytes;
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
            ours.push_back(secondsFor(
                [&] {
                    Expected<FreeImageBitmap> read = Netpbm::load(path);
                    return read ? std::move(*read) : FreeImageBitmap();
                },
                loaded));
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
    // Each round against the FreeImage load of the same round.
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / freeImage[i]);
    std::printf("%s (%.1f MB), %d rounds: Netpbm::load / FreeImage_Load median %.3fx, min %.3fx "
                "(target <= 0.1x); medians %.4f s / %.4f s; bitmaps identical\n",
                label, double(bytes) / 1e6, rounds, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), median(ours), median(freeImage));
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Every load gets memory no earlier round has touched, as the pass's
    // load of a file into a new bitmap does: left to adjust its threshold,
    // glibc hands a round the block the round before freed (any bitmap
    // under 32 MiB), its pages already mapped, and the load is timed
    // without the page faults that are a good part of its cost.
    mallopt(M_MMAP_THRESHOLD, kFreshMemoryFrom);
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
    const QImage picture = fixtures::picture(fixtures::Variant::Photo, QSize(width, height), 1);
    // Thresholded against ordered dither, as a scan of a printed page would
    // be; left to the writer, the bitmap would get diffused error instead.
    const QImage dithered =
        picture.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::OrderedDither);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {{"pdf-000.ppm", netpbmBytes(picture, "PPM")},
                 {"pdf-001.pgm", netpbmBytes(picture, "PGM")},
                 {"pdf-002.pbm", netpbmBytes(dithered, "PBM")}};
    for (const auto& file : files) {
        QFile out(dir.filePath(file.name));
        if (file.bytes.isEmpty() || !out.open(QIODevice::WriteOnly) ||
            out.write(file.bytes) != file.bytes.size())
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
