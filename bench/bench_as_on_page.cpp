// What saving pictures as their pages show them costs, with the program's
// extraction job as it runs (the tool over chunks of the pages, a copy per
// core), against the same job with the choice off, in one run:
//
// - photos: six photo-like 2400 x 1800 pictures on pages 1 to 3, to PNG;
// - pages: a 60-page PDF, one photo-like 1200 x 900 picture a page, every
//   page to PNG;
// - huge: one 12000 x 9000 picture to PNG, upright on its page and on a
//   page turned a quarter: the peak memory of the run, the tool's and the
//   pass's buffers included, against the picture's own decoded size.
//
// The pictures of the first two stand upright on their pages, as most do,
// and keep the conversion a batch of rows at a time with the resolution
// written in; the content walk and the tool's list run beside the tool.
// Every run is a child process of its own, so that its peak resident size
// is its own; the modes of a section take turns, rotated each round, so
// that drift on a shared machine falls on all alike. Minimum and median of
// the rounds.
//
//   bench_as_on_page [--rounds R] [--only photos|pages|huge]

#include "BenchSupport.h"
#include "engine/ExtractionJob.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <vector>

namespace {
const QString kToolDirectory = QFileInfo(QStringLiteral(ORVANE_PDFIMAGES)).absolutePath();

struct Mode
{
    const char* section;
    const char* name;
    const char* pdf; // the file name in the work folder
    bool asOnPage;
};

const Mode kModes[] = {
    {"photos", "photos-off", "photos.pdf", false},
    {"photos", "photos-on", "photos.pdf", true},
    {"pages", "pages-off", "pages.pdf", false},
    {"pages", "pages-on", "pages.pdf", true},
    {"huge", "huge-off", "huge.pdf", false},
    {"huge", "huge-upright-on", "huge.pdf", true},
    {"huge", "huge-turned-on", "huge-turned.pdf", true},
};

const Mode* modeNamed(const QString& name)
{
    for (const Mode& mode : kModes) {
        if (name == QLatin1String(mode.name))
            return &mode;
    }
    return nullptr;
}

// The child: one extraction of every page into a fresh folder; prints its
// wall time in seconds and its peak resident size in KiB.
int runMode(const Mode& mode, const QString& work)
{
    QTemporaryDir output(QDir(work).filePath(QStringLiteral("run-XXXXXX")));
    if (!output.isValid())
        return 1;
    ExtractionRequest request;
    request.pdfPath = QDir(work).filePath(QString::fromLatin1(mode.pdf));
    request.outputFolder = output.path();
    request.type = OutputType::Png;
    request.options.pages = ExtractionOptions::Pages::All;
    request.options.asOnPage = mode.asOnPage;
    request.toolDirectory = kToolDirectory;
    QElapsedTimer timer;
    timer.start();
    ExtractionJob job(request);
    QEventLoop loop;
    QObject::connect(&job, &ExtractionJob::finished, &loop, &QEventLoop::quit);
    job.start();
    if (!job.isFinished())
        loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const ExtractionOutcome& outcome = job.outcome();
    if (outcome.conversion.failures.size() > 0 || outcome.conversion.converted == 0)
        return 1;
    std::printf("%.6f %ld\n", seconds, bench::peakResidentKiB());
    return 0;
}

bool writePdfs(const QString& work, const QStringList& sections)
{
    if (sections.contains(QStringLiteral("photos"))) {
        fixtures::PdfFixture photos(3);
        for (int i = 0; i < 6; ++i)
            photos.addImage(
                1 + i / 2,
                fixtures::picture(fixtures::Variant::Photo, QSize(2400, 1800), uint32_t(i + 1)),
                fixtures::PdfFixture::ColorSpace::Rgb8, fixtures::PdfFixture::Encoding::Flate);
        if (!photos.writeTo(QDir(work).filePath(QStringLiteral("photos.pdf"))))
            return false;
    }
    if (sections.contains(QStringLiteral("pages"))) {
        fixtures::PdfFixture pages(60);
        for (int page = 1; page <= 60; ++page)
            pages.addImage(
                page, fixtures::picture(fixtures::Variant::Photo, QSize(1200, 900), uint32_t(page)),
                fixtures::PdfFixture::ColorSpace::Rgb8, fixtures::PdfFixture::Encoding::Flate);
        if (!pages.writeTo(QDir(work).filePath(QStringLiteral("pages.pdf"))))
            return false;
    }
    if (sections.contains(QStringLiteral("huge"))) {
        fixtures::PdfFixture huge(1);
        huge.addImage(1, fixtures::picture(fixtures::Variant::Noise, QSize(12000, 9000), 7),
                      fixtures::PdfFixture::ColorSpace::Rgb8,
                      fixtures::PdfFixture::Encoding::Flate);
        const QString upright = QDir(work).filePath(QStringLiteral("huge.pdf"));
        if (!huge.writeTo(upright))
            return false;
        // The same page turned a quarter by qpdf, the stream as it is.
        if (QProcess::execute(QStringLiteral("qpdf"),
                              {QStringLiteral("--rotate=+90"), upright,
                               QDir(work).filePath(QStringLiteral("huge-turned.pdf"))}) != 0)
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const int modeAt = int(arguments.indexOf(QStringLiteral("--mode")));
    if (modeAt > 0 && modeAt + 2 < arguments.size()) {
        const Mode* mode = modeNamed(arguments[modeAt + 1]);
        return mode ? runMode(*mode, arguments[modeAt + 2]) : 2;
    }
    int rounds = 3;
    QStringList sections{QStringLiteral("photos"), QStringLiteral("pages"), QStringLiteral("huge")};
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--rounds"))
            rounds = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--only"))
            sections = QStringList{arguments[i + 1]};
    }

    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    QElapsedTimer made;
    made.start();
    if (!writePdfs(work.path(), sections)) {
        std::fprintf(stderr, "the PDFs could not be written\n");
        return 1;
    }
    std::printf("PDFs made in %.1f s; %d cores; %d rounds\n", double(made.elapsed()) / 1000,
                QThread::idealThreadCount(), rounds);
    std::fflush(stdout);

    std::map<QString, std::vector<double>> wall;
    std::map<QString, long> peakKiB;
    for (const QString& section : sections) {
        std::vector<const Mode*> modes;
        for (const Mode& mode : kModes) {
            if (section == QLatin1String(mode.section))
                modes.push_back(&mode);
        }
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = 0; i < modes.size(); ++i) {
                const Mode& mode = *modes[(i + size_t(round)) % modes.size()];
                const std::optional<QByteArray> printed = bench::runSelf(
                    {QStringLiteral("--mode"), QString::fromLatin1(mode.name), work.path()});
                if (!printed) {
                    std::fprintf(stderr, "%s failed\n", mode.name);
                    return 1;
                }
                const QList<QByteArray> fields = printed->trimmed().split(' ');
                wall[QString::fromLatin1(mode.name)].push_back(fields.value(0).toDouble());
                long& peak = peakKiB[QString::fromLatin1(mode.name)];
                peak = std::max(peak, fields.value(1).toLong());
            }
        }
    }

    const auto minOf = [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    };
    std::printf("\n%-18s %10s %10s %12s\n", "mode", "min s", "median s", "peak MiB");
    for (const Mode& mode : kModes) {
        const auto it = wall.find(QString::fromLatin1(mode.name));
        if (it == wall.end())
            continue;
        std::printf("%-18s %10.3f %10.3f %12.1f\n", mode.name, minOf(it->second),
                    bench::median(it->second), double(peakKiB[it->first]) / 1024);
    }
    const auto ratio = [&](const char* on, const char* off) {
        const auto a = wall.find(QString::fromLatin1(on));
        const auto b = wall.find(QString::fromLatin1(off));
        if (a == wall.end() || b == wall.end())
            return;
        std::printf("%s / %s: %.2f (min), %.2f (median)\n", on, off,
                    minOf(a->second) / minOf(b->second),
                    bench::median(a->second) / bench::median(b->second));
    };
    std::printf("\n");
    ratio("photos-on", "photos-off");
    ratio("pages-on", "pages-off");
    if (peakKiB.count(QStringLiteral("huge-off"))) {
        // 12000 x 9000 at 24 bits.
        const double picture = 12000.0 * 9000 * 3 / (1 << 20);
        for (const char* name : {"huge-off", "huge-upright-on", "huge-turned-on"})
            std::printf("%s peak: %.2f decoded pictures (%.0f MiB)\n", name,
                        double(peakKiB[QString::fromLatin1(name)]) / 1024 / picture,
                        double(peakKiB[QString::fromLatin1(name)]) / 1024);
    }
    return 0;
}
