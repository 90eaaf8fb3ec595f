// What a repaint of the image view costs, against one decode of the image
// it shows, measured in the same run: a scroll step of a 6000 x 4000 image
// and a step to the next image, in a folder of 500 entries. Once with the
// pdfimages tool's own PPM files and once with BMP, the format FreeImage
// decodes fastest and so the hardest baseline to stay under. Then the same
// scroll step in a folder of 50,000 entries, against the one of 500.
//
//   bench_view_repaint [--benchmark_min_time=...] [--benchmark_repetitions=N]
//
// Prints Google Benchmark's table, then the ratios of the medians and of the
// minima over the repetitions.

#include "BenchSupport.h"
#include "BenchView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
constexpr int kWidth = bench::kPictureWidth;
constexpr int kHeight = bench::kPictureHeight;
constexpr int kEntries = 500;
constexpr int kManyEntries = 50000;

const std::string kDecode = "decode";
const std::string kScrollStep = "scroll_step_repaint";
const std::string kNextImage = "next_image_repaint";
const char* const kExtensions[] = {"ppm", "bmp"};
const std::string kManySuffix = "/ppm-50000";

struct Fixture
{
    QTemporaryDir folder;
    std::unique_ptr<bench::ShownView> shown;
    QString extension;

    QString picture() const { return folder.filePath(bench::entryName(0, extension)); }

    // A folder of one real picture and links to it; with `linkTo`, links
    // to that picture alone.
    bool setUp(const QString& ext, int entries, const QString& linkTo = QString())
    {
        extension = ext;
        if (!folder.isValid())
            return false;
        const bool made = linkTo.isEmpty()
                              ? bench::writeFolder(folder.path(), extension, entries)
                              : bench::linkEntries(folder.path(), linkTo, extension, 0, entries);
        if (!made || !bench::waitUntilStill(folder.path()))
            return false;
        shown = std::make_unique<bench::ShownView>(folder.path(), entries / 2);
        return shown->view->horizontalScrollBar()->isVisible() && shown->counter.paints() > 0;
    }
};

void decode(benchmark::State& state, Fixture* fixture)
{
    const QString path = fixture->picture();
    for (auto _ : state) {
        const ImageDecoder::Result decoded = bench::decodeAsView(path);
        if (decoded.image.isNull())
            state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(decoded.image.size());
    }
}

// One line step of the horizontal bar, back and forth, and the repaint of
// the strip it uncovers.
void scrollStep(benchmark::State& state, Fixture* fixture)
{
    QScrollBar* bar = fixture->shown->view->horizontalScrollBar();
    bool forward = true;
    const int paintsBefore = fixture->shown->counter.paints();
    for (auto _ : state) {
        bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd
                                   : QAbstractSlider::SliderSingleStepSub);
        forward = !forward;
        QCoreApplication::processEvents();
    }
    if (fixture->shown->counter.paints() - paintsBefore < state.iterations())
        state.SkipWithError("a scroll step did not repaint");
}

// Next and previous in turn, so that every step shows another file.
void nextImage(benchmark::State& state, Fixture* fixture)
{
    COrvaneView& view = *fixture->shown->view;
    bool forward = true;
    const int paintsBefore = fixture->shown->counter.paints();
    for (auto _ : state) {
        if (forward)
            view.OnNextImage();
        else
            view.OnPrevImage();
        forward = !forward;
        QCoreApplication::processEvents();
    }
    if (fixture->shown->counter.paints() - paintsBefore < state.iterations())
        state.SkipWithError("a step did not repaint");
}

// The time of one iteration of each benchmark: the median and the minimum
// over the repetitions (--benchmark_repetitions), from the aggregates when
// there are repetitions, so that the spread lines (stddev, cv) that come
// after them are never taken for a time.
struct Timing
{
    std::vector<double> repetitions;
    double median = -1;
    double min = -1;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, Timing> timings;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const double perIteration =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            Timing& timing = timings[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration)
                timing.repetitions.push_back(perIteration);
            else if (run.aggregate_name == "median")
                timing.median = perIteration;
            else if (run.aggregate_name == "min")
                timing.min = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median and the minimum of one benchmark, or -1 when it did not run.
    std::pair<double, double> time(const std::string& name) const
    {
        const auto found = timings.find(name);
        if (found == timings.end())
            return {-1, -1};
        const Timing& timing = found->second;
        const std::vector<double>& all = timing.repetitions;
        const double median = timing.median >= 0 ? timing.median
                              : all.empty()      ? -1
                                                 : bench::median(all);
        const double min = timing.min >= 0 ? timing.min
                           : all.empty()   ? -1
                                           : *std::min_element(all.begin(), all.end());
        return {median, min};
    }
};

