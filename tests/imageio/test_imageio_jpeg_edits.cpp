/*
 * Runs JpegEdits over JPEG files built in memory, whole and damaged, and checks the turns,
 * orientation labels, densities and ICC profiles it writes, as well as what it refuses. encoded()
 * makes a file and an edit changes it. Then markersOf(), exifOf() and scanOf() take the result
 * apart without calling JpegEdits, while decoded() and iccByLibjpeg() read it through Qt and
 * libjpeg. Calls into libjpeg need an ErrorTrap set up first, because libjpeg reports a failure by
 * a function that must not return.
 */
#include "imageio/DecodeLimit.h"
#include "imageio/JpegEdits.h"
#include "support/Pictures.h"
#include "support/Xorshift.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>
#include <QtTest>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using JpegEdits::Turn;

// The edits never decode a pixel, so every check decodes: the turned file
// with Qt against Qt's own turn of the decoded original, the labels through
// Qt's and libjpeg's readers, and the bytes the edits must leave alone
// byte for byte. The files are written here by libjpeg in each layout whose
// rules differ: chroma sampling sets the MCU a turn moves, and the colour
// markers decide whether a JFIF segment may be added.
namespace {

// encoded() turns each of these into libjpeg settings. A value added here needs a case there as
// well, or the file comes out with libjpeg's defaults, which are 4:2:0.
enum class Layout
{
    Ycc420,
    Ycc422,
    Ycc444,
    Ycc440,
    Ycc411,
    Ycc444Wide, // every channel at 2 x 1, 4:4:4 written unusually
    Ycc410,     // luma at 4 x 2, which TurboJPEG has no name for
    Grey,
    AdobeYcc,  // an Adobe segment saying YCbCr, no JFIF
    AdobeRgb,  // an Adobe segment saying RGB, no JFIF
    BareRgb,   // RGB told only by the component ids R, G, B
    AdobeCmyk, // four channels
};

struct Encoding
{
    Layout layout = Layout::Ycc420;
    // False takes the JFIF segment away, but true does not force one: the Adobe and RGB layouts
    // have none either way.
    bool jfif = true;
    bool progressive = false;
    // Written right after the segments libjpeg writes itself.
    QList<QPair<int, QByteArray>> markers;
};

// libjpeg's error manager together with the place to jump back to when a call fails.
struct ErrorTrap
{
    // Must stay the first member: trapError() gets a pointer to it and casts that to the whole
    // ErrorTrap.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

// Takes the place of libjpeg's own error_exit, which ends the process. It must not return, so it
// jumps to the setjmp() of the running function, which then sees the value 1.
[[noreturn]] void trapError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Stands in for libjpeg's output_message, so that warnings do not reach stderr.
void quiet(j_common_ptr) {}

// libjpeg's objects on the heap, so that nothing the longjmp crosses lives
// in a register.
struct Compression
{
    jpeg_compress_struct info{};
    ErrorTrap trap;
    // Allocated by jpeg_mem_dest() and released here with std::free(). It is null until then,
    // which free() accepts, so the error path needs no test.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// The picture as libjpeg writes it at quality 90; empty when libjpeg fails.
QByteArray encoded(const QImage& picture, const Encoding& encoding)
{
    const Layout layout = encoding.layout;
    const bool grey = layout == Layout::Grey;
    const bool cmyk = layout == Layout::AdobeCmyk;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const QImage greyRows = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> cmykRows;
    if (cmyk) {
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb pixel = rgb.pixel(x, y);
                // Four bytes a pixel with no padding between rows. The fourth channel is a ramp
                // that repeats every 32 pixels: x = 31 gives 248, and x = 32 gives 0 again.
                cmykRows.insert(cmykRows.end(), {uchar(qRed(pixel)), uchar(qGreen(pixel)),
                                                 uchar(qBlue(pixel)), uchar((x * 8) & 0xff)});
            }
    }
    const auto state = std::make_unique<Compression>();
    jpeg_compress_struct& info = state->info;
    info.err = jpeg_std_error(&state->trap.manager);
    state->trap.manager.error_exit = trapError;
    // Must come after error_exit is set and before the first libjpeg call. It returns 0 now, and 1
    // when trapError() jumps here, in which case everything libjpeg holds is given back and the
    // result is empty.
    if (setjmp(state->trap.jump)) {
        jpeg_destroy_compress(&state->info);
        std::free(state->buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &state->buffer, &state->size);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = grey ? 1 : cmyk ? 4 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Reads in_color_space, so that has to be set before. It also resets sampling and marker
    // choices, so the changes for each layout must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // Sets how many blocks across and down the channel has in an MCU. The largest factors of all
    // channels decide the MCU's size in pixels, 8 for each.
    const auto sample = [&info](int channel, int horizontal, int vertical) {
        info.comp_info[channel].h_samp_factor = horizontal;
        info.comp_info[channel].v_samp_factor = vertical;
    };
    // libjpeg's defaults are luma at 2 x 2 with chroma at 1 x 1, and 1 x 1 for grey and CMYK, so
    // the first three layouts need no change.
    switch (layout) {
    case Layout::Ycc420:
    case Layout::Grey:
    case Layout::AdobeCmyk:
        break;
    // Only luma changes and chroma stays at 1 x 1, which makes an MCU of 16 x 8 pixels.
    case Layout::Ycc422:
        sample(0, 2, 1);
        break;
    case Layout::Ycc444:
        sample(0, 1, 1);
        break;
    case Layout::Ycc440:
        sample(0, 1, 2);
        break;
    case Layout::Ycc411:
        sample(0, 4, 1);
        break;
    // All factors are equal, so chroma keeps its full resolution, yet an MCU is 16 x 8 pixels and
    // not the usual 8 x 8.
    case Layout::Ycc444Wide:
        for (int channel = 0; channel < 3; ++channel)
            sample(channel, 2, 1);
        break;
    // Eight luma blocks and two chroma blocks make ten, the most an MCU of an interleaved scan may
    // have. It covers 32 x 16 pixels.
    case Layout::Ycc410:
        sample(0, 4, 2);
        break;
    case Layout::AdobeYcc:
        info.write_JFIF_header = FALSE;
        info.write_Adobe_marker = TRUE;
        break;
    // Choosing RGB makes libjpeg drop the JFIF segment and write an Adobe segment that says no
    // transform was applied.
    case Layout::AdobeRgb:
        jpeg_set_colorspace(&info, JCS_RGB);
        break;
    // With the Adobe segment turned off as well, the component ids are the only hint left that
    // these samples are not YCbCr.
    case Layout::BareRgb:
        jpeg_set_colorspace(&info, JCS_RGB);
        info.write_Adobe_marker = FALSE;
        break;
    }
    if (!encoding.jfif)
        info.write_JFIF_header = FALSE;
    // The scan script is made from the channels and the colour space, so this has to follow the
    // layout's settings.
    if (encoding.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // libjpeg takes additional markers only after jpeg_start_compress() and before the first
    // scanline.
    for (const auto& [marker, data] : encoding.markers)
        jpeg_write_marker(&info, marker, reinterpret_cast<const JOCTET*>(data.constData()),
                          unsigned(data.size()));
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        // The CMYK rows are packed, so a row is found by width * 4, while QImage may pad its rows
        // and has to be asked for each. The casts are there because JSAMPROW is not const; the
        // compressor only reads the row.
        JSAMPROW row = cmyk   ? cmykRows.data() + size_t(y) * size_t(rgb.width()) * 4
                       : grey ? const_cast<uchar*>(greyRows.constScanLine(y))
                              : const_cast<uchar*>(rgb.constScanLine(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is left and brings the buffer pointer and size up to date, so the bytes can
    // be copied only after this, and before the buffer is freed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray file(reinterpret_cast<const char*>(state->buffer), qsizetype(state->size));
    std::free(state->buffer);
    return file;
}

QImage pictureOf(QSize size)
{
    return fixtures::picture(fixtures::Variant::Photo, size, 7);
}

QByteArray encoded(QSize size, const Encoding& encoding)
{
    return encoded(pictureOf(size), encoding);
}

// The layout with everything else at its default: sequential, no added markers, and JFIF where the
// layout has it.
QByteArray encoded(QSize size, Layout layout)
{
    Encoding encoding;
    encoding.layout = layout;
    return encoded(size, encoding);
}

// Reads the file with Qt's JPEG reader. Without autoTransform, the pixels come as stored and an
// orientation label is ignored. A file that cannot be read gives a null image, which the size and
// difference checks then reject.
QImage decoded(const QByteArray& file, bool autoTransform = false)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(autoTransform);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// What the turn does to the picture, by Qt's own turns and mirrors.
QImage turnedPicture(const QImage& picture, Turn turn)
{
    // A positive angle turns clockwise, because y grows downwards in Qt.
    const QImage clockwise = picture.transformed(QTransform().rotate(90));
    const QImage counterClockwise = picture.transformed(QTransform().rotate(270));
    switch (turn) {
    case Turn::None:
        return picture;
    case Turn::MirrorLeftRight:
        return picture.mirrored(true, false);
    case Turn::Half:
        return picture.mirrored(true, true);
    case Turn::MirrorTopBottom:
        return picture.mirrored(false, true);
    case Turn::Transpose:
        // In a picture h pixels high, a clockwise turn takes the pixel (x, y) to (h - 1 - y, x).
        // Mirroring left to right makes that (y, x), which is the transpose.
        return clockwise.mirrored(true, false);
    case Turn::Clockwise:
        return clockwise;
    case Turn::Transverse:
        // A counter-clockwise turn takes (x, y) to (y, w - 1 - x), and the mirror makes it (h - 1
        // - y, w - 1 - x): the flip about the other diagonal.
        return counterClockwise.mirrored(true, false);
    case Turn::CounterClockwise:
        return counterClockwise;
    }
    return {};
}

struct Difference
{
    double mean = 0; // per channel, in levels
    int largest = 0;
};

// Pictures of different sizes, or none, differ by more than any level.
Difference differenceOf(const QImage& a, const QImage& b)
{
    Difference difference;
    // Two null images have equal sizes, so null needs a test of its own. 256 is one more than two
    // 8-bit levels can differ by.
    if (a.isNull() || a.size() != b.size())
        return {qInf(), 256};
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += qAbs(d);
                difference.largest = std::max(difference.largest, qAbs(d));
            }
        }
    // Each pixel counts three times, once for each channel. In a picture of 2 x 1, one channel off
    // by 6 gives a mean of 6 / 6 = 1.
    difference.mean = double(sum) / (3.0 * a.width() * a.height());
    return difference;
}

// --- The test's own reading of marker segments, as simple as the
// well-formed files it reads allow.

const QByteArray kExifName("Exif\0\0", 6);
// These names contain zero bytes, so the length is given; without it the array would end at the
// first zero.
const QByteArray kIccName("ICC_PROFILE\0", 12);
const QByteArray kJfifName("JFIF\0", 5);
constexpr int kApp0 = 0xe0, kApp1 = 0xe1, kApp2 = 0xe2, kCom = 0xfe;

// A segment without its two marker bytes and its two length bytes.
struct Marker
{
    int code = 0;
    QByteArray payload;
};

// The segments between SOI and the first scan; nothing when they do not
// lead to a scan.
std::optional<QList<Marker>> markersOf(const QByteArray& jpeg)
{
    if (!jpeg.startsWith("\xff\xd8"))
        return std::nullopt;
    QList<Marker> markers;
    qsizetype at = 2;
    // Four bytes must be left, so that the marker and the length can both be read.
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xff) {
        const int code = uchar(jpeg[at + 1]);
        if (code == 0xda)
            return markers;
        // The length counts its own two bytes but not the marker's. A JFIF segment of length 16 at
        // byte 2 therefore has 14 bytes of payload from byte 6, and the next marker is at 20.
        const qsizetype length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size())
            return std::nullopt;
        markers.append({code, jpeg.mid(at + 4, length - 2)});
        at += 2 + length;
    }
    // Reached when the bytes run out or something other than a marker follows a segment, so no
    // scan was found.
    return std::nullopt;
}

// The first scan and everything after it; empty when the segments do not
// lead to one.
QByteArray scanOf(const QByteArray& jpeg)
{
    // Unlike markersOf(), this does not check the lengths. One that points past the end just stops
    // the loop, and the result is empty. Each round moves on by at least two bytes, so the loop
    // ends.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xff) {
        if (uchar(jpeg[at + 1]) == 0xda)
            return jpeg.mid(at);
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return {};
}

// Works on its own copy of the list. The tests use it to take out the one kind of segment an edit
// may touch and compare the rest with the file before.
QList<Marker> withoutMarkers(QList<Marker> markers, int code, const QByteArray& prefix)
{
    markers.removeIf(
        [&](const Marker& m) { return m.code == code && m.payload.startsWith(prefix); });
    return markers;
}

// Needed by contains() and by the comparisons of whole marker lists.
bool operator==(const Marker& a, const Marker& b)
{
    return a.code == b.code && a.payload == b.payload;
}

// The profile as the pieces in the segments say, put together in order.
QByteArray iccOfMarkers(const QList<Marker>& markers)
{
    // The pieces are joined in the order they have in the file, without looking at their numbers.
    // The 14 bytes skipped are the 12 of the name, the piece's number and the count of pieces.
    QByteArray profile;
    for (const Marker& marker : markers)
        if (marker.code == kApp2 && marker.payload.startsWith(kIccName))
            profile += marker.payload.mid(14);
    return profile;
}

// Does not check the range: the caller has to make sure that two bytes exist at the position.
quint16 read16(const QByteArray& data, qsizetype at, bool little)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData()) + at;
    return little ? qFromLittleEndian<quint16>(bytes) : qFromBigEndian<quint16>(bytes);
}

