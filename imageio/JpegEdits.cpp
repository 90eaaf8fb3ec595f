#include "imageio/JpegEdits.h"

#include "imageio/DecodeLimit.h"
#include "imageio/ExifOrientation.h"
#include "imageio/Logging.h"

#include <QString>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <turbojpeg.h>
#include <utility>
#include <vector>

namespace JpegEdits {

namespace {
constexpr unsigned char kSoi = 0xd8, kEoi = 0xd9, kSos = 0xda, kTem = 0x01;
constexpr unsigned char kRst0 = 0xd0, kRst7 = 0xd7;
constexpr unsigned char kApp0 = 0xe0, kApp1 = 0xe1, kApp2 = 0xe2, kApp14 = 0xee;
// A segment's length is 16 bits and counts its own two bytes.
constexpr qsizetype kMaxPayload = 65535 - 2;
// What comes before the profile's bytes in each of its segments: the name,
// the segment's number and the count of segments.
constexpr qsizetype kIccPrefix = 12 + 2;
constexpr qsizetype kIccChunk = kMaxPayload - kIccPrefix;
constexpr qsizetype kMaxIccChunks = 255;
// libjpeg's MAX_COMPONENTS.
constexpr int kMaxComponents = 10;
// libjpeg reads no JFIF segment shorter than this (through the thumbnail's
// size) as one.
constexpr qsizetype kJfifPayload = 14;
// The Adobe segment's colour transform byte, and the segment's length up to
// it; libjpeg ignores a shorter one.
constexpr qsizetype kAdobeTransform = 11;
constexpr qsizetype kAdobePayload = 12;

const QByteArray kExifName("Exif\0\0", 6);
const QByteArray kIccName("ICC_PROFILE\0", 12);
const QByteArray kJfifName("JFIF\0", 5);
const QByteArray kAdobeName("Adobe", 5);

unsigned byteAt(const QByteArray& data, qsizetype at)
{
    return static_cast<unsigned char>(data[at]);
}

unsigned bigEndian16(const QByteArray& data, qsizetype at)
{
    return byteAt(data, at) << 8 | byteAt(data, at + 1);
}

// One marker segment before the first scan, by its offsets in the file.
struct Segment
{
    unsigned char marker = 0;
    qsizetype start = 0;   // its first 0xFF, fill bytes included
    qsizetype payload = 0; // past the marker and the length
    qsizetype end = 0;

