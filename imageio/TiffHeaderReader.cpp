#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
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
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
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

    // Every value of a SHORT or LONG field, read at once; nothing when the
    // field is absent, of another type or not wholly in the file.
    std::optional<QList<quint32>> values(quint16 tag) const
    {
        const auto found = m_entries.constFind(tag);
        if (found == m_entries.constEnd())
            return std::nullopt;
        const Entry& entry = *found;
        if (entry.type != kShort && entry.type != kLong)
            return std::nullopt;
        const int size = entry.type == kShort ? 2 : 4;
        const qint64 length = qint64(entry.count) * size;
        // An array larger than the file cannot be in it.
        if (entry.count == 0 || length > m_file.size())
            return std::nullopt;
        qint64 at = entry.at;
        if (length > 4) {
            const QByteArray offset = m_file.read(entry.at, 4);
            if (offset.size() != 4)
                return std::nullopt;
            at = u32(offset, 0);
        }
        const QByteArray bytes = m_file.read(at, length);
        if (bytes.size() != length)
            return std::nullopt;
        QList<quint32> result;
        result.reserve(entry.count);
        for (quint32 i = 0; i < entry.count; ++i)
            result.append(size == 2 ? u16(bytes, int(i) * 2) : u32(bytes, int(i) * 4));
        return result;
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

Expected<ImageHeader> HeaderReader::readTiff(const ImageFile& file)
{
    const QByteArray start = file.read(0, 8);
    if (start.size() != 8)
        return refusal("tiff: no file header");
    bool bigEndian = false;
    if (start.startsWith("MM"))
        bigEndian = true;
    else if (!start.startsWith("II"))
        return refusal("tiff: no byte-order mark");
    Directory directory(file, bigEndian);
    // 42 marks classic TIFF; BigTIFF (43) is not written by FreeImage.
    if (directory.u16(start, 2) != 42)
        return refusal("tiff: not classic TIFF");
    if (!directory.read(directory.u32(start, 4)))
        return refusal("tiff: a first directory cut short, empty, unordered or repeating a tag");

    for (quint16 refused : {kTileWidth, kTileLength, kTileOffsets, kTileByteCounts})
        if (directory.has(refused))
            return refusal("tiff: tiles are not read");
    for (quint16 refused : {kSubIfds, kExifIfd, kGpsIfd})
        if (directory.has(refused))
            return refusal("tiff: sub-directories are not read");
    for (quint16 refused : {kIptc, kPhotoshop})
        if (directory.has(refused))
            return refusal("tiff: embedded IPTC or Photoshop data is not read");
    const std::optional<quint32> width = directory.value(kImageWidth, 0, 0);
    const std::optional<quint32> height = directory.value(kImageLength, 0, 0);
    const std::optional<quint32> samples = directory.value(kSamplesPerPixel, 0, 1);
    const std::optional<quint32> compression = directory.value(kCompression, 0, kUncompressed);
    const std::optional<quint32> photometric = directory.value(kPhotometric, 0, 0xffff);
    const std::optional<quint32> planar = directory.value(kPlanarConfig, 0, 1);
    if (!width || !height || !samples || !compression || !photometric || !planar)
        return refusal("tiff: a malformed field");
    if (*width == 0 || *height == 0)
        return refusal("tiff: a side of no pixels");
    if (*samples == 0 || *samples > 4)
        return refusal("tiff: no or more than 4 samples a pixel");
    if (*planar != 1)
        return refusal("tiff: separate planes are not read");
    if (std::find(std::begin(kCompressions), std::end(kCompressions), *compression) ==
        std::end(kCompressions))
        return refusal("tiff: a compression never written");

    // Every sample alike: the same depth, unsigned integers.
    const std::optional<quint32> bits = directory.value(kBitsPerSample, 0, 1);
    if (!bits)
        return refusal("tiff: a malformed field");
    for (quint32 i = 0; i < *samples; ++i) {
        const std::optional<quint32> bitsOfSample =
            directory.value(kBitsPerSample, directory.count(kBitsPerSample) > 1 ? i : 0, 1);
        const std::optional<quint32> format =
            directory.value(kSampleFormat, directory.count(kSampleFormat) > 1 ? i : 0, 1);
        if (!bitsOfSample || *bitsOfSample != *bits || !format || *format != 1)
            return refusal("tiff: samples of different depths or not unsigned integers");
    }

    ImageHeader header;
    header.width = *width;
    header.height = *height;
    switch (*photometric) {
    case kWhiteIsZero:
    case kBlackIsZero:
        if (*samples != 1 || !oneOf(*bits, {1, 4, 8, 16}))
            return refusal("tiff: grey of a layout never written");
        header.type = *bits == 16 ? FIT_UINT16 : FIT_BITMAP;
        header.bitsPerPixel = int(*bits);
        break;
    case kPalette:
        if (*samples != 1 || !oneOf(*bits, {1, 4, 8}) || directory.count(kColorMap) != 3u << *bits)
            return refusal("tiff: a palette of a layout never written");
        header.bitsPerPixel = int(*bits);
        break;
    case kRgb: {
        // A fourth sample only as the one extra (alpha) sample.
        const bool alpha = *samples == 4;
        if (!(*samples == 3 || (alpha && directory.count(kExtraSamples) == 1)) ||
            !oneOf(*bits, {8, 16}))
            return refusal("tiff: colour of a layout never written");
        if (*bits == 16)
            header.type = alpha ? FIT_RGBA16 : FIT_RGB16;
        header.bitsPerPixel = int(*bits * *samples);
        break;
    }
    default:
        return refusal("tiff: a photometric interpretation never written");
    }
    const bool bilevel = *bits == 1 && *samples == 1;
    const bool ccitt = *compression >= kCcittFirst && *compression <= kCcittLast;
    if (ccitt && !bilevel)
        return refusal("tiff: fax coding of more than one bit a pixel");

    // The strips: each wholly in the file, one for every RowsPerStrip rows,
    // so that a file cut short is refused here and the coded bytes are
    // those the directory points at, not the whole file's.
    const std::optional<QList<quint32>> offsets = directory.values(kStripOffsets);
    const std::optional<QList<quint32>> counts = directory.values(kStripByteCounts);
    if (!offsets || !counts)
        return refusal("tiff: no strip offsets or byte counts");
    const std::optional<quint32> rowsPerStrip = directory.value(kRowsPerStrip, 0, 0xffffffffu);
    if (!rowsPerStrip || *rowsPerStrip == 0)
        return refusal("tiff: a malformed field");
    if (offsets->size() != counts->size())
        return refusal("tiff: not one strip offset and byte count for every strip");
    qint64 data = 0;
    for (qsizetype i = 0; i < offsets->size(); ++i) {
        if (qint64(offsets->at(i)) + counts->at(i) > file.size())
            return refusal("tiff: a strip runs past the end of the file");
        data += counts->at(i);
    }
    // Strips that share bytes hold no more than the file.
    data = std::min(data, file.size());

    // The pixels must fit in the strips at the best ratio the compression
    // can reach (HeaderLimits.h): whole when uncompressed, 64 to 1 for
    // PackBits, under 3000 to 1 for LZW, under 1100 to 1 for Deflate, and
    // a bit a row at least for fax coding.
    if (ccitt && qint64(*height) > data * kCcittMinRowsPerByte)
        return refusal("tiff: fax coding claims more rows than a bit of data each");
    qint64 ratio = 1;
    switch (*compression) {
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
    const qint64 row = rowBytes(*width, qint64(*bits) * *samples);
    if (!ccitt && qint64(*height) > data * ratio / row)
        return refusal("tiff: claims more rows than its data can hold");
    // libtiff takes missing strips for empty ones, which then fail to
    // decode; FreeImage lists every strip.
    const qint64 strips = (qint64(*height) + *rowsPerStrip - 1) / *rowsPerStrip;
    if (offsets->size() != strips)
        return refusal("tiff: not one strip offset and byte count for every strip");
    return header;
}
