/*
 * Makes small compressed images in memory and patches their headers at fixed offsets. picture()
 * draws the bitmap and saved() encodes it through FreeImage, and the resulting bytes go to the
 * functions for TIFF, JPEG, PNG or BMP. Those that edit take the file by value and return a
 * changed copy, or an empty array when the field to change is not found. tiffEntry() and
 * jpegSegment() do the searching for their formats.
 */
#include "support/CompressedFiles.h"

#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <libdeflate.h>

namespace {
// A TIFF directory entry is a tag and a type of two bytes each, then a count and a value of four
// bytes each, so the value lies at offset 8.
constexpr int kEntrySize = 12;

quint32 crc32(const QByteArray& bytes)
{
    return libdeflate_crc32(0, bytes.constData(), size_t(bytes.size()));
}

// Where the entry of the tag lies in the first directory, or -1.
int tiffEntry(const QByteArray& tiff, quint16 tag)
{
    if (tiff.size() < 8 || !tiff.startsWith("II"))
        return -1;
    // The header's last four bytes say where the first directory lies. That offset and the entry
    // count are used as they stand, so the TIFF must be whole.
    const quint32 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
    for (int i = 0; i < entries; ++i) {
        const int entry = int(directory) + 2 + i * kEntrySize;
        if (qFromLittleEndian<quint16>(tiff.constData() + entry) == tag)
            return entry;
    }
    return -1;
}

// Where the segment with the marker begins (at its FF), or -1.
int jpegSegment(const QByteArray& jpeg, int marker)
{
    // Skips the two-byte start marker, which has no length field.
    int at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff) {
        if (quint8(jpeg[at + 1]) == marker)
            return at;
        // The length counts its own two bytes but not the marker's, so a segment with length 16
        // moves the position on by 18.
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return -1;
}
} // namespace

namespace fixtures::compressed {

FreeImageBitmap picture(unsigned bitsPerPixel)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(kWidth, kHeight, bitsPerPixel));
    if (!bitmap)
        return {};
    if (bitsPerPixel <= 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        const unsigned entries = 1u << bitsPerPixel;
        // Spreads the entries evenly from black to white: 0 and 255 for 1 bit, and entry i equal
        // to i for 8 bits.
        for (unsigned i = 0; i < entries; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue =
                BYTE(i * 255 / (entries - 1));
    }
    // Rounded up to whole bytes: 5 for 1 bit, 37 for 8 bits and 111 for 24 bits.
    const unsigned rowBytes = (kWidth * bitsPerPixel + 7) / 8;
    for (unsigned y = 0; y < kHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
        // Steps every three bytes and every two rows, so each 24-bit pixel is grey and rows come
        // in equal pairs. At x = 3, y = 2 the sum is 29 + 53 = 82, and the mask makes it 80.
        for (unsigned x = 0; x < rowBytes; ++x)
            row[x] = BYTE(((x / 3) * 29 + (y / 2) * 53) & 0xf0);
    }
    return bitmap;
}

