#pragma once

#include "imageio/PngWriter.h"

#include <cstddef>
#include <vector>

// The rows of a PNG file before compression: FreeImage's scan lines turned
// into PNG's sample order, then each one filtered against the row above.
namespace PngRows {

// What a scan line needs to become PNG samples.
enum class Conversion
{
    Copy,
    Invert,      // a grey palette that runs from white to black
    SwapRedBlue, // FreeImage keeps 24-bit pixels blue first
    SwapBytes16, // FreeImage keeps 16-bit samples in the machine's order
};

struct Shape
{
    size_t rowBytes = 0;      // samples of one row, without the filter byte
    size_t bytesPerPixel = 1; // the distance a filter looks back, at least 1
};

// Filters the rows of one picture top to bottom; it keeps the row above.
class Filterer
{
public:
    explicit Filterer(Shape shape);
    // Writes the filter byte and the filtered samples of `line` to `out`
    // (rowBytes + 1 bytes).
    void next(const unsigned char* line, Conversion conversion, PngWriter::RowFilter filter,
              unsigned char* out);

private:
    Shape m_shape;
    std::vector<unsigned char> m_previous;
    std::vector<unsigned char> m_current;
    std::vector<unsigned char> m_candidate;
};

} // namespace PngRows
