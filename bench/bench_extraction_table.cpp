// The extraction's figures against the tools beside it and against the
// pass as it was before it went by rows, each in one run:
//
// - photos: six photo-like 2400 x 1800 pictures on pages 1 to 3. PNG, in
//   wall time, the program's extraction job (the pass behind the tool) and
//   the tool then the pass, against "pdfimages -png" and "mutool extract"; its bytes against
//   FreeImage's PNG writer at its default level 6; JPEG, in CPU time (tool and pass, and the pass
//   alone), against the whole-picture pass (the picture loaded whole, its 24-bit copy, and
//   FreeImage's JPEG writer), a copy of which is kept here.
// - pages: a 60-page PDF, one photo-like 1200 x 900 picture a page, every
//   page to PNG ("-f 1 -l 60"), in wall time, the job over chunks of the
//   pages (a copy of pdfimages per core, as the program runs long ranges),
//   the job behind one copy, and one copy then the pass, against one
//   "pdfimages -png" run over the same pages.
// - huge: one 12000 x 9000 photo-like tool file to PNG, the pass alone: its
//   peak memory above what the process held before it, its wall time and
//   its bytes, against the whole-picture pass (the picture loaded whole and
//   saved by FreeImage's writer, as such a picture was).
//
// Every run is a child process of its own, so that its CPU time, its peak
// resident size and its children are its own; the modes of a section take
// turns, rotated each round, so that drift on a shared machine falls on all
// alike. Minimum and median of the rounds.
//
//   bench_extraction_table [--rounds R] [--only photos|pages|huge]

#include "BenchSupport.h"
#include "engine/ConversionPass.h"
#include "engine/ConvertIntermediates.h"
#include "engine/ExtractionJob.h"
#include "engine/OutputTypeInfo.h"
#include "engine/StagedToolRun.h"
#include "engine/ToolFiles.h"
#include "imageio/FreeImageBitmap.h"
#include "imageio/NetpbmFile.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"
#include "system/ChildProcess.h"
#include "system/FileFinder.h"
#include "system/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {
const QString kPdfimages = QStringLiteral(ORVANE_PDFIMAGES);
const QString kMutool = QStringLiteral("mutool");

using bench::median;

enum class Tool
{
    Netpbm,   // pdfimages writing the Netpbm files the pass converts
    Png,      // pdfimages -png
    Mutool,   // mutool extract, which writes PNG itself
    Prepared, // the tool file is copied in beforehand, untimed
    Job,      // the program's extraction job runs pdfimages itself
    Chunked,  // the same over chunks of the pages, a copy of pdfimages per core
};

enum class Pass
{
    None,
    Now,        // the program's pass
    Whole,      // the whole-picture pass, kept below
    FreeImage6, // the whole picture through FreeImage's own PNG writer
    Job,        // the program's extraction job: each file converted as the
                // tool finishes it, the rest after the tool
};

struct Mode
{
    const char* section;
    const char* name;
    Tool tool;
    Pass pass;
    OutputType type;
};

const Mode kModes[] = {
    {"photos", "png-job", Tool::Job, Pass::Job, OutputType::Png},
    {"photos", "png-now", Tool::Netpbm, Pass::Now, OutputType::Png},
    {"photos", "png-pdfimages", Tool::Png, Pass::None, OutputType::Png},
    {"photos", "png-mutool", Tool::Mutool, Pass::None, OutputType::Png},
    {"photos", "png-freeimage6", Tool::Netpbm, Pass::FreeImage6, OutputType::Png},
    {"photos", "jpeg-now", Tool::Netpbm, Pass::Now, OutputType::Jpg},
    {"photos", "jpeg-whole", Tool::Netpbm, Pass::Whole, OutputType::Jpg},
    {"pages", "all-chunked", Tool::Chunked, Pass::Job, OutputType::Png},
    {"pages", "all-job", Tool::Job, Pass::Job, OutputType::Png},
    {"pages", "all-now", Tool::Netpbm, Pass::Now, OutputType::Png},
    {"pages", "all-pdfimages", Tool::Png, Pass::None, OutputType::Png},
    {"huge", "huge-now", Tool::Prepared, Pass::Now, OutputType::Png},
    {"huge", "huge-whole", Tool::Prepared, Pass::Whole, OutputType::Png},
};

