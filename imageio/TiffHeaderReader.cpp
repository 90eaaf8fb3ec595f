#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <initializer_list>
#include <optional>

// The first directory of a classic TIFF file, checked against the layouts
// FreeImage's TIFF writer produces and its reader handles soundly. Other
// layouts (separate planes, tiles, grey with alpha, CMYK, float samples,
// sub-directories, embedded Photoshop or IPTC data) are refused: on them
// the reader takes paths that a malformed file can lead out of its
// buffers.

namespace {
enum Tag : quint16
{
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kPlanarConfig = 284,
    kColorMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kExtraSamples = 338,
    kSampleFormat = 339,
    kIptc = 33723,
    kPhotoshop = 34377,
    kExifIfd = 34665,
    kGpsIfd = 34853,
};

enum Type : quint16
{
    kByte = 1,
    kShort = 3,
    kLong = 4,
};

enum Photometric : quint32
{
    kWhiteIsZero = 0,
    kBlackIsZero = 1,
    kRgb = 2,
    kPalette = 3,
};

constexpr quint32 kUncompressed = 1;
constexpr quint32 kLzw = 5;
constexpr quint32 kDeflate = 8;
constexpr quint32 kPackBits = 32773;
constexpr quint32 kDeflateOld = 32946;
constexpr quint32 kCompressions[] = {kUncompressed, 2,        3,         4,
                                     kLzw,          kDeflate, kPackBits, kDeflateOld};
constexpr quint32 kCcittFirst = 2, kCcittLast = 4;
constexpr int kMaxEntries = 512;
constexpr int kEntrySize = 12;

struct Entry
{
    quint16 type = 0;
    quint32 count = 0;
    quint32 valueOrOffset = 0; // as stored, in the file's byte order
    qint64 at = 0;             // where the entry's value field lies
};

class Directory
{
public:
    Directory(const ImageFile& file, bool bigEndian) : m_file(file), m_bigEndian(bigEndian) {}

    bool read(quint32 offset)
    {
        const QByteArray count = m_file.read(offset, 2);
        if (count.size() != 2)
            return false;
        const int entries = u16(count, 0);
        if (entries == 0 || entries > kMaxEntries)
            return false;
        const QByteArray table = m_file.read(offset + 2, qint64(entries) * kEntrySize);
        if (table.size() != entries * kEntrySize)
            return false;
        int previousTag = -1;
        for (int i = 0; i < entries; ++i) {
            const int at = i * kEntrySize;
            const int tag = u16(table, at);
            // Tags come in ascending order, each once. Readers disagree on
            // which of two entries for one tag counts (libtiff keeps the
            // first), so a directory that repeats one is not read at all.
            if (tag <= previousTag)
                return false;
            previousTag = tag;
            Entry entry;
            entry.type = u16(table, at + 2);
            entry.count = u32(table, at + 4);
            entry.at = offset + 2 + at + 8;
            m_entries.insert(quint16(tag), entry);
        }
        return true;
    }

    bool has(quint16 tag) const { return m_entries.contains(tag); }
    quint32 count(quint16 tag) const { return m_entries.value(tag).count; }

    // The index-th value of a BYTE, SHORT or LONG field, or the fallback
    // when the field is absent; nothing when it is malformed.
    std::optional<quint32> value(quint16 tag, quint32 index, quint32 fallback) const
    {
        const auto found = m_entries.constFind(tag);
        if (found == m_entries.constEnd())
            return fallback;
        const Entry& entry = *found;
        int size = 0;
        switch (entry.type) {
        case kByte:
            size = 1;
            break;
        case kShort:
            size = 2;
            break;
        case kLong:
            size = 4;
            break;
        default:
            return std::nullopt;
        }
        if (index >= entry.count)
            return std::nullopt;
        qint64 at = entry.at;
        if (qint64(entry.count) * size > 4) {
            const QByteArray offset = m_file.read(entry.at, 4);
            if (offset.size() != 4)
                return std::nullopt;
            at = u32(offset, 0);
        }
        const QByteArray bytes = m_file.read(at + qint64(index) * size, size);
        if (bytes.size() != size)
            return std::nullopt;
        return size == 1 ? quint8(bytes[0]) : size == 2 ? u16(bytes, 0) : u32(bytes, 0);
    }

    quint16 u16(const QByteArray& bytes, int at) const
    {
        return m_bigEndian ? qFromBigEndian<quint16>(bytes.constData() + at)
                           : qFromLittleEndian<quint16>(bytes.constData() + at);
    }
    quint32 u32(const QByteArray& bytes, int at) const
    {
        return m_bigEndian ? qFromBigEndian<quint32>(bytes.constData() + at)
                           : qFromLittleEndian<quint32>(bytes.constData() + at);
    }

private:
    const ImageFile& m_file;
    bool m_bigEndian;
    QHash<quint16, Entry> m_entries;
};

bool oneOf(quint32 value, std::initializer_list<quint32> allowed)
{
    for (quint32 candidate : allowed)
        if (value == candidate)
            return true;
    return false;
}
} // namespace

