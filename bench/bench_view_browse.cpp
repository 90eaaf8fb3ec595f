// What a step to the next image costs once the view has decoded it in the
// background, against one decode of the same 6000 x 4000 file measured in
// the same run, for PNG, JPEG and the tool's own PPM, at the natural size
// and fitted to the view; and how much memory browsing takes at its peak,
// counted in decoded images. Then, for the PPM: the first paint fitted to
// the view (which makes the smaller copy) and a fitted repaint against a
// paint at 100 %, and the thumbnail strip opened on a folder of 10,000
// such pictures: the time to its first thumbnail, to all those in view, and
// the decodes made.
//
//   bench_view_browse
//
// The memory is measured in a child process of its own (the program runs
// itself with --memory FOLDER), so that writing the pictures does
// not count.

#include "BenchSupport.h"
#include "BenchView.h"
#include "browsing/ThumbnailModel.h"
#include "browsing/ThumbnailStrip.h"
#include "system/FileFinder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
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
constexpr int kPaintRounds = 5;
constexpr int kStripEntries = 10000;
constexpr int kStripRounds = 3;
const char* const kExtensions[] = {"png", "jpeg", "ppm"};

using bench::median;

double minimum(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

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

// Steps through the folder from the first picture, each step once its
// neighbours are decoded; the times in seconds, or nothing when a step drew
// no picture.
std::optional<std::vector<double>> timedSteps(const QString& folder, bool fit)
{
    Browser browser(folder, 1);
    if (fit)
        browser.view->OnZoomFit();
    std::vector<double> steps;
    for (int i = 1; i < kEntries; ++i) {
        browser.settle();
        const double step = browser.timedNext();
        if (step < 0)
            return std::nullopt;
        steps.push_back(step);
    }
    return steps;
}

double timedRepaint(COrvaneView& view)
{
    QElapsedTimer timer;
    timer.start();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e9;
}

// The paint of the shown picture at 100 %, the first paint fitted to the
// view (the picture having been decoded at its natural size, it is drawn
// scaled by the painter while the worker makes the smooth copy), the time
// until that copy is drawn, and a fitted repaint with the copy, in rounds
// that alternate which comes first.
bool comparePaints(const QString& folder)
{
    Browser browser(folder, 1);
    browser.settle();
    COrvaneView& view = *browser.view;
    std::vector<double> natural, firstFit, copyReady, fitRepaint;
    for (int round = 0; round < kPaintRounds; ++round) {
        const auto paintNatural = [&] {
            timedRepaint(view);
            natural.push_back(timedRepaint(view));
        };
        const auto paintFit = [&] {
            QElapsedTimer sinceZoom;
            sinceZoom.start();
            view.OnZoomFit();
            firstFit.push_back(timedRepaint(view));
            while (view.isScaling())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            timedRepaint(view);
            copyReady.push_back(sinceZoom.nsecsElapsed() / 1e9);
            fitRepaint.push_back(timedRepaint(view));
            view.OnZoomFit(); // back to the natural size, which drops the copy
            timedRepaint(view);
        };
        if (round % 2 == 0) {
            paintNatural();
            paintFit();
        } else {
            paintFit();
            paintNatural();
        }
    }
    if (view.isLoading())
        return false;
    std::printf("ppm, %d x %d in %d x %d, %d rounds: paint at 100 %% %.2f ms (min %.2f); first "
                "fitted paint %.2f ms (min %.2f), the smooth copy drawn %.1f ms (min %.1f) after "
                "F; fitted repaint %.2f ms (min %.2f)\n",
                kWidth, kHeight, bench::kViewSize.width(), bench::kViewSize.height(), kPaintRounds,
                median(natural) * 1000, minimum(natural) * 1000, median(firstFit) * 1000,
                minimum(firstFit) * 1000, median(copyReady) * 1000, minimum(copyReady) * 1000,
                median(fitRepaint) * 1000, minimum(fitRepaint) * 1000);
    std::printf("  first fitted paint: %.2f x the paint at 100 %%; fitted repaint: %.2f x\n",
                median(firstFit) / median(natural), median(fitRepaint) / median(natural));
    return true;
}

// Opens the strip on the folder, as the main window does, and waits for
// the thumbnails in view.
bool openStrip(const QString& folder)
{
    const QList<FoundFile> listing = FileFinder::find(folder, QStringLiteral("pdf-*.*"));
    if (listing.size() != kStripEntries)
        return false;
    std::vector<double> first, all, opened;
    std::vector<double> decodes;
    for (int round = 0; round < kStripRounds; ++round) {
        ThumbnailStrip strip(QStringLiteral("strip"));
        strip.resize(bench::kViewSize.width(), 200);
        ThumbnailModel* model = strip.model();
        QElapsedTimer timer;
        timer.start();
        strip.show();
        strip.setShown(listing, 1 + round * 3000);
        strip.listView()->viewport()->repaint();
        opened.push_back(timer.nsecsElapsed() / 1e9);
        while (model->decodesMade() == 0 && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        first.push_back(timer.nsecsElapsed() / 1e9);
        model->waitForDecodes();
        strip.listView()->viewport()->repaint();
        model->waitForDecodes();
        all.push_back(timer.nsecsElapsed() / 1e9);
        decodes.push_back(model->decodesMade());
    }
    std::printf("strip on %d entries of %d x %d ppm, %d rounds: shown and laid out in %.1f ms "
                "(min %.1f), first thumbnail after %.0f ms (min %.0f), all in view after %.0f ms "
                "(min %.0f), %.0f decodes made (median)\n",
                kStripEntries, kWidth, kHeight, kStripRounds, median(opened) * 1000,
                minimum(opened) * 1000, median(first) * 1000, minimum(first) * 1000,
                median(all) * 1000, minimum(all) * 1000, median(decodes));
    return true;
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

        // Natural and fitted rounds alternate which goes first.
        std::vector<double> steps, fitSteps;
        for (int round = 0; round < 2; ++round) {
            for (const bool fit : {round == 1, round == 0}) {
                const std::optional<std::vector<double>> timed = timedSteps(folder.path(), fit);
                if (!timed) {
                    std::fprintf(stderr, "%s: a step did not repaint the picture\n", ext);
                    return 1;
                }
                (fit ? fitSteps : steps)
                    .insert((fit ? fitSteps : steps).end(), timed->begin(), timed->end());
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
        std::printf("  next image fitted to the view, neighbour decoded ahead: %.2f ms (min "
                    "%.2f), %.3f x one decode (target at most 0.15 x); %zu steps\n",
                    median(fitSteps) * 1000, minimum(fitSteps) * 1000, median(fitSteps) / decode,
                    fitSteps.size());
        std::printf("  peak memory while browsing: %s decoded images, at most %s held (target at "
                    "most 3)\n",
                    memory[0].constData(), memory[1].constData());
        if (extension == QLatin1String("ppm") && !comparePaints(folder.path())) {
            std::fprintf(stderr, "ppm: the paints did not draw the picture\n");
            status = 1;
        }
    }

    QTemporaryDir many;
    if (!many.isValid() || !bench::writeFolder(many.path(), QStringLiteral("ppm"), kStripEntries) ||
        !openStrip(many.path())) {
        std::fprintf(stderr, "strip: a measurement failed\n");
        status = 1;
    }
    return status;
}
