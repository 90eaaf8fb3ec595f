/*
 * Turns what stat() or fstat() reports into a FileStamp. Both ways in, by path and by open
 * descriptor, end in fromStat, so stamps of the same file compare field by field however they were
 * taken. A failed call gives an empty optional, never a half-filled stamp.
 */
#include "system/FileStamp.h"

#include "system/Paths.h"

#include <QFile>
#include <sys/stat.h>

namespace {
constexpr qint64 kNsPerSecond = 1000000000;

#ifdef __APPLE__
#define ORVANE_MTIME(st) (st).st_mtimespec
#define ORVANE_CTIME(st) (st).st_ctimespec
#else
#define ORVANE_MTIME(st) (st).st_mtim
#define ORVANE_CTIME(st) (st).st_ctim
#endif

template <typename TimeSpec> qint64 nanoseconds(const TimeSpec& time)
{
    // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
    return qint64(time.tv_sec) * kNsPerSecond + qint64(time.tv_nsec);
}

FileStamp fromStat(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    // A file that is neither regular nor a directory keeps the default, Type::Other.
    if (S_ISREG(info.st_mode))
        stamp.type = FileStamp::Type::Regular;
    else if (S_ISDIR(info.st_mode))
        stamp.type = FileStamp::Type::Directory;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = nanoseconds(ORVANE_MTIME(info));
    stamp.changedNs = nanoseconds(ORVANE_CTIME(info));
    return stamp;
}
} // namespace

std::optional<FileStamp> FileStamp::of(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat info;
    if (::stat(Paths::toNative(path).constData(), &info) != 0)
        return std::nullopt;
    return fromStat(info);
}

std::optional<FileStamp> FileStamp::ofDescriptor(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return fromStat(info);
}
