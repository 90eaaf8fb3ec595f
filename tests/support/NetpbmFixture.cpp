/*
 * Encodes sample arrays as Netpbm files and brings both those arrays and FreeImage bitmaps to one
 * form, 16-bit RGB with the top row first. The overloads that take a kind, size and seed get their
 * samples from picture() and pass them to the ones that take an Image. A test can thus write a
 * file, have it converted, load the result and give both toRgb16() results to maxDifference(). No
 * state is kept between calls.
 */
#include "NetpbmFixture.h"

#include "support/Pictures.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>

namespace fixtures {

namespace {
// Rounds to the nearest value by adding half of maxval before dividing. The largest case, 65535 *
// 65535 + 32767 = 4294868992, still fits in 32 bits. With maxval 255 the result is exactly sample
// * 257, so 128 becomes 32896. A maxval of 0 would divide by zero.
uint16_t scaleTo16(uint16_t sample, int maxval)
{
    return uint16_t((uint32_t(sample) * 65535u + uint32_t(maxval) / 2) / uint32_t(maxval));
}
} // namespace

QByteArray NetpbmFixture::encode(const Image& image, bool ascii)
{
    const bool bitmap = image.maxval == 1;
    // The ASCII formats are P1 to P3 and their binary twins lie three higher: 8-bit grey is P2 as
    // text and 2 + 3 = P5 as bytes.
    const int magic = bitmap ? 1 : image.channels == 1 ? 2 : 3;
    QByteArray out = "P" + QByteArray::number(ascii ? magic : magic + 3) + "\n";
    out += "# written by the test fixture\n";
    out += QByteArray::number(image.width) + " " + QByteArray::number(image.height) + "\n";
    // A bitmap header ends after the size, so a maxval line here would be read as pixels.
    if (!bitmap)
        out += QByteArray::number(image.maxval) + "\n";

    const size_t rowSamples = size_t(image.width) * size_t(image.channels);
    for (int y = 0; y < image.height; ++y) {
        const uint16_t* row = image.samples.data() + size_t(y) * rowSamples;
        if (ascii) {
            for (size_t s = 0; s < rowSamples; ++s) {
                out += QByteArray::number(row[s]);
                // Breaks the line after 16 samples and at the end of a row: a row of 10 RGB pixels
                // has 30 samples and gives lines of 16 and 14. A break inside a pixel does no
                // harm, since readers take any whitespace as a separator.
                out += (s + 1 == rowSamples || s % 16 == 15) ? '\n' : ' ';
            }
        } else if (bitmap) {
            // The first pixel is the high bit, and a row is filled up with zero bits to a whole
            // byte: 10 pixels take 2 bytes, the last 6 bits unused.
            QByteArray packed((image.width + 7) / 8, '\0');
            for (int x = 0; x < image.width; ++x) {
                if (row[x])
                    packed[x / 8] = char(uchar(packed[x / 8]) | (0x80 >> (x % 8)));
            }
            out += packed;
        } else if (image.maxval > 255) {
            for (size_t s = 0; s < rowSamples; ++s) {
                // Netpbm stores two-byte samples high byte first, so 0x1234 is written as 12 34
                // whatever the machine's byte order.
                out += char(row[s] >> 8);
                out += char(row[s] & 0xff);
            }
        } else {
            for (size_t s = 0; s < rowSamples; ++s)
                out += char(row[s]);
        }
    }
    return out;
}

QByteArray NetpbmFixture::encode(Kind kind, int width, int height, uint32_t seed, bool ascii)
{
    return encode(picture(kind, QSize(width, height), seed), ascii);
}

bool NetpbmFixture::write(const QString& path, const Image& image, bool ascii)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encode(image, ascii);
    // A short write counts as failure too, not just a failed open.
    return file.write(bytes) == bytes.size();
}

bool NetpbmFixture::write(const QString& path, Kind kind, int width, int height, uint32_t seed,
                          bool ascii)
{
    return write(path, picture(kind, QSize(width, height), seed), ascii);
}

