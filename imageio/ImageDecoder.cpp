/*
 * Turns a file into a DisplayImage in steps that can each end the run: format, opening, header,
 * decode limit, the caller's room, then the pixels. One Result is filled on the way, so an early
 * end still carries what was learnt by then, such as the stamp or the size.
 */
#include "imageio/ImageDecoder.h"

#include "imageio/DecodeLimit.h"
#include "imageio/FreeImageBitmap.h"
#include "imageio/FreeImageMessages.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"
#include "imageio/NetpbmFile.h"

namespace {
// The decode of one file whose header has passed the checks, over the file
// already opened and checked: the tool's Netpbm files by the program's own
// reader, the other formats by FreeImage's.
Expected<FreeImageBitmap> loadBitmap(const ImageFile& file, FREE_IMAGE_FORMAT format,
                                     const Cancellation* cancel)
{
    if (Netpbm::isNetpbmFormat(format))
        return Netpbm::load(file, cancel);
    // A reader that reported a fault (a JPEG cut short loads, padded with
    // grey) gives nothing to draw.
    const FreeImageMessages::Watch watch;
    Expected<FreeImageBitmap> bitmap = file.load(format, 0, cancel);
    // Messages are counted per thread, so the load has to run on the thread that made the watch. A
    // load that failed keeps its own failure.
    if (bitmap && watch.heard())
        return Failure{QStringLiteral("the reader reported a fault: the data ends early")};
    return bitmap;
}

ImageDecoder::Result refused(ImageDecoder::Result result, Failure failure)
{
    result.outcome = ImageDecoder::Result::Outcome::Refused;
    result.failure = std::move(failure);
    return result;
}
} // namespace

FREE_IMAGE_FORMAT ImageDecoder::formatOf(const QString& name)
{
    const FREE_IMAGE_FORMAT format = FreeImageBitmap::formatFromFileName(name);
    return HeaderReader::isBrowsable(format) ? format : FIF_UNKNOWN;
}

ImageDecoder::Result ImageDecoder::decode(const QString& path, FREE_IMAGE_FORMAT format,
                                          qint64 room, const Cancellation* cancel)
{
    Result result;
    if (!HeaderReader::isBrowsable(format))
        return refused(std::move(result), {QStringLiteral("not a format the program writes")});
    const Expected<ImageFile> file = ImageFile::open(path);
    if (!file)
        return refused(std::move(result), file.failure());
    result.stamp = file->stamp();
    const Expected<ImageHeader> header = HeaderReader::read(*file, format);
    // Tested ahead of the header's failure, so a cancelled run is not reported as a refused file.
    if (Cancellation::isSet(cancel)) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    if (!header)
        return refused(std::move(result), header.failure());
    result.width = header->width;
    result.height = header->height;
    if (!DecodeLimit::allows(*header)) {
        result.overLimit = true;
        return refused(std::move(result), {QStringLiteral("over the decode limit")});
    }
    result.bytes = DecodeLimit::decodedBytes(*header);
    // An exact fit passes: with a room of 1000, 1000 bytes go on and 1001 end as NoRoom, with the
    // bytes needed left in the result.
    if (result.bytes > room) {
        result.outcome = Result::Outcome::NoRoom;
        return result;
    }
    Expected<FreeImageBitmap> bitmap = loadBitmap(*file, format, cancel);
    if (Cancellation::isSet(cancel)) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    // Decoded means that the load ran to its end, not that there is a picture: a failed load or an
    // undrawable bitmap keeps this outcome, with the failure set and the image null.
    result.outcome = Result::Outcome::Decoded;
    if (!bitmap) {
        result.failure = bitmap.failure();
        return result;
    }
    result.image = DisplayImage::fromBitmap(std::move(*bitmap));
    if (result.image.isNull())
        result.failure = {QStringLiteral("the bitmap cannot be drawn")};
    return result;
}