const Mode* modeNamed(const QString& name)
{
    for (const Mode& mode : kModes) {
        if (name == QLatin1String(mode.name))
            return &mode;
    }
    return nullptr;
}

QString outputPathOf(const OutputTypeInfo& type, const FoundFile& file, const QString& folder)
{
    return QDir(folder).filePath(file.title + QString::fromLatin1(type.extension));
}

// The pass as it was before it went by rows, one file after another: the
// picture loaded whole by the Netpbm reader, its 24-bit copy for JPEG
// where it has fewer bits, and
// the bitmap's save (the program's PNG writer up to 64 MiB of rows,
// FreeImage's writers otherwise). With FreeImage6, FreeImage's PNG writer
// at the pass's flags, its default level 6, for every picture.
bool wholePass(const OutputTypeInfo& type, const QString& folder, bool freeImage6)
{
    for (const FoundFile& file : FileFinder::find(folder, QStringLiteral("pdf-*.p*"))) {
        const Expected<FreeImageBitmap> loaded = Netpbm::load(file.path);
        if (!loaded)
            return false;
        const QString output = outputPathOf(type, file, folder);
        bool saved = false;
        if (freeImage6) {
            saved = FreeImage_Save(FIF_PNG, loaded->get(), Paths::toNative(output).constData(),
                                   type.saveFlags) != FALSE;
        } else if (type.convertTo24Bits && loaded->bitsPerPixel() != 24) {
            const FreeImageBitmap copy = loaded->convertTo24Bits();
            saved = copy && copy.saveReplacing(type.format, output, type.saveFlags).hasValue();
        } else {
            saved = loaded->saveReplacing(type.format, output, type.saveFlags).hasValue();
        }
        if (!saved || !QFile::remove(file.path))
            return false;
    }
    return true;
}

// The extraction as the program runs it: pdfimages started, writing into a
// staging folder whose files move in as they are finished, and the job
// converting behind it.
bool runJob(const Mode& mode, const QString& pdf, const QString& folder, int lastPage)
{
    const ToolFiles::FolderState before = ToolFiles::in(folder);
    const auto arguments = [&pdf](const ToolChunks::PageRange& pages, const QString& root) {
        return QStringList{
            "-f", QString::number(pages.first), "-l", QString::number(pages.last), pdf, root};
    };
    QList<ToolChunks::PageRange> chunks{{1, lastPage}};
    int copies = 1;
    if (mode.tool == Tool::Chunked) {
        copies = QThread::idealThreadCount();
        chunks = ToolChunks::plan(1, lastPage, lastPage, copies);
        if (chunks.isEmpty())
            return false;
    }
    StagedToolRun run(kPdfimages, arguments, folder, chunks, false, copies);
    if (!run.start())
        return false;
    ExtractionJob job(run, mode.type, folder, before);
    QEventLoop loop;
    QObject::connect(&job, &ExtractionJob::finished, &loop, &QEventLoop::quit);
    job.start();
    if (!job.isFinished())
        loop.exec();
    const ExtractionOutcome& outcome = job.outcome();
    return outcome.tool.process.kind == ChildProcess::Outcome::Exited &&
           outcome.tool.process.exitCode == 0 && outcome.conversion.failures.isEmpty();
}

bool runPass(const Mode& mode, const QString& folder)
{
    const OutputTypeInfo& type = *OutputTypes::info(mode.type);
    switch (mode.pass) {
    case Pass::None:
        return true;
    case Pass::Now:
        ConvertIntermediates(mode.type, folder);
        return true;
    case Pass::Whole:
        return wholePass(type, folder, false);
    case Pass::FreeImage6:
        return wholePass(type, folder, true);
    case Pass::Job:
        // The warm-up's pass; the measured one runs with the tool.
        ConvertIntermediates(mode.type, folder);
        return true;
    }
    return false;
}