// Adds the minimum to the aggregates of the repetitions.
benchmark::internal::Benchmark* withMinimum(benchmark::internal::Benchmark* benchmark)
{
    return benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    });
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<std::unique_ptr<Fixture>> folders;
    for (const char* extension : kExtensions) {
        auto fixture = std::make_unique<Fixture>();
        if (!fixture->setUp(QString::fromLatin1(extension), kEntries)) {
            std::fprintf(stderr, "could not set up the %s folder of %d entries\n", extension,
                         kEntries);
            return 1;
        }
        const std::string suffix = std::string("/") + extension;
        // A decode takes long enough that a few runs of it suffice.
        withMinimum(benchmark::RegisterBenchmark((kDecode + suffix).c_str(), decode, fixture.get()))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        withMinimum(
            benchmark::RegisterBenchmark((kScrollStep + suffix).c_str(), scrollStep, fixture.get()))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        withMinimum(
            benchmark::RegisterBenchmark((kNextImage + suffix).c_str(), nextImage, fixture.get()))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(4);
        folders.push_back(std::move(fixture));
    }
    // Its entries link to the picture of the PPM folder.
    const auto ppm = std::find_if(folders.begin(), folders.end(), [](const auto& folder) {
        return folder->extension == QLatin1String("ppm");
    });
    auto many = std::make_unique<Fixture>();
    if (ppm == folders.end() ||
        !many->setUp(QStringLiteral("ppm"), kManyEntries, (*ppm)->picture())) {
        std::fprintf(stderr, "could not set up the ppm folder of %d entries\n", kManyEntries);
        return 1;
    }
    withMinimum(
        benchmark::RegisterBenchmark((kScrollStep + kManySuffix).c_str(), scrollStep, many.get()))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    folders.push_back(std::move(many));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&reporter](const std::string& name) { return reporter.time(name); };
    int status = 0;
    for (const char* extension : kExtensions) {
        const std::string suffix = std::string("/") + extension;
        const auto [decodeTime, decodeMin] = time(kDecode + suffix);
        const auto [scrollTime, scrollMin] = time(kScrollStep + suffix);
        const auto [nextTime, nextMin] = time(kNextImage + suffix);
        if (decodeTime <= 0 || scrollTime < 0 || nextTime < 0) {
            std::fprintf(stderr, "%s: a benchmark did not run\n", extension);
            status = 1;
            continue;
        }
        std::printf("\n%s, %d x %d, %d entries: one decode %.1f ms (median; min %.1f ms)\n",
                    extension, kWidth, kHeight, kEntries, decodeTime * 1000, decodeMin * 1000);
        std::printf("  scroll-step repaint: %.2f %% of one decode, of the minima %.2f %% (target "
                    "under 5 %%)\n",
                    100 * scrollTime / decodeTime, 100 * scrollMin / decodeMin);
        std::printf("  next-image step: %.3f x one decode, of the minima %.3f x (target at most "
                    "0.1 x)\n",
                    nextTime / decodeTime, nextMin / decodeMin);
    }
    const auto [fewScroll, fewMin] = time(kScrollStep + "/ppm");
    const auto [manyScroll, manyMin] = time(kScrollStep + kManySuffix);
    if (fewScroll <= 0 || manyScroll < 0) {
        std::fprintf(stderr, "the scroll steps of the large folder did not run\n");
        return 1;
    }
    std::printf("\nscroll step, %d entries: %.3f ms, %d entries: %.3f ms (medians)\n", kEntries,
                fewScroll * 1000, kManyEntries, manyScroll * 1000);
    std::printf("  %d against %d entries: %.2f x, of the minima %.2f x (target at most 1.5 x)\n",
                kManyEntries, kEntries, manyScroll / fewScroll, manyMin / fewMin);
    return status;
}
