/*
 * Turns rows of samples, top first, into a PNG file handed piece by piece to a sink. The
 * constructor derives the colour type, depth and sample conversion from the bitmap, begin() writes
 * what precedes the image data, addRow() converts and filters a row, and finish() completes the
 * file. Whole mode gathers the filtered rows and compresses them in finish(); Streamed mode feeds
 * each to zlib at once and puts out IDAT chunks as they fill. The calls must come in that order,
 * and the bitmap must live until begin() returns, which reads its palette and resolution.
 */
#include "imageio/PngEncoder.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdint>
#include <libdeflate.h>
#include <zlib.h>

namespace PngWriter {

namespace {
constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Larger than libpng's 8 KiB: fewer chunk headers, and any reader takes it.
constexpr size_t kIdatBytes = size_t(1) << 20;

// The values go into the IHDR chunk as they are, so they must stay PNG's own codes.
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
            // A red index of 2 means FreeImage keeps the pixels as blue, green, red, while PNG
            // wants red first.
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
            // Only 8-bit grey counts as deep; 1- and 4-bit samples share bytes and take the packed
            // filter and levels instead.
            layout = {Grey, bpp, PngRows::Conversion::Copy, bpp == 8};
            return true;
        case FIC_MINISWHITE:
            // Here index 0 is white, but a PNG grey of 0 is black, so every bit is flipped.
            layout = {Grey, bpp, PngRows::Conversion::Invert, bpp == 8};
            return true;
        case FIC_PALETTE:
            layout = {Palette, bpp, PngRows::Conversion::Copy, false};
            return true;
        default:
            return false;
        }
    case FIT_UINT16:
        // PNG stores the high byte first: 0x1234, which a little-endian machine holds as 34 12,
        // goes out as 12 34.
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

struct CompressorDeleter
{
    void operator()(libdeflate_compressor* compressor) const
    {
        libdeflate_free_compressor(compressor);
    }
};

// An empty result means failure, either no compressor or a compressed size of 0; a zlib stream is
// never empty, even for no data, so finish() can tell the two apart.
std::vector<unsigned char> compressWhole(const std::vector<unsigned char>& data, int level)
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
} // namespace

// zlib's stream and the IDAT chunk being filled.
struct Encoder::Stream
{
    // zlib's state keeps a pointer back to this struct, so it must not move once deflateInit2 has
    // run; the unique_ptr that owns the Stream keeps its address fixed.
    z_stream zlib{};
    bool open = false;
    std::vector<unsigned char> out = std::vector<unsigned char>(kIdatBytes);

    ~Stream()
    {
        if (open)
            deflateEnd(&zlib);
    }
};

Encoder::Encoder(FIBITMAP* like, unsigned width, unsigned height, Sink sink, const Options& options,
                 Deflate deflate)
    : m_bitmap(like), m_width(width), m_height(height), m_sink(std::move(sink)), m_options(options),
      m_deflate(deflate)
{
    Layout layout;
    // PNG limits a side to 2^31 - 1. Returning here leaves m_supported false, which makes begin()
    // refuse before it writes.
    if (!m_bitmap || !layoutOf(m_bitmap, layout) || width == 0 || height == 0 ||
        width > 0x7fffffffu || height > 0x7fffffffu)
        return;
    m_supported = true;
    m_colourType = layout.colourType;
    m_bitDepth = layout.bitDepth;
    m_conversion = layout.conversion;
    m_deep = layout.deep;
    const unsigned bitsPerPixel = layout.bitDepth * channelsOf(layout.colourType);
    // Rows round up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The filters'
    // distance to the pixel on the left is at least 1 byte, also for packed samples, and 6 for
    // 16-bit RGB.
    m_shape = {(size_t(width) * bitsPerPixel + 7) / 8, std::max(1u, bitsPerPixel / 8)};
}

Encoder::~Encoder() = default;

PngRows::Conversion Encoder::scanLineConversion() const
{
    return m_conversion;
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
bool Encoder::writeChunk(const char* type, const unsigned char* data, size_t size)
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
    return m_sink(head.data(), head.size()) && (size == 0 || m_sink(data, size)) &&
           m_sink(tail.data(), tail.size());
}

