#include "imageio/ImageDecoder.h"

#include "imageio/DecodeLimit.h"
#include "imageio/FreeImageBitmap.h"
#include "imageio/FreeImageMessages.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"
#include "imageio/NetpbmFile.h"

namespace {
bool cancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The decode of one file whose header has passed the checks, over the file
// already opened and checked: the tool's Netpbm files by the program's own
// reader, the other formats by FreeImage's.
FreeImageBitmap loadBitmap(const ImageFile& file, FREE_IMAGE_FORMAT format,
                           const std::atomic_bool* cancel)
{
    if (Netpbm::isNetpbmFormat(format))
        return Netpbm::load(file, cancel);
    // A reader that reported a fault (a JPEG cut short loads, padded with
    // grey) gives nothing to draw.
    const FreeImageMessages::Watch watch;
    FreeImageBitmap bitmap = file.load(format, 0, cancel);
    return watch.heard() ? FreeImageBitmap() : std::move(bitmap);
}
} // namespace

FREE_IMAGE_FORMAT ImageDecoder::formatOf(const QString& name)
{
    const FREE_IMAGE_FORMAT format = FreeImageBitmap::formatFromFileName(name);
    return HeaderReader::isBrowsable(format) ? format : FIF_UNKNOWN;
}

ImageDecoder::Result ImageDecoder::decode(const QString& path, FREE_IMAGE_FORMAT format,
                                          qint64 room, const std::atomic_bool* cancel)
{
    Result result;
    if (!HeaderReader::isBrowsable(format))
        return result;
    const std::optional<ImageFile> file = ImageFile::open(path);
    if (!file)
        return result;
    result.stamp = file->stamp();
    const Expected<ImageHeader> header = HeaderReader::read(*file, format);
    if (cancelled(cancel)) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    if (!header || !DecodeLimit::allows(*header))
        return result;
    result.bytes = DecodeLimit::decodedBytes(*header);
    if (result.bytes > room) {
        result.outcome = Result::Outcome::NoRoom;
        return result;
    }
    DisplayImage image = DisplayImage::fromBitmap(loadBitmap(*file, format, cancel));
    if (cancelled(cancel)) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    result.outcome = Result::Outcome::Decoded;
    result.image = std::move(image);
    return result;
}
