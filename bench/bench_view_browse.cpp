// What a step to the next image costs once the view has decoded it in the
// background, against one decode of the same 6000 x 4000 file measured in
// the same run, for PNG, JPEG and the tool's own PPM; and how much memory
// browsing takes at its peak, counted in decoded images.
//
//   bench_view_browse
//
// The memory is measured in a child process of its own (the program runs
// itself with --memory FOLDER), so that writing the pictures does
// not count.

#include "BenchSupport.h"
#include "BenchView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
constexpr int kWidth = bench::kPictureWidth;
constexpr int kHeight = bench::kPictureHeight;
constexpr qint64 kDecodedBytes = qint64(kWidth) * kHeight * 3;
constexpr int kEntries = 8;
constexpr int kDecodeRuns = 3;
const char* const kExtensions[] = {"png", "jpeg", "ppm"};

using bench::median;

struct Browser : bench::ShownView
{
    using ShownView::ShownView;

    // Lets the shown picture's decode, the repaint it asks for and the
    // decodes of the neighbours that repaint finds all finish.
    void settle()
    {
        view->waitForNeighbours();
        QCoreApplication::processEvents();
        view->waitForNeighbours();
    }

    // The time of one Next and the repaint it asks for, in seconds, or -1
    // when no repaint came or it drew no picture but the loading note.
    double timedNext()
    {
        const int before = counter.paints();
        QElapsedTimer timer;
        timer.start();
        view->OnNextImage();
        QCoreApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        return counter.paints() > before && !view->isLoading() ? seconds : -1;
    }
};

double decodeSeconds(const QString& folder, const QString& extension)
{
    const QString path = QDir(folder).filePath(bench::entryName(0, extension));
    std::vector<double> runs;
    for (int i = 0; i < kDecodeRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ImageDecoder::Result decoded = bench::decodeAsView(path);
        runs.push_back(timer.nsecsElapsed() / 1e9);
        if (decoded.image.isNull())
            return -1;
    }
    return median(runs);
}

// Child: browses the whole folder forward and back, letting the
// background decodes finish at every step, and prints the peak memory
// above what it held before the first image, in decoded images.
int measureMemory(const QString& folder)
{
    // Index 0 shows nothing, so nothing is decoded yet.
    Browser browser(folder, 0);
    if (!bench::resetPeakResident())
        return 1;
    const long baseKb = bench::statusKiB("VmRSS");
    int mostHeld = 0;
    for (int step = 0; step < 2 * kEntries; ++step) {
        if (step < kEntries)
            browser.view->OnNextImage();
        else
            browser.view->OnPrevImage();
        QCoreApplication::processEvents();
        browser.view->waitForNeighbours();
        mostHeld = std::max(mostHeld, browser.view->heldImages());
    }
    const long peakKb = bench::peakResidentKiB();
    if (baseKb < 0 || peakKb < 0)
        return 1;
    std::printf("%.2f %d\n", double(peakKb - baseKb) * 1024 / double(kDecodedBytes), mostHeld);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--memory"))
        return measureMemory(arguments[2]);

    int status = 0;
    for (const char* ext : kExtensions) {
        const QString extension = QString::fromLatin1(ext);
        QTemporaryDir folder;
        if (!folder.isValid() || !bench::writeFolder(folder.path(), extension, kEntries)) {
            std::fprintf(stderr, "%s: could not write the pictures\n", ext);
            return 1;
        }
        const double decode = decodeSeconds(folder.path(), extension);

        std::vector<double> steps;
        {
            Browser browser(folder.path(), 1);
            for (int i = 1; i < kEntries; ++i) {
                browser.settle();
                const double step = browser.timedNext();
                if (step < 0) {
                    std::fprintf(stderr, "%s: a step did not repaint the picture\n", ext);
                    return 1;
                }
                steps.push_back(step);
            }
        }

        const std::optional<QByteArray> output =
            bench::runSelf({QStringLiteral("--memory"), folder.path()});
        const QList<QByteArray> memory =
            output ? output->trimmed().split(' ') : QList<QByteArray>();
        if (decode <= 0 || memory.size() != 2) {
            std::fprintf(stderr, "%s: a measurement failed\n", ext);
            status = 1;
            continue;
        }
        const double nextStep = median(steps);
        std::printf("%s, %d x %d: one decode %.1f ms, a step to the decoded next image %.2f ms\n",
                    ext, kWidth, kHeight, decode * 1000, nextStep * 1000);
        std::printf("  next image, neighbour decoded ahead: %.3f x one decode (target at most "
                    "0.1 x)\n",
                    nextStep / decode);
        std::printf("  peak memory while browsing: %s decoded images, at most %s held (target at "
                    "most 3)\n",
                    memory[0].constData(), memory[1].constData());
    }
    return status;
}
