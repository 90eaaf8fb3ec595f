#pragma once

#include "imageio/FreeImageBitmap.h"

#include <FreeImage.h>
#include <QByteArray>
#include <initializer_list>

// Compressed image files that FreeImage writes, and the same files with
// their headers changed: to claim a size near what their data can hold, or
// cut short.
namespace fixtures::compressed {
constexpr unsigned kWidth = 37;
constexpr unsigned kHeight = 23;

// A kWidth x kHeight picture of 1, 8 (grey) or 24 bits with a pattern that
// compresses some, not all, of the way.
FreeImageBitmap picture(unsigned bitsPerPixel);
// The file FreeImage writes for the picture with the given flags; empty
// when it refuses.
QByteArray saved(unsigned bitsPerPixel, FREE_IMAGE_FORMAT format, int flags = 0);

// A short value of the first directory of a little-endian TIFF that
// FreeImage wrote (each of its entries a single inline value); 0 when the
// tag is absent.
quint32 tiffValue(const QByteArray& tiff, quint16 tag);
struct TiffEdit
{
    quint16 tag;
    quint16 value;
};
// The TIFF with those entries' short values set.
QByteArray tiffWith(QByteArray tiff, std::initializer_list<TiffEdit> edits);
// The TIFF with the entry of one tag given another tag, the directory
// sorted again so that its tags still ascend.
QByteArray tiffRetagged(QByteArray tiff, quint16 from, quint16 to);

// The bytes after the header of a JPEG's first scan.
qint64 jpegCodedBytes(const QByteArray& jpeg);
// The JPEG with its frame header claiming another size.
QByteArray jpegSized(QByteArray jpeg, quint16 width, quint16 height);

// The bytes of a PNG's IDAT chunks.
qint64 pngImageDataBytes(const QByteArray& png);
// The PNG with its header chunk claiming another size (its CRC made good).
QByteArray pngSized(QByteArray png, quint32 width, quint32 height);

// Where the pixels of a BMP begin.
qint64 bmpPixelsAt(const QByteArray& bmp);
QByteArray bmpSized(QByteArray bmp, qint32 width, qint32 height);
} // namespace fixtures::compressed
