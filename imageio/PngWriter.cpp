#include "imageio/PngWriter.h"

#include "imageio/PngEncoder.h"

#include <QtGlobal>

namespace PngWriter {

bool accepts(FIBITMAP* bitmap, int flags)
{
    if (!bitmap || !FreeImage_HasPixels(bitmap) ||
        !Encoder(bitmap, FreeImage_GetWidth(bitmap), FreeImage_GetHeight(bitmap), {}, {},
                 Deflate::Whole)
             .isSupported())
        return false;
    if ((flags & (PNG_INTERLACED | PNG_Z_NO_COMPRESSION)) != 0)
        return false;
    // FreeImage's writer puts these in chunks of their own; it keeps them.
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap);
    return !FreeImage_IsTransparent(bitmap) && !FreeImage_HasBackgroundColor(bitmap) &&
           !(profile && profile->size > 0) &&
           FreeImage_GetMetadataCount(FIMD_COMMENTS, bitmap) == 0 &&
           FreeImage_GetMetadataCount(FIMD_XMP, bitmap) == 0 && FreeImage_GetWidth(bitmap) > 0 &&
           FreeImage_GetHeight(bitmap) > 0;
}

bool write(FIBITMAP* bitmap, const Sink& sink, const Options& options)
{
    if (!accepts(bitmap, 0))
        return false;
    const unsigned height = FreeImage_GetHeight(bitmap);
    Encoder encoder(bitmap, FreeImage_GetWidth(bitmap), height, sink, options, Deflate::Whole);
    if (!encoder.begin())
        return false;
    for (unsigned y = 0; y < height; ++y) {
        if (!encoder.addRow(FreeImage_GetScanLine(bitmap, int(height - 1 - y)),
                            encoder.scanLineConversion()))
            return false;
    }
    return encoder.finish();
}

namespace {
// libdeflate compresses a whole buffer at once, so the writer holds the
// filtered rows and the compressed stream beside the bitmap, about twice
// its size again. Up to this much a picture's rows (a 4000 x 4000 RGB page
// is 48 MiB) that is worth the speed; a larger picture goes to FreeImage's
// writer, whose zlib stream holds a row at a time.
// The program's own row-batch conversion (RowConversion.h) streams the
// larger ones through zlib instead.
constexpr qint64 kMaxWholeRowsBytes = qint64(64) << 20;
} // namespace

bool fitsWhole(size_t rowBytes, size_t height)
{
    return qint64(rowBytes) * qint64(height) <= kMaxWholeRowsBytes;
}

namespace {
bool fitsWholeBitmap(FIBITMAP* bitmap)
{
    return fitsWhole((size_t(FreeImage_GetWidth(bitmap)) * FreeImage_GetBPP(bitmap) + 7) / 8,
                     FreeImage_GetHeight(bitmap));
}
} // namespace

bool saveToHandle(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, FreeImageIO* io, fi_handle handle,
                  int flags)
{
    if (format != FIF_PNG || !accepts(bitmap, flags) || !fitsWholeBitmap(bitmap))
        return FreeImage_SaveToHandle(format, bitmap, io, handle, flags) != FALSE;
    return write(bitmap, [io, handle](const unsigned char* data, size_t size) {
        return io->write_proc(const_cast<unsigned char*>(data), 1, unsigned(size), handle) == size;
    });
}

} // namespace PngWriter
