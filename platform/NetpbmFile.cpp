#include "platform/NetpbmFile.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace Netpbm {

namespace {
// Rows are read straight into the bitmap's scan lines, a batch of them per
// system call: enough bytes that the calls cost nothing next to the copy,
// few enough that the batch is still in the cache when its rows are put in
// FreeImage's order.
constexpr int64_t kBatchBytes = int64_t(1) << 20;
constexpr int64_t kMaxBatchRows = 256;
static_assert(kMaxBatchRows <= IOV_MAX);

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct RegularFile
{
    FileDescriptor fd;
    int64_t size = 0;
};

std::optional<RegularFile> openRegular(const QString& path)
{
    const QByteArray name = Paths::toLocal8Bit(path);
    struct stat info = {};
    // A FIFO or a device is not even opened: opening some devices acts on
    // them, and opening a FIFO waits for a writer.
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Should the name have become a FIFO since, opening it still returns at
    // once, and the second look refuses it. Regular files ignore the flag.
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return RegularFile{std::move(fd), int64_t(info.st_size)};
}

class FileBytes : public ByteSource
{
public:
    explicit FileBytes(int fd) : m_fd(fd) {}
    int next() override
    {
        if (m_position == m_length) {
            ssize_t got = 0;
            do {
                got = ::read(m_fd, m_buffer, sizeof m_buffer);
            } while (got < 0 && errno == EINTR);
            if (got <= 0)
                return -1;
            m_length = got;
            m_position = 0;
        }
        return static_cast<unsigned char>(m_buffer[m_position++]);
    }

private:
    int m_fd;
    char m_buffer[4096];
    ssize_t m_length = 0;
    ssize_t m_position = 0;
};

// Fills the buffers, which hold `count` pieces of the file from `offset` on.
bool readFully(int fd, iovec* pieces, int count, int64_t offset)
{
    while (count > 0) {
        ssize_t got = ::preadv(fd, pieces, count, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // a read error, or the file has shrunk since the check
        offset += got;
        while (count > 0 && size_t(got) >= pieces->iov_len) {
            got -= ssize_t(pieces->iov_len);
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + got;
            pieces->iov_len -= size_t(got);
        }
    }
    return true;
}

// The bitmap FreeImage's reader allocates for the file, with its palette.
FreeImageBitmap allocateFor(const Header& header)
{
    if (header.magic == 6) {
        return FreeImageBitmap(FreeImage_Allocate(header.width, header.height, 24, FI_RGBA_RED_MASK,
                                                  FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    }
    FreeImageBitmap bitmap(FreeImage_Allocate(header.width, header.height, header.bitsPerPixel()));
    RGBQUAD* palette = bitmap ? FreeImage_GetPalette(bitmap.get()) : nullptr;
    if (!palette)
        return {};
    // FreeImage gives black index 0 and white index 1, so the bits of a P4
    // row (1 for black) are stored inverted.
    const unsigned entries = header.isBitmap() ? 2 : 256;
    const unsigned top = entries - 1;
    for (unsigned i = 0; i < entries; ++i) {
        const BYTE grey = BYTE(i * 255 / top);
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = grey;
    }
    return bitmap;
}

// Turns a raw row, read into its scan line, into what FreeImage's reader
// stores there: P4's padding bits are inverted along with the pixels, and
// the scan line's alignment bytes stay zero.
void convertRow(const Header& header, BYTE* line)
{
    const size_t rowBytes = size_t(header.rowBytes());
    if (header.magic == 4) {
        for (size_t i = 0; i < rowBytes; ++i)
            line[i] = BYTE(~line[i]);
    } else if (header.magic == 6) {
        for (BYTE* end = line + rowBytes; line != end; line += 3) {
            const BYTE red = line[0], green = line[1], blue = line[2];
            line[FI_RGBA_RED] = red;
            line[FI_RGBA_GREEN] = green;
            line[FI_RGBA_BLUE] = blue;
        }
    }
}

FreeImageBitmap readDirectly(int fd, const Header& header)
{
    FreeImageBitmap bitmap = allocateFor(header);
    if (!bitmap)
        return {};
    const int64_t rowBytes = header.rowBytes();
    const int64_t batchRows = std::clamp<int64_t>(kBatchBytes / rowBytes, 1,
                                                  std::min<int64_t>(kMaxBatchRows, header.height));
    iovec pieces[kMaxBatchRows];
    int64_t offset = header.rasterOffset;
    for (int64_t first = 0; first < header.height; first += batchRows) {
        const int64_t rows = std::min(batchRows, header.height - first);
        for (int64_t r = 0; r < rows; ++r) {
            // FreeImage keeps the bottom row first.
            const int y = header.height - 1 - int(first + r);
            pieces[r] = {FreeImage_GetScanLine(bitmap.get(), y), size_t(rowBytes)};
        }
        if (!readFully(fd, pieces, int(rows), offset))
            return {};
        offset += rows * rowBytes;
        for (int64_t r = 0; r < rows; ++r)
            convertRow(header,
                       FreeImage_GetScanLine(bitmap.get(), header.height - 1 - int(first + r)));
    }
    return bitmap;
}

unsigned DLL_CALLCONV readStream(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    return unsigned(std::fread(buffer, size, count, static_cast<FILE*>(handle)));
}

unsigned DLL_CALLCONV writeNothing(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV seekStream(fi_handle handle, long offset, int origin)
{
    return std::fseek(static_cast<FILE*>(handle), offset, origin);
}

long DLL_CALLCONV tellStream(fi_handle handle)
{
    return std::ftell(static_cast<FILE*>(handle));
}

// FreeImage_Load's own path (a stdio stream handed to the reader), on the
// file that was checked rather than on whatever bears its name by now.
FreeImageBitmap loadWithFreeImage(FileDescriptor& fd)
{
    if (::lseek(fd.get(), 0, SEEK_SET) != 0)
        return {};
    std::unique_ptr<FILE, int (*)(FILE*)> stream(::fdopen(fd.get(), "rb"), &std::fclose);
    if (!stream)
        return {};
    fd.release(); // the stream closes it now
    FreeImageIO io{readStream, writeNothing, seekStream, tellStream};
    return FreeImageBitmap(FreeImage_LoadFromHandle(FIF_PPM, &io, stream.get(), 0));
}
} // namespace

FreeImageBitmap load(const QString& path)
{
    std::optional<RegularFile> file = openRegular(path);
    if (!file)
        return {};
    FileBytes bytes(file->fd.get());
    const std::optional<Header> header = readHeader(bytes, file->size);
    if (!header)
        return {};
    if (hasDirectReader(*header))
        return readDirectly(file->fd.get(), *header);
    return loadWithFreeImage(file->fd);
}

std::optional<Header> inspect(const QString& path)
{
    const std::optional<RegularFile> file = openRegular(path);
    if (!file)
        return std::nullopt;
    FileBytes bytes(file->fd.get());
    return readHeader(bytes, file->size);
}

bool hasDirectReader(const Header& header)
{
    return header.isRaw() && (header.isBitmap() || header.maxval == 255);
}

bool isNetpbmFormat(FREE_IMAGE_FORMAT format)
{
    return format == FIF_PBM || format == FIF_PBMRAW || format == FIF_PGM || format == FIF_PGMRAW ||
           format == FIF_PPM || format == FIF_PPMRAW;
}

} // namespace Netpbm
