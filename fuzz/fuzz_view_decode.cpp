// Any bytes as a file of the browsed folder: the first byte picks the
// file's extension from kExtensions, the rest is the file. The view's
// decode must return (libFuzzer's -timeout catches a hang), never crash, and
// give either nothing or an image it can draw. It runs as the view runs it,
// within a decode limit and drawing a window's worth of the image, so that
// an out-of-memory report or a timeout is the program's own fault.
#include "FuzzFolder.h"
#include "imageio/ImageDecoder.h"

#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstdlib>
#include <iterator>

namespace {
// Stays in this order: the seeds and regression inputs begin with an index
// into it. The program's own formats first, then names whose readers the
// view must never run.
const char* const kExtensions[] = {
    "jpeg", "jpg", "png", "tif", "tiff", "bmp", "wbmp", "pbm", "pgm", "ppm", "pic", "pct",
    "tga",  "xbm", "iff", "cut", "gif",  "ico", "psd",  "pcx", "xpm", "hdr", "pfm", "ras",
};

// The decode limit. The program's own, DecodeLimit::maxDecodedBytes(), is
// half the machine's memory (12 GiB on a 24 GiB machine), more than the
// 4096 MB of -rss_limit_mb in scripts/deps.sh, so a fixed one is used: a
// quarter of that, leaving the rest for AddressSanitizer's overhead, the
// reader's own buffers and the drawn canvas. A decode the header readers
// allow should stay well within it.
constexpr qint64 kRoom = qint64(1) << 30;
// The most of an image the view draws at once: the visible part of a
// window on a large screen, at the image's top-left.
constexpr QSize kMaxVisible(2000, 2000);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    if (size == 0)
        return 0;
    const char* extension = kExtensions[data[0] % std::size(kExtensions)];
    const QString name = QStringLiteral("pdf-000.") + QLatin1String(extension);
    const QString path = folder.plant(name, data + 1, size - 1);

    const FREE_IMAGE_FORMAT format = ImageDecoder::formatOf(name);
    const ImageDecoder::Result result = ImageDecoder::decode(path, format, kRoom);
    if (result.image.isNull())
        return 0;
    if (format == FIF_UNKNOWN)
        std::abort(); // a reader the view must not run has run
    // Drawn at the origin as the view draws it, clipped to what a window
    // shows of it.
    QImage canvas(result.image.size().boundedTo(kMaxVisible), QImage::Format_RGB32);
    if (canvas.isNull())
        return 0;
    QPainter painter(&canvas);
    result.image.draw(painter);
    return 0;
}
