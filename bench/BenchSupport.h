#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <vector>

// What the benchmark programs share: the statistic they report, what the
// kernel says about this process and the child process a measurement runs
// in.
namespace bench {

// The middle value, or the mean of the middle two for an even count, so
// that two rounds give their mean rather than the slower of them; NaN for
// no values.
double median(std::vector<double> values);

// One field of /proc/self/status in KiB, named without its colon ("VmHWM",
// "VmRSS"), or -1 when it cannot be read.
long statusKiB(const char* field);

// The peak resident size of this process since its exec (VmHWM). A child's
// getrusage maximum would still hold its parent's peak from before the exec.
long peakResidentKiB();

// Brings the peak resident size down to what is resident now, so that a
// later peak counts from here.
bool resetPeakResident();

// Whether the CPU time of the children this process has waited for counts,
// such as an external tool whose cost belongs to the measurement.
enum class Children
{
    Excluded,
    Included,
};

// The CPU time of all this process's threads, and of its waited-for
// children when asked.
double cpuSeconds(Children children);

// Runs this program again with `arguments` and returns what it printed on
// standard output, or nothing when it did not start or did not exit with 0.
// A measurement in a child of its own has its own peak memory and CPU time.
std::optional<QByteArray> runSelf(const QStringList& arguments);

// What a pass needs once per process, whatever it converts (the listing's
// collator, the encoders' code, the workers' heaps), is paid on two small
// tool files before the clocks start: makes `folder`, enters it and writes
// them there (pdf-000.ppm and pdf-001.ppm, 64 x 48).
bool prepareWarmUp(const QString& folder);

} // namespace bench
