/*
 * Gives the benchmarks their median, the memory and CPU figures of the process, a way to measure
 * in a child process, and the files for a warm-up. The memory figures come from /proc, so they
 * need Linux. To get a peak of its own, a measurement either calls resetPeakResident() before the
 * work and peakResidentKiB() after it, or runs in a child through runSelf().
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <limits>
#include <sys/resource.h>
#include <time.h>

namespace bench {

namespace {
double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}
} // namespace

double median(std::vector<double> values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    // The vector is a copy, so the caller's order stays. {4, 1, 3} gives 3, and {4, 1, 3, 2} gives
    // (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    // A /proc file has no size, so it is read whole rather than to atEnd().
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            bool ok = false;
            // "VmHWM:   1234 kB" is cut to "1234 kB" and then to 1234. The colon in the key keeps
            // a short name from matching the start of a longer one.
            const long kiB = line.mid(key.size()).trimmed().split(' ').value(0).toLong(&ok);
            return ok ? kiB : -1;
        }
    }
    return -1;
}

long peakResidentKiB()
{
    return statusKiB("VmHWM");
}

bool resetPeakResident()
{
    // 5 clears the peak alone and leaves the pages' referenced bits be.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double cpuSeconds(Children children)
{
    timespec self{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
    double total = double(self.tv_sec) + double(self.tv_nsec) / 1e9;
    if (children == Children::Included) {
        rusage waited{};
        getrusage(RUSAGE_CHILDREN, &waited);
        total += seconds(waited.ru_utime) + seconds(waited.ru_stime);
    }
    return total;
}

std::optional<QByteArray> runSelf(const QStringList& arguments)
{
    QProcess child;
    // What went wrong in a child shows on the terminal.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // -1 waits without a time limit. The exit code means something only after a normal exit, so
    // the status is tested first.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return std::nullopt;
    return child.readAllStandardOutput();
}

bool prepareWarmUp(const QString& folder)
{
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        return false;
    // Three bytes a pixel, 9216 in all, as raw P6 wants them.
    QByteArray pixels(64 * 48 * 3, '\0');
    for (qsizetype i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i * 7);
    for (const char* name : {"pdf-000.ppm", "pdf-001.ppm"}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write("P6\n64 48\n255\n") < 0 ||
            file.write(pixels) != pixels.size())
            return false;
    }
    return true;
}

} // namespace bench
