#pragma once

#include "system/Failure.h"

#include <QtGlobal>

// The arithmetic the header readers and the decode limit share.
namespace HeaderLimits {
// The most pixel bytes a compression can make of one byte of its data:
// 128 bytes from 2 for PackBits (tight); under 4096 bytes from a 12-bit
// code for LZW, 2731 to 1 (3000 leaves 10 %; libtiff's own encoder clears
// its table when full and reaches about 1340 to 1, so for its files the
// bound is loose by 2.2 times); 258 bytes from 2 bits for Deflate, 1032 to
// 1 (1100 leaves room for the zlib wrapper of a small stream). An RLE run
// of a BMP fills at most 255 pixels from 2 bytes, 127.5 a byte.
constexpr qint64 kPackBitsMaxRatio = 64;
constexpr qint64 kLzwMaxRatio = 3000;
constexpr qint64 kDeflateMaxRatio = 1100;
constexpr qint64 kRleMaxPixelsPerByte = 128;
// Fax coding spends at least one bit on a row: a row that repeats the one
// above is a single vertical code in two-dimensional coding (Group 4). The
// one-dimensional coding of Group 3 spends at least a run code and an
// end-of-line code, some 20 bits, on a row: for it the bound is that loose.
constexpr qint64 kCcittMinRowsPerByte = 8;

// The refusal of a header by the rule named, "format: rule".
inline Failure refusal(const char* rule)
{
    return Failure{QString::fromLatin1(rule)};
}

// A row of pixels packed to whole bytes.
inline qint64 rowBytes(qint64 width, qint64 bitsPerPixel)
{
    return (width * bitsPerPixel + 7) / 8;
}

// A row of a device-independent bitmap (and of FreeImage's), padded to
// 4 bytes.
inline qint64 dibPitch(qint64 width, qint64 bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}
} // namespace HeaderLimits
