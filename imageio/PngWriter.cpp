#include "imageio/PngWriter.h"

#include "imageio/PngRows.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdint>
#include <libdeflate.h>
#include <memory>
#include <vector>

namespace PngWriter {

namespace {
constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger than libpng's 8 KiB: fewer chunk headers, and any reader takes it.
constexpr size_t kIdatBytes = size_t(1) << 20;

enum ColourType : unsigned char
{
    Grey = 0,
    Rgb = 2,
    Palette = 3,
};

// What FreeImage's writer makes of a bitmap: the header's colour type and
// depth, and what it does to the samples on the way (libpng's
// png_set_invert_mono, png_set_bgr and png_set_swap).
struct Layout
{
    ColourType colourType = Grey;
    unsigned bitDepth = 8;
    PngRows::Conversion conversion = PngRows::Conversion::Copy;
    bool deep = false; // 8- or 16-bit grey or RGB samples
};

bool layoutOf(FIBITMAP* bitmap, Layout& layout)
{
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
        if (bpp == 24) {
            layout = {Rgb, 8,
                      FI_RGBA_RED == 2 ? PngRows::Conversion::SwapRedBlue
                                       : PngRows::Conversion::Copy,
                      true};
            return true;
        }
        if (bpp != 1 && bpp != 4 && bpp != 8)
            return false;
        switch (FreeImage_GetColorType(bitmap)) {
        case FIC_MINISBLACK:
            layout = {Grey, bpp, PngRows::Conversion::Copy, bpp == 8};
            return true;
        case FIC_MINISWHITE:
            layout = {Grey, bpp, PngRows::Conversion::Invert, bpp == 8};
            return true;
        case FIC_PALETTE:
            layout = {Palette, bpp, PngRows::Conversion::Copy, false};
            return true;
        default:
            return false;
        }
    case FIT_UINT16:
        layout = {Grey, 16, PngRows::Conversion::SwapBytes16, true};
        return true;
    case FIT_RGB16:
        layout = {Rgb, 16, PngRows::Conversion::SwapBytes16, true};
        return true;
    default:
        return false;
    }
}

unsigned channelsOf(ColourType type)
{
    return type == Rgb ? 3 : 1;
}

void putBigEndian(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

bool writeChunk(const Sink& sink, const char* type, const unsigned char* data, size_t size)
{
    std::array<unsigned char, 8> head{};
    putBigEndian(head.data(), uint32_t(size));
    std::copy(type, type + 4, head.begin() + 4);
    uint32_t crc = libdeflate_crc32(0, head.data() + 4, 4);
    // As zlib's, libdeflate's crc32 starts again at 0 when given no buffer.
    if (size > 0)
        crc = libdeflate_crc32(crc, data, size);
    std::array<unsigned char, 4> tail{};
    putBigEndian(tail.data(), crc);
    return sink(head.data(), head.size()) && (size == 0 || sink(data, size)) &&
           sink(tail.data(), tail.size());
}

struct CompressorDeleter
{
    void operator()(libdeflate_compressor* compressor) const
    {
        libdeflate_free_compressor(compressor);
    }
};

std::vector<unsigned char> compress(const std::vector<unsigned char>& data, int level)
{
    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(std::clamp(level, 1, 12)));
    if (!compressor)
        return {};
    // Only the pages the compressor writes become resident, so the bound
    // costs no memory beyond the compressed size.
    std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(),
                                                 out.data(), out.size());
    out.resize(size);
    return out;
}

bool writeHeader(FIBITMAP* bitmap, const Layout& layout, const Sink& sink)
{
    std::array<unsigned char, 13> ihdr{};
    putBigEndian(ihdr.data(), FreeImage_GetWidth(bitmap));
    putBigEndian(ihdr.data() + 4, FreeImage_GetHeight(bitmap));
    ihdr[8] = static_cast<unsigned char>(layout.bitDepth);
    ihdr[9] = layout.colourType;
    if (!sink(kSignature, sizeof kSignature) || !writeChunk(sink, "IHDR", ihdr.data(), ihdr.size()))
        return false;
    if (layout.colourType == Palette) {
        const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        std::vector<unsigned char> plte;
        for (unsigned i = 0; i < FreeImage_GetColorsUsed(bitmap); ++i)
            plte.insert(plte.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
        if (!writeChunk(sink, "PLTE", plte.data(), plte.size()))
            return false;
    }
    // FreeImage's reader takes the resolution back from here.
    std::array<unsigned char, 9> phys{};
    putBigEndian(phys.data(), FreeImage_GetDotsPerMeterX(bitmap));
    putBigEndian(phys.data() + 4, FreeImage_GetDotsPerMeterY(bitmap));
    phys[8] = 1; // per metre
    return writeChunk(sink, "pHYs", phys.data(), phys.size());
}
} // namespace

bool accepts(FIBITMAP* bitmap, int flags)
{
    Layout layout;
    if (!bitmap || !FreeImage_HasPixels(bitmap) || !layoutOf(bitmap, layout))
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
    Layout layout;
    if (!accepts(bitmap, 0) || !layoutOf(bitmap, layout))
        return false;
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    const unsigned bitsPerPixel = layout.bitDepth * channelsOf(layout.colourType);
    const PngRows::Shape shape{(size_t(width) * bitsPerPixel + 7) / 8,
                               std::max(1u, bitsPerPixel / 8)};
    const RowFilter filter = layout.deep ? options.filter : options.packedFilter;
    const int level = layout.deep ? options.level : options.packedLevel;

    // One row of filter type and samples per scan line, top row first.
    std::vector<unsigned char> filtered(size_t(height) * (shape.rowBytes + 1));
    PngRows::Filterer filterer(shape);
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(bitmap, int(height - 1 - y));
        filterer.next(line, layout.conversion, filter,
                      filtered.data() + size_t(y) * (shape.rowBytes + 1));
    }
    const std::vector<unsigned char> compressed = compress(filtered, level);
    if (compressed.empty() || !writeHeader(bitmap, layout, sink))
        return false;
    for (size_t at = 0; at < compressed.size(); at += kIdatBytes) {
        const size_t size = std::min(kIdatBytes, compressed.size() - at);
        if (!writeChunk(sink, "IDAT", compressed.data() + at, size))
            return false;
    }
    return writeChunk(sink, "IEND", nullptr, 0);
}

namespace {
// libdeflate compresses a whole buffer at once, so the writer holds the
// filtered rows and the compressed stream beside the bitmap, about twice
// its size again. Up to this much a picture's rows (a 4000 x 4000 RGB page
// is 48 MiB) that is worth the speed; a larger picture goes to FreeImage's
// writer, whose zlib stream holds a row at a time.
constexpr qint64 kMaxWholeRowsBytes = qint64(64) << 20;

bool fitsWhole(FIBITMAP* bitmap)
{
    const qint64 rowBytes = (qint64(FreeImage_GetWidth(bitmap)) * FreeImage_GetBPP(bitmap) + 7) / 8;
    return rowBytes * FreeImage_GetHeight(bitmap) <= kMaxWholeRowsBytes;
}
} // namespace

bool saveToHandle(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, FreeImageIO* io, fi_handle handle,
                  int flags)
{
    if (format != FIF_PNG || !accepts(bitmap, flags) || !fitsWhole(bitmap))
        return FreeImage_SaveToHandle(format, bitmap, io, handle, flags) != FALSE;
    return write(bitmap, [io, handle](const unsigned char* data, size_t size) {
        return io->write_proc(const_cast<unsigned char*>(data), 1, unsigned(size), handle) == size;
    });
}

} // namespace PngWriter
