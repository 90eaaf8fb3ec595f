// The whole extraction of a PDF of photographs, six 2400 x 1800 pictures on
// pages 1 to 3: pdfimages, then the conversion pass.
//
// - To JPEG, in CPU time (this process's threads and the tool together),
//   against the same run with the pass as it was before it ran on workers
//   and read Netpbm files itself (FreeImage_Load, a 24-bit copy of every
//   picture, one file after another); a copy of that pass is kept here.
// - To PNG, in wall time, against pdfimages writing PNG files itself
//   ("pdfimages -png -f 1 -l 3").
// - The peak memory of each pass, in decoded pictures.
// - JPEG images kept as the PDF holds them: the same pictures as JPEG
//   streams (quality 90) in a second PDF, extracted to JPEG with the tool's
//   -j and the pass keeping them, in CPU time against today's re-encoding
//   of the same PDF (the tool decodes, the pass encodes again), and in wall
//   time against "pdfimages -j" alone.
//
// Every run is a child process of its own, so that its CPU time, its peak
// resident size and its children are its own; the modes take turns in each
// round, so that drift on a shared machine falls on all alike.
//
//   bench_extraction [--rounds R] [--size WxH] [--only kept-jpeg]

#include "BenchSupport.h"
#include "engine/ConversionPass.h"
#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "engine/ToolFiles.h"
#include "imageio/FreeImageBitmap.h"
#include "support/ImageFixtures.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"
#include "system/FileFinder.h"
#include "system/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace {
constexpr int kImages = 6;
constexpr int kPages = 3;
const QString kToolPath = QStringLiteral(ORVANE_PDFIMAGES);

using bench::median;
using bench::peakResidentKiB;

// The pass as it was: FreeImage's own reader, a 24-bit copy of every
// picture for JPEG, one file after another.
void earlierPass(const OutputTypeInfo& type, const QString& folder)
{
    for (const FoundFile& file : FileFinder::find(folder, QStringLiteral("pdf-*.p*"))) {
        const FreeImageBitmap loaded = FreeImageBitmap::load(FIF_PPM, file.name);
        if (!loaded)
            continue;
        QString outputName = file.title + QString::fromLatin1(type.extension);
        const bool inPlace = outputName.compare(file.name, Qt::CaseInsensitive) == 0;
        if (inPlace)
            outputName = file.name;
        const QString outputPath = QDir(folder).filePath(outputName);
        bool saved = false;
        if (type.convertTo24Bits) {
            const FreeImageBitmap copy = loaded.convertTo24Bits();
            saved = copy && copy.saveReplacing(type.format, outputPath, type.saveFlags).hasValue();
        } else {
            saved = loaded.saveReplacing(type.format, outputPath, type.saveFlags).hasValue();
        }
        if (saved && !inPlace)
            QFile::remove(file.path);
    }
}

struct Measurement
{
    double wall = 0;     // tool and pass
    double cpu = 0;      // tool and pass
    double passWall = 0; // the pass alone
    double passCpu = 0;
    long passPeakKiB = 0; // above what the process held before the pass
};

// The modes: which PDF, which output the tool writes and which pass
// follows.
struct Mode
{
    const char* name;
    bool toolWritesPng;
    OutputType type; // Pbm: no pass
    bool earlier;
    bool dctPdf = false;   // the PDF whose pictures are JPEG streams
    bool keepJpeg = false; // the tool's -j, and the pass keeps its JPEG files
};

const Mode kModes[] = {
    {"jpeg-earlier", false, OutputType::Jpg, true},
    {"jpeg-now", false, OutputType::Jpg, false},
    {"png-now", false, OutputType::Png, false},
    {"png-by-tool", true, OutputType::Pbm, false},
    {"dct-reencoded", false, OutputType::Jpg, false, true, false},
    {"dct-kept", false, OutputType::Jpg, false, true, true},
    {"dct-by-tool-j", false, OutputType::Pbm, false, true, true},
};

bool isKeptJpegMode(const Mode& mode)
{
    return mode.dctPdf;
}

const Mode* modeNamed(const QString& name)
{
    for (const Mode& mode : kModes) {
        if (name == QLatin1String(mode.name))
            return &mode;
    }
    return nullptr;
}

void runPass(const Mode& mode, const QString& folder)
{
    if (mode.type == OutputType::Pbm)
        return;
    if (mode.earlier) {
        earlierPass(*OutputTypes::info(mode.type), folder);
    } else if (mode.keepJpeg) {
        // As an extraction with the option on runs it.
        ConversionPass pass(mode.type, folder, ToolFiles::list(folder, true));
        ConversionChoices choices;
        choices.keepJpeg = true;
        pass.setChoices(choices);
        pass.start();
        pass.waitForFinished();
    } else {
        ConvertIntermediates(mode.type, folder);
    }
}

