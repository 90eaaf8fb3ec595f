/*
 * Reads the raster at explicit offsets, which leaves the descriptor's own position alone, and
 * allocates a bitmap of the kind the header describes. RowReader splits the raster into batches of
 * whole rows, and next() gets each one through readFully, which delivers every byte asked for or a
 * failure. Each batch overwrites the one before in the same buffer, so its rows must be used
 * before the next call.
 */
#include "imageio/NetpbmRows.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace Netpbm {

// The pieces are advanced in place, so the caller's iovecs no longer describe whole buffers
// afterwards.
Expected<void> readFully(int fd, iovec* pieces, int count, int64_t offset)
{
    while (count > 0) {
        ssize_t got = ::preadv(fd, pieces, count, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure::ofErrno(QStringLiteral("raster cannot be read"), errno);
        if (got == 0)
            return Failure{QStringLiteral("file has shrunk since its header was checked")};
        offset += got;
        // A short read can end inside a piece: with pieces of 10 and 20 bytes and 14 read, the
        // first is passed, and the second then starts 4 bytes in with 16 left.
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
    return {};
}

FreeImageBitmap allocateFor(const Header& header, bool wholeSize)
{
    const int width = wholeSize ? header.width : 1;
    const int height = wholeSize ? header.height : 1;
    if (header.magic == 6) {
        return FreeImageBitmap(FreeImage_Allocate(width, height, 24, FI_RGBA_RED_MASK,
                                                  FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    }
    FreeImageBitmap bitmap(FreeImage_Allocate(width, height, header.bitsPerPixel()));
    RGBQUAD* palette = bitmap ? FreeImage_GetPalette(bitmap.get()) : nullptr;
    // A depth without a palette, such as P3's 24 bits, ends here with an empty bitmap, just as a
    // failed allocation does.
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

// Rows of 3000 bytes give 349 to a batch of 1 MiB; a row larger than the batch divides to 0 and is
// raised to 1. The height must be at least 1, or the clamp's bounds would cross.
RowReader::RowReader(int fd, const Header& header, const Cancellation* cancel, size_t batchBytes)
    : m_fd(fd), m_cancel(cancel), m_rowBytes(size_t(header.rowBytes())),
      m_batchRows(std::clamp<size_t>(batchBytes / std::max<size_t>(m_rowBytes, 1), 1,
                                     size_t(header.height))),
      m_rowsLeft(size_t(header.height)), m_offset(header.rasterOffset)
{
}

Expected<size_t> RowReader::next()
{
    if (m_rowsLeft == 0)
        return size_t(0);
    if (Cancellation::isSet(m_cancel))
        return Failure{QStringLiteral("cancelled")};
    const size_t rows = std::min(m_batchRows, m_rowsLeft);
    // Sized once, for the first batch, which is the largest.
    if (m_buffer.empty())
        m_buffer.resize(rows * m_rowBytes);
    iovec piece{m_buffer.data(), rows * m_rowBytes};
    if (Expected<void> read = readFully(m_fd, &piece, 1, m_offset); !read)
        return read.failure();
    m_offset += int64_t(rows * m_rowBytes);
    m_rowsLeft -= rows;
    return rows;
}

} // namespace Netpbm
