#pragma once

#include "imageio/FreeImageBitmap.h"
#include "imageio/NetpbmHeader.h"
#include "system/Cancellation.h"
#include "system/Failure.h"

#include <cstddef>
#include <cstdint>
#include <sys/uio.h>
#include <vector>

// The raster of a raw Netpbm file (those Netpbm::hasDirectReader takes),
// read as its rows, without a bitmap.
namespace Netpbm {

// Fills the buffers, which hold `count` pieces of the file from `offset` on;
// a file that ends first has shrunk since its header was checked.
Expected<void> readFully(int fd, iovec* pieces, int count, int64_t offset);

// The bitmap FreeImage's reader allocates for the file, with its palette
// and resolution; one pixel of it, unless `wholeSize`, stands for the kind
// of bitmap the file gives.
FreeImageBitmap allocateFor(const Header& header, bool wholeSize = true);

// Reads the rows top to bottom, a batch at a time, into one buffer it keeps,
// so that a picture of any height costs one batch of memory.
class RowReader
{
public:
    // About 1 MiB a batch: the calls cost nothing next to the copy, and
    // the batch is still in the cache when its rows are encoded.
    static constexpr size_t kBatchBytes = size_t(1) << 20;

    // `fd` stays open meanwhile; a batch holds as many rows as fit
    // `batchBytes`, and at least one.
    RowReader(int fd, const Header& header, const Cancellation* cancel = nullptr,
              size_t batchBytes = kBatchBytes);

    // The next batch, the rows as the file has them, or 0 rows after the
    // last; a failure once the file has shrunk, a read fails or `cancel` is
    // set.
    Expected<size_t> next();
    const unsigned char* rows() const { return m_buffer.data(); }
    size_t rowBytes() const { return m_rowBytes; }

private:
    int m_fd;
    const Cancellation* m_cancel;
    size_t m_rowBytes;
    size_t m_batchRows;
    size_t m_rowsLeft;
    int64_t m_offset;
    std::vector<unsigned char> m_buffer;
};

} // namespace Netpbm