// So that the peak above it is the pictures' and the encoders' own.
bool warmUp(const Mode& mode, const QString& folder)
{
    if (!bench::prepareWarmUp(folder))
        return false;
    runPass(mode, folder);
    return true;
}

int runChild(const Mode& mode, const QString& pdf, const QString& work)
{
    namespace fs = std::filesystem;
    fs::remove_all(Paths::toFilesystem(work));
    if (!warmUp(mode, QDir(work).filePath("warm-up")))
        return 1;
    fs::remove_all(Paths::toFilesystem(work));
    if (!QDir().mkpath(work) || !QDir::setCurrent(work))
        return 1;

    QElapsedTimer wall;
    wall.start();
    // The tool's time is part of the extraction's: it counts once waited for.
    const double cpuStart = bench::cpuSeconds(bench::Children::Included);
    QStringList arguments{"-f", "1", "-l", "3", pdf, QDir(work).filePath("pdf")};
    if (mode.toolWritesPng)
        arguments.prepend("-png");
    if (mode.keepJpeg)
        arguments.prepend("-j");
    if (QProcess::execute(kToolPath, arguments) != 0)
        return 1;

    Measurement m;
    const double passWallStart = double(wall.nsecsElapsed()) / 1e9;
    const double passCpuStart = bench::cpuSeconds(bench::Children::Included);
    const long peakBefore = peakResidentKiB();
    runPass(mode, work);
    m.wall = double(wall.nsecsElapsed()) / 1e9;
    m.cpu = bench::cpuSeconds(bench::Children::Included) - cpuStart;
    m.passWall = m.wall - passWallStart;
    m.passCpu = bench::cpuSeconds(bench::Children::Included) - passCpuStart;
    m.passPeakKiB = peakResidentKiB() - peakBefore;

    const int written = int(QDir(work).entryList(QDir::Files).size());
    QDir::setCurrent(QDir::rootPath());
    fs::remove_all(Paths::toFilesystem(work));
    if (written != kImages)
        return 1;
    std::printf("%.6f %.6f %.6f %.6f %ld\n", m.wall, m.cpu, m.passWall, m.passCpu, m.passPeakKiB);
    return 0;
}