// So that the figures are the pictures' own.
bool warmUp(const Mode& mode, const QString& folder)
{
    return bench::prepareWarmUp(folder) && runPass(mode, folder);
}

struct Measurement
{
    double wall = 0; // tool and pass
    double cpu = 0;  // tool and pass
    double passCpu = 0;
    long peakKiB = 0; // of the pass, above what the process held before it
    long bytes = 0;   // of every file written
    int files = 0;
};

// Runs a tool to its end; what it prints would mix with the figures this
// child prints, so its output goes nowhere.
bool execute(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

bool runTool(const Mode& mode, const QString& input, const QString& work, int lastPage)
{
    const QStringList pages{"-f", "1", "-l", QString::number(lastPage)};
    switch (mode.tool) {
    case Tool::Netpbm:
        return execute(kPdfimages, pages + QStringList{input, work + "/pdf"});
    case Tool::Png:
        return execute(kPdfimages, QStringList{"-png"} + pages + QStringList{input, work + "/pdf"});
    case Tool::Mutool:
        // It writes into the current folder, every image of the document.
        return execute(kMutool, {"extract", input});
    case Tool::Prepared:
    case Tool::Job:
    case Tool::Chunked:
        return true;
    }
    return false;
}

int runChild(const Mode& mode, const QString& input, const QString& work, int lastPage)
{
    namespace fs = std::filesystem;
    fs::remove_all(Paths::toFilesystem(work));
    if (!warmUp(mode, QDir(work).filePath("warm-up")))
        return 1;
    fs::remove_all(Paths::toFilesystem(work));
    if (!QDir().mkpath(work) || !QDir::setCurrent(work))
        return 1;
    if (mode.tool == Tool::Prepared) {
        std::error_code error;
        fs::copy_file(Paths::toFilesystem(input),
                      Paths::toFilesystem(QDir(work).filePath("pdf-000.ppm")), error);
        if (error)
            return 1;
    }

    Measurement m;
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = bench::cpuSeconds(bench::Children::Included);
    if (!runTool(mode, input, work, lastPage))
        return 1;
    const double passCpuStart = bench::cpuSeconds(bench::Children::Included);
    const long residentBefore = bench::statusKiB("VmRSS");
    if (!bench::resetPeakResident())
        return 1;
    if (mode.pass == Pass::Job ? !runJob(mode, input, work, lastPage) : !runPass(mode, work))
        return 1;
    m.wall = double(wall.nsecsElapsed()) / 1e9;
    const double cpuEnd = bench::cpuSeconds(bench::Children::Included);
    m.cpu = cpuEnd - cpuStart;
    m.passCpu = cpuEnd - passCpuStart;
    m.peakKiB = bench::peakResidentKiB() - residentBefore;

    for (const QFileInfo& file : QDir(work).entryInfoList(QDir::Files)) {
        m.bytes += long(file.size());
        ++m.files;
    }
    QDir::setCurrent(QDir::rootPath());
    fs::remove_all(Paths::toFilesystem(work));
    std::printf("%.6f %.6f %.6f %ld %ld %d\n", m.wall, m.cpu, m.passCpu, m.peakKiB, m.bytes,
                m.files);
    return 0;
}

bool measure(const Mode& mode, const QString& input, const QString& work, int lastPage,
             Measurement& m)
{
    const std::optional<QByteArray> output = bench::runSelf(
        {"--child", QLatin1String(mode.name), input, work, QString::number(lastPage)});
    return output && std::sscanf(output->constData(), "%lf %lf %lf %ld %ld %d", &m.wall, &m.cpu,
                                 &m.passCpu, &m.peakKiB, &m.bytes, &m.files) == 6;
}

struct Figures
{
    std::map<QString, std::vector<double>> wall, cpu, passCpu, peakMiB;
    std::map<QString, long> bytes;
};

double minimum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// Runs the section's modes, rotated each round; false when a run fails or
// writes another number of files than `files`.
bool runSection(const char* section, const QString& input, const QString& work, int lastPage,
                int files, int rounds, Figures& figures)
{
    std::vector<const Mode*> modes;
    for (const Mode& mode : kModes) {
        if (qstrcmp(mode.section, section) == 0)
            modes.push_back(&mode);
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < modes.size(); ++k) {
            const Mode& mode = *modes[(k + size_t(round)) % modes.size()];
            Measurement m;
            if (!measure(mode, input, work, lastPage, m) || m.files != files) {
                std::fprintf(stderr, "%s run failed (%d files)\n", mode.name, m.files);
                return false;
            }
            const QString name = QLatin1String(mode.name);
            figures.wall[name].push_back(m.wall);
            figures.cpu[name].push_back(m.cpu);
            figures.passCpu[name].push_back(m.passCpu);
            figures.peakMiB[name].push_back(double(m.peakKiB) / 1024);
            figures.bytes[name] = m.bytes;
            std::printf("  round %d %-15s wall %7.3f s, cpu %7.3f s (pass %7.3f s), pass peak "
                        "%+8.1f MiB, %ld bytes\n",
                        round + 1, mode.name, m.wall, m.cpu, m.passCpu, double(m.peakKiB) / 1024,
                        m.bytes);
            std::fflush(stdout);
        }
    }
    return true;
}