NetpbmFixture::Rgb16 NetpbmFixture::toRgb16(const Image& image)
{
    Rgb16 out;
    out.width = image.width;
    out.height = image.height;
    out.rgb.reserve(size_t(image.width) * size_t(image.height) * 3);
    const size_t pixels = size_t(image.width) * size_t(image.height);
    for (size_t p = 0; p < pixels; ++p) {
        for (int c = 0; c < 3; ++c) {
            // Grey has one sample per pixel, which is repeated for red, green and blue.
            const uint16_t sample =
                image.samples[p * size_t(image.channels) + size_t(image.channels == 3 ? c : 0)];
            // Netpbm's 1 is black while 0 is black in RGB, so a bitmap sample is inverted rather
            // than scaled.
            if (image.maxval == 1)
                out.rgb.push_back(sample ? 0 : 65535);
            else
                out.rgb.push_back(scaleTo16(sample, image.maxval));
        }
    }
    return out;
}

NetpbmFixture::Rgb16 NetpbmFixture::toRgb16(FIBITMAP* bitmap)
{
    Rgb16 out;
    if (!bitmap)
        return out;
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    // Up to 8 bits the pixels are palette indices, so a bitmap of that depth without a palette is
    // turned down. So are 16-bit packed FIT_BITMAP pixels, which the loop below has no branch for.
    const bool known =
        (type == FIT_BITMAP && (bpp == 24 || bpp == 32 || (bpp <= 8 && palette != nullptr))) ||
        type == FIT_UINT16 || type == FIT_RGB16 || type == FIT_RGBA16;
    if (!known)
        return out;

    out.width = width;
    out.height = height;
    out.rgb.reserve(size_t(width) * size_t(height) * 3);
    // FreeImage keeps the bottom row first.
    for (int y = height - 1; y >= 0; --y) {
        const BYTE* line = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < width; ++x) {
            uint16_t r = 0, g = 0, b = 0;
            if (type == FIT_UINT16) {
                r = g = b = reinterpret_cast<const WORD*>(line)[x];
            } else if (type == FIT_RGB16) {
                const FIRGB16& px = reinterpret_cast<const FIRGB16*>(line)[x];
                r = px.red, g = px.green, b = px.blue;
            } else if (type == FIT_RGBA16) {
                const FIRGBA16& px = reinterpret_cast<const FIRGBA16*>(line)[x];
                r = px.red, g = px.green, b = px.blue;
            } else if (bpp >= 24) {
                const BYTE* px = line + size_t(x) * (bpp / 8);
                // The FI_RGBA constants give the byte position of a colour, which depends on the
                // platform. Multiplying by 257 takes 255 to 65535 and agrees exactly with
                // scaleTo16() for maxval 255.
                r = uint16_t(px[FI_RGBA_RED] * 257);
                g = uint16_t(px[FI_RGBA_GREEN] * 257);
                b = uint16_t(px[FI_RGBA_BLUE] * 257);
            } else {
                BYTE index = 0;
                // Going through the palette compares colours, not indices, so a 1-bit image
                // matches whichever of its two entries is black.
                FreeImage_GetPixelIndex(bitmap, unsigned(x), unsigned(y), &index);
                const RGBQUAD& entry = palette[index];
                r = uint16_t(entry.rgbRed * 257);
                g = uint16_t(entry.rgbGreen * 257);
                b = uint16_t(entry.rgbBlue * 257);
            }
            out.rgb.push_back(r);
            out.rgb.push_back(g);
            out.rgb.push_back(b);
        }
    }
    return out;
}

int NetpbmFixture::maxDifference(const Rgb16& a, const Rgb16& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return -1;
    int worst = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    // Rounds up, so that 0 means identical samples: a difference of 1 gives 257 / 257 = 1, 258
    // gives 514 / 257 = 2, and 65535 gives 255. Two empty images also give 0.
    return (worst + 256) / 257;
}

} // namespace fixtures
