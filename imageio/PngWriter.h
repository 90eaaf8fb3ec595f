#pragma once

#include <FreeImage.h>
#include <cstddef>
#include <functional>

// The program's own PNG encoder: the file FreeImage's PNG writer would put
// out for the bitmap (the same colour type, depth, palette, resolution and
// pixels once read back), with libdeflate doing the compression, which is
// both faster and tighter than the zlib that FreeImage's writer goes
// through. It takes only the bitmaps whose file it knows to be the same;
// every other one, and every other format, stays with FreeImage.
namespace PngWriter {

// Takes the bytes of the file in order; false stops the writer, which then
// fails.
using Sink = std::function<bool(const unsigned char* data, size_t size)>;

// How each row is filtered before compression.
enum class RowFilter
{
    MinimumSum, // the filter whose output has the least sum of magnitudes
    None,
    Up,
    Paeth,
};

// The defaults are those bench/bench_png_writer measured best: on photos,
// flat art and scanned pages they come out smaller than FreeImage's files
// at its default compression, or within 1 % of them, at under 0.4 of its
// CPU time; FreeImage's fastest compression flag gives up 5 to 28 % in size
// and is still slower.
struct Options
{
    // For 8- and 16-bit grey and RGB rows.
    int level = 4; // libdeflate's, 1..12
    RowFilter filter = RowFilter::MinimumSum;
    // For rows of palette indices and of 1- and 4-bit grey, where a byte
    // holds several pixels or an index no neighbour predicts.
    int packedLevel = 6;
    RowFilter packedFilter = RowFilter::None;
    // zlib's levels (1..9) for a picture too large to compress at once
    // (Deflate::Streamed in PngEncoder.h), for the same two kinds of rows.
    // At 5 the stream's photos and flat art come out 2 to 3 % smaller than
    // FreeImage's files at 0.5 to 0.6 of its CPU time; packed rows keep 6,
    // since at 5 scanned pages grow to within a hair of 1 % over. libdeflate
    // at once stays the choice where the rows fit: on photos it takes half
    // the stream's time for 0.7 % more bytes, and it is both faster and
    // tighter on scanned pages.
    int streamLevel = 5;
    int packedStreamLevel = 6;
};

// Whether the filtered rows of a picture (`rowBytes` each, without the
// filter byte) are few enough to be held and compressed at once.
bool fitsWhole(size_t rowBytes, size_t height);

// Whether `write` puts out this bitmap, saved with FreeImage's PNG `flags`:
// grey, palette, RGB and 16-bit grey and RGB bitmaps without transparency,
// a background colour, an ICC profile or metadata, and not interlaced.
bool accepts(FIBITMAP* bitmap, int flags);

bool write(FIBITMAP* bitmap, const Sink& sink, const Options& options = {});

// FreeImage_SaveToHandle, with the bitmaps `accepts` written here instead.
bool saveToHandle(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, FreeImageIO* io, fi_handle handle,
                  int flags);

} // namespace PngWriter
