/*
 * Opens a regular file as a stream, copies byte ranges out of it and hands it to FreeImage. open()
 * tests the path first and then the descriptor, and keeps the stamp taken from the descriptor;
 * read() bounds its ranges by that stamp's size. load() gives FreeImage the four callbacks below,
 * which find the stream and the cancel flag through a ReadTarget passed as their handle.
 */
#include "imageio/ImageFile.h"

#include "system/Paths.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Lives on the stack of load(), so the handle is good only until FreeImage_LoadFromHandle returns.
struct ReadTarget
{
    std::FILE* stream;
    const Cancellation* cancel;
};

ReadTarget& targetOf(fi_handle handle)
{
    return *static_cast<ReadTarget*>(handle);
}

// Returns whole items, as fread does. Zero on cancellation looks to FreeImage like the end of the
// data.
unsigned DLL_CALLCONV readFrom(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    ReadTarget& target = targetOf(handle);
    if (Cancellation::isSet(target.cancel))
        return 0;
    return unsigned(std::fread(buffer, size, count, target.stream));
}

unsigned DLL_CALLCONV writeNothing(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV seekIn(fi_handle handle, long offset, int origin)
{
    return std::fseek(targetOf(handle).stream, offset, origin);
}

long DLL_CALLCONV tellIn(fi_handle handle)
{
    return std::ftell(targetOf(handle).stream);
}
} // namespace

Expected<ImageFile> ImageFile::open(const QString& path)
{
    const QByteArray name = Paths::toNative(path);
    // Checked before the open: opening some devices has effects of its own.
    const std::optional<FileStamp> before = FileStamp::of(path);
    if (!before)
        return Failure::ofErrno(QStringLiteral("cannot be reached"), errno);
    if (!before->isRegularFile())
        return Failure{QStringLiteral("not a regular file")};
    // Non-blocking, so that a pipe put in the file's place meanwhile
    // does not wait for a writer; the descriptor's own type decides.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return Failure::ofErrno(QStringLiteral("cannot be opened"), errno);
    const std::optional<FileStamp> opened = FileStamp::ofDescriptor(descriptor);
    if (!opened || !opened->isRegularFile()) {
        ::close(descriptor);
        return Failure{QStringLiteral("not a regular file once opened")};
    }
    std::FILE* stream = nullptr;
    // Only the non-blocking bit is cleared. If any step up to fdopen fails, `stream` stays null
    // and the descriptor is closed in one place.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags != -1 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != -1)
        stream = ::fdopen(descriptor, "rb");
    if (!stream) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        return Failure::ofErrno(QStringLiteral("cannot be read as a stream"), error);
    }
    ImageFile file;
    // From here the stream owns the descriptor: fclose closes both.
    file.m_stream.reset(stream);
    file.m_stamp = *opened;
    return file;
}

int ImageFile::descriptor() const
{
    return ::fileno(m_stream.get());
}

// pread leaves the stream's position alone. With a size of 100, asking for 30 bytes at 90 gives
// 10.
QByteArray ImageFile::read(qint64 offset, qint64 length) const
{
    if (offset < 0 || length <= 0 || offset >= m_stamp.size)
        return {};
    QByteArray bytes(qsizetype(std::min(length, m_stamp.size - offset)), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(descriptor(), bytes.data() + done, size_t(bytes.size() - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file has shrunk since it was stamped; an error ends the loop too, and the
        // bytes already read are kept.
        if (got <= 0)
            break;
        done += got;
    }
    // Cuts off the tail that was never filled.
    bytes.truncate(done);
    return bytes;
}

Expected<FreeImageBitmap> ImageFile::load(FREE_IMAGE_FORMAT format, int flags,
                                          const Cancellation* cancel) const
{
    if (format == FIF_UNKNOWN)
        return Failure{QStringLiteral("no reader for the format")};
    std::FILE* stream = m_stream.get();
    // The stream may stand anywhere after an earlier load, such as the header pass.
    std::rewind(stream);
    ReadTarget target{stream, cancel};
    FreeImageIO io{readFrom, writeNothing, seekIn, tellIn};
    FreeImageBitmap bitmap(FreeImage_LoadFromHandle(format, &io, &target, flags));
    // Tested before the bitmap, so that a picture cut short by cancelled reads is not handed out
    // as a good one.
    if (Cancellation::isSet(cancel))
        return Failure{QStringLiteral("cancelled")};
    if (!bitmap)
        return Failure{QStringLiteral("FreeImage's reader refused it")};
    return bitmap;
}
