// Any bytes as a file of the browsed folder: the first byte picks the
// file's extension from kExtensions, the rest is the file. The view's
// decode must return (libFuzzer's -timeout catches a hang), never crash, and
// give either nothing or an image it can draw.
#include "FuzzFolder.h"
#include "imageio/ImageDecoder.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {
// Stays in this order: the seeds and regression inputs begin with an index
// into it. The program's own formats first, then names whose readers the
// view must never run.
const char* const kExtensions[] = {
    "jpeg", "jpg", "png", "tif", "tiff", "bmp", "wbmp", "pbm", "pgm", "ppm", "pic", "pct",
    "tga",  "xbm", "iff", "cut", "gif",  "ico", "psd", "pcx", "xpm", "hdr", "pfm", "ras",
};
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
    const ImageDecoder::Result result =
        ImageDecoder::decode(path, format, std::numeric_limits<qint64>::max());
    if (result.image.isNull())
        return 0;
    if (format == FIF_UNKNOWN)
        std::abort(); // a reader the view must not run has run
    // Drawn at the origin as the view draws it, over a canvas of its size.
    QImage canvas(result.image.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return 0;
    QPainter painter(&canvas);
    result.image.draw(painter);
    return 0;
}
