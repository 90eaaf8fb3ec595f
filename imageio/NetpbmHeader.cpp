#include "imageio/NetpbmHeader.h"

#include <climits>
#include <optional>

namespace Netpbm {

namespace {
constexpr int kMaxMaxval = 65535;
// FreeImage keeps a row's size in bits and bytes in 32-bit integers.
constexpr int64_t kMaxRowBits = (int64_t(1) << 31) - 1;

Failure refusal(const char* rule)
{
    return Failure{QString::fromLatin1(rule)};
}

bool isWhitespace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Counts what it hands on, which at the end of the header is the raster's
// offset.
class CountingSource
{
public:
    explicit CountingSource(ByteSource& source) : m_source(source) {}
    int next()
    {
        const int c = m_source.next();
        if (c >= 0)
            ++m_count;
        return c;
    }
    int64_t count() const { return m_count; }

private:
    ByteSource& m_source;
    int64_t m_count = 0;
};

// Passes the rest of a comment whose "#" has been read. Netpbm ends a
// comment at a CR or an LF, FreeImage only at an LF; the two agree when
// a CR comes right before an LF.
bool skipComment(CountingSource& source)
{
    for (;;) {
        const int c = source.next();
        if (c < 0)
            return false;
        if (c == '\n')
            return true;
        if (c == '\r')
            return source.next() == '\n';
    }
}

// Reads whitespace and comments up to a number, the number, and the one
// whitespace byte that ends it. The value is at most `limit`.
std::optional<int> readNumber(CountingSource& source, int limit)
{
    int c = source.next();
    while (isWhitespace(c) || c == '#') {
        if (c == '#' && !skipComment(source))
            return std::nullopt;
        c = source.next();
    }
    if (!isDigit(c))
        return std::nullopt;
    int64_t value = 0;
    while (isDigit(c)) {
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
        c = source.next();
    }
    if (!isWhitespace(c))
        return std::nullopt;
    return int(value);
}

bool fitsFile(const Header& header, int64_t fileSize)
{
    const int64_t available = fileSize - header.rasterOffset;
    if (available <= 0)
        return false;
    // Divided rather than multiplied, so that no product can overflow.
    if (header.isRaw())
        return header.rowBytes() <= available / header.height;
    const int64_t rowSamples = int64_t(header.width) * header.channels();
    if (header.isBitmap())
        return rowSamples <= available / header.height;
    // 2n - 1 <= available, that is n <= (available + 1) / 2.
    return rowSamples <= ((available + 1) / 2) / header.height;
}
} // namespace

int Header::bitsPerPixel() const
{
    if (isBitmap())
        return 1;
    return channels() * (isWide() ? 16 : 8);
}

int64_t Header::rowBytes() const
{
    if (isBitmap())
        return (int64_t(width) + 7) / 8;
    return int64_t(width) * channels() * (isWide() ? 2 : 1);
}

Expected<Header> readHeader(ByteSource& byteSource, int64_t fileSize)
{
    CountingSource source(byteSource);
    Header header;
    if (source.next() != 'P')
        return refusal("netpbm: no P at the start");
    header.magic = source.next() - '0';
    if (header.magic < 1 || header.magic > 6)
        return refusal("netpbm: a magic number other than P1 to P6");
    // FreeImage would take "P63" as a width of 3.
    const int afterMagic = source.next();
    if (afterMagic == '#' ? !skipComment(source) : !isWhitespace(afterMagic))
        return refusal("netpbm: no whitespace after the magic number");

    const std::optional<int> width = readNumber(source, INT_MAX);
    if (!width)
        return refusal("netpbm: the width is no number up to 2^31 - 1 ending in whitespace");
    const std::optional<int> height = readNumber(source, INT_MAX);
    if (!height)
        return refusal("netpbm: the height is no number up to 2^31 - 1 ending in whitespace");
    header.width = *width;
    header.height = *height;
    if (!header.isBitmap()) {
        const std::optional<int> maxval = readNumber(source, kMaxMaxval);
        if (!maxval)
            return refusal("netpbm: the maxval is no number up to 65535 ending in whitespace");
        header.maxval = *maxval;
    }
    header.rasterOffset = source.count();

    if (header.width < 1 || header.height < 1 || header.maxval < 1)
        return refusal("netpbm: a side or the maxval is 0");
    if (int64_t(header.width) * header.bitsPerPixel() > kMaxRowBits)
        return refusal("netpbm: a row of 2^31 bits or more");
    if (!fitsFile(header, fileSize))
        return refusal("netpbm: claims more rows than its data holds");
    return header;
}

} // namespace Netpbm