    qsizetype payloadSize() const { return end - payload; }
};

// The segments between SOI and the first scan, which begins at `scan` and
// runs, with everything after it, to the end of the file.
struct Header
{
    std::vector<Segment> segments;
    qsizetype scan = 0;
};

bool startsWith(const QByteArray& jpeg, const Segment& segment, const QByteArray& name)
{
    return segment.payloadSize() >= name.size() &&
           QByteArrayView(jpeg.constData() + segment.payload, name.size()) == name;
}

Failure failure(const QString& reason)
{
    return Failure{reason, 0};
}

// Every length is checked against the bytes that are there before it is
// followed, so that no file, however cut or forged, takes the walk past
// the end.
Expected<Header> readHeader(const QByteArray& jpeg)
{
    const qsizetype size = jpeg.size();
    if (size < 2 || byteAt(jpeg, 0) != 0xff || byteAt(jpeg, 1) != kSoi)
        return failure(QStringLiteral("not a JPEG file: it does not begin with SOI"));
    Header header;
    qsizetype at = 2;
    for (;;) {
        if (at >= size)
            return failure(QStringLiteral("the file ends before its first scan"));
        const qsizetype start = at;
        if (byteAt(jpeg, at) != 0xff)
            return failure(QStringLiteral("no marker at byte %1").arg(at));
        while (at < size && byteAt(jpeg, at) == 0xff)
            ++at;
        if (at >= size)
            return failure(QStringLiteral("the file ends before its first scan"));
        const unsigned char marker = static_cast<unsigned char>(byteAt(jpeg, at));
        ++at;
        if (marker == kSos) {
            header.scan = start;
            return header;
        }
        if (marker == kSoi || marker == kEoi || marker == 0)
            return failure(QStringLiteral("marker %1 at byte %2, before the first scan")
                               .arg(marker, 2, 16, QLatin1Char('0'))
                               .arg(start));
        if (marker == kTem || (marker >= kRst0 && marker <= kRst7)) {
            header.segments.push_back({marker, start, at, at});
            continue;
        }
        if (size - at < 2)
            return failure(QStringLiteral("the file ends inside the length of a segment"));
        const qsizetype length = bigEndian16(jpeg, at);
        if (length < 2)
            return failure(QStringLiteral("a segment at byte %1 claims a length of %2")
                               .arg(start)
                               .arg(length));
        if (length > size - at)
            return failure(
                QStringLiteral("a segment at byte %1 runs past the end of the file").arg(start));
        header.segments.push_back({marker, start, at + 2, at + length});
        at += length;
    }
}

struct Frame
{
    unsigned char marker = 0;
    int precision = 0;
    int width = 0;
    int height = 0;
    int components = 0;
    int horizontal[kMaxComponents] = {};
    int vertical[kMaxComponents] = {};
    unsigned ids[kMaxComponents] = {};
    int maxHorizontal = 1;
    int maxVertical = 1;
};

bool isFrameMarker(unsigned char marker)
{
    // SOF0 to SOF15 but for DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The first frame header, which libjpeg reads; nothing when it is missing
// or does not hold what it claims.
std::optional<Frame> frameOf(const QByteArray& jpeg, const Header& header)
{
    const auto found = std::find_if(header.segments.begin(), header.segments.end(),
                                    [](const Segment& s) { return isFrameMarker(s.marker); });
    if (found == header.segments.end() || found->payloadSize() < 6)
        return std::nullopt;
    const qsizetype at = found->payload;
    Frame frame;
    frame.marker = found->marker;
    frame.precision = int(byteAt(jpeg, at));
    frame.height = int(bigEndian16(jpeg, at + 1));
    frame.width = int(bigEndian16(jpeg, at + 3));
    frame.components = int(byteAt(jpeg, at + 5));
    if (frame.components < 1 || frame.components > kMaxComponents ||
        found->payloadSize() < 6 + 3 * qsizetype(frame.components))
        return std::nullopt;
    for (int i = 0; i < frame.components; ++i) {
        const qsizetype component = at + 6 + 3 * i;
        const unsigned sampling = byteAt(jpeg, component + 1);
        frame.ids[i] = byteAt(jpeg, component);
        frame.horizontal[i] = int(sampling >> 4);
        frame.vertical[i] = int(sampling & 0xf);
        if (frame.horizontal[i] < 1 || frame.horizontal[i] > 4 || frame.vertical[i] < 1 ||
            frame.vertical[i] > 4)
            return std::nullopt;
        frame.maxHorizontal = std::max(frame.maxHorizontal, frame.horizontal[i]);
        frame.maxVertical = std::max(frame.maxVertical, frame.vertical[i]);
    }
    return frame;
}

// Whether TurboJPEG gives the file's sampling one of its names, as its
// transformer insists before it turns anything: grey; luma at the factors
// of 4:4:4, 4:2:2, 4:2:0, 4:4:0 or 4:1:1 with both chroma channels at 1 x 1
// (and the K of CMYK or YCCK, which every four-channel file is to libjpeg,
// as luma); 4:2:2 or 4:4:0 written at twice the factors; or 4:4:4 with
// every channel alike, up to 3 blocks each.
bool hasNamedSampling(const Frame& frame)
{
    if (frame.components == 1)
        return true;
    if (frame.components != 3 && frame.components != 4)
        return false;
    const bool withK = frame.components == 4;
    const auto at = [&frame](int channel, int horizontal, int vertical) {
        return frame.horizontal[channel] == horizontal && frame.vertical[channel] == vertical;
    };
    const int named[][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {4, 1}};
    for (const auto& luma : named)
        if (at(0, luma[0], luma[1]) && at(1, 1, 1) && at(2, 1, 1) &&
            (!withK || at(3, luma[0], luma[1])))
            return true;
    if (at(0, 2, 2))
        for (const auto& chroma : {std::pair(1, 2), std::pair(2, 1)})
            if (at(1, chroma.first, chroma.second) && at(2, chroma.first, chroma.second) &&
                (!withK || at(3, 2, 2)))
                return true;
    const int h = frame.horizontal[0], v = frame.vertical[0];
    return h * v <= 3 && at(1, h, v) && at(2, h, v) && (!withK || at(3, h, v));
}

// What libjpeg-turbo's transformer reads: 8-bit DCT files, sequential or
// progressive, Huffman or arithmetic coded, whose height is in the frame
// header rather than in a DNL segment after the scan, sampled in a way
// TurboJPEG names.
bool isTransformable(const Frame& frame)
{
    const bool dct = frame.marker == 0xc0 || frame.marker == 0xc1 || frame.marker == 0xc2 ||
                     frame.marker == 0xc9 || frame.marker == 0xca;
    return dct && frame.precision == 8 && frame.width > 0 && frame.height > 0 &&
           hasNamedSampling(frame);
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// The coefficients the transformer holds at once: the source's, padded to
// whole MCUs, and as many again for the turned copy.
qint64 transformBytes(const Frame& frame)
{
    const qint64 mcuColumns = ceilDiv(frame.width, 8 * qint64(frame.maxHorizontal));
    const qint64 mcuRows = ceilDiv(frame.height, 8 * qint64(frame.maxVertical));
    qint64 blocks = 0;
    for (int i = 0; i < frame.components; ++i)
        blocks += mcuColumns * frame.horizontal[i] * mcuRows * frame.vertical[i];
    return 2 * blocks * 64 * qint64(sizeof(short));
}

int operationOf(Turn turn)
{
    switch (turn) {
    case Turn::None:
        return TJXOP_NONE;
    case Turn::MirrorLeftRight:
        return TJXOP_HFLIP;
    case Turn::Half:
        return TJXOP_ROT180;
    case Turn::MirrorTopBottom:
        return TJXOP_VFLIP;
    case Turn::Transpose:
        return TJXOP_TRANSPOSE;
    case Turn::Clockwise:
        return TJXOP_ROT90;
    case Turn::Transverse:
        return TJXOP_TRANSVERSE;
    case Turn::CounterClockwise:
        return TJXOP_ROT270;
    }
    return -1;
}

QByteArray unchanged(const QByteArray& jpeg, const char* edit, const QString& reason)
{
    qCWarning(lcImageIo).noquote() << "JPEG file left as it was, without" << edit << "-" << reason;
    return jpeg;
}

Expected<QByteArray> segmentOf(unsigned char marker, const QByteArray& payload)
{
    if (payload.size() > kMaxPayload)
        return failure(QStringLiteral("%1 bytes do not fit in a marker segment, which holds %2")
                           .arg(payload.size())
                           .arg(kMaxPayload));
    const qsizetype length = payload.size() + 2;
    QByteArray segment;
    segment.reserve(length + 2);
    segment.append(char(0xff));
    segment.append(char(marker));
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append(payload);
    return segment;
}

// The file with the segments `dropped` picks left out and `insertion` put
// before the segment at `before` (the size of the list: just before the
// first scan).
QByteArray rebuilt(const QByteArray& jpeg, const Header& header, size_t before,
                   const QByteArray& insertion, const std::function<bool(const Segment&)>& dropped)
{
    QByteArray out;
    out.reserve(jpeg.size() + insertion.size());
    out.append(jpeg.constData(), 2);
    for (size_t i = 0; i < header.segments.size(); ++i) {
        if (i == before)
            out.append(insertion);
        const Segment& segment = header.segments[i];
        if (!dropped(segment))
            out.append(jpeg.constData() + segment.start, segment.end - segment.start);
    }
    if (before >= header.segments.size())
        out.append(insertion);
    out.append(jpeg.constData() + header.scan, jpeg.size() - header.scan);
    return out;
}

// Where a segment goes that belongs after the run of the markers given at
// the head of the file, the segments about to be dropped passed over.
size_t afterLeading(const Header& header, std::initializer_list<unsigned char> markers,
                    const std::function<bool(const Segment&)>& dropped)
{
    size_t before = 0;
    for (size_t i = 0; i < header.segments.size(); ++i) {
        const Segment& segment = header.segments[i];
        if (dropped(segment))
            continue;
        if (std::find(markers.begin(), markers.end(), segment.marker) == markers.end())
            break;
        before = i + 1;
    }
    return before;
}

bool isExif(const QByteArray& jpeg, const Segment& segment)
{
    return segment.marker == kApp1 && startsWith(jpeg, segment, kExifName);
}

bool isJfif(const QByteArray& jpeg, const Segment& segment)
{
    return segment.marker == kApp0 && startsWith(jpeg, segment, kJfifName);
}

bool isIcc(const QByteArray& jpeg, const Segment& segment)
{
    return segment.marker == kApp2 && startsWith(jpeg, segment, kIccName);
}

// Whether a JFIF segment leaves the file's colours as libjpeg reads them
// without one: JFIF says grey or YCbCr, so it would turn an RGB file's
// samples into YCbCr ones, and it has no place in a four-channel file.
std::optional<QString> jfifMisfit(const QByteArray& jpeg, const Header& header, const Frame& frame)
{
    if (frame.components == 1)
        return std::nullopt;
    if (frame.components != 3)
        return QStringLiteral("JFIF would mislabel a file of %1 channels").arg(frame.components);
    for (const Segment& segment : header.segments) {
        if (segment.marker == kApp14 && startsWith(jpeg, segment, kAdobeName) &&
            segment.payloadSize() >= kAdobePayload) {
            if (byteAt(jpeg, segment.payload + kAdobeTransform) == 0)
                return QStringLiteral("JFIF would make readers take the Adobe RGB file for YCbCr");
            return std::nullopt;
        }
    }
    if (frame.ids[0] == 'R' && frame.ids[1] == 'G' && frame.ids[2] == 'B')
        return QStringLiteral("JFIF would make readers take the RGB file for YCbCr");
    return std::nullopt;
}

} // namespace

bool canTurnPerfectly(const QByteArray& jpeg, Turn turn)
{
    const Expected<Header> header = readHeader(jpeg);
    if (!header) {
        qCDebug(lcImageIo).noquote() << "JPEG file not turnable:" << header.failure().reason;
        return false;
    }
    const std::optional<Frame> frame = frameOf(jpeg, *header);
    if (!frame || !isTransformable(*frame))
        return false;
    // The transformer moves whole MCUs; a partial one at the right or the
    // bottom edge has nowhere to go when the turn takes that edge to the
    // left or the top. A grey file is transformed a block at a time,
    // whatever sampling factors it claims.
    const int mcuWidth = frame->components == 1 ? 8 : 8 * frame->maxHorizontal;
    const int mcuHeight = frame->components == 1 ? 8 : 8 * frame->maxVertical;
    const bool wholeColumns = frame->width % mcuWidth == 0;
    const bool wholeRows = frame->height % mcuHeight == 0;
    switch (turn) {
    case Turn::None:
    case Turn::Transpose:
        return true;
    case Turn::MirrorLeftRight:
    case Turn::CounterClockwise:
        return wholeColumns;
    case Turn::MirrorTopBottom:
    case Turn::Clockwise:
        return wholeRows;
    case Turn::Half:
    case Turn::Transverse:
        return wholeColumns && wholeRows;
    }
    return false;
}

Expected<QByteArray> turned(const QByteArray& jpeg, Turn turn)
{
    const int operation = operationOf(turn);
    if (operation < 0)
        return failure(QStringLiteral("no such turn: %1").arg(int(turn)));
    const Expected<Header> header = readHeader(jpeg);
    if (!header)
        return header.failure();
    const std::optional<Frame> frame = frameOf(jpeg, *header);
    if (!frame)
        return failure(QStringLiteral("no readable frame header before the first scan"));
    // libjpeg-turbo allocates every coefficient of the picture before it
    // reads a byte of coded data, so a forged header alone could claim
    // more memory than the machine has.
    const qint64 bytes = transformBytes(*frame);
    if (bytes > DecodeLimit::maxDecodedBytes())
        return failure(QStringLiteral("turning the %1 x %2 picture would take %3 MB of memory")
                           .arg(frame->width)
                           .arg(frame->height)
                           .arg(bytes >> 20));

    const std::unique_ptr<void, int (*)(tjhandle)> transformer(tjInitTransform(), tjDestroy);
    if (!transformer)
        return failure(QStringLiteral("libjpeg-turbo: %1")
                           .arg(QString::fromLocal8Bit(tjGetErrorStr2(nullptr))));
    tjtransform transform{};
    transform.op = operation;
    // TJXOPT_COPYNONE stays off: the file's EXIF, ICC profile and
    // comments belong to the turned picture as much as to the stored one.
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // A warning (coded data cut short or corrupt) stops the transformer
    // too, rather than let it fill the rest of the picture with grey.
    const int result =
        tjTransform(transformer.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &transform,
                    TJFLAG_STOPONWARNING);
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(out, tjFree);
    if (result != 0)
        return failure(QStringLiteral("libjpeg-turbo: %1")
                           .arg(QString::fromLocal8Bit(tjGetErrorStr2(transformer.get()))));
    if (!out || outSize == 0)
        return failure(QStringLiteral("libjpeg-turbo gave back no file"));
    return QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
}

QByteArray withOrientation(const QByteArray& jpeg, Turn turn)
{
    const int orientation = int(turn);
    if (orientation < 1 || orientation > 8)
        return unchanged(jpeg, "an orientation",
                         QStringLiteral("no such turn: %1").arg(orientation));
    const Expected<Header> header = readHeader(jpeg);
    if (!header)
        return unchanged(jpeg, "an orientation", header.failure().reason);

    const auto exif = std::find_if(header->segments.begin(), header->segments.end(),
                                   [&](const Segment& s) { return isExif(jpeg, s); });
    if (exif != header->segments.end()) {
        const std::optional<QByteArray> tiff = ExifOrientation::withOrientation(
            jpeg.mid(exif->payload + kExifName.size(), exif->payloadSize() - kExifName.size()),
            quint16(orientation));
        if (tiff) {
            const Expected<QByteArray> segment = segmentOf(kApp1, kExifName + *tiff);
            if (segment) {
                const size_t index = size_t(exif - header->segments.begin());
                return rebuilt(jpeg, *header, index, *segment,
                               [&](const Segment& s) { return &s == &*exif; });
            }
            qCDebug(lcImageIo).noquote()
                << "EXIF segment replaced by the orientation alone:" << segment.failure().reason;
        } else {
            qCDebug(lcImageIo) << "EXIF segment unreadable, replaced by the orientation alone";
        }
    }
    // Only the first EXIF segment is read for the tag; one that could not
    // take it goes, so that readers find the new one.
    const auto dropped = [&](const Segment& s) {
        return exif != header->segments.end() && &s == &*exif;
    };
    const Expected<QByteArray> segment =
        segmentOf(kApp1, kExifName + ExifOrientation::tiffOfOrientation(quint16(orientation)));
    if (!segment)
        return unchanged(jpeg, "an orientation", segment.failure().reason);
    return rebuilt(jpeg, *header, afterLeading(*header, {kApp0}, dropped), *segment, dropped);
}

QByteArray withDensity(const QByteArray& jpeg, double xDpi, double yDpi)
{
    const double x = std::round(xDpi);
    const double y = std::round(yDpi);
    // Written so that NaN fails too.
    if (!(x >= 1 && x <= 65535 && y >= 1 && y <= 65535))
        return unchanged(
            jpeg, "a density",
            QStringLiteral("%1 x %2 dots per inch do not fit in JFIF").arg(xDpi).arg(yDpi));
    const Expected<Header> header = readHeader(jpeg);
    if (!header)
        return unchanged(jpeg, "a density", header.failure().reason);

    QByteArray density(5, '\0');
    density[0] = 1; // dots per inch
    qToBigEndian(quint16(x), reinterpret_cast<uchar*>(density.data()) + 1);
    qToBigEndian(quint16(y), reinterpret_cast<uchar*>(density.data()) + 3);

    const auto jfif = std::find_if(header->segments.begin(), header->segments.end(),
                                   [&](const Segment& s) { return isJfif(jpeg, s); });
    if (jfif != header->segments.end()) {
        if (jfif->payloadSize() < kJfifPayload)
            return unchanged(
                jpeg, "a density",
                QStringLiteral("its JFIF segment holds only %1 bytes").arg(jfif->payloadSize()));
        QByteArray out = jpeg;
        // After "JFIF\0" and the version: the unit, then the densities.
        out.replace(jfif->payload + 7, density.size(), density);
        return out;
    }

    const std::optional<Frame> frame = frameOf(jpeg, *header);
    if (!frame)
        return unchanged(jpeg, "a density",
                         QStringLiteral("no readable frame header before the first scan"));
    if (const std::optional<QString> misfit = jfifMisfit(jpeg, *header, *frame))
        return unchanged(jpeg, "a density", *misfit);
    QByteArray payload = kJfifName;
    payload.append("\x01\x01", 2); // version 1.01
    payload.append(density);
    payload.append("\0\0", 2); // no thumbnail
    const Expected<QByteArray> segment = segmentOf(kApp0, payload);
    if (!segment)
        return unchanged(jpeg, "a density", segment.failure().reason);
    // JFIF's segment comes first of all.
    return rebuilt(jpeg, *header, 0, *segment, [](const Segment&) { return false; });
}

QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& profile)
{
    const qsizetype chunks = ceilDiv(profile.size(), kIccChunk);
    if (chunks > kMaxIccChunks)
        return unchanged(jpeg, "an ICC profile",
                         QStringLiteral("a profile of %1 bytes needs more than %2 segments")
                             .arg(profile.size())
                             .arg(kMaxIccChunks));
    const Expected<Header> header = readHeader(jpeg);
    if (!header)
        return unchanged(jpeg, "an ICC profile", header.failure().reason);

    QByteArray insertion;
    for (qsizetype i = 0; i < chunks; ++i) {
        QByteArray payload = kIccName;
        payload.append(char(i + 1));
        payload.append(char(chunks));
        payload.append(profile.mid(i * kIccChunk, kIccChunk));
        const Expected<QByteArray> segment = segmentOf(kApp2, payload);
        if (!segment)
            return unchanged(jpeg, "an ICC profile", segment.failure().reason);
        insertion.append(*segment);
    }
    const auto dropped = [&](const Segment& s) { return isIcc(jpeg, s); };
    return rebuilt(jpeg, *header, afterLeading(*header, {kApp0, kApp1}, dropped), insertion,
                   dropped);
}

} // namespace JpegEdits
