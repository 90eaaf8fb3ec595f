#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// A JPEG file put out row by row with libjpeg, the very file FreeImage's
// JPEG writer makes of a 24-bit bitmap with the same save flags (both go
// through the system's libjpeg), without the whole picture in memory: the
// library holds a band of rows as high as its sampling block (16 rows at
// 4:2:0), or, for a progressive or optimized file, its coefficients.
namespace JpegWriter {

// Takes the bytes of the file in order; false stops the writer, which then
// fails.
using Sink = std::function<bool(const unsigned char* data, size_t size)>;

enum class Subsampling
{
    S420, // FreeImage's default, and libjpeg's
    S411,
    S422,
    S444,
};

// What FreeImage's writer reads from its save flags (JPEG_QUALITY*, the
// quality in the low 7 bits, JPEG_SUBSAMPLING_*, JPEG_PROGRESSIVE,
// JPEG_OPTIMIZE, JPEG_BASELINE); the defaults are those of flags 0.
struct Settings
{
    int quality = 75; // 1..100
    Subsampling subsampling = Subsampling::S420;
    bool progressive = false;
    bool optimize = false;
    bool baseline = false; // no JFIF marker either

    static Settings fromFreeImageFlags(int flags);
};

struct Picture
{
    unsigned width = 0;
    unsigned height = 0;
    // FreeImage_Allocate gives a bitmap 2835 (72 dots per inch), which its
    // writer puts in the JFIF marker.
    unsigned dotsPerMeterX = 2835;
    unsigned dotsPerMeterY = 2835;
};

// Rows of red, green and blue samples, 3 x width bytes, top row first.
class Encoder
{
public:
    Encoder(const Picture& picture, const Settings& settings, Sink sink);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool begin();
    // `count` rows, each `stride` bytes after the one before.
    bool addRows(const unsigned char* rows, size_t count, size_t stride);
    bool finish();

    // libjpeg's message for the fault that stopped it, when it was libjpeg.
    const char* message() const;

    // libjpeg's objects, which its callbacks reach (JpegWriter.cpp).
    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace JpegWriter