bool measure(const Mode& mode, const QString& pdf, const QString& work, Measurement& m)
{
    const std::optional<QByteArray> output =
        bench::runSelf({"--child", QLatin1String(mode.name), pdf, work});
    return output && std::sscanf(output->constData(), "%lf %lf %lf %lf %ld", &m.wall, &m.cpu,
                                 &m.passWall, &m.passCpu, &m.passPeakKiB) == 5;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--child") {
        const Mode* mode = modeNamed(args[2]);
        return mode ? runChild(*mode, args[3], args[4]) : 1;
    }

    int rounds = 3;
    int width = 2400, height = 1800;
    bool onlyKeptJpeg = false;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rounds")
            rounds = args[i + 1].toInt();
        else if (args[i] == "--only")
            onlyKeptJpeg = args[i + 1] == "kept-jpeg";
        else if (args[i] == "--size")
            std::sscanf(args[i + 1].toLatin1().constData(), "%dx%d", &width, &height);
    }

    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    QElapsedTimer timer;
    timer.start();
    fixtures::PdfFixture document(kPages);
    fixtures::PdfFixture dctDocument(kPages);
    for (int i = 0; i < kImages; ++i) {
        const QImage photo =
            fixtures::picture(fixtures::Variant::Photo, QSize(width, height), uint32_t(i + 1));
        document.addImage(1 + i * kPages / kImages, photo, fixtures::PdfFixture::ColorSpace::Rgb8,
                          fixtures::PdfFixture::Encoding::Flate);
        dctDocument.addJpeg(1 + i * kPages / kImages, fixtures::jpegOf(photo, false, 90),
                            photo.size(), 3);
    }
    const QString pdf = root.filePath("photos.pdf");
    const QString dctPdf = root.filePath("photos-dct.pdf");
    if (!document.writeTo(pdf) || !dctDocument.writeTo(dctPdf))
        return 1;
    std::printf("%d photo-like pictures of %d x %d on pages 1 to %d, %.1f MiB of PDF (%.1f MiB "
                "as JPEG streams), made in %.1f s; %d workers\n",
                kImages, width, height, kPages, double(QFileInfo(pdf).size()) / (1 << 20),
                double(QFileInfo(dctPdf).size()) / (1 << 20), double(timer.elapsed()) / 1000,
                ConversionPass::defaultWorkers());
    std::fflush(stdout);

    std::map<QString, std::vector<double>> wall, cpu, passWall, passCpu;
    std::map<QString, long> peakKiB;
    std::vector<const Mode*> modes;
    for (const Mode& mode : kModes) {
        if (!onlyKeptJpeg || isKeptJpegMode(mode))
            modes.push_back(&mode);
    }
    const int modeCount = int(modes.size());
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < modeCount; ++k) {
            // Each round starts one mode further on, and every other round
            // goes backwards, so that no mode always follows the same one.
            const int at = (k + round) % modeCount;
            const Mode& mode = *modes[size_t(round % 2 ? modeCount - 1 - at : at)];
            Measurement m;
            if (!measure(mode, mode.dctPdf ? dctPdf : pdf, root.filePath("work"), m)) {
                std::fprintf(stderr, "%s run failed\n", mode.name);
                return 1;
            }
            const QString name = QLatin1String(mode.name);
            wall[name].push_back(m.wall);
            cpu[name].push_back(m.cpu);
            passWall[name].push_back(m.passWall);
            passCpu[name].push_back(m.passCpu);
            peakKiB[name] = std::max(peakKiB[name], m.passPeakKiB);
            std::printf("  round %d %-12s wall %.3f s, cpu %.3f s; pass: wall %.3f s, cpu %.3f "
                        "s, peak %+ld KiB\n",
                        round + 1, mode.name, m.wall, m.cpu, m.passWall, m.passCpu, m.passPeakKiB);
            std::fflush(stdout);
        }
    }

    const auto minimum = [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    };
    std::printf("medians (minimums) of %d rounds:\n", rounds);
    std::printf(
        "kept jpeg: cpu (tool and pass) kept %.3f s (%.3f) / re-encoded %.3f s (%.3f) = "
        "%.3f (%.3f) (target <= 0.15); wall kept %.3f s (%.3f) / pdfimages -j alone "
        "%.3f s (%.3f) = %.3f (%.3f) (target <= 1.1)\n",
        median(cpu["dct-kept"]), minimum(cpu["dct-kept"]), median(cpu["dct-reencoded"]),
        minimum(cpu["dct-reencoded"]), median(cpu["dct-kept"]) / median(cpu["dct-reencoded"]),
        minimum(cpu["dct-kept"]) / minimum(cpu["dct-reencoded"]), median(wall["dct-kept"]),
        minimum(wall["dct-kept"]), median(wall["dct-by-tool-j"]), minimum(wall["dct-by-tool-j"]),
        median(wall["dct-kept"]) / median(wall["dct-by-tool-j"]),
        minimum(wall["dct-kept"]) / minimum(wall["dct-by-tool-j"]));
    std::printf("kept jpeg: cpu kept %.3f s / pdfimages -j alone %.3f s = %.3f\n",
                median(cpu["dct-kept"]), median(cpu["dct-by-tool-j"]),
                median(cpu["dct-kept"]) / median(cpu["dct-by-tool-j"]));
    if (onlyKeptJpeg)
        return 0;
    const double decodedKiB = double(width) * height * 3 / 1024;
    std::printf("jpeg: cpu (tool and pass) now %.3f s / earlier %.3f s = %.3f (target <= 0.45); "
                "pass alone %.3f s / %.3f s = %.3f; wall now %.3f s / earlier %.3f s = %.3f\n",
                median(cpu["jpeg-now"]), median(cpu["jpeg-earlier"]),
                median(cpu["jpeg-now"]) / median(cpu["jpeg-earlier"]), median(passCpu["jpeg-now"]),
                median(passCpu["jpeg-earlier"]),
                median(passCpu["jpeg-now"]) / median(passCpu["jpeg-earlier"]),
                median(wall["jpeg-now"]), median(wall["jpeg-earlier"]),
                median(wall["jpeg-now"]) / median(wall["jpeg-earlier"]));
    std::printf("png: wall (tool and pass) %.3f s / pdfimages -png %.3f s = %.3f (target <= 0.8); "
                "cpu %.3f s / %.3f s\n",
                median(wall["png-now"]), median(wall["png-by-tool"]),
                median(wall["png-now"]) / median(wall["png-by-tool"]), median(cpu["png-now"]),
                median(cpu["png-by-tool"]));
    const int workers = ConversionPass::defaultWorkers();
    std::printf("peak of the pass above what the process held before it, in decoded pictures "
                "of %.1f MiB: jpeg now %.2f (target <= %d workers x 1), jpeg earlier %.2f (one "
                "picture and its copy), png now %.2f (target <= %d)\n",
                decodedKiB / 1024, double(peakKiB["jpeg-now"]) / decodedKiB, workers,
                double(peakKiB["jpeg-earlier"]) / decodedKiB,
                double(peakKiB["png-now"]) / decodedKiB, workers);
    return 0;
}
