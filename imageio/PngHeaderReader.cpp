#include "imageio/DecodeLimit.h"
#include "imageio/FreeImageHeader.h"
#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>
#include <QtEndian>
#include <cstring>

using namespace HeaderLimits;

namespace {
constexpr qint64 kPngHeaderSize = 8 + 8 + 13;

quint32 be32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}
} // namespace

std::optional<ImageHeader> HeaderReader::readPng(const ImageFile& file)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    const QByteArray bytes = file.read(0, kPngHeaderSize);
    if (bytes.size() < kPngHeaderSize || std::memcmp(bytes.constData(), kSignature, 8) != 0 ||
        be32(bytes, 8) != 13 || std::memcmp(bytes.constData() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const qint64 width = be32(bytes, 16);
    const qint64 height = be32(bytes, 20);
    const int depth = quint8(bytes[24]);
    const int colourType = quint8(bytes[25]);
    int channels = 0;
    switch (colourType) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > DecodeLimit::kMaxSide ||
        height > DecodeLimit::kMaxSide)
        return std::nullopt;
    const qint64 pixelBytes = rowBytes(width, qint64(depth) * channels) * height;
    if (pixelBytes / kDeflateMaxRatio > file.size())
        return std::nullopt;
    return headerFromFreeImage(file, FIF_PNG);
}
