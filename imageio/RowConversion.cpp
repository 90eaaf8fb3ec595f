#include "imageio/RowConversion.h"

#include "imageio/ImageFile.h"
#include "imageio/JpegWriter.h"
#include "imageio/NetpbmFile.h"
#include "imageio/PngEncoder.h"
#include "imageio/ReplacingFile.h"

#include <vector>

namespace RowConversion {

namespace {
bool pngTakes(int flags)
{
    return (flags & (PNG_INTERLACED | PNG_Z_NO_COMPRESSION)) == 0;
}

// Begins the encoder, hands it the reader's rows through `take(batch,
// rows)` one batch at a time, and finishes it; the reader's failure, or
// `failed()` once the encoder refuses a step.
template <typename Encoder, typename Take, typename Failed>
Expected<void> encodeBatches(Netpbm::RowReader& reader, Encoder& encoder, Take take, Failed failed)
{
    if (!encoder.begin())
        return failed();
    for (;;) {
        const Expected<size_t> rows = reader.next();
        if (!rows)
            return rows.failure();
        if (*rows == 0)
            break;
        if (!take(reader.rows(), *rows))
            return failed();
    }
    if (!encoder.finish())
        return failed();
    return {};
}

// The PNG file PngWriter makes of the bitmap Netpbm::load reads: the rows
// are the bitmap's scan lines before FreeImage's order is put on them, so
// only a bitmap's bits need turning round (the file has 1 for black, the
// bitmap index 0).
Expected<void> toPng(Netpbm::RowReader& reader, const Netpbm::Header& header, const Target& target,
                     ReplacingFile& file)
{
    const FreeImageBitmap shape = Netpbm::allocateFor(header, false);
    if (!shape)
        return Failure::ofErrno(QStringLiteral("no memory for the bitmap"), ENOMEM);
    if (target.dotsPerMeterX && target.dotsPerMeterY) {
        FreeImage_SetDotsPerMeterX(shape.get(), target.dotsPerMeterX);
        FreeImage_SetDotsPerMeterY(shape.get(), target.dotsPerMeterY);
    }
    const PngWriter::Deflate deflate =
        PngWriter::fitsWhole(reader.rowBytes(), size_t(header.height))
            ? PngWriter::Deflate::Whole
            : PngWriter::Deflate::Streamed;
    PngWriter::Encoder encoder(
        shape.get(), unsigned(header.width), unsigned(header.height),
        [&file](const unsigned char* data, size_t size) { return file.write(data, qint64(size)); },
        {}, deflate);
    const PngRows::Conversion conversion =
        header.isBitmap() ? PngRows::Conversion::Invert : PngRows::Conversion::Copy;
    // A write the file refused keeps its errno; otherwise the encoder failed.
    const auto failed = [&file]() -> Failure {
        return file.flushed() ? Failure{QStringLiteral("the writer failed")} : file.failure();
    };
    const size_t rowBytes = reader.rowBytes();
    return encodeBatches(
        reader, encoder,
        [&](const unsigned char* batch, size_t rows) {
            for (size_t r = 0; r < rows; ++r) {
                if (!encoder.addRow(batch + r * rowBytes, conversion))
                    return false;
            }
            return true;
        },
        failed);
}

// Grey and bitmap rows as the 24-bit copy has them: FreeImage's conversion
// looks each pixel up in the palette Netpbm::load gives (grey i is i; a
// bitmap's 1 is black).
void toRgb(const Netpbm::Header& header, const unsigned char* row, unsigned char* out)
{
    const int width = header.width;
    if (header.isBitmap()) {
        for (int x = 0; x < width; ++x) {
            const bool black = (row[x >> 3] >> (7 - (x & 7))) & 1;
            const unsigned char grey = black ? 0 : 255;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = grey;
        }
        return;
    }
    for (int x = 0; x < width; ++x)
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
}

Expected<void> toJpeg(Netpbm::RowReader& reader, const Netpbm::Header& header, const Target& target,
                      ReplacingFile& file)
{
    JpegWriter::Picture picture{unsigned(header.width), unsigned(header.height)};
    if (target.dotsPerMeterX && target.dotsPerMeterY) {
        picture.dotsPerMeterX = target.dotsPerMeterX;
        picture.dotsPerMeterY = target.dotsPerMeterY;
    }
    JpegWriter::Encoder encoder(
        picture, JpegWriter::Settings::fromFreeImageFlags(target.flags),
        [&file](const unsigned char* data, size_t size) { return file.write(data, qint64(size)); });
    const auto failed = [&]() -> Failure {
        if (!file.flushed())
            return file.failure();
        return {QStringLiteral("the writer failed: ") + QString::fromLocal8Bit(encoder.message())};
    };
    const bool rgb = header.channels() == 3;
    const size_t rgbBytes = size_t(header.width) * 3;
    const size_t rowBytes = reader.rowBytes();
    std::vector<unsigned char> converted;
    return encodeBatches(
        reader, encoder,
        [&](const unsigned char* batch, size_t rows) {
            if (rgb)
                return encoder.addRows(batch, rows, rowBytes);
            converted.resize(rows * rgbBytes);
            for (size_t r = 0; r < rows; ++r)
                toRgb(header, batch + r * rowBytes, converted.data() + r * rgbBytes);
            return encoder.addRows(converted.data(), rows, rgbBytes);
        },
        failed);
}
} // namespace

bool converts(const Netpbm::Header& header, const Target& target)
{
    if (!Netpbm::hasDirectReader(header))
        return false;
    if (target.format == FIF_PNG)
        return !target.from24Bits && pngTakes(target.flags);
    // FreeImage's JPEG writer takes grey bitmaps as they are; only the
    // 24-bit copy the pass makes is written here.
    return target.format == FIF_JPEG && target.from24Bits;
}

std::optional<Expected<void>> convert(const QString& source, const Target& target,
                                      const QString& outputPath, const Cancellation* cancel,
                                      size_t batchBytes)
{
    const Expected<ImageFile> input = ImageFile::open(source);
    if (!input)
        return Expected<void>(input.failure());
    const Expected<Netpbm::Header> header = Netpbm::inspect(*input);
    if (!header)
        return Expected<void>(header.failure());
    if (!converts(*header, target))
        return std::nullopt;

    ReplacingFile file(outputPath, cancel);
    if (Expected<void> opened = file.open(); !opened)
        return opened;
    Netpbm::RowReader reader(input->descriptor(), *header, cancel, batchBytes);
    const Expected<void> written = target.format == FIF_PNG ? toPng(reader, *header, target, file)
                                                            : toJpeg(reader, *header, target, file);
    if (!written)
        return written;
    return file.commit();
}

} // namespace RowConversion