using namespace HeaderLimits;

std::optional<ImageHeader> HeaderReader::readTiff(const ImageFile& file)
{
    const QByteArray start = file.read(0, 8);
    if (start.size() != 8)
        return std::nullopt;
    bool bigEndian = false;
    if (start.startsWith("MM"))
        bigEndian = true;
    else if (!start.startsWith("II"))
        return std::nullopt;
    Directory directory(file, bigEndian);
    // 42 marks classic TIFF; BigTIFF (43) is not written by FreeImage.
    if (directory.u16(start, 2) != 42 || !directory.read(directory.u32(start, 4)))
        return std::nullopt;

    for (quint16 refused : {kTileWidth, kTileLength, kTileOffsets, kTileByteCounts, kSubIfds, kIptc,
                            kPhotoshop, kExifIfd, kGpsIfd}) {
        if (directory.has(refused))
            return std::nullopt;
    }
    const std::optional<quint32> width = directory.value(kImageWidth, 0, 0);
    const std::optional<quint32> height = directory.value(kImageLength, 0, 0);
    const std::optional<quint32> samples = directory.value(kSamplesPerPixel, 0, 1);
    const std::optional<quint32> compression = directory.value(kCompression, 0, kUncompressed);
    const std::optional<quint32> photometric = directory.value(kPhotometric, 0, 0xffff);
    const std::optional<quint32> planar = directory.value(kPlanarConfig, 0, 1);
    if (!width || !height || !samples || !compression || !photometric || !planar)
        return std::nullopt;
    if (*width == 0 || *height == 0 || *samples == 0 || *samples > 4 || *planar != 1 ||
        !directory.has(kStripOffsets))
        return std::nullopt;
    if (std::find(std::begin(kCompressions), std::end(kCompressions), *compression) ==
        std::end(kCompressions))
        return std::nullopt;

    // Every sample alike: the same depth, unsigned integers.
    const std::optional<quint32> bits = directory.value(kBitsPerSample, 0, 1);
    if (!bits)
        return std::nullopt;
    for (quint32 i = 0; i < *samples; ++i) {
        const std::optional<quint32> bitsOfSample =
            directory.value(kBitsPerSample, directory.count(kBitsPerSample) > 1 ? i : 0, 1);
        const std::optional<quint32> format =
            directory.value(kSampleFormat, directory.count(kSampleFormat) > 1 ? i : 0, 1);
        if (!bitsOfSample || *bitsOfSample != *bits || !format || *format != 1)
            return std::nullopt;
    }

    ImageHeader header;
    header.width = *width;
    header.height = *height;
    switch (*photometric) {
    case kWhiteIsZero:
    case kBlackIsZero:
        if (*samples != 1 || !oneOf(*bits, {1, 4, 8, 16}))
            return std::nullopt;
        header.type = *bits == 16 ? FIT_UINT16 : FIT_BITMAP;
        header.bitsPerPixel = int(*bits);
        break;
    case kPalette:
        if (*samples != 1 || !oneOf(*bits, {1, 4, 8}) || directory.count(kColorMap) != 3u << *bits)
            return std::nullopt;
        header.bitsPerPixel = int(*bits);
        break;
    case kRgb: {
        // A fourth sample only as the one extra (alpha) sample.
        const bool alpha = *samples == 4;
        if (!(*samples == 3 || (alpha && directory.count(kExtraSamples) == 1)) ||
            !oneOf(*bits, {8, 16}))
            return std::nullopt;
        if (*bits == 16)
            header.type = alpha ? FIT_RGBA16 : FIT_RGB16;
        header.bitsPerPixel = int(*bits * *samples);
        break;
    }
    default:
        return std::nullopt;
    }
    const bool bilevel = *bits == 1 && *samples == 1;
    if (*compression >= kCcittFirst && *compression <= kCcittLast && !bilevel)
        return std::nullopt;
    // The pixels must fit in the file at the best ratio the compression
    // can reach: whole when uncompressed, 64 to 1 for PackBits (128 bytes
    // in 2), under 3000 to 1 for LZW (a 12-bit code for at most 4096
    // bytes), under 1100 to 1 for Deflate. Fax coding has no such bound,
    // but only bilevel images use it.
    qint64 ratio = 0;
    switch (*compression) {
    case kUncompressed:
        ratio = 1;
        break;
    case kPackBits:
        ratio = kPackBitsMaxRatio;
        break;
    case kLzw:
        ratio = kLzwMaxRatio;
        break;
    case kDeflate:
    case kDeflateOld:
        ratio = kDeflateMaxRatio;
        break;
    default:
        break;
    }
    if (ratio > 0) {
        const qint64 row = rowBytes(*width, qint64(*bits) * *samples);
        if (qint64(*height) > file.size() * ratio / row)
            return std::nullopt;
    }
    return header;
}
