#include "imageio/ExifOrientation.h"

#include <QtEndian>
#include <limits>

namespace ExifOrientation {

namespace {
constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kTiffShort = 3;

quint16 tiff16(const QByteArray& tiff, qsizetype at, bool little)
{
    const auto* bytes = reinterpret_cast<const uchar*>(tiff.constData()) + at;
    return little ? qFromLittleEndian<quint16>(bytes) : qFromBigEndian<quint16>(bytes);
}

quint32 tiff32(const QByteArray& tiff, qsizetype at, bool little)
{
    const auto* bytes = reinterpret_cast<const uchar*>(tiff.constData()) + at;
    return little ? qFromLittleEndian<quint32>(bytes) : qFromBigEndian<quint32>(bytes);
}

void putTiff16(QByteArray& tiff, qsizetype at, quint16 value, bool little)
{
    auto* bytes = reinterpret_cast<uchar*>(tiff.data()) + at;
    little ? qToLittleEndian(value, bytes) : qToBigEndian(value, bytes);
}

void putTiff32(QByteArray& tiff, qsizetype at, quint32 value, bool little)
{
    auto* bytes = reinterpret_cast<uchar*>(tiff.data()) + at;
    little ? qToLittleEndian(value, bytes) : qToBigEndian(value, bytes);
}

QByteArray orientationEntry(quint16 orientation, bool little)
{
    QByteArray entry(12, '\0');
    putTiff16(entry, 0, kOrientationTag, little);
    putTiff16(entry, 2, kTiffShort, little);
    putTiff32(entry, 4, 1, little);
    putTiff16(entry, 8, orientation, little);
    return entry;
}

} // namespace

std::optional<QByteArray> withOrientation(QByteArray tiff, quint16 orientation)
{
    const qsizetype size = tiff.size();
    if (size < 8)
        return std::nullopt;
    const QByteArrayView order(tiff.constData(), 2);
    const bool little = order == QByteArrayView("II");
    if (!little && order != QByteArrayView("MM"))
        return std::nullopt;
    if (tiff16(tiff, 2, little) != 42)
        return std::nullopt;
    const qint64 ifd = tiff32(tiff, 4, little);
    if (ifd < 8 || ifd > size - 2)
        return std::nullopt;
    const qint64 count = tiff16(tiff, ifd, little);
    const qint64 entries = ifd + 2;
    const qint64 next = entries + 12 * count;
    if (next + 4 > size)
        return std::nullopt;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 entry = entries + 12 * i;
        if (tiff16(tiff, entry, little) == kOrientationTag &&
            tiff16(tiff, entry + 2, little) == kTiffShort && tiff32(tiff, entry + 4, little) == 1) {
            putTiff16(tiff, entry + 8, orientation, little);
            putTiff16(tiff, entry + 10, 0, little);
            return tiff;
        }
    }
    // Inserting the tag into IFD0 where it is would move whatever follows
    // it, and every offset into the structure (the EXIF and GPS IFDs, the
    // thumbnail, the values of more than four bytes) would need mending,
    // some inside maker notes nobody can read. A copy of IFD0 at the end
    // moves nothing; the old one stays, unreferenced.
    QByteArray copy = tiff;
    if (copy.size() % 2 != 0)
        copy.append('\0'); // an IFD begins on a word boundary
    const qint64 copied = copy.size();
    QByteArray table;
    bool placed = false;
    qint64 newCount = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 entry = entries + 12 * i;
        const quint16 tag = tiff16(tiff, entry, little);
        if (tag == kOrientationTag)
            continue; // of the wrong type or count
        if (!placed && tag > kOrientationTag) {
            table.append(orientationEntry(orientation, little));
            placed = true;
            ++newCount;
        }
        table.append(tiff.constData() + entry, 12);
        ++newCount;
    }
    if (!placed) {
        table.append(orientationEntry(orientation, little));
        ++newCount;
    }
    if (newCount > std::numeric_limits<quint16>::max() ||
        copied > std::numeric_limits<quint32>::max())
        return std::nullopt;
    QByteArray countBytes(2, '\0');
    putTiff16(countBytes, 0, quint16(newCount), little);
    copy.append(countBytes);
    copy.append(table);
    copy.append(tiff.constData() + next, 4); // the pointer to IFD1, the thumbnail's
    putTiff32(copy, 4, quint32(copied), little);
    return copy;
}

QByteArray tiffOfOrientation(quint16 orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    QByteArray count(2, '\0');
    putTiff16(count, 0, 1, false);
    tiff.append(count);
    tiff.append(orientationEntry(orientation, false));
    tiff.append(QByteArray(4, '\0')); // no IFD1
    return tiff;
}

} // namespace ExifOrientation
