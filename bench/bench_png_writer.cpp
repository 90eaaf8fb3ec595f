// Encodes the same pictures as PNG with the program's writer and with
// FreeImage's, in memory, and prints for each set of pictures the CPU time
// and the bytes of each encoder as ratios to FreeImage at the flags the
// conversion pass saves with, measured in the same round. The encoders run
// in a different order each round so that drift on a shared machine falls
// on all of them alike.
//
//   bench_png_writer [--rounds R] [--scale S] [--candidates]
//
// --candidates adds the settings the writer's own were chosen from, the
// zlib levels its stream for pictures too large to compress at once was
// chosen from, and libspng at three zlib levels.

#include "BenchSupport.h"
#include "PngSets.h"
#include "SpngCandidate.h"
#include "engine/OutputTypeInfo.h"
#include "imageio/PngEncoder.h"
#include "imageio/PngWriter.h"

#include <FreeImage.h>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

namespace {
using bench::median;

// One encoder: the bytes it puts out for the bitmap, or -1 on failure.
using Encoder = std::function<long(FIBITMAP*)>;

struct Contender
{
    QString name;
    Encoder encode;
};

long viaFreeImage(FIBITMAP* bitmap, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    long size = -1;
    if (FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, flags)) {
        BYTE* data = nullptr;
        DWORD bytes = 0;
        if (FreeImage_AcquireMemory(memory, &data, &bytes))
            size = long(bytes);
    }
    FreeImage_CloseMemory(memory);
    return size;
}

long viaWriter(FIBITMAP* bitmap, const PngWriter::Options& options)
{
    std::vector<unsigned char> file;
    const bool written = PngWriter::write(
        bitmap,
        [&file](const unsigned char* data, size_t size) {
            file.insert(file.end(), data, data + size);
            return true;
        },
        options);
    return written ? long(file.size()) : -1;
}

// The zlib stream of pictures too large to compress at once, over the
// bitmap's scan lines.
long viaStream(FIBITMAP* bitmap, const PngWriter::Options& options)
{
    long size = 0;
    const unsigned height = FreeImage_GetHeight(bitmap);
    PngWriter::Encoder encoder(
        bitmap, FreeImage_GetWidth(bitmap), height,
        [&size](const unsigned char*, size_t bytes) {
            size += long(bytes);
            return true;
        },
        options, PngWriter::Deflate::Streamed);
    if (!encoder.begin())
        return -1;
    for (unsigned y = 0; y < height; ++y) {
        if (!encoder.addRow(FreeImage_GetScanLine(bitmap, int(height - 1 - y)),
                            encoder.scanLineConversion()))
            return -1;
    }
    return encoder.finish() ? size : -1;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::vector<Contender> contenders(bool candidates)
{
    const int todaysFlags = OutputTypes::info(OutputType::Png)->saveFlags;
    std::vector<Contender> list{
        {QStringLiteral("FreeImage, today's flags"),
         [todaysFlags](FIBITMAP* b) { return viaFreeImage(b, todaysFlags); }},
        {QStringLiteral("FreeImage, PNG_Z_BEST_SPEED"),
         [](FIBITMAP* b) { return viaFreeImage(b, PNG_Z_BEST_SPEED); }},
        {QStringLiteral("writer (default options)"), [](FIBITMAP* b) { return viaWriter(b, {}); }},
        {QStringLiteral("writer's stream (default options)"),
         [](FIBITMAP* b) { return viaStream(b, {}); }},
    };
    if (!candidates)
        return list;
    list.push_back({QStringLiteral("FreeImage, PNG_Z_BEST_COMPRESSION"),
                    [](FIBITMAP* b) { return viaFreeImage(b, PNG_Z_BEST_COMPRESSION); }});
    for (const int level : {1, 3, 6}) {
        list.push_back({QStringLiteral("libspng, zlib level %1, all filters").arg(level),
                        [level](FIBITMAP* b) { return encodeWithSpng(b, level); }});
    }
    for (const int level : {3, 4, 6, 7}) {
        PngWriter::Options options;
        options.streamLevel = options.packedStreamLevel = level;
        list.push_back({QStringLiteral("writer's stream, zlib level %1").arg(level),
                        [options](FIBITMAP* b) { return viaStream(b, options); }});
    }
    const std::pair<const char*, PngWriter::RowFilter> filters[] = {
        {"minimum sum", PngWriter::RowFilter::MinimumSum},
        {"Up", PngWriter::RowFilter::Up},
        {"none", PngWriter::RowFilter::None}};
    for (const auto& [name, filter] : filters) {
        for (const int level : {3, 4, 5, 6}) {
            const PngWriter::Options options{level, filter, level, filter};
            list.push_back({QStringLiteral("writer, level %1, %2").arg(level).arg(name),
                            [options](FIBITMAP* b) { return viaWriter(b, options); }});
        }
    }
    return list;
}
} // namespace

int main(int argc, char** argv)
{
    // The flat art and the scanned pages are drawn with text, which needs
    // the fonts of a GUI application, though no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 5;
    double scale = 1;
    bool candidates = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == "--scale" && i + 1 < args.size())
            scale = args[++i].toDouble();
        else if (args[i] == "--candidates")
            candidates = true;
    }
    QTemporaryDir folder;
    const std::vector<pngsets::Set> sets = pngsets::make(folder.path(), scale);
    if (!folder.isValid() || sets.empty()) {
        std::fprintf(stderr, "the pictures could not be made\n");
        return 1;
    }
    const std::vector<Contender> list = contenders(candidates);

    for (const pngsets::Set& set : sets) {
        // Per contender: the CPU ratio of each round, and the bytes.
        std::map<int, std::vector<double>> cpuRatios;
        std::map<int, long> bytes;
        for (int round = 0; round < rounds; ++round) {
            std::vector<double> seconds(list.size());
            for (size_t k = 0; k < list.size(); ++k) {
                // Rotated each round: no contender always runs first.
                const size_t c = (k + size_t(round)) % list.size();
                const double start = threadCpuSeconds();
                long total = 0;
                for (const FreeImageBitmap& bitmap : set.bitmaps) {
                    const long size = list[c].encode(bitmap.get());
                    if (size < 0) {
                        std::fprintf(stderr, "%s failed on %s\n", qPrintable(list[c].name),
                                     qPrintable(set.name));
                        return 1;
                    }
                    total += size;
                }
                seconds[c] = threadCpuSeconds() - start;
                bytes[int(c)] = total;
            }
            for (size_t c = 0; c < list.size(); ++c)
                cpuRatios[int(c)].push_back(seconds[c] / seconds[0]);
            std::printf("  %s round %d: FreeImage at today's flags %.3f s cpu\n",
                        qPrintable(set.name), round + 1, seconds[0]);
            std::fflush(stdout);
        }
        std::printf("%s (%zu pictures), over %d rounds, against FreeImage at today's flags "
                    "(%ld bytes):\n",
                    qPrintable(set.name), set.bitmaps.size(), rounds, bytes[0]);
        for (size_t c = 1; c < list.size(); ++c) {
            const std::vector<double>& ratios = cpuRatios[int(c)];
            std::printf("  %-40s cpu min %.3f median %.3f   bytes %.4f\n", qPrintable(list[c].name),
                        *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                        double(bytes[int(c)]) / double(bytes[0]));
        }
        std::fflush(stdout);
    }
    return 0;
}
