#include "imageio/FreeImageHeader.h"
#include "imageio/HeaderLimits.h"
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>

using namespace HeaderLimits;

// The frame header (SOF) and where the first scan's coded data begins,
// found by walking the marker segments from the start of the file.
// Every 8 x 8 block of every component costs coded bits: in a sequential
// scan at least one bit for the DC difference and one for the end of the
// block; in a progressive file at least one bit in the DC scan (the AC
// scans can cover thousands of blocks with one end-of-band run). Counting
// each component's own blocks, not the padded MCUs, keeps the bound a
// lower one for interleaved and non-interleaved scans alike; it is loose
// in that a real block of a photograph takes dozens of bits.
namespace {
constexpr int kSoi = 0xd8, kEoi = 0xd9, kSos = 0xda, kTem = 0x01;
constexpr int kRst0 = 0xd0, kRst7 = 0xd7;
constexpr int kBaseline = 0xc0, kExtended = 0xc1, kProgressive = 0xc2;
constexpr int kMaxComponents = 4;
constexpr qint64 kSequentialBitsPerBlock = 2;
constexpr qint64 kProgressiveBitsPerBlock = 1;

struct Frame
{
    int marker = 0;
    qint64 width = 0;
    qint64 height = 0;
    int components = 0;
    int horizontal[kMaxComponents] = {};
    int vertical[kMaxComponents] = {};
};

bool isFrameMarker(int marker)
{
    // SOF0 to SOF15 but for DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// The blocks of all components, each by its own sampled size.
qint64 blocks(const Frame& frame)
{
    int maxH = 1, maxV = 1;
    for (int i = 0; i < frame.components; ++i) {
        maxH = std::max(maxH, frame.horizontal[i]);
        maxV = std::max(maxV, frame.vertical[i]);
    }
    qint64 total = 0;
    for (int i = 0; i < frame.components; ++i) {
        const qint64 width = ceilDiv(frame.width * frame.horizontal[i], maxH);
        const qint64 height = ceilDiv(frame.height * frame.vertical[i], maxV);
        total += ceilDiv(width, 8) * ceilDiv(height, 8);
    }
    return total;
}
} // namespace

Expected<ImageHeader> HeaderReader::readJpeg(const ImageFile& file)
{
    const QByteArray start = file.read(0, 2);
    if (start.size() != 2 || quint8(start[0]) != 0xff || quint8(start[1]) != kSoi)
        return refusal("jpeg: no start-of-image marker");
    std::optional<Frame> frame;
    qint64 at = 2;
    qint64 scanAt = -1;
    while (scanAt < 0) {
        // A marker, after any number of fill bytes (FF).
        const QByteArray head = file.read(at, 2);
        if (head.size() != 2 || quint8(head[0]) != 0xff)
            return refusal("jpeg: no marker where a segment should begin");
        int marker = quint8(head[1]);
        ++at;
        if (marker == 0xff)
            continue;
        ++at;
        if (marker == kEoi)
            return refusal("jpeg: no scan before the end of the image");
        if (marker == kSoi || marker == kTem || (marker >= kRst0 && marker <= kRst7))
            continue;
        const QByteArray lengthBytes = file.read(at, 2);
        if (lengthBytes.size() != 2)
            return refusal("jpeg: the file ends in a segment's header");
        const qint64 length = qFromBigEndian<quint16>(lengthBytes.constData());
        if (length < 2)
            return refusal("jpeg: a segment shorter than its length field");
        if (isFrameMarker(marker)) {
            if (frame)
                return refusal("jpeg: two frame headers");
            if (marker != kBaseline && marker != kExtended && marker != kProgressive)
                return refusal("jpeg: a frame other than Huffman-coded baseline, extended or "
                               "progressive");
            const QByteArray sof = file.read(at + 2, length - 2);
            if (sof.size() != length - 2 || sof.size() < 6)
                return refusal("jpeg: a frame header cut short");
            Frame parsed;
            parsed.marker = marker;
            parsed.height = qFromBigEndian<quint16>(sof.constData() + 1);
            parsed.width = qFromBigEndian<quint16>(sof.constData() + 3);
            parsed.components = quint8(sof[5]);
            if (parsed.components < 1 || parsed.components > kMaxComponents ||
                sof.size() < 6 + 3 * parsed.components)
                return refusal("jpeg: a frame of no or too many components");
            for (int i = 0; i < parsed.components; ++i) {
                const int sampling = quint8(sof[6 + 3 * i + 1]);
                parsed.horizontal[i] = sampling >> 4;
                parsed.vertical[i] = sampling & 15;
                if (parsed.horizontal[i] < 1 || parsed.horizontal[i] > 4 ||
                    parsed.vertical[i] < 1 || parsed.vertical[i] > 4)
                    return refusal("jpeg: a sampling factor outside 1 to 4");
            }
            // A height of 0 would be given later by a DNL marker, which
            // FreeImage never writes.
            if (parsed.width == 0 || parsed.height == 0)
                return refusal("jpeg: a side of no pixels");
            frame = parsed;
        } else if (marker == kSos) {
            scanAt = at + length;
        }
        at += length;
    }
    if (!frame)
        return refusal("jpeg: a scan before the frame header");
    const qint64 coded = std::max<qint64>(0, file.size() - scanAt);
    const qint64 bitsPerBlock =
        frame->marker == kProgressive ? kProgressiveBitsPerBlock : kSequentialBitsPerBlock;
    if (blocks(*frame) * bitsPerBlock > coded * 8)
        return refusal("jpeg: claims more blocks than its coded data can hold");
    // libjpeg itself refuses sides over 65500 pixels.
    return headerFromFreeImage(file, FIF_JPEG, "jpeg: refused by FreeImage's header reader");
}
