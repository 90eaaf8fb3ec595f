/*
 * Encodes a FreeImage bitmap as a PNG in memory with libspng and returns the length of the file in
 * bytes, or -1 when the bitmap's kind is not handled or the encoder fails. layoutOf() picks the
 * PNG header values and the sample conversion. The rows are then converted into one block, top row
 * first, which spng compresses in a single call. The encoded bytes are freed once their length is
 * known.
 */
#include "SpngCandidate.h"

#include "imageio/PngRows.h"

#include <cstdlib>
#include <spng.h>
#include <vector>

namespace {
struct Layout
{
    uint8_t colourType;
    uint8_t bitDepth;
    PngRows::Conversion conversion;
    // Counts the whole pixel, not one sample: 48 for three samples of 16 bits.
    unsigned bitsPerPixel;
};

bool layoutOf(FIBITMAP* bitmap, Layout& layout)
{
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_UINT16:
        layout = {SPNG_COLOR_TYPE_GRAYSCALE, 16, PngRows::Conversion::SwapBytes16, 16};
        return true;
    case FIT_RGB16:
        layout = {SPNG_COLOR_TYPE_TRUECOLOR, 16, PngRows::Conversion::SwapBytes16, 48};
        return true;
    case FIT_BITMAP:
        break;
    default:
        return false;
    }
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (bpp == 24) {
        layout = {SPNG_COLOR_TYPE_TRUECOLOR, 8,
                  FI_RGBA_RED == 2 ? PngRows::Conversion::SwapRedBlue : PngRows::Conversion::Copy,
                  24};
        return true;
    }
    // PNG's greyscale has 0 as black, so a palette or a reversed grey scale is turned down.
    if ((bpp == 1 || bpp == 8) && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK) {
        layout = {SPNG_COLOR_TYPE_GRAYSCALE, uint8_t(bpp), PngRows::Conversion::Copy, bpp};
        return true;
    }
    return false;
}
} // namespace

long encodeWithSpng(FIBITMAP* bitmap, int level)
{
    Layout layout{};
    if (!layoutOf(bitmap, layout))
        return -1;
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    // Rounds up to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2.
    const size_t rowBytes = (size_t(width) * layout.bitsPerPixel + 7) / 8;
    // PNG's own sample order, top row first, as spng takes it.
    std::vector<unsigned char> image(rowBytes * height);
    // The extra byte in front is PNG's filter type, which the copy below skips because spng writes
    // its own.
    std::vector<unsigned char> row(rowBytes + 1);
    PngRows::Filterer converter({rowBytes, 1});
    for (unsigned y = 0; y < height; ++y) {
        // FreeImage counts rows from the bottom, so with a height of 4 the first row fetched is 3.
        // The filter is None because spng does the filtering itself.
        converter.next(FreeImage_GetScanLine(bitmap, int(height - 1 - y)), layout.conversion,
                       PngWriter::RowFilter::None, row.data());
        std::copy(row.begin() + 1, row.end(), image.begin() + long(y * rowBytes));
    }
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!context)
        return -1;
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = layout.bitDepth;
    header.color_type = layout.colourType;
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, level);
    spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
    long size = -1;
    if (spng_set_ihdr(context, &header) == 0 &&
        spng_encode_image(context, image.data(), image.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) == 0) {
        size_t length = 0;
        int error = 0;
        // The buffer now belongs to the caller, hence the free() below; freeing the context does
        // not release it.
        void* file = spng_get_png_buffer(context, &length, &error);
        if (file && error == 0)
            size = long(length);
        std::free(file);
    }
    spng_ctx_free(context);
    return size;
}
