/*
 * Reads a BMP's headers without decoding pixels, and refuses a file whose claims its size cannot
 * back. The sides, depth and compression come from one of two header layouts. The depth must then
 * suit the compression, and the data left in the file must be able to hold the claimed rows or
 * pixels.
 */
#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdlib>

using namespace HeaderLimits;

namespace {
constexpr qint64 kBmpHeadersSize = 14 + 40;

quint16 le16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
} // namespace

Expected<ImageHeader> HeaderReader::readBmp(const ImageFile& file)
{
    const QByteArray bytes = file.read(0, kBmpHeadersSize);
    // 26 bytes are enough for the 12-byte info header; the longer layout asks for its 54 bytes
    // below.
    if (bytes.size() < 14 + 12 || !bytes.startsWith("BM"))
        return refusal("bmp: no file header");
    const qint64 pixelsAt = le32(bytes, 10);
    const quint32 infoSize = le32(bytes, 14);
    ImageHeader header;
    // The 12-byte header has no compression field and leaves this at 0, uncompressed.
    quint32 compression = 0;
    if (infoSize == 12) {
        header.width = le16(bytes, 18);
        header.height = le16(bytes, 20);
        header.bitsPerPixel = le16(bytes, 24);
    } else if (infoSize >= 40 && infoSize <= 124 && bytes.size() >= kBmpHeadersSize) {
        // The cast brings back the sign, so 0xFFFFFFFF is -1 and is refused below. The height is
        // widened to 64 bits before abs(), because -2^31 has no positive 32-bit counterpart.
        header.width = qint32(le32(bytes, 18));
        // Negative for rows stored top-down.
        header.height = std::abs(qint64(qint32(le32(bytes, 22))));
        header.bitsPerPixel = le16(bytes, 28);
        compression = le32(bytes, 30);
    } else {
        return refusal("bmp: an info header of unknown size");
    }
    if (header.width <= 0 || header.height <= 0)
        return refusal("bmp: a side of no pixels");
    constexpr quint32 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
    const int bpp = header.bitsPerPixel;
    const bool valid = (compression == kRgb && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 ||
                                                bpp == 24 || bpp == 32)) ||
                       (compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4) ||
                       (compression == kBitFields && (bpp == 16 || bpp == 32));
    if (!valid)
        return refusal("bmp: a depth and compression never written");
    // An offset equal to the file size passes here but leaves a raster of 0, which the checks
    // below refuse.
    if (pixelsAt > file.size())
        return refusal("bmp: pixels past the end of the file");
    const qint64 raster = file.size() - pixelsAt;
    if (compression == kRgb || compression == kBitFields) {
        // Uncompressed rows are stored whole, padded to 4 bytes.
        const qint64 stride = dibPitch(header.width, bpp);
        // Dividing avoids a product that could overflow. 10 pixels of 24 bits take 32 bytes a row,
        // so 320 bytes allow at most 10 rows.
        if (header.height > raster / stride)
            return refusal("bmp: claims more rows than its data holds");
    } else if (header.width * header.height > raster * kRleMaxPixelsPerByte) {
        // A run fills at most 255 pixels from two bytes. Escapes that skip
        // pixels or end the bitmap early could claim any size in a few
        // bytes; such a file is taken for what its bytes can hold.
        return refusal("bmp: RLE claims more pixels than 128 per byte of data");
    }
    return header;
}