quint32 read32(const QByteArray& data, qsizetype at, bool little)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData()) + at;
    return little ? qFromLittleEndian<quint32>(bytes) : qFromBigEndian<quint32>(bytes);
}

struct Exif
{
    int segments = 0; // APP1 segments that are EXIF
    // Stays 0 when no usable tag is found, a value that EXIF does not define for the orientation.
    int orientation = 0;
    QByteArray make;
};

// IFD0's Orientation and Make in the first EXIF segment.
Exif exifOf(const QList<Marker>& markers)
{
    Exif exif;
    QByteArray tiff;
    for (const Marker& marker : markers)
        if (marker.code == kApp1 && marker.payload.startsWith(kExifName)) {
            // Counts every EXIF segment but keeps the contents of the first only, so a second one
            // left behind by an edit shows in the count.
            if (exif.segments++ == 0)
                tiff = marker.payload.mid(kExifName.size());
        }
    // Anything shorter cannot hold the TIFF header: byte order, the number 42 and the offset of
    // IFD0, which make 8 bytes.
    if (tiff.size() < 8)
        return exif;
    const bool little = tiff.startsWith("II");
    // Offsets in EXIF count from the start of the TIFF header, which is why the segment's name was
    // cut off above.
    const qsizetype ifd = read32(tiff, 4, little);
    if (ifd + 2 > tiff.size())
        return exif;
    const int count = read16(tiff, ifd, little);
    for (int i = 0; i < count; ++i) {
        // The entries follow the two-byte count. Each has 12 bytes: tag 2, type 2, number of
        // values 4, and value or offset 4.
        const qsizetype entry = ifd + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            break;
        const quint16 tag = read16(tiff, entry, little);
        const quint16 type = read16(tiff, entry + 2, little);
        const quint32 values = read32(tiff, entry + 4, little);
        // A single 16-bit value sits in the first two bytes of the value field in either byte
        // order, so it is read with read16().
        if (tag == 0x0112 && type == 3 && values == 1)
            exif.orientation = read16(tiff, entry + 8, little);
        // Text of more than four bytes is stored elsewhere, and the entry holds its offset. The
        // count includes the closing zero, so "Camera" counts 7 and is read as 6.
        if (tag == 0x010f && type == 2 && values > 4)
            exif.make = tiff.mid(read32(tiff, entry + 8, little), values - 1);
    }
    return exif;
}

