#pragma once

#include "system/Failure.h"

#include <cstdint>

// The header of a Netpbm file (P1 to P6) and the checks a file must pass
// before anything is allocated for its pixels. The rules:
//
// - The file begins with "P" and a digit 1 to 6, followed by whitespace or a
//   comment.
// - Then come the width, the height and, except for bitmaps (P1, P4), the
//   maxval, as decimal digits. Before each number there may be any run of
//   whitespace (space, tab, LF, VT, FF, CR) and comments; each number ends at
//   one whitespace byte, which belongs to it. A comment runs from "#" to the
//   next LF; one that ends at a CR must have an LF right after it.
// - The whitespace byte that ends the last number is the last byte of the
//   header: the raster begins right after it.
// - Width and height are 1 to INT_MAX, and a row of the bitmap that FreeImage
//   would make (width x bits per pixel) stays below 2^31 bits. The maxval
//   is 1 to 65535.
// - A raw file (P4, P5, P6) holds at least height rows of raster: ceil(width
//   / 8) bytes a row for P4, width x channels x (1, or 2 when the maxval
//   exceeds 255) for P5 and P6. Bytes after the raster are allowed.
// - An ASCII file (P1, P2, P3) holds at least the bytes its samples need: one
//   digit each, and for P2 and P3 one whitespace byte between two samples:
//   width x height bytes for P1, 2 x width x height x channels - 1 for P2
//   and P3.
//
// FreeImage's reader takes more than this (any non-digit between numbers,
// a comment right after a digit) but reads those headers differently from
// Netpbm, so they are refused. Since a raster needs a byte of the file for
// every 8 pixels of a raw bitmap and for every pixel or sample otherwise, a
// checked header never leads to a bitmap more than four times the file's
// size (one pixel wide, FreeImage pads each row to four bytes).
namespace Netpbm {

struct Header
{
    int magic = 0; // the digit after "P"
    int width = 0;
    int height = 0;
    int maxval = 1; // bitmaps have none in the file and count as 1
    int64_t rasterOffset = 0;

    bool isRaw() const { return magic >= 4; }
    bool isBitmap() const { return magic == 1 || magic == 4; }
    int channels() const { return (magic == 3 || magic == 6) ? 3 : 1; }
    bool isWide() const { return maxval > 255; }
    // Of the bitmap FreeImage makes for the file.
    int bitsPerPixel() const;
    // Of a raw file.
    int64_t rowBytes() const;
};

// Where the header's bytes come from, one at a time.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The next byte, or -1 at the end of the file or on a read error.
    virtual int next() = 0;
};

// The header of a file of `fileSize` bytes whose bytes `source` gives from
// the first, when the file passes every check above; otherwise the Failure
// naming the check that refused it ("netpbm: ...").
Expected<Header> readHeader(ByteSource& source, int64_t fileSize);

} // namespace Netpbm
