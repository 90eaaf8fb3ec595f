#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>

using namespace HeaderLimits;

namespace {
constexpr qint64 kMaxWbmpSide = 65535;
} // namespace

Expected<ImageHeader> HeaderReader::readWbmp(const ImageFile& file)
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
        return refusal("wbmp: not type 0 with a plain fixed header");
    const std::optional<qint64> width = next();
    const std::optional<qint64> height = next();
    if (!width || !height)
        return refusal("wbmp: a side that is no number");
    if (*width <= 0 || *height <= 0)
        return refusal("wbmp: a side of no pixels");
    // FreeImage's reader keeps each side in 16 bits: 65544 would be 8.
    if (*width > kMaxWbmpSide || *height > kMaxWbmpSide)
        return refusal("wbmp: a side over 65535 pixels");
    if (*height > (file.size() - at) / rowBytes(*width, 1))
        return refusal("wbmp: claims more rows than its data holds");
    ImageHeader header;
    header.width = *width;
    header.height = *height;
    header.bitsPerPixel = 1;
    return header;
}