void put16(QByteArray& data, qsizetype at, quint16 value, bool little)
{
    auto* bytes = reinterpret_cast<uchar*>(data.data()) + at;
    little ? qToLittleEndian(value, bytes) : qToBigEndian(value, bytes);
}

void put32(QByteArray& data, qsizetype at, quint32 value, bool little)
{
    auto* bytes = reinterpret_cast<uchar*>(data.data()) + at;
    little ? qToLittleEndian(value, bytes) : qToBigEndian(value, bytes);
}

// An EXIF payload as a camera writes one: IFD0 with Make ("Camera", a
// value too long for its entry and so stored after the IFD), XResolution's
// neighbour ResolutionUnit, and Orientation when given, then `padding`
// bytes of further data.
QByteArray cameraExif(bool little, int orientation, qsizetype padding = 0)
{
    const int count = orientation > 0 ? 3 : 2;
    // Header 8, entry count 2, 12 for each entry, and 4 for the offset of a next IFD, which stays
    // zero as there is none. Three entries make 50 bytes, two make 38.
    QByteArray tiff(8 + 2 + 12 * count + 4, '\0');
    tiff.replace(0, 2, little ? "II" : "MM");
    put16(tiff, 2, 42, little);
    put32(tiff, 4, 8, little);
    put16(tiff, 8, quint16(count), little);
    qsizetype entry = 10;
    const auto add = [&](quint16 tag, quint16 type, quint32 values, quint32 value,
                         bool inlineShort) {
        put16(tiff, entry, tag, little);
        put16(tiff, entry + 2, type, little);
        put32(tiff, entry + 4, values, little);
        // In a big-endian file, a 16-bit value written as 32 bits would end up in the last two
        // bytes of the field, where no reader looks for it.
        if (inlineShort)
            put16(tiff, entry + 8, quint16(value), little);
        else
            put32(tiff, entry + 8, value, little);
        entry += 12;
    };
    // The text is appended after the entries, so its offset is the array's size at this moment.
    // Nothing may be appended before this call.
    add(0x010f, 2, 7, quint32(tiff.size()), false);
    if (orientation > 0)
        add(0x0112, 3, 1, quint32(orientation), true);
    // TIFF wants the entries in ascending order of tag, so the orientation has to be added between
    // the other two.
    add(0x0128, 3, 1, 2, true);
    tiff.append("Camera\0", 7);
    tiff.append(QByteArray(padding, 'x'));
    return kExifName + tiff;
}

// The profile libjpeg puts together from the file's APP2 segments, which
// it checks are numbered whole; empty when there is none.
struct Decompression
{
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    // Allocated by jpeg_read_icc_profile() and freed by the caller on both ways out.
    JOCTET* profile = nullptr;
    unsigned size = 0;
};

QByteArray iccByLibjpeg(const QByteArray& jpeg)
{
    const auto state = std::make_unique<Decompression>();
    state->info.err = jpeg_std_error(&state->trap.manager);
    state->trap.manager.error_exit = trapError;
    // Some of the files would make libjpeg print warnings, which this keeps out of the test's
    // output.
    state->trap.manager.output_message = quiet;
    if (setjmp(state->trap.jump)) {
        jpeg_destroy_decompress(&state->info);
        std::free(state->profile);
        return {};
    }
    jpeg_create_decompress(&state->info);
    // libjpeg reads straight from the array and takes no copy, so the array must outlive the
    // reading.
    jpeg_mem_src(&state->info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    // Must be asked for before the header is read, or libjpeg skips the APP2 segments. The limit
    // of 0xffff keeps each of them whole.
    jpeg_save_markers(&state->info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&state->info, TRUE);
    // Leaves a null pointer and a size of 0 when the pieces are missing or badly numbered, and the
    // array made from them is then empty.
    jpeg_read_icc_profile(&state->info, &state->profile, &state->size);
    const QByteArray profile(reinterpret_cast<const char*>(state->profile), qsizetype(state->size));
    std::free(state->profile);
    jpeg_destroy_decompress(&state->info);
    return profile;
}

// Varied bytes rather than one repeated value, so that pieces of a profile that are lost or joined
// in the wrong order show up in a comparison.
QByteArray randomBytes(qsizetype size, uint32_t seed)
{
    fixtures::Xorshift32 random(seed, 0x51ed270bu);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random.next());
    return bytes;
}

const QList<Turn> kTurns = {
    Turn::None,      Turn::MirrorLeftRight, Turn::Half,       Turn::MirrorTopBottom,
    Turn::Transpose, Turn::Clockwise,       Turn::Transverse, Turn::CounterClockwise};

const char* nameOf(Turn turn)
{
    switch (turn) {
    case Turn::None:
        return "none";
    case Turn::MirrorLeftRight:
        return "mirror left-right";
    case Turn::Half:
        return "half";
    case Turn::MirrorTopBottom:
        return "mirror top-bottom";
    case Turn::Transpose:
        return "transpose";
    case Turn::Clockwise:
        return "clockwise";
    case Turn::Transverse:
        return "transverse";
    case Turn::CounterClockwise:
        return "counter-clockwise";
    }
    return "?";
}

QSize turnedSize(QSize size, Turn turn)
{
    // The values of Turn are those of the EXIF orientation, 1 to 8. The last four, from Transpose
    // on, are the ones that swap width and height, so this relies on the order of the enum.
    return int(turn) >= int(Turn::Transpose) ? size.transposed() : size;
}

// The reason turned() gives, in a message a failed check prints.
std::string reasonOf(const Expected<QByteArray>& result)
{
    return result ? std::string("no failure") : result.failure().text().toStdString();
}
} // namespace

// Both types are used as columns of test data, which are stored by their meta-type.
Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(JpegEdits::Turn)

class TestImageioJpegEdits : public QObject
{
    Q_OBJECT
private slots:
    void turns_data();
    void turns();
    void perfection_data();
    void perfection();
    void perfectionAgreesWithLibjpegTurbo_data();
    void perfectionAgreesWithLibjpegTurbo();
    void turnKeepsMarkers();

    void orientation_data();
    void orientation();
    void orientationOfExifAlreadyThere_data();
    void orientationOfExifAlreadyThere();