// "name: a / b = ratio", the ratio of the minima and of the medians.
void printRatio(const char* what, std::map<QString, std::vector<double>>& values, const char* a,
                const char* b, const char* target)
{
    const std::vector<double>& x = values[QLatin1String(a)];
    const std::vector<double>& y = values[QLatin1String(b)];
    std::printf("%s: %s / %s: min %.3f / %.3f = %.3f, median %.3f / %.3f = %.3f (target %s)\n",
                what, a, b, minimum(x), minimum(y), minimum(x) / minimum(y), median(x), median(y),
                median(x) / median(y), target);
}

QString photosPdf(const QString& folder)
{
    constexpr int kImages = 6;
    constexpr int kPages = 3;
    fixtures::PdfFixture document(kPages);
    for (int i = 0; i < kImages; ++i) {
        document.addImage(
            1 + i * kPages / kImages,
            fixtures::picture(fixtures::Variant::Photo, QSize(2400, 1800), uint32_t(i + 1)),
            fixtures::PdfFixture::ColorSpace::Rgb8, fixtures::PdfFixture::Encoding::Flate);
    }
    const QString pdf = QDir(folder).filePath("photos.pdf");
    return document.writeTo(pdf) ? pdf : QString();
}

QString pagesPdf(const QString& folder, int pages)
{
    fixtures::PdfFixture document(pages);
    for (int page = 1; page <= pages; ++page) {
        document.addImage(
            page, fixtures::picture(fixtures::Variant::Photo, QSize(1200, 900), uint32_t(page)),
            fixtures::PdfFixture::ColorSpace::Rgb8, fixtures::PdfFixture::Encoding::Flate);
    }
    const QString pdf = QDir(folder).filePath("pages.pdf");
    return document.writeTo(pdf) ? pdf : QString();
}

