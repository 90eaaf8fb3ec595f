#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>

using namespace HeaderLimits;

std::optional<ImageHeader> HeaderReader::readWbmp(const ImageFile& file)
{
    const QByteArray bytes = file.read(0, 16);
    int at = 0;
    // Multi-byte integers: 7 bits a byte, the top bit set on all but the last.
    const auto next = [&bytes, &at]() -> std::optional<qint64> {
        qint64 value = 0;
        for (int length = 0; length < 4 && at < bytes.size(); ++length) {
            const auto byte = quint8(bytes[at++]);
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80))
                return value;
        }
        return std::nullopt;
    };
    const std::optional<qint64> type = next();
    // Type 0 with a plain fixed header, as FreeImage writes them.
    if (!type || *type != 0 || at >= bytes.size() || bytes[at++] != 0)
        return std::nullopt;
    const std::optional<qint64> width = next();
    const std::optional<qint64> height = next();
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    if (*height > (file.size() - at) / rowBytes(*width, 1))
        return std::nullopt;
    ImageHeader header;
    header.width = *width;
    header.height = *height;
    header.bitsPerPixel = 1;
    return header;
}