QByteArray saved(unsigned bitsPerPixel, FREE_IMAGE_FORMAT format, int flags)
{
    const FreeImageBitmap bitmap = picture(bitsPerPixel);
    FIMEMORY* memory = FreeImage_OpenMemory();
    QByteArray bytes;
    if (bitmap && FreeImage_SaveToMemory(format, bitmap.get(), memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        // The acquired pointer belongs to the memory stream, so the bytes are copied before the
        // stream is closed.
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    FreeImage_CloseMemory(memory);
    return bytes;
}

quint32 tiffValue(const QByteArray& tiff, quint16 tag)
{
    const int entry = tiffEntry(tiff, tag);
    if (entry < 0)
        return 0;
    const quint16 type = qFromLittleEndian<quint16>(tiff.constData() + entry + 2);
    // Type 4 is a four-byte value. A short fills only the first two bytes of the field, so only
    // those are read.
    return type == 4 ? qFromLittleEndian<quint32>(tiff.constData() + entry + 8)
                     : qFromLittleEndian<quint16>(tiff.constData() + entry + 8);
}

QByteArray tiffWith(QByteArray tiff, std::initializer_list<TiffEdit> edits)
{
    for (const TiffEdit& edit : edits) {
        const int entry = tiffEntry(tiff, edit.tag);
        if (entry < 0)
            return {};
        // Writes two bytes only. In an entry of the four-byte type the upper half keeps what it
        // had.
        qToLittleEndian<quint16>(edit.value, tiff.data() + entry + 8);
    }
    return tiff;
}

QByteArray tiffRetagged(QByteArray tiff, quint16 from, quint16 to)
{
    const int entry = tiffEntry(tiff, from);
    if (entry < 0)
        return {};
    qToLittleEndian<quint16>(to, tiff.data() + entry);
    const quint32 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const quint16 count = qFromLittleEndian<quint16>(tiff.constData() + directory);
    // The entries are copied out first, because writing them back in sorted order overwrites the
    // places they came from.
    QList<QByteArray> entries;
    for (int i = 0; i < count; ++i)
        entries.append(tiff.mid(directory + 2 + i * kEntrySize, kEntrySize));
    std::stable_sort(entries.begin(), entries.end(), [](const QByteArray& a, const QByteArray& b) {
        return qFromLittleEndian<quint16>(a.constData()) <
               qFromLittleEndian<quint16>(b.constData());
    });
    for (int i = 0; i < count; ++i)
        std::memcpy(tiff.data() + directory + 2 + i * kEntrySize, entries[i].constData(),
                    kEntrySize);
    return tiff;
}

qint64 jpegCodedBytes(const QByteArray& jpeg)
{
    const int scan = jpegSegment(jpeg, 0xda);
    if (scan < 0)
        return -1;
    // The coded data begins after the scan header, and everything to the end of the file is
    // counted, the end marker too.
    return jpeg.size() - (scan + 2 + qFromBigEndian<quint16>(jpeg.constData() + scan + 2));
}

QByteArray jpegSized(QByteArray jpeg, quint16 width, quint16 height)
{
    // C0 is the frame header of a baseline JPEG and C2 that of a progressive one. The first found
    // is changed.
    for (int marker : {0xc0, 0xc2}) {
        const int frame = jpegSegment(jpeg, marker);
        if (frame < 0)
            continue;
        // FF Cn, length, precision, then the height and the width.
        qToBigEndian(height, jpeg.data() + frame + 5);
        qToBigEndian(width, jpeg.data() + frame + 7);
        return jpeg;
    }
    return {};
}

qint64 pngImageDataBytes(const QByteArray& png)
{
    qint64 total = 0;
    for (int at = 8; at + 8 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            total += length;
        // A chunk is a length, a type and a CRC of four bytes each around its data. The first
        // follows the 8-byte signature.
        at += 12 + int(length);
    }
    return total;
}

QByteArray pngSized(QByteArray png, quint32 width, quint32 height)
{
    // 33 bytes are the signature (8), the chunk's length and type (8), its data (13) and its CRC
    // (4).
    if (png.size() < 33 || png.mid(12, 4) != "IHDR")
        return {};
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The CRC covers the type and the 13 data bytes, 12 to 28, so it is computed after both sizes
    // are in place.
    qToBigEndian(crc32(png.mid(12, 4 + 13)), png.data() + 29);
    return png;
}

qint64 bmpPixelsAt(const QByteArray& bmp)
{
    // The 14-byte file header holds the pixel offset in its last four bytes.
    return bmp.size() < 14 ? -1 : qFromLittleEndian<quint32>(bmp.constData() + 10);
}

QByteArray bmpSized(QByteArray bmp, qint32 width, qint32 height)
{
    // The height ends at byte 26. Both sizes are signed, as a negative BMP height means rows
    // stored top down.
    if (bmp.size() < 26)
        return {};
    qToLittleEndian(width, bmp.data() + 18);
    qToLittleEndian(height, bmp.data() + 22);
    return bmp;
}

} // namespace fixtures::compressed
