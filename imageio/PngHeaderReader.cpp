#include "imageio/DecodeLimit.h"
#include "imageio/FreeImageHeader.h"
#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>

using namespace HeaderLimits;

namespace {
constexpr qint64 kSignatureSize = 8;
constexpr qint64 kChunkHeadSize = 8;
constexpr qint64 kChunkCrcSize = 4;
constexpr qint64 kIhdrSize = 13;
constexpr qint64 kPngHeaderSize = kSignatureSize + kChunkHeadSize + kIhdrSize;
// Chunk lengths stay below 2^31 bytes.
constexpr quint32 kMaxChunkLength = 0x7fffffffu;

quint32 be32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The bytes of the IDAT chunks, walking the chunks after the header chunk
// up to IEND or the end of the file. Every chunk must lie wholly in the
// file: libpng allocates and clears a chunk's claimed length before it
// reads it, even for a text chunk after the image, so a few bytes claiming
// a chunk of 2 GiB would cost that much.
Expected<qint64> imageDataBytes(const ImageFile& file)
{
    qint64 at = kPngHeaderSize + kChunkCrcSize;
    qint64 data = 0;
    while (at + kChunkHeadSize <= file.size()) {
        const QByteArray head = file.read(at, kChunkHeadSize);
        if (head.size() != kChunkHeadSize)
            break;
        const quint32 length = be32(head, 0);
        if (length > kMaxChunkLength)
            return refusal("png: a chunk of 2^31 bytes or more");
        const qint64 dataAt = at + kChunkHeadSize;
        if (dataAt + length + kChunkCrcSize > file.size())
            return refusal("png: a chunk runs past the end of the file");
        if (std::memcmp(head.constData() + 4, "IDAT", 4) == 0)
            data += length;
        else if (std::memcmp(head.constData() + 4, "IEND", 4) == 0)
            break;
        at = dataAt + length + kChunkCrcSize;
    }
    return data;
}
} // namespace

Expected<ImageHeader> HeaderReader::readPng(const ImageFile& file)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    const QByteArray bytes = file.read(0, kPngHeaderSize);
    if (bytes.size() < kPngHeaderSize || std::memcmp(bytes.constData(), kSignature, 8) != 0 ||
        be32(bytes, 8) != kIhdrSize || std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0)
        return refusal("png: no signature and header chunk");
    const qint64 width = be32(bytes, 16);
    const qint64 height = be32(bytes, 20);
    const int depth = quint8(bytes[24]);
    const int colourType = quint8(bytes[25]);
    int channels = 0;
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
        return refusal("png: an unknown colour type");
    }
    if (width <= 0 || height <= 0)
        return refusal("png: a side of no pixels");
    if (width > DecodeLimit::kMaxSide || height > DecodeLimit::kMaxSide)
        return refusal("png: a side over 2^20 pixels");
    const Expected<qint64> data = imageDataBytes(file);
    if (!data)
        return data.failure();
    // The filtered rows inflate from the IDAT data: every row begins with
    // a filter byte (each row is in at least one interlaced pass), and the
    // pixels take their bits. What rounds each row or pass up to whole
    // bytes is left out, so the bound is loose by under a byte a row (a
    // pass's row, interlaced) besides the deflate ratio's own 7 %.
    const qint64 inflatedBytes = height + width * height * depth * channels / 8;
    if (inflatedBytes > *data * kDeflateMaxRatio)
        return refusal("png: claims more rows than its data can hold");
    return headerFromFreeImage(file, FIF_PNG, "png: refused by FreeImage's header reader");
}