    void density_data();
    void density();
    void densityRefused_data();
    void densityRefused();

    void iccProfile_data();
    void iccProfile();
    void iccProfileSplits();
    void iccProfileLimits();

    void malformed_data();
    void malformed();
    void hugeClaimRefused();
};

void TestImageioJpegEdits::turns_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Turn>("turn");
    struct File
    {
        const char* name;
        Layout layout;
        bool progressive;
        QSize size;
    };
    // Every size here is a whole number of MCUs, so that all eight turns are possible: 32 x 16 is
    // two MCUs of 4:2:0 but one above the other in 4:1:1, whose MCUs are 32 x 8.
    const File files[] = {
        {"4:2:0", Layout::Ycc420, false, {32, 16}},
        {"4:2:2", Layout::Ycc422, false, {32, 16}},
        {"4:4:4", Layout::Ycc444, false, {24, 8}},
        {"4:4:0", Layout::Ycc440, false, {24, 16}},
        {"4:1:1", Layout::Ycc411, false, {32, 16}},
        {"wide 4:4:4", Layout::Ycc444Wide, false, {32, 8}},
        {"grey", Layout::Grey, false, {32, 16}},
        {"progressive 4:2:0", Layout::Ycc420, true, {32, 16}},
        {"Adobe RGB", Layout::AdobeRgb, false, {16, 8}},
    };
    for (const File& file : files)
        for (const Turn turn : kTurns)
            QTest::addRow("%s %dx%d, %s", file.name, file.size.width(), file.size.height(),
                          nameOf(turn))
                << file.layout << file.progressive << file.size << turn;
}

// A lossless turn moves the coefficients, so the turned file decodes to the
// turned picture; only the decoder's rounding, which follows the block
// order, and its upsampling of chroma tell them apart, by a third of a
// level on average where the wrong turn is ten levels off.
void TestImageioJpegEdits::turns()
{
    QFETCH(Layout, layout);
    QFETCH(bool, progressive);
    QFETCH(QSize, size);
    QFETCH(Turn, turn);
    Encoding encoding;
    encoding.layout = layout;
    encoding.progressive = progressive;
    const QByteArray jpeg = encoded(size, encoding);
    QVERIFY(!jpeg.isEmpty());
    QVERIFY(JpegEdits::canTurnPerfectly(jpeg, turn));

    const Expected<QByteArray> result = JpegEdits::turned(jpeg, turn);
    QVERIFY2(result, reasonOf(result).c_str());
    // The file is decoded first and the pixels turned afterwards, so the JPEG loss is the same on
    // both sides and only the turn itself is judged.
    const QImage expected = turnedPicture(decoded(jpeg), turn);
    const QImage actual = decoded(*result);
    QCOMPARE(actual.size(), turnedSize(size, turn));
    const Difference difference = differenceOf(actual, expected);
    // The mean catches a wrong turn, and the largest difference a single block that was misplaced
    // or changed.
    QVERIFY2(
        difference.mean <= 1.0 && difference.largest <= 4,
        qPrintable(
            QStringLiteral("mean %1, largest %2").arg(difference.mean).arg(difference.largest)));
}

void TestImageioJpegEdits::perfection_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Turn>("turn");
    QTest::addColumn<bool>("perfect");
    // 4:2:0 moves 16 x 16 MCUs, 4:2:2 16 x 8, 4:4:0 8 x 16, 4:1:1 32 x 8,
    // grey 8 x 8 blocks.
    QTest::newRow("4:2:0 30x17 clockwise")
        << Layout::Ycc420 << QSize(30, 17) << Turn::Clockwise << false;
    // A half turn brings both the right and the bottom edge to the front, so both sides would have
    // to be whole MCUs. Here neither 30 nor 17 is a multiple of 16.
    QTest::newRow("4:2:0 30x17 half") << Layout::Ycc420 << QSize(30, 17) << Turn::Half << false;
    QTest::newRow("4:2:0 30x17 mirror left-right")
        << Layout::Ycc420 << QSize(30, 17) << Turn::MirrorLeftRight << false;
    QTest::newRow("4:2:0 30x17 transverse")
        << Layout::Ycc420 << QSize(30, 17) << Turn::Transverse << false;
    // The transpose leaves the top left corner where it is, so partial MCUs at the right and the
    // bottom merely change places and stay at the far edges.
    QTest::newRow("4:2:0 30x17 transpose")
        << Layout::Ycc420 << QSize(30, 17) << Turn::Transpose << true;
    QTest::newRow("4:2:0 30x17 none") << Layout::Ycc420 << QSize(30, 17) << Turn::None << true;
    // Only the width is reversed, and 32 is two whole MCUs. The odd height stays at the bottom and
    // does no harm.
    QTest::newRow("4:2:0 32x17 mirror left-right")
        << Layout::Ycc420 << QSize(32, 17) << Turn::MirrorLeftRight << true;
    // Counter-clockwise, the right edge becomes the top, so the width has to be whole: 32 is.
    QTest::newRow("4:2:0 32x17 counter-clockwise")
        << Layout::Ycc420 << QSize(32, 17) << Turn::CounterClockwise << true;
    QTest::newRow("4:2:0 32x17 clockwise")
        << Layout::Ycc420 << QSize(32, 17) << Turn::Clockwise << false;
    // Clockwise, the bottom edge becomes the left one, so only the height counts: 16 is whole
    // although 30 is not.
    QTest::newRow("4:2:0 30x16 clockwise")
        << Layout::Ycc420 << QSize(30, 16) << Turn::Clockwise << true;
    QTest::newRow("4:2:0 30x16 counter-clockwise")
        << Layout::Ycc420 << QSize(30, 16) << Turn::CounterClockwise << false;
    // A height of 8 is a full block but just half an MCU of 4:2:0.
    QTest::newRow("4:2:0 16x8 mirror top-bottom")
        << Layout::Ycc420 << QSize(16, 8) << Turn::MirrorTopBottom << false;
    // The same size and turn as the row before, but an MCU of 4:2:2 is 8 high, which makes the
    // height whole.
    QTest::newRow("4:2:2 16x8 mirror top-bottom")
        << Layout::Ycc422 << QSize(16, 8) << Turn::MirrorTopBottom << true;
    QTest::newRow("4:2:2 8x8 mirror left-right")
        << Layout::Ycc422 << QSize(8, 8) << Turn::MirrorLeftRight << false;
    QTest::newRow("grey 24x17 mirror left-right")
        << Layout::Grey << QSize(24, 17) << Turn::MirrorLeftRight << true;
    QTest::newRow("grey 24x17 mirror top-bottom")
        << Layout::Grey << QSize(24, 17) << Turn::MirrorTopBottom << false;
    QTest::newRow("grey 8x8 half") << Layout::Grey << QSize(8, 8) << Turn::Half << true;
    // The picture is exactly one MCU, whose blocks have to be reordered inside it.
    QTest::newRow("4:1:1 32x8 half") << Layout::Ycc411 << QSize(32, 8) << Turn::Half << true;
    QTest::newRow("4:1:1 16x8 mirror left-right")
        << Layout::Ycc411 << QSize(16, 8) << Turn::MirrorLeftRight << false;
    QTest::newRow("4:4:0 8x16 clockwise")
        << Layout::Ycc440 << QSize(8, 16) << Turn::Clockwise << true;
    QTest::newRow("4:4:0 8x8 clockwise")
        << Layout::Ycc440 << QSize(8, 8) << Turn::Clockwise << false;
}

