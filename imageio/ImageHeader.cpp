/*
 * Works out the size, type and depth of an image from its header. ImageHeaders::read picks a
 * reader by format, and an empty result is the one sign of refusal. The BMP, WBMP and PNG readers
 * compare the claimed size with what the file's bytes could hold before accepting it. PNG then
 * goes on to FreeImage for the final answer, while JPEG goes there directly.
 */
#include "imageio/ImageHeader.h"

#include "imageio/DecodeLimit.h"
#include "imageio/ImageFile.h"
#include "imageio/ImageHeaderReaders.h"
#include "imageio/NetpbmFile.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdlib>
#include <cstring>

namespace {
// The 14-byte file header and the 40-byte info header.
constexpr qint64 kBmpHeadersSize = 14 + 40;
// The signature, the first chunk's length and type, and the 13 bytes of IHDR data; the checksum
// after them is not read.
constexpr qint64 kPngHeaderSize = 8 + 8 + 13;

// Like the two helpers below, this does not check `at`: callers test the array's size first.
quint16 le16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint32 be32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// JPEG and PNG: what FreeImage's reader makes of the header alone.
std::optional<ImageHeader> fromFreeImage(const ImageFile& file, FREE_IMAGE_FORMAT format)
{
    // FIF_LOAD_NOPIXELS asks for a bitmap with its dimensions and depth but without decoded
    // pixels.
    const FreeImageBitmap bitmap = file.load(format, FIF_LOAD_NOPIXELS);
    if (!bitmap)
        return std::nullopt;
    ImageHeader header;
    header.width = bitmap.width();
    header.height = bitmap.height();
    header.type = FreeImage_GetImageType(bitmap.get());
    header.bitsPerPixel = int(bitmap.bitsPerPixel());
    if (header.width <= 0 || header.height <= 0 || header.bitsPerPixel <= 0)
        return std::nullopt;
    return header;
}
} // namespace

// Keep in step with read(): a format accepted here but absent there would fall to its default and
// never give a header.
bool ImageHeaders::isBrowsable(FREE_IMAGE_FORMAT format)
{
    switch (format) {
    case FIF_BMP:
    case FIF_JPEG:
    case FIF_PNG:
    case FIF_TIFF:
    case FIF_WBMP:
        return true;
    default:
        return Netpbm::isNetpbmFormat(format);
    }
}

std::optional<ImageHeader> ImageHeaders::read(const ImageFile& file, FREE_IMAGE_FORMAT format)
{
    using namespace ImageHeaderReaders;
    if (Netpbm::isNetpbmFormat(format))
        return readNetpbm(file);
    switch (format) {
    case FIF_BMP:
        return readBmp(file);
    case FIF_WBMP:
        return readWbmp(file);
    case FIF_PNG:
        return readPng(file);
    case FIF_TIFF:
        return readTiff(file);
    case FIF_JPEG:
        // libjpeg itself refuses sides over 65500 pixels.
        return fromFreeImage(file, format);
    default:
        return std::nullopt;
    }
}

std::optional<ImageHeader> ImageHeaderReaders::readBmp(const ImageFile& file)
{
    const QByteArray bytes = file.read(0, kBmpHeadersSize);
    // 26 bytes are enough for the short info header. A 1 x 1 file of 24 bits takes only 30 bytes,
    // so asking for all 54 here would refuse it.
    if (bytes.size() < 14 + 12 || !bytes.startsWith("BM"))
        return std::nullopt;
    const qint64 pixelsAt = le32(bytes, 10);
    const quint32 infoSize = le32(bytes, 14);
    ImageHeader header;
    quint32 compression = 0;
    // The 12-byte header has unsigned 16-bit sides and no compression field, so `compression`
    // stays 0.
    if (infoSize == 12) {
        header.width = le16(bytes, 18);
        header.height = le16(bytes, 20);
        header.bitsPerPixel = le16(bytes, 24);
    } else if (infoSize >= 40 && infoSize <= 124 && bytes.size() >= kBmpHeadersSize) {
        // Read as signed: 0xffffffff becomes -1 and is refused below.
        header.width = qint32(le32(bytes, 18));
        // Negative for rows stored top-down.
        header.height = std::abs(qint64(qint32(le32(bytes, 22))));
        header.bitsPerPixel = le16(bytes, 28);
        compression = le32(bytes, 30);
    } else {
        return std::nullopt;
    }
    // Past this test the width is below 2^31 and the height, widened before abs(), at most 2^31,
    // so their product fits in 64 bits.
    if (header.width <= 0 || header.height <= 0)
        return std::nullopt;
    constexpr quint32 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
    const int bpp = header.bitsPerPixel;
    // Each compression goes only with its own depths. This also keeps a depth of zero from
    // reaching the row size that is divided by below.
    const bool valid = (compression == kRgb && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 ||
                                                bpp == 24 || bpp == 32)) ||
                       (compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4) ||
                       (compression == kBitFields && (bpp == 16 || bpp == 32));
    // Keeps `raster` from going negative.
    if (!valid || pixelsAt > file.size())
        return std::nullopt;
    const qint64 raster = file.size() - pixelsAt;
    if (compression == kRgb || compression == kBitFields) {
        // Uncompressed rows are stored whole, padded to 4 bytes.
        const qint64 stride = dibPitch(header.width, bpp);
        // Dividing avoids a product that could overflow. At 100 x 50 and 24 bits a row takes 300
        // bytes; 14999 bytes hold 49 whole rows, so the file is refused.
        if (header.height > raster / stride)
            return std::nullopt;
    } else if (header.width * header.height > raster * kRleMaxPixelsPerByte) {
        // A run fills at most 255 pixels from two bytes. Escapes that skip
        // pixels or end the bitmap early could claim any size in a few
        // bytes; such a file is taken for what its bytes can hold.
        return std::nullopt;
    }
    return header;
}