// The tool file of one photo-like picture, written a row at a time from
// the picture.
QString hugeToolFile(const QString& folder, QSize size)
{
    const QImage picture = fixtures::picture(fixtures::Variant::Photo, size, 7);
    const QString path = QDir(folder).filePath("huge.ppm");
    QFile file(path);
    if (picture.isNull() || !file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(size.width()).arg(size.height()).toLatin1());
    QByteArray row(size.width() * 3, '\0');
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[3 * x] = char(qRed(line[x]));
            row[3 * x + 1] = char(qGreen(line[x]));
            row[3 * x + 2] = char(qBlue(line[x]));
        }
        if (file.write(row) != row.size())
            return {};
    }
    return file.flush() ? path : QString();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == "--child") {
        const Mode* mode = modeNamed(args[2]);
        return mode ? runChild(*mode, args[3], args[4], args[5].toInt()) : 1;
    }
    int rounds = 5;
    QString only;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rounds")
            rounds = args[i + 1].toInt();
        else if (args[i] == "--only")
            only = args[i + 1];
    }
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    const QString work = root.filePath("work");
    Figures figures;
    std::printf("%d rounds, order rotated; %d workers\n", rounds, ConversionPass::defaultWorkers());

    if (only.isEmpty() || only == "photos") {
        const QString pdf = photosPdf(root.path());
        std::printf("photos: six photo-like 2400 x 1800 on pages 1 to 3\n");
        std::fflush(stdout);
        if (pdf.isEmpty() || !runSection("photos", pdf, work, 3, 6, rounds, figures))
            return 1;
        printRatio("PNG extraction, wall", figures.wall, "png-job", "png-pdfimages", "<= 0.25");
        printRatio("PNG extraction, wall", figures.wall, "png-job", "png-mutool", "<= 0.8");
        printRatio("PNG extraction, wall", figures.wall, "png-now", "png-pdfimages", "-");
        printRatio("PNG extraction, wall", figures.wall, "png-now", "png-mutool", "-");
        std::printf("PNG bytes: png-now %ld / png-freeimage6 %ld = %.4f (target <= 1.01); "
                    "pdfimages -png %ld, mutool %ld\n",
                    figures.bytes["png-now"], figures.bytes["png-freeimage6"],
                    double(figures.bytes["png-now"]) / double(figures.bytes["png-freeimage6"]),
                    figures.bytes["png-pdfimages"], figures.bytes["png-mutool"]);
        printRatio("JPEG extraction, cpu (tool and pass)", figures.cpu, "jpeg-now", "jpeg-whole",
                   "<= 0.35");
        printRatio("JPEG pass alone, cpu", figures.passCpu, "jpeg-now", "jpeg-whole", "-");
        std::printf("JPEG bytes: jpeg-now %ld, jpeg-whole %ld\n", figures.bytes["jpeg-now"],
                    figures.bytes["jpeg-whole"]);
        std::fflush(stdout);
    }
    if (only.isEmpty() || only == "pages") {
        constexpr int kPages = 60;
        const QString pdf = pagesPdf(root.path(), kPages);
        std::printf("pages: %d pages, one photo-like 1200 x 900 a page, all to PNG\n", kPages);
        std::fflush(stdout);
        if (pdf.isEmpty() || !runSection("pages", pdf, work, kPages, kPages, rounds, figures))
            return 1;
        printRatio("all pages to PNG, wall", figures.wall, "all-chunked", "all-pdfimages",
                   "<= 0.2");
        printRatio("all pages to PNG, wall", figures.wall, "all-job", "all-pdfimages", "-");
        printRatio("all pages to PNG, wall", figures.wall, "all-chunked", "all-job", "-");
        printRatio("all pages to PNG, wall", figures.wall, "all-job", "all-now", "-");
        printRatio("all pages to PNG, wall", figures.wall, "all-now", "all-pdfimages", "-");
        std::fflush(stdout);
    }
    if (only.isEmpty() || only == "huge") {
        const QString file = hugeToolFile(root.path(), QSize(12000, 9000));
        std::printf("huge: one 12000 x 9000 photo-like tool file to PNG, the pass alone\n");
        std::fflush(stdout);
        if (file.isEmpty() || !runSection("huge", file, work, 1, 1, rounds, figures))
            return 1;
        const std::vector<double>& now = figures.peakMiB["huge-now"];
        const std::vector<double>& whole = figures.peakMiB["huge-whole"];
        std::printf("peak memory of the pass above the process before it: huge-now min %.1f "
                    "median %.1f MiB (target <= 64), huge-whole min %.1f median %.1f MiB\n",
                    minimum(now), median(now), minimum(whole), median(whole));
        printRatio("huge to PNG, wall", figures.wall, "huge-now", "huge-whole", "-");
        std::printf("huge PNG bytes: huge-now %ld / huge-whole (FreeImage, level 6) %ld = %.4f "
                    "(target <= 1.01)\n",
                    figures.bytes["huge-now"], figures.bytes["huge-whole"],
                    double(figures.bytes["huge-now"]) / double(figures.bytes["huge-whole"]));
    }
    return 0;
}