void TestImageioJpegEdits::perfection()
{
    QFETCH(Layout, layout);
    QFETCH(QSize, size);
    QFETCH(Turn, turn);
    QFETCH(bool, perfect);
    const QByteArray jpeg = encoded(size, layout);
    QVERIFY(!jpeg.isEmpty());
    QCOMPARE(JpegEdits::canTurnPerfectly(jpeg, turn), perfect);

    const Expected<QByteArray> result = JpegEdits::turned(jpeg, turn);
    // The prediction and the turn itself must agree: a turn that cannot be perfect is refused,
    // never done approximately.
    QCOMPARE(result.hasValue(), perfect);
    if (!perfect) {
        QVERIFY2(result.failure().reason.contains(QLatin1String("perfect"), Qt::CaseInsensitive),
                 reasonOf(result).c_str());
        return;
    }
    const QImage actual = decoded(*result);
    QCOMPARE(actual.size(), turnedSize(size, turn));
    const Difference difference = differenceOf(actual, turnedPicture(decoded(jpeg), turn));
    // Only the mean is checked here, since these sizes may end within an MCU, so a larger
    // difference at a single pixel passes.
    QVERIFY2(difference.mean <= 1.0, qPrintable(QString::number(difference.mean)));
}

void TestImageioJpegEdits::perfectionAgreesWithLibjpegTurbo_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("named"); // a sampling TurboJPEG has a name for
    const QList<QPair<const char*, Layout>> layouts = {
        {"4:2:0", Layout::Ycc420}, {"4:2:2", Layout::Ycc422},          {"4:4:0", Layout::Ycc440},
        {"4:1:1", Layout::Ycc411}, {"wide 4:4:4", Layout::Ycc444Wide}, {"grey", Layout::Grey},
        {"4:1:0", Layout::Ycc410},
    };
    // Whole and partial MCUs in either direction, so that in most layouts some turns succeed and
    // others fail.
    const QList<QSize> sizes = {{32, 16}, {30, 17}, {32, 17}, {17, 32},
                                {16, 24}, {32, 8},  {8, 8},   {9, 9}};
    for (const auto& [name, layout] : layouts)
        for (const QSize size : sizes)
            QTest::addRow("%s %dx%d", name, size.width(), size.height())
                << layout << size << (layout != Layout::Ycc410);
    // Four channels at 1 x 1 have MCUs of 8 x 8, so the width of 16 is whole and the height of 17
    // is not.
    QTest::newRow("Adobe CMYK 16x17") << Layout::AdobeCmyk << QSize(16, 17) << true;
}

// Whatever canTurnPerfectly() says, libjpeg-turbo's own refusal confirms,
// for every turn.
void TestImageioJpegEdits::perfectionAgreesWithLibjpegTurbo()
{
    QFETCH(Layout, layout);
    QFETCH(QSize, size);
    QFETCH(bool, named);
    const QByteArray jpeg = encoded(size, layout);
    QVERIFY(!jpeg.isEmpty());
    int perfect = 0;
    for (const Turn turn : kTurns) {
        const Expected<QByteArray> result = JpegEdits::turned(jpeg, turn);
        QVERIFY2(
            JpegEdits::canTurnPerfectly(jpeg, turn) == result.hasValue(),
            qPrintable(QStringLiteral("%1: %2").arg(nameOf(turn)).arg(reasonOf(result).c_str())));
        // A sampling without a name is refused for each turn, even for None, and the reason has to
        // name the subsampling rather than the size.
        if (!named)
            QVERIFY2(result.failure().reason.contains(QLatin1String("subsampling")),
                     reasonOf(result).c_str());
        perfect += result.hasValue();
    }
    // None and Transpose move no partial MCU.
    QVERIFY(named ? perfect >= 2 : perfect == 0);
}

// The file's EXIF, ICC profile and comments come along with the picture.
void TestImageioJpegEdits::turnKeepsMarkers()
{
    Encoding encoding;
    encoding.markers = {{kCom, "made for the test"}};
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    // The profile is added to the file that already has its EXIF segment, so the turn is given all
    // three kinds of marker at once.
    const QByteArray jpeg = JpegEdits::withIccProfile(
        JpegEdits::withOrientation(encoded({32, 16}, encoding), Turn::Clockwise), profile);

    const Expected<QByteArray> result = JpegEdits::turned(jpeg, Turn::Clockwise);
    QVERIFY2(result, reasonOf(result).c_str());
    const std::optional<QList<Marker>> markers = markersOf(*result);
    QVERIFY(markers);
    QCOMPARE(iccByLibjpeg(*result), profile);
    // The label comes through unchanged although the pixels have been turned. A caller that turns
    // a picture according to its label has to reset the label itself, or readers will turn the
    // picture a second time.
    QCOMPARE(exifOf(*markers).orientation, int(Turn::Clockwise));
    QVERIFY(markers->contains(Marker{kCom, "made for the test"}));
    QCOMPARE(decoded(*result).size(), QSize(16, 32));
}

void TestImageioJpegEdits::orientation_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("jfif");
    QTest::addColumn<Turn>("turn");
    // Eight turns in three kinds of file: with a JFIF segment, without one, and with a single
    // channel.
    for (const Turn turn : kTurns) {
        QTest::addRow("JFIF 4:2:0, %s", nameOf(turn)) << Layout::Ycc420 << true << turn;
        QTest::addRow("bare 4:2:0, %s", nameOf(turn)) << Layout::Ycc420 << false << turn;
        QTest::addRow("JFIF grey, %s", nameOf(turn)) << Layout::Grey << true << turn;
    }
}

// The label changes how readers show the picture, not its pixels: Qt's
// reader that applies it shows the picture turned the same way turned()
// turns it.
void TestImageioJpegEdits::orientation()
{
    QFETCH(Layout, layout);
    QFETCH(bool, jfif);
    QFETCH(Turn, turn);
    Encoding encoding;
    encoding.layout = layout;
    encoding.jfif = jfif;
    const QByteArray jpeg = encoded({32, 16}, encoding);
    QVERIFY(!jpeg.isEmpty());

    const QByteArray result = JpegEdits::withOrientation(jpeg, turn);
    const std::optional<QList<Marker>> markers = markersOf(result);
    QVERIFY(markers);
    const Exif exif = exifOf(*markers);
    // Exactly one EXIF segment must be there, as readers could otherwise disagree about which one
    // counts.
    QCOMPARE(exif.segments, 1);
    QCOMPARE(exif.orientation, int(turn));
    // After JFIF's segment, which must come first, or first of all.
    const int at = jfif ? 1 : 0;
    QVERIFY(markers->size() > at);
    QCOMPARE(markers->at(at).code, kApp1);
    if (jfif)
        QVERIFY(markers->at(0).payload.startsWith(kJfifName));
    // With the new segment taken out, the list must equal the one before the edit, in contents and
    // order.
    QCOMPARE(withoutMarkers(*markers, kApp1, kExifName), *markersOf(jpeg));
    QCOMPARE(scanOf(result), scanOf(jpeg));

    const QImage stored = decoded(jpeg);
    // The coded data are the same bytes, so the pixels must be equal and no tolerance is needed.
    QCOMPARE(decoded(result), stored);
    QCOMPARE(decoded(result, true), turnedPicture(stored, turn));
}