bool Encoder::begin()
{
    if (!m_supported)
        return false;
    const unsigned height = m_height;
    // addRow() and finish() take the filterer's presence as the sign that begin() was called.
    m_filterer = std::make_unique<PngRows::Filterer>(m_shape);
    // Each filtered row is one byte longer than its samples, for the filter type in front.
    if (m_deflate == Deflate::Whole) {
        m_filtered.assign(size_t(height) * (m_shape.rowBytes + 1), 0);
    } else {
        m_filtered.assign(m_shape.rowBytes + 1, 0);
        m_stream = std::make_unique<Stream>();
        const int level = m_deep ? m_options.streamLevel : m_options.packedStreamLevel;
        // Z_FILTERED, as libpng has it for filtered rows: the filters leave
        // small numbers that matches of a few bytes do not pay for.
        const int strategy = m_deep ? Z_FILTERED : Z_DEFAULT_STRATEGY;
        // 15 window bits give a 32 KiB window and, being positive, the zlib wrapper that PNG
        // requires around the deflate data.
        if (deflateInit2(&m_stream->zlib, std::clamp(level, 1, 9), Z_DEFLATED, 15, 8, strategy) !=
            Z_OK)
            return false;
        // Set only after deflateInit2 succeeds, so that the destructor never ends a stream that
        // was not started.
        m_stream->open = true;
        m_stream->zlib.next_out = m_stream->out.data();
        m_stream->zlib.avail_out = uInt(m_stream->out.size());
    }

    // The last three bytes stay 0: deflate compression, the standard filter method and no
    // interlacing.
    std::array<unsigned char, 13> ihdr{};
    putBigEndian(ihdr.data(), m_width);
    putBigEndian(ihdr.data() + 4, height);
    ihdr[8] = static_cast<unsigned char>(m_bitDepth);
    ihdr[9] = m_colourType;
    if (!m_sink(kSignature, sizeof kSignature) || !writeChunk("IHDR", ihdr.data(), ihdr.size()))
        return false;
    // PLTE must come before the image data. Its entries are red, green, blue without RGBQUAD's
    // fourth byte, so 256 colours take 768 bytes.
    if (m_colourType == Palette) {
        const RGBQUAD* palette = FreeImage_GetPalette(m_bitmap);
        std::vector<unsigned char> plte;
        for (unsigned i = 0; i < FreeImage_GetColorsUsed(m_bitmap); ++i)
            plte.insert(plte.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
        if (!writeChunk("PLTE", plte.data(), plte.size()))
            return false;
    }
    // FreeImage's reader takes the resolution back from here.
    std::array<unsigned char, 9> phys{};
    putBigEndian(phys.data(), FreeImage_GetDotsPerMeterX(m_bitmap));
    putBigEndian(phys.data() + 4, FreeImage_GetDotsPerMeterY(m_bitmap));
    phys[8] = 1; // per metre
    return writeChunk("pHYs", phys.data(), phys.size());
}

bool Encoder::addRow(const unsigned char* row, PngRows::Conversion conversion)
{
    // In Whole mode this also keeps a surplus row from being written past the end of m_filtered.
    if (!m_filterer || m_rows >= m_height)
        return false;
    const RowFilter filter = m_deep ? m_options.filter : m_options.packedFilter;
    if (m_deflate == Deflate::Whole) {
        // With 300 sample bytes a row, row 2 starts at 2 x 301 = 602.
        m_filterer->next(row, conversion, filter,
                         m_filtered.data() + size_t(m_rows) * (m_shape.rowBytes + 1));
        ++m_rows;
        return true;
    }
    m_filterer->next(row, conversion, filter, m_filtered.data());
    ++m_rows;
    m_stream->zlib.next_in = m_filtered.data();
    m_stream->zlib.avail_in = uInt(m_filtered.size());
    // This returns true only once zlib has consumed the whole row, so the next call may overwrite
    // m_filtered.
    return flushStream(false);
}

// Deflates what zlib has been given, putting out each IDAT chunk that fills;
// at the last, the rest of the stream and the chunk it ends in.
bool Encoder::flushStream(bool last)
{
    z_stream& zlib = m_stream->zlib;
    for (;;) {
        const int result = deflate(&zlib, last ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible. It can come up in the extra round
        // after a full buffer, when neither input nor pending output is left.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return false;
        const size_t filled = m_stream->out.size() - zlib.avail_out;
        const bool full = zlib.avail_out == 0;
        // A partly filled buffer is kept from row to row, so chunks do not follow row boundaries;
        // only the end of the stream puts out a short one.
        if (full || (last && result == Z_STREAM_END)) {
            if (filled > 0 && !writeChunk("IDAT", m_stream->out.data(), filled))
                return false;
            zlib.next_out = m_stream->out.data();
            zlib.avail_out = uInt(m_stream->out.size());
        }
        // After a full buffer zlib may still hold output, so the loop goes round again even when
        // all input is consumed.
        if (last ? result == Z_STREAM_END : (zlib.avail_in == 0 && !full))
            return true;
    }
}

bool Encoder::finish()
{
    // Too few rows would leave the image data shorter than the height already written in IHDR.
    if (!m_filterer || m_rows != m_height)
        return false;
    if (m_deflate == Deflate::Whole) {
        const std::vector<unsigned char> compressed =
            compressWhole(m_filtered, m_deep ? m_options.level : m_options.packedLevel);
        if (compressed.empty())
            return false;
        // The stream may be cut anywhere, as readers join the IDAT chunks: 2.5 MiB becomes two
        // chunks of 1 MiB and one of 512 KiB.
        for (size_t at = 0; at < compressed.size(); at += kIdatBytes) {
            const size_t size = std::min(kIdatBytes, compressed.size() - at);
            if (!writeChunk("IDAT", compressed.data() + at, size))
                return false;
        }
    } else {
        // Each addRow() has already drained its input, so only zlib's pending output and the
        // stream's trailer remain.
        m_stream->zlib.next_in = nullptr;
        m_stream->zlib.avail_in = 0;
        if (!flushStream(true))
            return false;
    }
    return writeChunk("IEND", nullptr, 0);
}

} // namespace PngWriter
