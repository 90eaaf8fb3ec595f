/*
 * Collects a save's bytes in a temporary file next to the target and renames that file over the
 * target at the end. Bytes arrive through write() or through the static callbacks, which get the
 * object back from the handle; both routes share one failure flag that is never cleared, so after
 * the first failure later writes, reads and seeks are refused. open() comes first and commit()
 * last.
 */
#include "imageio/ReplacingFile.h"

#include "system/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {
// The process's file-creation mask. The kernel tells it without changing
// it; only where it does not is the mask set and put back, once, before
// the saves that run on several threads at a time could interleave there.
mode_t creationMask()
{
    // Being a static local, the mask is worked out by the first caller while other threads wait
    // for it.
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    // The field is octal: "0022" gives 18, and a new file then gets 0666 & ~0022 =
                    // 0644.
                    const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        return mode_t(value);
                }
            }
        }
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

// QTemporaryFile creates its file readable by the owner only; the result
// should get the mode any newly written file gets.
void giveNewFileMode(QFile& file)
{
    ::fchmod(file.handle(), 0666 & ~creationMask());
}

ReplacingFile& fileOf(fi_handle handle)
{
    // The cast holds only for a pointer that came from handle().
    return *static_cast<ReplacingFile*>(handle);
}
} // namespace

// A hidden name that matches none of the program's listing patterns.
ReplacingFile::ReplacingFile(const QString& path, const Cancellation* cancel)
    : m_path(QFileInfo(path).absoluteFilePath()), m_cancel(cancel),
      m_file(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".orvane-save-XXXXXX")))
{
}

Expected<void> ReplacingFile::open()
{
    // A failure here reaches the caller only through the return value; m_failed stays unset.
    if (!m_file.open())
        return Failure{QStringLiteral("no temporary file beside it: ") + m_file.errorString()};
    return {};
}

void ReplacingFile::fail(const QString& what)
{
    // The error text is read from the file right away, so call this before any other operation on
    // it.
    if (m_failed)
        return;
    m_failed = true;
    m_failure = {what + QStringLiteral(": ") + m_file.errorString()};
}

bool ReplacingFile::usable()
{
    // Cancellation is stored as a failure like any other, but does not replace an earlier one.
    if (!m_failed && Cancellation::isSet(m_cancel)) {
        m_failed = true;
        m_failure = {QStringLiteral("cancelled")};
    }
    return !m_failed;
}

bool ReplacingFile::write(const void* data, qint64 size)
{
    if (!usable())
        return false;
    if (size == 0)
        return true;
    if (m_file.write(static_cast<const char*>(data), size) == size)
        return true;
    fail(QStringLiteral("write failed"));
    return false;
}

bool ReplacingFile::flushed()
{
    if (usable() && !m_file.flush())
        fail(QStringLiteral("write failed"));
    return !m_failed;
}

Expected<void> ReplacingFile::commit()
{
    if (!flushed())
        return m_failure;
    giveNewFileMode(m_file);
    m_file.close();
    // close() returns nothing, so its failure shows only in error().
    if (m_file.error() != QFileDevice::NoError)
        return Failure{QStringLiteral("close failed: ") + m_file.errorString()};
    // Both names lie in one directory, so the rename replaces an older file in a single step.
    std::error_code error;
    std::filesystem::rename(Paths::toFilesystem(m_file.fileName()), Paths::toFilesystem(m_path),
                            error);
    if (error)
        return Failure::ofErrno(QStringLiteral("cannot be moved into place"), error.value());
    // Only now: on the earlier returns the destructor still has to delete the temporary file.
    m_file.setAutoRemove(false);
    return {};
}

unsigned DLL_CALLCONV ReplacingFile::writeProc(void* buffer, unsigned size, unsigned count,
                                               fi_handle handle)
{
    ReplacingFile& file = fileOf(handle);
    if (size == 0 || !file.usable())
        return 0;
    // Widened first, since 65536 items of 65536 bytes would wrap to 0 in 32 bits.
    const qint64 bytes = qint64(size) * qint64(count);
    const qint64 written = file.m_file.write(static_cast<const char*>(buffer), bytes);
    if (written == bytes)
        return count;
    file.fail(QStringLiteral("write failed"));
    // Whole items only, as fwrite counts: 18 bytes written of 4-byte items give 4.
    return written > 0 ? unsigned(written / size) : 0;
}

unsigned DLL_CALLCONV ReplacingFile::readProc(void* buffer, unsigned size, unsigned count,
                                              fi_handle handle)
{
    ReplacingFile& file = fileOf(handle);
    if (!file.flushed() || size == 0)
        return 0;
    // A short read is not recorded as a failure.
    const qint64 read = file.m_file.read(static_cast<char*>(buffer), qint64(size) * qint64(count));
    return read > 0 ? unsigned(read / size) : 0;
}

int DLL_CALLCONV ReplacingFile::seekProc(fi_handle handle, long offset, int origin)
{
    ReplacingFile& file = fileOf(handle);
    if (!file.flushed())
        return -1;
    QFile& device = file.m_file;
    qint64 position = offset;
    if (origin == SEEK_CUR)
        position += device.pos();
    else if (origin == SEEK_END)
        position += device.size();
    // The error is checked before seek() can clear it. With 100 bytes, SEEK_END and -20 lead to
    // 80; a negative position fails the whole save.
    if (position >= 0 && device.error() == QFileDevice::NoError && device.seek(position))
        return 0;
    file.fail(QStringLiteral("seek failed"));
    return -1;
}

long DLL_CALLCONV ReplacingFile::tellProc(fi_handle handle)
{
    // Needs no flush, as pos() counts buffered bytes too.
    return long(fileOf(handle).m_file.pos());
}

FreeImageIO ReplacingFile::freeImageIO()
{
    // The order is that of FreeImageIO's fields; reading and writing share a signature, so
    // swapping them would still compile.
    return {readProc, writeProc, seekProc, tellProc};
}
