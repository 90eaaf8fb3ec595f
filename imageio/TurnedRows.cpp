/*
 * Maps each output pixel back to its place in the stored bitmap, so rows come out in turned order
 * without the bitmap being changed. Source does the mapping, gather fills one reused row buffer
 * with it, and save passes that buffer to a PNG or a JPEG encoder, both writing through one sink
 * into a ReplacingFile. The order is fixed: open the file, begin the encoder, add the rows from
 * the top down, finish, commit. A step that fails leaves before the commit.
 */
#include "imageio/TurnedRows.h"

#include "imageio/JpegWriter.h"
#include "imageio/PngEncoder.h"
#include "imageio/PngWriter.h"
#include "imageio/ReplacingFile.h"

#include <vector>

namespace {
// Where the output pixel (x, y) of a picture `width` x `height` as stored
// comes from, both counted from the top left.
struct Source
{
    int orientation;
    unsigned width;
    unsigned height;

    void at(unsigned x, unsigned y, unsigned* sx, unsigned* sy) const
    {
        switch (orientation) {
        case 2:
            *sx = width - 1 - x;
            *sy = y;
            return;
        case 3:
            *sx = width - 1 - x;
            *sy = height - 1 - y;
            return;
        case 4:
            *sx = x;
            *sy = height - 1 - y;
            return;
        // From here to 8 the axes trade places: x runs along the stored height and y along the
        // stored width, so the caller must swap the output's sides to match.
        case 5:
            *sx = y;
            *sy = x;
            return;
        // A stored picture 4 wide and 3 high comes out 3 wide and 4 high: output (0, 0) reads
        // stored (0, 2), the bottom left, and output (2, 0) reads stored (0, 0).
        case 6:
            *sx = y;
            *sy = height - 1 - x;
            return;
        case 7:
            *sx = width - 1 - y;
            *sy = height - 1 - x;
            return;
        case 8:
            *sx = width - 1 - y;
            *sy = x;
            return;
        // Orientation 1 lands here; save has turned away numbers outside 1 to 8.
        default:
            *sx = x;
            *sy = y;
            return;
        }
    }
};

// Output row `y` as FreeImage scan lines hold pixels (`bytes` a pixel),
// gathered from the picture's rows.
void gather(FIBITMAP* picture, const Source& source, unsigned y, unsigned outWidth, unsigned bytes,
            unsigned char* out)
{
    for (unsigned x = 0; x < outWidth; ++x) {
        unsigned sx = 0, sy = 0;
        source.at(x, y, &sx, &sy);
        const BYTE* from = FreeImage_GetScanLine(picture, int(source.height - 1 - sy)) + sx * bytes;
        for (unsigned b = 0; b < bytes; ++b)
            out[x * bytes + b] = from[b];
    }
}
} // namespace

