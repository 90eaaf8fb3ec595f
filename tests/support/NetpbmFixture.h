#pragma once

#include <FreeImage.h>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace fixtures {

// Writes real Netpbm files, by default of the Noise picture (Pictures.h),
// and reads any FreeImage bitmap back into the same form so that a converted
// file can be compared pixel by pixel.
class NetpbmFixture
{
public:
    enum class Kind
    {
        Bitmap,   // 1 bit, P4 or P1
        Grey,     // 8-bit grey, P5 or P2
        Colour,   // 24-bit RGB, P6 or P3
        Grey16,   // 16-bit grey (maxval 65535), P5 or P2
        Colour16, // 48-bit RGB (maxval 65535), P6 or P3
    };

    // Samples top row first, channels interleaved; a bitmap sample is 1 for
    // black, as Netpbm has it.
    struct Image
    {
        int width = 0;
        int height = 0;
        int channels = 0; // 1 or 3
        int maxval = 0;   // 1 for a bitmap
        std::vector<uint16_t> samples;
    };

    // Every pixel as RGB scaled to 0..65535, top row first: the form in which
    // images of different depths and formats compare.
    struct Rgb16
    {
        int width = 0;
        int height = 0;
        std::vector<uint16_t> rgb;
    };

    static QByteArray encode(const Image& image, bool ascii);
    // The file of picture(kind, QSize(width, height), seed) (Pictures.h).
    static QByteArray encode(Kind kind, int width, int height, uint32_t seed, bool ascii = false);
    static bool write(const QString& path, const Image& image, bool ascii);
    static bool write(const QString& path, Kind kind, int width, int height, uint32_t seed,
                      bool ascii = false);

    static Rgb16 toRgb16(const Image& image);
    // Empty (width 0) for a bitmap type or depth this reader does not know.
    static Rgb16 toRgb16(FIBITMAP* bitmap);
    // The largest difference of one sample, in 8-bit steps (0..255), or -1
    // when the sizes differ.
    static int maxDifference(const Rgb16& a, const Rgb16& b);
};

} // namespace fixtures