// The EXIF segments differ in whether the label can be written into them: over an existing tag,
// into an IFD0 with a tag more, or not at all, in which case a new segment replaces the old one
// and Make is lost. A payload holds at most 65535 - 2 = 65533 bytes, and the last row is padded to
// exactly that.
void TestImageioJpegEdits::orientationOfExifAlreadyThere_data()
{
    QTest::addColumn<QByteArray>("exif");
    QTest::addColumn<bool>("keepsMake");
    QTest::addColumn<bool>("sameSize"); // the tag overwritten where it was
    // The file's size must not change here, since only the two bytes of the value are replaced.
    QTest::newRow("big-endian with the tag") << cameraExif(false, 3) << true << true;
    QTest::newRow("little-endian with the tag") << cameraExif(true, 1) << true << true;
    QTest::newRow("big-endian without the tag") << cameraExif(false, 0) << true << false;
    QTest::newRow("little-endian without the tag, odd length")
        << cameraExif(true, 0, 3) << true << false;
    QTest::newRow("unreadable") << kExifName + QByteArray("not a TIFF structure") << false << false;
    // The IFD offset is at byte 4 of the TIFF header, after the six bytes of the segment's name.
    // 60000 lies far outside this short segment.
    QByteArray pointingAway = cameraExif(false, 0);
    put32(pointingAway, kExifName.size() + 4, 60000, false);
    QTest::newRow("IFD0 past the end") << pointingAway << false << false;
    // A copy of IFD0 would not fit in the segment any more.
    QTest::newRow("full, without the tag")
        << cameraExif(false, 0, 65533 - cameraExif(false, 0).size()) << false << false;
}

void TestImageioJpegEdits::orientationOfExifAlreadyThere()
{
    QFETCH(QByteArray, exif);
    QFETCH(bool, keepsMake);
    QFETCH(bool, sameSize);
    Encoding encoding;
    encoding.markers = {{kApp1, exif}};
    const QByteArray jpeg = encoded({32, 16}, encoding);
    QVERIFY(!jpeg.isEmpty());
    const std::optional<QList<Marker>> before = markersOf(jpeg);
    QVERIFY(before);
    // Makes sure that the starting file has one EXIF segment, so that a single one afterwards
    // means it was edited or replaced, not added to.
    QCOMPARE(exifOf(*before).segments, 1);

    const QByteArray result = JpegEdits::withOrientation(jpeg, Turn::Clockwise);
    const std::optional<QList<Marker>> markers = markersOf(result);
    QVERIFY(markers);
    const Exif after = exifOf(*markers);
    QCOMPARE(after.segments, 1);
    QCOMPARE(after.orientation, int(Turn::Clockwise));
    QCOMPARE(after.make, keepsMake ? QByteArray("Camera") : QByteArray());
    // Compares two truths: the sizes must be equal where the tag was overwritten in place, and
    // must differ in the other rows.
    QCOMPARE(result.size() == jpeg.size(), sameSize);
    QCOMPARE(scanOf(result), scanOf(jpeg));
    QCOMPARE(decoded(result, true), turnedPicture(decoded(jpeg), Turn::Clockwise));
}

void TestImageioJpegEdits::density_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<double>("xDpi");
    QTest::addColumn<double>("yDpi");
    QTest::addColumn<int>("x"); // as stored
    QTest::addColumn<int>("y");
    // A file whose only marker from this list is EXIF. The edit has to put a JFIF segment in front
    // of it.
    Encoding exifOnly;
    exifOnly.jfif = false;
    exifOnly.markers = {{kApp1, cameraExif(false, 6)}};
    Encoding bare;
    bare.jfif = false;
    Encoding bareGrey = bare;
    bareGrey.layout = Layout::Grey;
    const QSize size(32, 16);
    QTest::newRow("JFIF 4:2:0") << encoded(size, Layout::Ycc420) << 300.0 << 150.0 << 300 << 150;
    // Densities are stored as whole numbers, rounded to the nearest: 72.4 becomes 72 and 95.6
    // becomes 96.
    QTest::newRow("JFIF grey, rounded") << encoded(size, Layout::Grey) << 72.4 << 95.6 << 72 << 96;
    QTest::newRow("EXIF only") << encoded(size, exifOnly) << 200.0 << 200.0 << 200 << 200;
    QTest::newRow("bare 4:2:0") << encoded(size, bare) << 96.0 << 1.0 << 96 << 1;
    // 65535 is the largest value the 16-bit field can hold.
    QTest::newRow("bare grey") << encoded(size, bareGrey) << 65535.0 << 600.0 << 65535 << 600;
    QTest::newRow("Adobe YCbCr") << encoded(size, Layout::AdobeYcc) << 300.0 << 300.0 << 300 << 300;
}

void TestImageioJpegEdits::density()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(double, xDpi);
    QFETCH(double, yDpi);
    QFETCH(int, x);
    QFETCH(int, y);
    QVERIFY(!jpeg.isEmpty());
    const std::optional<QList<Marker>> before = markersOf(jpeg);
    QVERIFY(before);

    const QByteArray result = JpegEdits::withDensity(jpeg, xDpi, yDpi);
    const std::optional<QList<Marker>> markers = markersOf(result);
    QVERIFY(markers);
    QVERIFY(!markers->isEmpty());
    const QByteArray jfif = markers->at(0).payload;
    QCOMPARE(markers->at(0).code, kApp0);
    QVERIFY(jfif.startsWith(kJfifName));
    // After the five bytes of the name come the version in two, the unit at 7, the densities at 8
    // and 10, and the thumbnail's sides at 12 and 13, which makes 14 bytes at least.
    QVERIFY(jfif.size() >= 14);
    // Unit 1 means dots per inch. With 0 the two numbers would be just an aspect ratio.
    QCOMPARE(int(uchar(jfif[7])), 1);
    QCOMPARE(int(read16(jfif, 8, false)), x);
    QCOMPARE(int(read16(jfif, 10, false)), y);
    // JFIF is taken out on both sides, so the same check serves files where the segment was
    // changed and files where it was added.
    QCOMPARE(withoutMarkers(*markers, kApp0, kJfifName), withoutMarkers(*before, kApp0, kJfifName));
    QCOMPARE(scanOf(result), scanOf(jpeg));

    const QImage image = decoded(result);
    QCOMPARE(image, decoded(jpeg));
    // Qt gives dots per metre as a whole number: 300 dots per inch are 300 / 0.0254 = 11811.02, so
    // a difference of up to 1 is rounding.
    QVERIFY2(qAbs(image.dotsPerMeterX() - x / 0.0254) <= 1,
             qPrintable(QString::number(image.dotsPerMeterX())));
    QVERIFY2(qAbs(image.dotsPerMeterY() - y / 0.0254) <= 1,
             qPrintable(QString::number(image.dotsPerMeterY())));
}

