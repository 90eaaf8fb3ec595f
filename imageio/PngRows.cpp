#include "imageio/PngRows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace PngRows {

namespace {
// A row whose Up filter sums to no more than its size over this is taken
// to repeat the row above.
constexpr size_t kRepeatedRowShare = 16;

enum FilterType : unsigned char
{
    None = 0,
    Sub = 1,
    Up = 2,
    Average = 3,
    Paeth = 4,
};

void convert(const unsigned char* line, Conversion conversion, size_t size, unsigned char* out)
{
    switch (conversion) {
    case Conversion::Copy:
        std::memcpy(out, line, size);
        break;
    case Conversion::Invert:
        for (size_t i = 0; i < size; ++i)
            out[i] = static_cast<unsigned char>(~line[i]);
        break;
    case Conversion::SwapRedBlue:
        for (size_t i = 0; i + 2 < size; i += 3) {
            out[i] = line[i + 2];
            out[i + 1] = line[i + 1];
            out[i + 2] = line[i];
        }
        break;
    case Conversion::SwapBytes16:
        for (size_t i = 0; i + 1 < size; i += 2) {
            out[i] = line[i + 1];
            out[i + 1] = line[i];
        }
        break;
    }
}

// Without branches, so that the loop around it vectorizes.
unsigned char paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bOrC = pb <= pc ? b : c;
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : bOrC);
}

// The byte taken as signed, made positive: -128 stays 128.
unsigned char magnitude(unsigned char value)
{
    const unsigned char negated = static_cast<unsigned char>(-value);
    return value < negated ? value : negated;
}

// Writes the row filtered with `type` to `out` and returns libpng's measure
// of it, the sum of the bytes taken as signed, or stops, with a sum above
// `limit`, once the row cannot beat the best filter found so far. The
// blocks between those checks are short loops GCC vectorizes.
template <FilterType type>
uint64_t applyFilter(const unsigned char* row, const unsigned char* above, size_t size, size_t bpp,
                     unsigned char* out, uint64_t limit)
{
    constexpr size_t kBlock = 512;
    const size_t lead = bpp < size ? bpp : size;
    uint64_t sum = 0;
    for (size_t i = 0; i < lead; ++i) {
        unsigned char value = row[i];
        if (type == Up || type == Paeth)
            value = static_cast<unsigned char>(row[i] - above[i]);
        else if (type == Average)
            value = static_cast<unsigned char>(row[i] - (above[i] >> 1));
        out[i] = value;
        sum += magnitude(value);
    }
    for (size_t begin = lead; begin < size; begin += kBlock) {
        const size_t end = size - begin < kBlock ? size : begin + kBlock;
        unsigned blockSum = 0;
        for (size_t i = begin; i < end; ++i) {
            unsigned char value = row[i];
            if (type == Sub)
                value = static_cast<unsigned char>(row[i] - row[i - bpp]);
            else if (type == Up)
                value = static_cast<unsigned char>(row[i] - above[i]);
            else if (type == Average)
                value = static_cast<unsigned char>(row[i] - ((row[i - bpp] + above[i]) >> 1));
            else if (type == Paeth)
                value = static_cast<unsigned char>(
                    row[i] - paethPredictor(row[i - bpp], above[i], above[i - bpp]));
            out[i] = value;
            blockSum += magnitude(value);
        }
        sum += blockSum;
        if (sum > limit)
            return sum;
    }
    return sum;
}

uint64_t applyFilter(FilterType type, const unsigned char* row, const unsigned char* above,
                     size_t size, size_t bpp, unsigned char* out, uint64_t limit = UINT64_MAX)
{
    switch (type) {
    case Sub:
        return applyFilter<Sub>(row, above, size, bpp, out, limit);
    case Up:
        return applyFilter<Up>(row, above, size, bpp, out, limit);
    case Average:
        return applyFilter<Average>(row, above, size, bpp, out, limit);
    case Paeth:
        return applyFilter<Paeth>(row, above, size, bpp, out, limit);
    default:
        return applyFilter<None>(row, above, size, bpp, out, limit);
    }
}
} // namespace

Filterer::Filterer(Shape shape)
    : m_shape(shape), m_previous(shape.rowBytes), m_current(shape.rowBytes),
      m_candidate(shape.rowBytes)
{
}

void Filterer::next(const unsigned char* line, Conversion conversion, PngWriter::RowFilter filter,
                    unsigned char* out)
{
    const size_t size = m_shape.rowBytes;
    const size_t bpp = m_shape.bytesPerPixel;
    convert(line, conversion, size, m_current.data());
    unsigned char* samples = out + 1;
    switch (filter) {
    case PngWriter::RowFilter::None:
        out[0] = None;
        std::memcpy(samples, m_current.data(), size);
        break;
    case PngWriter::RowFilter::Paeth:
        out[0] = Paeth;
        applyFilter(Paeth, m_current.data(), m_previous.data(), size, bpp, samples);
        break;
    case PngWriter::RowFilter::Up:
        out[0] = Up;
        applyFilter(Up, m_current.data(), m_previous.data(), size, bpp, samples);
        break;
    case PngWriter::RowFilter::MinimumSum: {
        // libpng's choice for the rows it filters: the filter whose bytes
        // sum least, the best predictor of how well the row compresses that
        // costs one pass over it. Up goes first and is kept at once for a
        // row that almost repeats the one above, as most rows of flat art
        // do: none of the others does much better there, and trying them
        // costs more than the compression of the row.
        uint64_t best = applyFilter(Up, m_current.data(), m_previous.data(), size, bpp, samples);
        out[0] = Up;
        if (best <= m_shape.rowBytes / kRepeatedRowShare)
            break;
        for (const FilterType type : {None, Sub, Average, Paeth}) {
            const uint64_t sum = applyFilter(type, m_current.data(), m_previous.data(), size, bpp,
                                             m_candidate.data(), best);
            if (sum < best) {
                best = sum;
                out[0] = type;
                std::memcpy(samples, m_candidate.data(), size);
            }
        }
        break;
    }
    }
    m_previous.swap(m_current);
}

} // namespace PngRows
