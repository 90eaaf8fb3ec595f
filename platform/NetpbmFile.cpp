#include "platform/NetpbmFile.h"

#include "platform/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace netpbm {

namespace {
// Large enough that the system calls cost nothing next to the copy, small
// enough to stay in the cache while a block is spread over the bitmap.
constexpr int64_t kBlockBytes = int64_t(1) << 20;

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
    const QByteArray name = NativePath::toLocal8Bit(path);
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

bool readFully(int fd, uint8_t* buffer, int64_t bytes, int64_t offset)
{
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, buffer, size_t(bytes), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // a read error, or the file has shrunk since the check
        buffer += got;
        bytes -= got;
        offset += got;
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

// One raw row into one scan line, as FreeImage's reader stores it: P4's
// padding bits are inverted along with the pixels, and the scan line's
// alignment bytes stay zero.
void storeRow(const Header& header, const uint8_t* row, BYTE* line)
{
    const size_t rowBytes = size_t(header.rowBytes());
    switch (header.magic) {
    case 4:
        for (size_t i = 0; i < rowBytes; ++i)
            line[i] = BYTE(~row[i]);
        break;
    case 5:
        std::memcpy(line, row, rowBytes);
        break;
    default:
        for (const uint8_t* end = row + rowBytes; row != end; row += 3, line += 3) {
            line[FI_RGBA_RED] = row[0];
            line[FI_RGBA_GREEN] = row[1];
            line[FI_RGBA_BLUE] = row[2];
        }
        break;
    }
}

FreeImageBitmap readDirectly(int fd, const Header& header)
{
    FreeImageBitmap bitmap = allocateFor(header);
    if (!bitmap)
        return {};
    const int64_t rowBytes = header.rowBytes();
    const int64_t blockRows = std::clamp<int64_t>(kBlockBytes / rowBytes, 1, header.height);
    // The checked header bounds this by the file's size.
    std::vector<uint8_t> block(size_t(blockRows * rowBytes));
    int64_t offset = header.rasterOffset;
    for (int64_t first = 0; first < header.height; first += blockRows) {
        const int64_t rows = std::min(blockRows, header.height - first);
        if (!readFully(fd, block.data(), rows * rowBytes, offset))
            return {};
        offset += rows * rowBytes;
        for (int64_t r = 0; r < rows; ++r) {
            // FreeImage keeps the bottom row first.
            const int y = header.height - 1 - int(first + r);
            storeRow(header, block.data() + r * rowBytes, FreeImage_GetScanLine(bitmap.get(), y));
        }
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

} // namespace netpbm