void TestImageioJpegEdits::densityRefused_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<double>("xDpi");
    QTest::addColumn<double>("yDpi");
    QTest::addColumn<QString>("reason"); // as logged
    const QSize size(32, 16);
    const QByteArray jfif = encoded(size, Layout::Ycc420);
    const QString unfit = QStringLiteral("do not fit in JFIF");
    // JFIF would have readers take these samples for YCbCr.
    QTest::newRow("Adobe RGB") << encoded(size, Layout::AdobeRgb) << 300.0 << 300.0
                               << QStringLiteral("take the Adobe RGB file for YCbCr");
    QTest::newRow("RGB by its ids") << encoded(size, Layout::BareRgb) << 300.0 << 300.0
                                    << QStringLiteral("take the RGB file for YCbCr");
    QTest::newRow("Adobe CMYK") << encoded(size, Layout::AdobeCmyk) << 300.0 << 300.0
                                << QStringLiteral("a file of 4 channels");
    QTest::newRow("zero") << jfif << 0.0 << 300.0 << unfit;
    // 0.4 is above zero but would be stored as 0, so the limit applies to the rounded value.
    QTest::newRow("rounds to zero") << jfif << 300.0 << 0.4 << unfit;
    QTest::newRow("negative") << jfif << -72.0 << 72.0 << unfit;
    // Rounds to 65536, one more than 16 bits can hold.
    QTest::newRow("past 16 bits") << jfif << 65535.5 << 72.0 << unfit;
    QTest::newRow("not a number") << jfif << qQNaN() << 72.0 << unfit;
    QTest::newRow("infinite") << jfif << 72.0 << qInf() << unfit;
}

void TestImageioJpegEdits::densityRefused()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(double, xDpi);
    QFETCH(double, yDpi);
    QFETCH(QString, reason);
    QVERIFY(markersOf(jpeg));
    // Has to be set before the call. It also makes the test fail when the warning does not come,
    // so the reason is checked as well as the refusal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reason)));
    // A refused density gives back the file byte for byte, not an empty array.
    QCOMPARE(JpegEdits::withDensity(jpeg, xDpi, yDpi), jpeg);
}

void TestImageioJpegEdits::iccProfile_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QColorSpace>("colorSpace");
    // An index into the segments of the result: 1 is right behind JFIF, and 2 is behind JFIF and
    // EXIF.
    QTest::addColumn<int>("after"); // where the profile's segment goes
    Encoding exif;
    exif.markers = {{kApp1, cameraExif(false, 1)}};
    Encoding adobe;
    adobe.layout = Layout::AdobeYcc;
    adobe.markers = {{kApp1, cameraExif(false, 1)}};
    const QSize size(32, 16);
    const QByteArray jfif = encoded(size, Layout::Ycc420);
    QTest::newRow("sRGB") << jfif << QColorSpace(QColorSpace::SRgb) << 1;
    QTest::newRow("Display P3") << jfif << QColorSpace(QColorSpace::DisplayP3) << 1;
    QTest::newRow("ProPhoto RGB, grey file")
        << encoded(size, Layout::Grey) << QColorSpace(QColorSpace::ProPhotoRgb) << 1;
    QTest::newRow("Adobe RGB, after EXIF")
        << encoded(size, exif) << QColorSpace(QColorSpace::AdobeRgb) << 2;
    // Adobe's APP14 ends the run of APP0 and APP1 segments.
    QTest::newRow("sRGB, Adobe file")
        << encoded(size, adobe) << QColorSpace(QColorSpace::SRgb) << 0;
    // The file already carries a profile, and the new one must take its place rather than join it.
    QTest::newRow("replacing Display P3")
        << JpegEdits::withIccProfile(jfif, QColorSpace(QColorSpace::DisplayP3).iccProfile())
        << QColorSpace(QColorSpace::SRgb) << 1;
}

void TestImageioJpegEdits::iccProfile()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QColorSpace, colorSpace);
    QFETCH(int, after);
    QVERIFY(!jpeg.isEmpty());
    // Makes sure the file does not have the colour space beforehand, or the check at the end would
    // prove nothing.
    QVERIFY(decoded(jpeg).colorSpace() != colorSpace);
    const QByteArray profile = colorSpace.iccProfile();
    QVERIFY(!profile.isEmpty());

    const QByteArray result = JpegEdits::withIccProfile(jpeg, profile);
    const std::optional<QList<Marker>> markers = markersOf(result);
    QVERIFY(markers);
    QCOMPARE(markers->at(after).code, kApp2);
    QVERIFY(markers->at(after).payload.startsWith(kIccName));
    QCOMPARE(withoutMarkers(*markers, kApp2, kIccName),
             withoutMarkers(*markersOf(jpeg), kApp2, kIccName));
    // Compares the profile byte for byte as libjpeg puts it together, which also needs the pieces
    // to be numbered correctly.
    QCOMPARE(iccByLibjpeg(result), profile);
    QCOMPARE(scanOf(result), scanOf(jpeg));

    QImage image = QImage::fromData(result, "JPG");
    QVERIFY(image.colorSpace().isValid());
    QCOMPARE(image.colorSpace(), colorSpace);
    // Qt's image compares its colour space too.
    QCOMPARE(differenceOf(decoded(result), decoded(jpeg)).largest, 0);
}

// A profile longer than a segment is cut into numbered pieces of 65519
// bytes, the most a segment holds after its name and numbers.
void TestImageioJpegEdits::iccProfileSplits()
{
    const QByteArray jpeg = encoded({32, 16}, Layout::Ycc420);
    const QByteArray profile = randomBytes(70000, 1);
    const QByteArray result = JpegEdits::withIccProfile(jpeg, profile);
    const std::optional<QList<Marker>> markers = markersOf(result);
    QVERIFY(markers);
    QList<Marker> chunks = *markers;
    chunks.removeIf(
        [](const Marker& m) { return !(m.code == kApp2 && m.payload.startsWith(kIccName)); });
    QCOMPARE(chunks.size(), 2);
    // A segment's payload holds 65533 bytes, of which the name and the two numbers take 14,
    // leaving 65519. The second piece gets the other 70000 - 65519 = 4481.
    QCOMPARE(chunks[0].payload.size(), 14 + 65519);
    QCOMPARE(chunks[1].payload.size(), 14 + 70000 - 65519);
    // Byte 12 is the piece's own number, counted from 1, and byte 13 the number of all pieces, the
    // same in each.
    QCOMPARE(int(chunks[0].payload[12]), 1);
    QCOMPARE(int(chunks[1].payload[12]), 2);
    QCOMPARE(int(chunks[0].payload[13]), 2);
    QCOMPARE(int(chunks[1].payload[13]), 2);
    QCOMPARE(chunks[0].payload.mid(14) + chunks[1].payload.mid(14), profile);
    QCOMPARE(iccByLibjpeg(result), profile);
    QCOMPARE(scanOf(result), scanOf(jpeg));

    // A shorter one then replaces both pieces, and none removes it.
    const QByteArray shorter = QColorSpace(QColorSpace::SRgb).iccProfile();
    const QByteArray replaced = JpegEdits::withIccProfile(result, shorter);
    QCOMPARE(iccByLibjpeg(replaced), shorter);
    // One piece adds 4 bytes of marker and length and 14 of name and numbers to the profile, so
    // any remainder of the two old pieces would show in the size.
    QCOMPARE(replaced.size(), jpeg.size() + 4 + 14 + shorter.size());
    const QByteArray removed = JpegEdits::withIccProfile(result, QByteArray());
    // An empty profile only removes, and the file is then exactly what it was before the first
    // edit.
    QCOMPARE(removed, jpeg);
}

// 255 pieces are as many as a piece's count can number.
void TestImageioJpegEdits::iccProfileLimits()
{
    const QByteArray jpeg = encoded({32, 16}, Layout::Ycc420);
    // 255 full pieces, which is 16707345 bytes.
    const QByteArray largest = randomBytes(255 * 65519, 2);
    const QByteArray result = JpegEdits::withIccProfile(jpeg, largest);
    QCOMPARE(iccByLibjpeg(result), largest);
    QCOMPARE(result.size(), jpeg.size() + 255 * (4 + 14) + largest.size());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("needs more than 255 segments"));
    // One byte more would need a 256th piece, so the file comes back without any profile instead
    // of with a shortened one.
    QCOMPARE(JpegEdits::withIccProfile(jpeg, largest + 'x'), jpeg);
}