std::optional<ImageHeader> ImageHeaderReaders::readWbmp(const ImageFile& file)
{
    // Enough for the longest header accepted: three integers of up to four bytes and the fixed
    // byte make 13.
    const QByteArray bytes = file.read(0, 16);
    // Shared with `next`, which moves it on, so the fields must be read in file order.
    int at = 0;
    // Multi-byte integers: 7 bits a byte, the top bit set on all but the last.
    const auto next = [&bytes, &at]() -> std::optional<qint64> {
        qint64 value = 0;
        // Four bytes give at most 28 bits. An integer still unfinished then, or at the end of the
        // bytes, gives nothing.
        for (int length = 0; length < 4 && at < bytes.size(); ++length) {
            const auto byte = quint8(bytes[at++]);
            // The bytes 0x81 0x00 give 1, then 1 << 7 | 0 = 128.
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80))
                return value;
        }
        return std::nullopt;
    };
    const std::optional<qint64> type = next();
    // Type 0 with a plain fixed header, as FreeImage writes them.
    if (!type || *type != 0 || at >= bytes.size() || bytes[at++] != 0)
        return std::nullopt;
    const std::optional<qint64> width = next();
    const std::optional<qint64> height = next();
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    // `at` now stands on the first pixel byte, so the rest of the file is what the rows can use.
    if (*height > (file.size() - at) / rowBytes(*width, 1))
        return std::nullopt;
    ImageHeader header;
    header.width = *width;
    header.height = *height;
    header.bitsPerPixel = 1;
    return header;
}

// The Netpbm check already bounds the pixels by the file's size.
std::optional<ImageHeader> ImageHeaderReaders::readNetpbm(const ImageFile& file)
{
    const std::optional<Netpbm::Header> netpbm = Netpbm::inspect(file);
    if (!netpbm)
        return std::nullopt;
    ImageHeader header;
    header.width = netpbm->width;
    header.height = netpbm->height;
    header.bitsPerPixel = netpbm->bitsPerPixel();
    // Samples wider than 8 bits get a 16-bit FreeImage type; otherwise the type stays at its
    // default, FIT_BITMAP.
    if (netpbm->isWide())
        header.type = netpbm->channels() == 1 ? FIT_UINT16 : FIT_RGB16;
    return header;
}

std::optional<ImageHeader> ImageHeaderReaders::readPng(const ImageFile& file)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    const QByteArray bytes = file.read(0, kPngHeaderSize);
    // IHDR must come first with its 13 bytes, which is what fixes the offsets used below.
    if (bytes.size() < kPngHeaderSize || std::memcmp(bytes.constData(), kSignature, 8) != 0 ||
        be32(bytes, 8) != 13 || std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const qint64 width = be32(bytes, 16);
    const qint64 height = be32(bytes, 20);
    const int depth = quint8(bytes[24]);
    const int colourType = quint8(bytes[25]);
    int channels = 0;
    // Samples stored for each pixel; a palette image, type 3, stores one index.
    switch (colourType) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return std::nullopt;
    }
    // The sides are bounded before they are multiplied. Held in 64 bits, a claim of 4294967295
    // stays positive and is caught here.
    if (width <= 0 || height <= 0 || width > DecodeLimit::kMaxSide ||
        height > DecodeLimit::kMaxSide)
        return std::nullopt;
    // A depth of 8 with colour type 6 makes 8 * 4 = 32 bits a pixel.
    const qint64 pixelBytes = rowBytes(width, qint64(depth) * channels) * height;
    // Pixels are deflated, so they may well outgrow the file, but only up to the ratio. The
    // division rounds down, which lets a borderline file through.
    if (pixelBytes / kDeflateMaxRatio > file.size())
        return std::nullopt;
    // Only now does FreeImage see the file; the type and depth returned are those of its bitmap,
    // not the ones worked out above.
    return fromFreeImage(file, FIF_PNG);
}
