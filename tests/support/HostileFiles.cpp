/*
 * Composes broken image files in memory, either field by field or by altering a valid file. The
 * BMP, PPM and PNG builders write the headers themselves, and the RLE bitmap starts from the plain
 * BMP header and overwrites some of its fields. The TIFF variants all go through patchedTiff(),
 * which saves a real picture and then edits entries of its directory in place.
 */
#include "support/HostileFiles.h"

#include "support/ImageFixtures.h"

#include <FreeImage.h>
#include <QtEndian>
#include <initializer_list>
#include <libdeflate.h>
#include <optional>

namespace {
// Overwrites bytes in place and never grows the array, so it must already reach past the value's
// last byte.
void putLe16(QByteArray& bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void putLe32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

quint32 crc32(const QByteArray& bytes)
{
    return libdeflate_crc32(0, bytes.constData(), size_t(bytes.size()));
}

// The length counts the data alone, while the checksum covers type and data, as PNG requires.
// IEND, with no data, has length 0 but still a checksum over its type.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}
} // namespace

QByteArray fixtures::bmpHeaderOnly(int width, int height)
{
    // Fields not set below stay zero, among them the compression, which means uncompressed.
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The file size and the pixel offset at 10 are both 14 + 40 = 54, so the pixels would start
    // exactly where the file ends.
    putLe32(bytes, 2, 54);
    putLe32(bytes, 10, 54);
    putLe32(bytes, 14, 40);
    putLe32(bytes, 18, quint32(width));
    putLe32(bytes, 22, quint32(height));
    putLe16(bytes, 26, 1);
    putLe16(bytes, 28, 24);
    return bytes;
}

QByteArray fixtures::rleBmpEndingAtOnce(int width, int height)
{
    constexpr quint32 kRle8 = 1;
    constexpr int kPaletteSize = 256 * 4;
    QByteArray bytes = bmpHeaderOnly(width, height);
    putLe16(bytes, 28, 8);
    putLe32(bytes, 30, kRle8);
    // The header's colour count is zero, which at 8 bits means a full palette: 256 entries of 4
    // bytes.
    bytes.append(kPaletteSize, '\0');
    // Taken before the end marker is added, so the offset points at the marker: 54 + 1024 = 1078.
    // The file size set after it is 1080.
    putLe32(bytes, 10, quint32(bytes.size()));
    bytes.append("\x00\x01", 2); // end of bitmap
    putLe32(bytes, 2, quint32(bytes.size()));
    return bytes;
}

QByteArray fixtures::ppmHeaderOnly(int width, int height)
{
    return QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
}

QByteArray fixtures::pngHeaderOnly(int width, int height)
{
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    // The explicit length keeps the zero bytes, which would otherwise end the string. With width
    // and height the header data comes to 13 bytes.
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IEND", QByteArray());
}

namespace {
// The tags of the directory entries the pictures below change.
constexpr quint16 kImageWidth = 256;
constexpr quint16 kImageLength = 257;
constexpr quint16 kPhotometric = 262;
constexpr quint16 kSamplesPerPixel = 277;
constexpr quint16 kPlanarConfiguration = 284;
constexpr quint16 kResolutionUnit = 296;

// A change to the entry of the first directory that has `tag`: another tag
// in its place, a new short value, or both.
struct EntryEdit
{
    quint16 tag;
    // An empty optional leaves that part of the entry as it was.
    std::optional<quint16> newTag;
    std::optional<quint16> value;
};

// A 37 x 23 RGB picture saved by FreeImage as TIFF, with the given entries
// of its first directory changed. Entries are found by the tags FreeImage
// wrote, so one edit never finds the entry another has retagged.
QByteArray patchedTiff(std::initializer_list<EntryEdit> edits)
{
    constexpr unsigned kWidth = 37, kHeight = 23;
    const FreeImageBitmap bitmap(FreeImage_Allocate(kWidth, kHeight, 24));
    if (!bitmap)
        return {};
    for (unsigned y = 0; y < kHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
        for (unsigned x = 0; x < kWidth * 3; ++x)
            row[x] = BYTE((x * 7 + y * 13) & 255);
    }
    QByteArray bytes = fixtures::savedWithFreeImage(bitmap, FIF_TIFF);
    // The offsets below are read and written as little-endian, which "II" announces; a file in the
    // other order, or a failed save, gives an empty array.
    if (bytes.size() < 8 || !bytes.startsWith("II"))
        return {};

    const quint32 directory = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(bytes.constData() + directory);
    for (quint16 i = 0; i < entries; ++i) {
        // Two bytes of entry count come first, then 12 bytes per entry: with the directory at 8,
        // the entries start at 10, 22, 34 and so on.
        const int entry = int(directory) + 2 + i * 12;
        const quint16 tag = qFromLittleEndian<quint16>(bytes.constData() + entry);
        for (const EntryEdit& edit : edits) {
            if (tag != edit.tag)
                continue;
            if (edit.newTag)
                putLe16(bytes, entry, *edit.newTag);
            // The value follows tag (2 bytes), type (2) and count (4). Only its low two bytes are
            // replaced; type and count stay.
            if (edit.value)
                putLe16(bytes, entry + 8, *edit.value);
        }
    }
    return bytes;
}
} // namespace

QByteArray fixtures::tiffSeparatedCmykTwoSamples()
{
    constexpr quint16 kSeparated = 5, kTwoSamples = 2, kSeparatePlanes = 2;
    // The strips and their offsets remain those of the three-sample RGB picture, so the directory
    // no longer fits the data.
    return patchedTiff({{kPhotometric, {}, kSeparated},
                        {kSamplesPerPixel, {}, kTwoSamples},
                        {kPlanarConfiguration, {}, kSeparatePlanes}});
}

QByteArray fixtures::tiffClaiming(quint16 width, quint16 height)
{
    // Only the two size entries change; the pixel data is still that of 37 x 23.
    return patchedTiff({{kImageWidth, {}, width}, {kImageLength, {}, height}});
}

// Reusing an entry keeps the entry count and the directory's length, so no offset in the file has
// to move.
QByteArray fixtures::tiffWithWidthTwice(quint16 width, quint16 height)
{
    // The resolution unit's entry becomes a second width entry.
    return patchedTiff(
        {{kImageWidth, {}, width}, {kImageLength, {}, height}, {kResolutionUnit, kImageWidth, 2}});
}

QByteArray fixtures::ppmClaiming25000Square()
{
    // The claimed pixels would take 25000 * 25000 * 3 = 1,875,000,000 bytes, which still fits a
    // signed 32-bit integer.
    return QByteArray("P6\n25000 25000\n255\n\x01\x02\x03");
}

QByteArray fixtures::pbmWidthWrappingTo8()
{
    // Read in full, the width needs 4294967304 / 8 = 536,870,913 bytes for each row.
    return QByteArray("P4\n4294967304 2\n\xff\xff");
}