void TestImageioJpegEdits::malformed_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    // Why the segments cannot be walked, as logged; empty when they can.
    QTest::addColumn<QString>("reason");
    const QByteArray good = encoded({32, 16}, Layout::Ycc420);
    // The changes below rely on this: with APP0 right behind SOI, its length is in bytes 4 and 5.
    QVERIFY(good.startsWith("\xff\xd8\xff\xe0"));
    // The offset of the first scan, found from the length of what scanOf() returns.
    const qsizetype scan = good.size() - scanOf(good).size();
    QVERIFY(scan > 2 && scan < good.size());
    QByteArray longApp0 = good;
    longApp0[4] = char(0xff);
    longApp0[5] = char(0xff);
    QByteArray shortApp0 = good;
    // A length counts its own two bytes, so 1 is impossible.
    shortApp0[4] = 0;
    shortApp0[5] = 1;
    QByteArray junk = good;
    junk.insert(20, QByteArray("\x00\x00", 2)); // APP0 ends at 20: 2 + 2 + 16
    QByteArray noSof = good;
    // Finds the baseline frame header. Turned into a comment of the same length, it leaves
    // segments that can still be walked but no picture size in them.
    const qsizetype frame = good.indexOf("\xff\xc0");
    QVERIFY(frame > 0 && frame < scan);
    noSof[frame + 1] = char(0xfe); // a comment now

    const QString noSoi = QStringLiteral("does not begin with SOI");
    const QString noScan = QStringLiteral("ends before its first scan");
    const QString pastEnd = QStringLiteral("runs past the end");
    QTest::newRow("empty") << QByteArray() << noSoi;
    QTest::newRow("not a JPEG file") << QByteArray("GIF89a, not a JPEG file") << noSoi;
    QTest::newRow("cut after SOI") << good.left(2) << noScan;
    QTest::newRow("cut inside a marker") << good.left(3) << noScan;
    // Five bytes are SOI, one marker and the first half of its length.
    QTest::newRow("cut inside a length")
        << good.left(5) << QStringLiteral("ends inside the length of a segment");
    // APP0 claims to reach up to byte 20, and the file ends at 12.
    QTest::newRow("cut inside a segment") << good.left(12) << pastEnd;
    QTest::newRow("cut before the scan") << good.left(scan) << noScan;
    QTest::newRow("a length past the end") << longApp0 << pastEnd;
    QTest::newRow("a length below two") << shortApp0 << QStringLiteral("claims a length of 1");
    QTest::newRow("junk between segments") << junk << QStringLiteral("no marker at byte 20");
    QTest::newRow("EOI before the scan")
        << QByteArray("\xff\xd8\xff\xd9", 4) << QStringLiteral("marker d9 at byte 2");
    QTest::newRow("fill bytes to the end") << QByteArray("\xff\xd8\xff\xff\xff", 5) << noScan;
    // The header is whole and 40 bytes of the scan are left, enough for labels but not for a turn.
    QTest::newRow("cut in the coded data") << good.left(scan + 40) << QString();
    QTest::newRow("no frame header") << noSof << QString();
}

// Nothing reads past the bytes given: an edit that cannot walk the
// segments hands the file back as it came, one that can still labels it,
// and neither turns.
void TestImageioJpegEdits::malformed()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QString, reason);
    // An empty reason marks the files whose segments lead to a scan, for which no warning is
    // expected.
    const bool headerReadable = reason.isEmpty();
    // Each edit that gives up says why.
    if (!headerReadable)
        for (int i = 0; i < 3; ++i)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QRegularExpression::escape(reason)));
    // The three edits below each log the reason once, which is why three messages were announced
    // before.
    const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    const QByteArray oriented = JpegEdits::withOrientation(jpeg, Turn::Half);
    const QByteArray profiled = JpegEdits::withIccProfile(jpeg, profile);
    const QByteArray dense = JpegEdits::withDensity(jpeg, 300, 300);
    if (!headerReadable) {
        QCOMPARE(oriented, jpeg);
        QCOMPARE(profiled, jpeg);
        QCOMPARE(dense, jpeg);
    } else {
        // Labels are written without looking at the coded data, so they must be right even though
        // the picture itself is damaged.
        const std::optional<QList<Marker>> markers = markersOf(oriented);
        QVERIFY(markers);
        QCOMPARE(exifOf(*markers).orientation, int(Turn::Half));
        const std::optional<QList<Marker>> withProfile = markersOf(profiled);
        QVERIFY(withProfile);
        QCOMPARE(iccOfMarkers(*withProfile), profile);
        QCOMPARE(scanOf(oriented), scanOf(jpeg));
    }
    for (const Turn turn : kTurns) {
        // Asked only of files whose segments cannot be walked. For the other two, the table makes
        // no claim about the answer, just that the turn fails.
        if (!headerReadable)
            QVERIFY(!JpegEdits::canTurnPerfectly(jpeg, turn));
        const Expected<QByteArray> result = JpegEdits::turned(jpeg, turn);
        QVERIFY2(!result, nameOf(turn));
        // A failure without a reason would leave the user with nothing to read.
        QVERIFY(!result.failure().reason.isEmpty());
    }
}

// A header alone can claim a picture of 65500 x 65500 pixels, the most
// libjpeg-turbo takes, in ten channels; it would allocate its coefficients
// before it found there is no coded data.
void TestImageioJpegEdits::hugeClaimRefused()
{
    // SOI and a frame header: length 0x26 is 8 + 3 * 10 for ten channels, 8 bits a sample, and
    // both sides 0xffdc, which is 65500.
    QByteArray jpeg("\xff\xd8\xff\xc0\x00\x26\x08\xff\xdc\xff\xdc\x0a", 12);
    for (int i = 0; i < 10; ++i) {
        jpeg.append(char(i + 1)); // the channel's id
        jpeg.append('\x44');      // sampled 4 x 4
        jpeg.append('\0');
    }
    // A scan header for one channel and then the end of the image at once, so the segments lead to
    // a scan that holds no data.
    jpeg.append(QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\xff\xd9", 12));
    QVERIFY(markersOf(jpeg));
    // Both copies of every coefficient, 16 blocks per channel in each of
    // 2047 x 2047 MCUs of 32 x 32 pixels.
    const qint64 claimed = 2 * qint64(10) * 16 * 2047 * 2047 * 64 * 2;
    // The claim comes to 171630960640 bytes, about 172 GB. A side of 65500 / 32 = 2046.9 counts as
    // 2047 MCUs, and a block is 64 coefficients of 2 bytes. Where the limit allows that much, the
    // refusal cannot be expected.
    if (DecodeLimit::maxDecodedBytes() >= claimed)
        QSKIP("this machine has the memory to try");
    // Even a turn that changes nothing has to be refused, as the memory is needed for reading the
    // coefficients at all.
    const Expected<QByteArray> result = JpegEdits::turned(jpeg, Turn::None);
    QVERIFY(!result);
    QVERIFY2(result.failure().reason.contains(QLatin1String("MB of memory")),
             reasonOf(result).c_str());
}

QTEST_MAIN(TestImageioJpegEdits)
#include "test_imageio_jpeg_edits.moc"
