// Many PDFs at once: `orvane extract` over a folder of 200 small PDFs and
// 20 long ones, to PNG, against a shell loop of `pdfimages -png` per PDF
// and, when GNU parallel is installed, the same loop through parallel with
// a job per core. Several rounds, each candidate in its turn; min and
// median wall time and the ratios. Then the batch's peak memory over 55
// and 220 PDFs, which should stay flat.
//   bench_batch [ROUNDS]
#include "BenchSupport.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {
struct Run
{
    double wall = -1;
    long peakKiB = -1;
};

// Runs the command to its end; its wall time and its own peak memory
// (the largest of the process and its children, as the kernel counts).
Run runCommand(const QStringList& command)
{
    std::vector<QByteArray> bytes;
    for (const QString& word : command)
        bytes.push_back(word.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : bytes)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {double(timer.nsecsElapsed()) / 1e9, usage.ru_maxrss};
}

bool writePdfs(const QString& folder, int small, int long_)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < small + long_; ++i) {
        const bool isLong = i >= small;
        fixtures::PdfFixture pdf(isLong ? 40 : 2);
        const int pictures = isLong ? 40 : 3;
        for (int p = 0; p < pictures; ++p)
            pdf.addImage(isLong ? p + 1 : p % 2 + 1,
                         fixtures::picture(fixtures::Variant::Weave, QSize(160 + p, 120),
                                           uint32_t(i * 100 + p)),
                         p % 3 ? fixtures::PdfFixture::ColorSpace::Rgb8
                               : fixtures::PdfFixture::ColorSpace::Gray8,
                         fixtures::PdfFixture::Encoding::Flate);
        if (!pdf.writeTo(
                QDir(folder).filePath(QStringLiteral("doc-%1.pdf").arg(i, 3, 10, QChar('0')))))
            return false;
    }
    return true;
}

void report(const char* name, const std::vector<double>& walls, double baseMin, double baseMedian)
{
    const double low = *std::min_element(walls.begin(), walls.end());
    const double middle = bench::median(walls);
    std::printf("%-34s min %7.2f s  median %7.2f s  ratio min %.2f  median %.2f\n", name, low,
                middle, low / baseMin, middle / baseMedian);
}
} // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir work;
    const QString pdfs = work.filePath("pdfs");
    if (!work.isValid() || !writePdfs(pdfs, 200, 20)) {
        std::fputs("could not write the PDFs\n", stderr);
        return 1;
    }
    const QString program = QStringLiteral(ORVANE_PROGRAM);
    const QString tool = QStringLiteral(ORVANE_PDFIMAGES);
    const int cores = QThread::idealThreadCount();
    const QString out = work.filePath("out");
    const QString loop =
        QStringLiteral("for f in %1/*.pdf; do n=$(basename \"$f\" .pdf); "
                       "mkdir -p %2/$n && %3 -png \"$f\" %2/$n/pdf || exit 1; done")
            .arg(pdfs, out, tool);
    const bool haveParallel = !QStandardPaths::findExecutable("parallel").isEmpty();
    const QString parallel =
        QStringLiteral("ls %1/*.pdf | parallel --will-cite -j %4 'mkdir -p %2/{/.} && %3 -png {} "
                       "%2/{/.}/pdf'")
            .arg(pdfs, out, tool)
            .arg(cores);
    struct Candidate
    {
        const char* name;
        QStringList command;
        std::vector<double> walls;
    };
    std::vector<Candidate> candidates{
        {"shell loop of pdfimages -png", {"bash", "-c", loop}, {}},
        {"orvane extract (whole batch)",
         {program, "extract", "--quiet", "--pages", "all", "--type", "png", pdfs, "-o", out},
         {}},
    };
    if (haveParallel)
        candidates.push_back({"parallel -j cores of pdfimages -png", {"bash", "-c", parallel}, {}});
    std::printf("220 PDFs (200 of 2 pages, 20 of 40), %d cores, %d rounds\n", cores, rounds);
    for (int round = 0; round < rounds; ++round) {
        // The order turns each round, so that no candidate always runs
        // after the same one.
        for (size_t k = 0; k < candidates.size(); ++k) {
            Candidate& candidate = candidates[(k + size_t(round)) % candidates.size()];
            std::filesystem::remove_all(out.toStdString());
            const Run run = runCommand(candidate.command);
            if (run.wall < 0) {
                std::fprintf(stderr, "%s failed\n", candidate.name);
                return 1;
            }
            candidate.walls.push_back(run.wall);
        }
    }
    const std::vector<double>& base = candidates[0].walls;
    const double baseMin = *std::min_element(base.begin(), base.end());
    const double baseMedian = bench::median(base);
    for (const Candidate& candidate : candidates)
        report(candidate.name, candidate.walls, baseMin, baseMedian);
    if (haveParallel) {
        const std::vector<double>& par = candidates[2].walls;
        report("orvane extract against parallel", candidates[1].walls,
               *std::min_element(par.begin(), par.end()), bench::median(par));
    }

    // Peak memory against the number of PDFs: a quarter of them, then all.
    const QString quarter = work.filePath("quarter");
    if (!writePdfs(quarter, 50, 5))
        return 1;
    long peaks[2] = {};
    const QString inputs[2] = {quarter, pdfs};
    for (int i = 0; i < 2; ++i) {
        std::filesystem::remove_all(out.toStdString());
        peaks[i] =
            runCommand({program, "extract", "--quiet", "--pages", "all", inputs[i], "-o", out})
                .peakKiB;
    }
    std::printf("peak memory: 55 PDFs %ld KiB, 220 PDFs %ld KiB (ratio %.2f)\n", peaks[0], peaks[1],
                double(peaks[1]) / double(peaks[0]));
    return 0;
}
