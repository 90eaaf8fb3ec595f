#pragma once

#include <QByteArray>

// Malformed image files of the kinds that have hung or corrupted image
// readers: headers that promise far more pixels than follow, and layouts
// that FreeImage's readers mishandle.
namespace fixtures {
// A BMP file header and info header (54 bytes) for a 24-bit picture of
// the given size, with no pixels after them.
QByteArray bmpHeaderOnly(int width, int height);
// The same for an 8-bit picture compressed with RLE, followed only by the
// two bytes that end the bitmap.
QByteArray rleBmpEndingAtOnce(int width, int height);
// A raw PPM header with no pixels.
QByteArray ppmHeaderOnly(int width, int height);
// A PNG with a valid signature and header chunk for an 8-bit RGB picture
// of the given size, and no image data.
QByteArray pngHeaderOnly(int width, int height);
// A small LZW-compressed RGB TIFF written by FreeImage whose first
// directory is then changed to claim two separated planes of CMYK: on it
// FreeImage's reader writes past its buffers.
QByteArray tiffSeparatedCmykTwoSamples();
// The same small TIFF with its header changed to claim the given size.
QByteArray tiffClaiming(quint16 width, quint16 height);
// The same small TIFF claiming the given size, whose directory then gives
// the width a second time, as 2: libtiff reads the first width, a parser
// that keeps the last one would see a small picture.
QByteArray tiffWithWidthTwice(quint16 width, quint16 height);
// A raw PPM header claiming 25000 x 25000 pixels, followed by three bytes.
QByteArray ppmClaiming25000Square();
// A raw PBM whose width, 2^32 + 8, wraps to 8 in 32 bits; two bytes follow,
// enough for 8 x 2 pixels.
QByteArray pbmWidthWrappingTo8();
} // namespace fixtures