std::optional<Expected<void>> TurnedRows::save(const FreeImageBitmap& picture, int orientation,
                                               const RowConversion::Target& target,
                                               const QString& outputPath,
                                               const Cancellation* cancel)
{
    FIBITMAP* bitmap = picture.get();
    const unsigned bpp = picture.bitsPerPixel();
    // A palette picture also has 8 bits, but its bytes are indexes; only with black at zero can
    // they serve as grey levels.
    const bool grey = bpp == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK;
    const FIICCPROFILE* profile = bitmap ? FreeImage_GetICCProfile(bitmap) : nullptr;
    if (!bitmap || (bpp != 24 && !grey) || orientation < 1 || orientation > 8 ||
        (profile && profile->size > 0))
        return std::nullopt;
    // PNG takes the pixels at their own depth, JPEG only a target marked as 24-bit; a grey picture
    // still qualifies for JPEG, as its bytes are tripled below.
    const bool png =
        target.format == FIF_PNG && !target.from24Bits && PngWriter::accepts(bitmap, target.flags);
    const bool jpeg = target.format == FIF_JPEG && target.from24Bits;
    if (!png && !jpeg)
        return std::nullopt;

    const Source source{orientation, picture.width(), picture.height()};
    const bool sideways = orientation >= 5;
    const unsigned outWidth = sideways ? source.height : source.width;
    const unsigned outHeight = sideways ? source.width : source.height;
    const unsigned bytes = bpp / 8;

    ReplacingFile file(outputPath, cancel);
    // A file that cannot be opened is a failure, not std::nullopt, which would send the caller on
    // to save the picture whole.
    if (Expected<void> opened = file.open(); !opened)
        return opened;
    const auto sink = [&file](const unsigned char* data, size_t size) {
        return file.write(data, qint64(size));
    };
    // Rows are packed, without the padding of FreeImage scan lines. Widening before the
    // multiplication keeps the size from wrapping in 32 bits.
    std::vector<unsigned char> row(size_t(outWidth) * bytes);
    std::vector<unsigned char> rgb(jpeg ? size_t(outWidth) * 3 : 0);
    // Each output row gathered from the picture and handed to `put`; false
    // once it refuses one or the save is cancelled.
    const auto eachRow = [&](const auto& put) {
        for (unsigned y = 0; y < outHeight; ++y) {
            if (Cancellation::isSet(cancel))
                return false;
            gather(bitmap, source, y, outWidth, bytes, row.data());
            if (!put(row.data()))
                return false;
        }
        return true;
    };
    // The order decides what is reported: a cancelled save says so even if a write failed as well,
    // then the file's own failure counts, and the general text is left for the rest.
    const auto failed = [&file, cancel]() -> Expected<void> {
        if (Cancellation::isSet(cancel))
            return Failure{QStringLiteral("cancelled")};
        if (!file.flushed())
            return file.failure();
        return Failure{QStringLiteral("the writer failed")};
    };

    if (png) {
        // The encoder takes its colour type, palette and resolution from a
        // bitmap of the picture's kind, whatever its size: a grey one gets
        // FreeImage's grey ramp, as the picture has; the resolution is the
        // turned file's.
        FreeImageBitmap like(FreeImage_Allocate(1, 1, int(bpp)));
        if (!like)
            return Expected<void>(Failure{QStringLiteral("no memory for the bitmap")});
        if (target.dotsPerMeterX && target.dotsPerMeterY) {
            FreeImage_SetDotsPerMeterX(like.get(), target.dotsPerMeterX);
            FreeImage_SetDotsPerMeterY(like.get(), target.dotsPerMeterY);
        }
        // Judged by the turned row length and row count, since those are what the encoder will
        // receive.
        const PngWriter::Deflate deflate = PngWriter::fitsWhole(row.size(), outHeight)
                                               ? PngWriter::Deflate::Whole
                                               : PngWriter::Deflate::Streamed;
        PngWriter::Encoder encoder(like.get(), outWidth, outHeight, sink, {}, deflate);
        if (!encoder.isSupported())
            return std::nullopt;
        // The chain stops at the first false, so finish is not called after a refused row or a
        // cancelled save.
        const bool written = encoder.begin() && eachRow([&encoder](const unsigned char* gathered) {
                                 // Gathered rows keep the byte order of scan lines, so the
                                 // encoder's conversion for scan lines goes with each.
                                 return encoder.addRow(gathered, encoder.scanLineConversion());
                             }) &&
                             encoder.finish();
        if (!written)
            return failed();
        return file.commit();
    }

    // A resolution counts only when both directions are set; otherwise the shape keeps its
    // defaults.
    JpegWriter::Picture shape{outWidth, outHeight};
    if (target.dotsPerMeterX && target.dotsPerMeterY) {
        shape.dotsPerMeterX = target.dotsPerMeterX;
        shape.dotsPerMeterY = target.dotsPerMeterY;
    }
    JpegWriter::Encoder encoder(shape, JpegWriter::Settings::fromFreeImageFlags(target.flags),
                                sink);
    const bool written = encoder.begin() && eachRow([&](const unsigned char* gathered) {
                             // libjpeg takes red first; FreeImage keeps blue first.
                             for (unsigned x = 0; x < outWidth; ++x) {
                                 const unsigned char* pixel = gathered + x * bytes;
                                 // Grey 200 becomes 200, 200, 200; a colour pixel stored as 10,
                                 // 20, 30 with blue first goes out as 30, 20, 10.
                                 rgb[3 * x] = grey ? pixel[0] : pixel[FI_RGBA_RED];
                                 rgb[3 * x + 1] = grey ? pixel[0] : pixel[FI_RGBA_GREEN];
                                 rgb[3 * x + 2] = grey ? pixel[0] : pixel[FI_RGBA_BLUE];
                             }
                             return encoder.addRows(rgb.data(), 1, rgb.size());
                         }) &&
                         encoder.finish();
    if (!written)
        return failed();
    return file.commit();
}
