#include "support/HostileFiles.h"

#include <FreeImage.h>
#include <QtEndian>
#include <initializer_list>
#include <utility>

namespace {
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
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}
} // namespace

QByteArray hostile::bmpHeaderOnly(int width, int height)
{
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe32(bytes, 2, 54);
    putLe32(bytes, 10, 54);
    putLe32(bytes, 14, 40);
    putLe32(bytes, 18, quint32(width));
    putLe32(bytes, 22, quint32(height));
    putLe16(bytes, 26, 1);
    putLe16(bytes, 28, 24);
    return bytes;
}

QByteArray hostile::rleBmpEndingAtOnce(int width, int height)
{
    constexpr quint32 kRle8 = 1;
    constexpr int kPaletteSize = 256 * 4;
    QByteArray bytes = bmpHeaderOnly(width, height);
    putLe16(bytes, 28, 8);
    putLe32(bytes, 30, kRle8);
    bytes.append(kPaletteSize, '\0');
    putLe32(bytes, 10, quint32(bytes.size()));
    bytes.append("\x00\x01", 2); // end of bitmap
    putLe32(bytes, 2, quint32(bytes.size()));
    return bytes;
}

QByteArray hostile::ppmHeaderOnly(int width, int height)
{
    return QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
}

QByteArray hostile::pngHeaderOnly(int width, int height)
{
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IEND", QByteArray());
}

namespace {
// A 37 x 23 RGB picture saved by FreeImage as TIFF, with the given short
// fields of its first directory changed.
QByteArray patchedTiff(std::initializer_list<std::pair<quint16, quint16>> fields)
{
    constexpr unsigned kWidth = 37, kHeight = 23;
    FIBITMAP* dib = FreeImage_Allocate(kWidth, kHeight, 24);
    if (!dib)
        return {};
    for (unsigned y = 0; y < kHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);
        for (unsigned x = 0; x < kWidth * 3; ++x)
            row[x] = BYTE((x * 7 + y * 13) & 255);
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    QByteArray bytes;
    if (FreeImage_SaveToMemory(FIF_TIFF, dib, memory, 0)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(dib);
    if (bytes.size() < 8 || !bytes.startsWith("II"))
        return {};

    const quint32 directory = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(bytes.constData() + directory);
    for (quint16 i = 0; i < entries; ++i) {
        const int entry = int(directory) + 2 + i * 12;
        const quint16 tag = qFromLittleEndian<quint16>(bytes.constData() + entry);
        for (const auto& [field, value] : fields) {
            if (tag == field)
                putLe16(bytes, entry + 8, value);
        }
    }
    return bytes;
}
} // namespace

QByteArray hostile::tiffSeparatedCmykTwoSamples()
{
    // Separated (CMYK) photometric, two samples a pixel, separate planes.
    return patchedTiff({{262, 5}, {277, 2}, {284, 2}});
}

QByteArray hostile::tiffClaiming(quint16 width, quint16 height)
{
    return patchedTiff({{256, width}, {257, height}});
}

QByteArray hostile::tiffWithWidthTwice(quint16 width, quint16 height)
{
    QByteArray bytes = tiffClaiming(width, height);
    if (bytes.size() < 8)
        return {};
    // The resolution unit's entry becomes a second width entry.
    constexpr quint16 kResolutionUnit = 296, kImageWidth = 256;
    const quint32 directory = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(bytes.constData() + directory);
    for (quint16 i = 0; i < entries; ++i) {
        const int entry = int(directory) + 2 + i * 12;
        if (qFromLittleEndian<quint16>(bytes.constData() + entry) == kResolutionUnit) {
            putLe16(bytes, entry, kImageWidth);
            putLe16(bytes, entry + 8, 2);
        }
    }
    return bytes;
}
