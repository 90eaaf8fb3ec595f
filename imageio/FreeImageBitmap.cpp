#include "imageio/FreeImageBitmap.h"

#include "imageio/NetpbmFile.h"
#include "imageio/PngWriter.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

FreeImageBitmap& FreeImageBitmap::operator=(FreeImageBitmap&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

FIBITMAP* FreeImageBitmap::release()
{
    FIBITMAP* bitmap = m_bitmap;
    m_bitmap = nullptr;
    return bitmap;
}

void FreeImageBitmap::reset(FIBITMAP* bitmap)
{
    if (m_bitmap)
        FreeImage_Unload(m_bitmap);
    m_bitmap = bitmap;
}

FreeImageBitmap FreeImageBitmap::load(FREE_IMAGE_FORMAT format, const QString& path, int flags)
{
    if (format == FIF_UNKNOWN)
        return {};
#ifdef _WIN32
    return FreeImageBitmap(
        FreeImage_LoadU(format, reinterpret_cast<const wchar_t*>(path.utf16()), flags));
#else
    return FreeImageBitmap(FreeImage_Load(format, Paths::toNative(path).constData(), flags));
#endif
}

FREE_IMAGE_FORMAT FreeImageBitmap::formatFromFileName(const QString& name)
{
#ifdef _WIN32
    return FreeImage_GetFIFFromFilenameU(reinterpret_cast<const wchar_t*>(name.utf16()));
#else
    return FreeImage_GetFIFFromFilename(Paths::toNative(name).constData());
#endif
}

namespace {
constexpr unsigned kWbmpMaxSide = 65535;
} // namespace

bool FreeImageBitmap::canSave(FREE_IMAGE_FORMAT format) const
{
    if (!m_bitmap || format == FIF_UNKNOWN)
        return false;
    // FreeImage_Save does not consult these itself: the BMP writer, for one,
    // takes a 16-bit grey bitmap and writes a picture that is not it.
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(m_bitmap);
    if (!FreeImage_FIFSupportsExportType(format, type))
        return false;
    if (type != FIT_BITMAP)
        return true;
    const unsigned bpp = bitsPerPixel();
    // FreeImage's Netpbm writer claims 1-bit bitmaps but puts out their
    // palette indices with the row padding: the picture comes out inverted
    // (its reader gives black the index 0) and sheared unless the width is a
    // multiple of 8.
    if (bpp == 1 && Netpbm::isNetpbmFormat(format))
        return false;
    // FreeImage's WBMP writer keeps only the low 16 bits of the width and
    // the height, and still reports success.
    if (format == FIF_WBMP && (width() > kWbmpMaxSide || height() > kWbmpMaxSide))
        return false;
    return FreeImage_FIFSupportsExportBPP(format, int(bpp));
}

namespace {
#ifndef _WIN32
// The process's file-creation mask. The kernel tells it without changing
// it; only where it does not is the mask set and put back, once, before
// the saves that run on several threads at a time could interleave there.
mode_t creationMask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:")) {
                    bool ok = false;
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
#endif

// QTemporaryFile creates its file readable by the owner only; the result
// should get the mode any newly written file gets.
void giveNewFileMode(QFile& file)
{
#ifndef _WIN32
    ::fchmod(file.handle(), 0666 & ~creationMask());
#else
    Q_UNUSED(file);
#endif
}

// FreeImage_Save ignores what the C library reports about the writes (a
// full disk, a file size limit) and can return TRUE for a cut-off file, so
// saves go through these and keep their own account of failed writes. The
// file is buffered, since some writers put out a byte or a number at a
// time; a write the buffer takes fails later, in a flush, so the buffer is
// flushed, and checked, before every seek and size query, and once anything
// has failed nothing more is written: a later seek would clear the file's
// error and let the rest of the picture land over what went before.
struct WriteTarget
{
    QFile* file;
    const Cancellation* cancel;
    bool failed = false;
    // The first failure's reason.
    Failure failure;

    void fail(const QString& what)
    {
        if (failed)
            return;
        failed = true;
        failure = {what + QStringLiteral(": ") + file->errorString()};
    }
    bool usable()
    {
        if (!failed && Cancellation::isSet(cancel)) {
            failed = true;
            failure = {QStringLiteral("cancelled")};
        }
        return !failed;
    }
    bool flushed()
    {
        if (usable() && !file->flush())
            fail(QStringLiteral("write failed"));
        return !failed;
    }
};

WriteTarget& targetOf(fi_handle handle)
{
    return *static_cast<WriteTarget*>(handle);
}

unsigned DLL_CALLCONV writeTo(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    WriteTarget& target = targetOf(handle);
    if (!target.usable() || size == 0)
        return 0;
    const qint64 bytes = qint64(size) * qint64(count);
    const qint64 written = target.file->write(static_cast<const char*>(buffer), bytes);
    if (written == bytes)
        return count;
    target.fail(QStringLiteral("write failed"));
    return written > 0 ? unsigned(written / size) : 0;
}

unsigned DLL_CALLCONV readFrom(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    WriteTarget& target = targetOf(handle);
    if (!target.flushed() || size == 0)
        return 0;
    const qint64 read = target.file->read(static_cast<char*>(buffer), qint64(size) * qint64(count));
    return read > 0 ? unsigned(read / size) : 0;
}

int DLL_CALLCONV seekIn(fi_handle handle, long offset, int origin)
{
    WriteTarget& target = targetOf(handle);
    if (!target.flushed())
        return -1;
    QFile& file = *target.file;
    qint64 position = offset;
    if (origin == SEEK_CUR)
        position += file.pos();
    else if (origin == SEEK_END)
        position += file.size();
    if (position >= 0 && file.error() == QFileDevice::NoError && file.seek(position))
        return 0;
    target.fail(QStringLiteral("seek failed"));
    return -1;
}

long DLL_CALLCONV tellIn(fi_handle handle)
{
    return long(targetOf(handle).file->pos());
}
} // namespace

Expected<void> FreeImageBitmap::saveReplacing(FREE_IMAGE_FORMAT format, const QString& path,
                                              int flags, const Cancellation* cancel) const
{
    if (!canSave(format))
        return Failure{
            QStringLiteral("FreeImage cannot write this bitmap in format %1").arg(int(format))};
    const QFileInfo target(path);
    // A hidden name that matches none of the program's listing patterns.
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".orvane-save-XXXXXX")));
    if (!temporary.open())
        return Failure{QStringLiteral("no temporary file beside it: ") + temporary.errorString()};
    WriteTarget writeTarget{&temporary, cancel, false, {}};
    FreeImageIO io{readFrom, writeTo, seekIn, tellIn};
    // PNG goes to the program's own encoder, through the same checked writes.
    const bool saved = PngWriter::saveToHandle(format, m_bitmap, &io, &writeTarget, flags);
    // QTemporaryFile removes the file on every failure.
    if (!writeTarget.flushed())
        return writeTarget.failure;
    if (!saved)
        return Failure{QStringLiteral("the writer failed")};
    giveNewFileMode(temporary);
    temporary.close();
    if (temporary.error() != QFileDevice::NoError)
        return Failure{QStringLiteral("close failed: ") + temporary.errorString()};
    const QString temporaryPath = temporary.fileName();
    std::error_code error;
    std::filesystem::rename(Paths::toFilesystem(temporaryPath),
                            Paths::toFilesystem(target.absoluteFilePath()), error);
    if (error)
        return Failure::ofErrno(QStringLiteral("cannot be moved into place"), error.value());
    temporary.setAutoRemove(false);
    return {};
}

FreeImageBitmap FreeImageBitmap::convertTo24Bits() const
{
    if (!m_bitmap)
        return {};
    return FreeImageBitmap(FreeImage_ConvertTo24Bits(m_bitmap));
}

FreeImageBitmap FreeImageBitmap::convertTo8Bits() const
{
    if (!m_bitmap)
        return {};
    return FreeImageBitmap(FreeImage_ConvertTo8Bits(m_bitmap));
}

unsigned FreeImageBitmap::width() const
{
    return m_bitmap ? FreeImage_GetWidth(m_bitmap) : 0;
}

unsigned FreeImageBitmap::height() const
{
    return m_bitmap ? FreeImage_GetHeight(m_bitmap) : 0;
}

unsigned FreeImageBitmap::bitsPerPixel() const
{
    return m_bitmap ? FreeImage_GetBPP(m_bitmap) : 0;
}
