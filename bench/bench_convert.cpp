// Times the conversion pass, on one worker, against a bare FreeImage
// load-and-save loop over the same tool files, and measures each one's
// peak memory. Every mode runs in a child process of its own, so that its
// peak resident size is its own; modes alternate (pass, bare, bare, pass,
// ...) so that drift on a shared machine falls on both alike.
//
//   bench_convert [--images N] [--rounds R] [--size WxH] [--types png,jpg]

#include "BenchSupport.h"
#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "support/NetpbmFixture.h"
#include "system/FileFinder.h"
#include "system/Paths.h"

#include <FreeImage.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace {
using bench::median;
using bench::peakResidentKiB;

const OutputTypeInfo& typeNamed(const QString& name)
{
    return *OutputTypes::info(name == "png" ? OutputType::Png : OutputType::Jpg);
}

void bareLoop(const OutputTypeInfo& type)
{
    QStringList names = QDir::current().entryList({"pdf-*"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QByteArray in = QFile::encodeName(name);
        FIBITMAP* loaded = FreeImage_Load(FIF_PPM, in.constData(), 0);
        if (!loaded)
            continue;
        FIBITMAP* toSave = type.convertTo24Bits ? FreeImage_ConvertTo24Bits(loaded) : loaded;
        const QByteArray out =
            QFile::encodeName(name.left(name.lastIndexOf('.')) + QLatin1String(type.extension));
        if (toSave)
            FreeImage_Save(type.format, toSave, out.constData(), type.saveFlags);
        if (toSave && toSave != loaded)
            FreeImage_Unload(toSave);
        FreeImage_Unload(loaded);
    }
}

struct Measurement
{
    double wallSeconds = 0;
    double cpuSeconds = 0; // steadier than wall time on a shared machine
    long collatorKiB = 0;
    long extraKiB = 0;
};

// One measured run: copy the tool files (not timed), convert them, and
// print the measurement as "wall cpu collator-KiB extra-KiB".
int runChild(const QString& mode, const QString& typeName, const QString& source,
             const QString& work)
{
    namespace fs = std::filesystem;
    fs::remove_all(work.toStdString());
    fs::copy(source.toStdString(), work.toStdString());
    if (!QDir::setCurrent(work))
        return 1;
    const OutputTypeInfo& type = typeNamed(typeName);
    // The first listing loads the natural-order collator, a cost paid once
    // per process (the view's listing pays it too); it is measured apart
    // from the pass, and both modes pay it before their baseline.
    const long start = peakResidentKiB();
    FileFinder::find(work, QStringLiteral("pdf-*.p*"));
    const long baseline = peakResidentKiB();

    QElapsedTimer timer;
    timer.start();
    const double cpuStart = bench::cpuSeconds(bench::Children::Excluded);
    // On one worker, as the bare loop runs: what the pass adds to the loads
    // and saves themselves. bench_extraction measures it on all workers.
    if (mode == "pass")
        ConvertIntermediates(type.type, work, 1);
    else
        bareLoop(type);
    Measurement m;
    m.cpuSeconds = bench::cpuSeconds(bench::Children::Excluded) - cpuStart;
    m.wallSeconds = double(timer.nsecsElapsed()) / 1e9;
    m.collatorKiB = baseline - start;
    m.extraKiB = peakResidentKiB() - baseline;

    QDir::setCurrent(QDir::rootPath());
    fs::remove_all(work.toStdString());
    std::printf("%.6f %.6f %ld %ld\n", m.wallSeconds, m.cpuSeconds, m.collatorKiB, m.extraKiB);
    return 0;
}

bool measure(const QString& mode, const QString& type, const QString& source, const QString& work,
             Measurement& m)
{
    const std::optional<QByteArray> output = bench::runSelf({"--child", mode, type, source, work});
    return output && std::sscanf(output->constData(), "%lf %lf %ld %ld", &m.wallSeconds,
                                 &m.cpuSeconds, &m.collatorKiB, &m.extraKiB) == 4;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == "--child")
        return runChild(args[2], args[3], args[4], args[5]);

    int images = 51;
    int rounds = 2;
    int width = 2000, height = 1500;
    QStringList types{"png", "jpg"};
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--images")
            images = args[i + 1].toInt();
        else if (args[i] == "--rounds")
            rounds = args[i + 1].toInt();
        else if (args[i] == "--size")
            std::sscanf(args[i + 1].toLatin1().constData(), "%dx%d", &width, &height);
        else if (args[i] == "--types")
            types = args[i + 1].split(',');
    }

    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    const QString source = root.filePath("tool-files");
    QDir().mkpath(source);
    const fixtures::NetpbmFixture::Kind kinds[] = {fixtures::NetpbmFixture::Kind::Bitmap,
                                                   fixtures::NetpbmFixture::Kind::Grey,
                                                   fixtures::NetpbmFixture::Kind::Colour};
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < images; ++i) {
        const fixtures::NetpbmFixture::Kind kind = kinds[i % 3];
        const char* extension = i % 3 == 0 ? "pbm" : i % 3 == 1 ? "pgm" : "ppm";
        const QString name = QString::asprintf("pdf-%03d.%s", i, extension);
        if (!fixtures::NetpbmFixture::write(QDir(source).filePath(name), kind, width, height,
                                            uint32_t(i)))
            return 1;
    }
    std::printf("%d tool files of %d x %d (P4, P5, P6 in turn), written in %.1f s\n", images, width,
                height, double(timer.elapsed()) / 1000);

    const double decodedKiB = double(width) * height * 3 / 1024; // one 24-bit image
    for (const QString& type : types) {
        std::map<QString, std::vector<double>> wall, cpu;
        std::map<QString, long> extraKiB;
        long collatorKiB = 0;
        for (int round = 0; round < rounds; ++round) {
            const QStringList order =
                round % 2 ? QStringList{"bare", "pass"} : QStringList{"pass", "bare"};
            for (const QString& mode : order) {
                Measurement m;
                if (!measure(mode, type, source, root.filePath("work"), m)) {
                    std::fprintf(stderr, "%s run for %s failed\n", qPrintable(mode),
                                 qPrintable(type));
                    return 1;
                }
                wall[mode].push_back(m.wallSeconds);
                cpu[mode].push_back(m.cpuSeconds);
                extraKiB[mode] = std::max(extraKiB[mode], m.extraKiB);
                collatorKiB = std::max(collatorKiB, m.collatorKiB);
                std::printf("  %s %s round %d: wall %.3f s, cpu %.3f s, peak %+ld KiB\n",
                            qPrintable(type), qPrintable(mode), round + 1, m.wallSeconds,
                            m.cpuSeconds, m.extraKiB);
                std::fflush(stdout);
            }
        }
        const double allowedImages = type == "jpg" ? 2 : 1;
        std::printf("%s: medians of %d: cpu pass %.3f s / bare %.3f s = %.3f, wall pass %.3f s / "
                    "bare %.3f s = %.3f (target <= 1.05)\n",
                    qPrintable(type), rounds, median(cpu["pass"]), median(cpu["bare"]),
                    median(cpu["pass"]) / median(cpu["bare"]), median(wall["pass"]),
                    median(wall["bare"]), median(wall["pass"]) / median(wall["bare"]));
        std::printf("%s: peak above baseline: pass %.1f MiB = %.2f decoded images, bare loop "
                    "%.1f MiB = %.2f; one decoded image %.1f MiB (target <= %.0f); the collator, "
                    "once per process: %.1f MiB\n",
                    qPrintable(type), double(extraKiB["pass"]) / 1024,
                    double(extraKiB["pass"]) / decodedKiB, double(extraKiB["bare"]) / 1024,
                    double(extraKiB["bare"]) / decodedKiB, decodedKiB / 1024, allowedImages,
                    double(collatorKiB) / 1024);
        std::fflush(stdout);
    }
    return 0;
}
