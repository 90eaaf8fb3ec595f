/*
 * Estimates the memory that decoding an image takes and holds it against half of the machine's.
 * allows() checks the sides first and then compares decodedBytes() with the limit.
 */
#include "imageio/DecodeLimit.h"

#include "imageio/HeaderLimits.h"

#include <unistd.h>

namespace {
constexpr qint64 kDrawCopyBytesPerPixel = 4;
// Where the size cannot be learnt, a machine of modest means.
constexpr qint64 kFallbackMemory = qint64(2) << 30;
} // namespace

qint64 DecodeLimit::physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kFallbackMemory;
    return qint64(pages) * qint64(pageSize);
}

qint64 DecodeLimit::maxDecodedBytes()
{
    // Worked out on the first call and kept for the life of the process.
    static const qint64 limit = physicalMemory() / 2;
    return limit;
}

qint64 DecodeLimit::decodedBytes(const ImageHeader& header)
{
    if (header.width <= 0 || header.height <= 0 || header.bitsPerPixel <= 0)
        return 0;
    const qint64 pitch = HeaderLimits::dibPitch(header.width, header.bitsPerPixel);
    qint64 bytes = pitch * header.height;
    // DisplayImage draws 1-, 8-, 16- (5-6-5 and 5-5-5), 24- and 32-bit
    // bitmaps in place and converts the others.
    const bool drawnInPlace = header.type == FIT_BITMAP && header.bitsPerPixel != 4;
    // A 4-bit image of 1000 x 1000 has a pitch of 500: 500,000 bytes, plus 4,000,000 for the copy.
    if (!drawnInPlace)
        bytes += header.width * header.height * kDrawCopyBytesPerPixel;
    return bytes;
}

bool DecodeLimit::allows(const ImageHeader& header)
{
    if (header.width <= 0 || header.height <= 0)
        return false;
    // Comes before decodedBytes(), whose 64-bit products rely on bounded sides.
    if (header.width > kMaxSide || header.height > kMaxSide)
        return false;
    return decodedBytes(header) <= maxDecodedBytes();
}
