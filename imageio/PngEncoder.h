#pragma once

#include "imageio/PngRows.h"
#include "imageio/PngWriter.h"

#include <FreeImage.h>
#include <cstddef>
#include <memory>
#include <vector>

namespace PngWriter {

// How the compressed stream of the rows is made.
enum class Deflate
{
    // libdeflate over all the filtered rows at once, at Options::level:
    // the fastest and tightest, but it holds the filtered picture and the
    // stream beside it.
    Whole,
    // zlib's deflate a row at a time, at Options::streamLevel: it holds a
    // row and zlib's window, whatever the picture's size.
    Streamed,
};

// A PNG file put out row by row, top row first: the file FreeImage's PNG
// writer would make of a `width` x `height` bitmap of the kind of `like`
// (its type, depth, colour type, palette and resolution, whatever its own
// size), which PngWriter::write makes from a bitmap's own scan lines and
// RowConversion from the rows of a file.
class Encoder
{
public:
    Encoder(FIBITMAP* like, unsigned width, unsigned height, Sink sink, const Options& options,
            Deflate deflate);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Whether the writer takes a picture of this shape (the colour types
    // PngWriter::accepts names); nothing is written when it does not.
    bool isSupported() const { return m_supported; }
    // What FreeImage's scan lines of this shape need to become PNG samples.
    PngRows::Conversion scanLineConversion() const;
    // The bytes of one row's samples, the padding of FreeImage's scan line
    // left out.
    size_t rowBytes() const { return m_shape.rowBytes; }

    // Writes the signature and the header chunks.
    bool begin();
    // One row, `rowBytes()` bytes that `conversion` turns into PNG samples.
    bool addRow(const unsigned char* row, PngRows::Conversion conversion);
    // The rest of the stream and the end chunk, once every row is in.
    bool finish();

private:
    struct Stream;

    bool writeChunk(const char* type, const unsigned char* data, size_t size);
    bool flushStream(bool last);

    FIBITMAP* m_bitmap;
    unsigned m_width;
    unsigned m_height;
    Sink m_sink;
    Options m_options;
    Deflate m_deflate;
    bool m_supported = false;
    unsigned char m_colourType = 0;
    unsigned m_bitDepth = 8;
    PngRows::Conversion m_conversion = PngRows::Conversion::Copy;
    bool m_deep = false;
    unsigned m_rows = 0;
    PngRows::Shape m_shape;
    std::unique_ptr<PngRows::Filterer> m_filterer;
    // Whole: every filtered row; Streamed: the current one.
    std::vector<unsigned char> m_filtered;
    std::unique_ptr<Stream> m_stream;
};

} // namespace PngWriter
