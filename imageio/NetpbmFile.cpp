#include "imageio/NetpbmFile.h"

#include "imageio/ImageFile.h"
#include "imageio/NetpbmRows.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace Netpbm {

namespace {
// Rows are read straight into the bitmap's scan lines, a batch of them per
// system call: enough bytes that the calls cost nothing next to the copy,
// few enough that the batch is still in the cache when its rows are put in
// FreeImage's order.
constexpr int64_t kBatchBytes = int64_t(1) << 20;
constexpr int64_t kMaxBatchRows = 256;
static_assert(kMaxBatchRows <= IOV_MAX);

// The header's bytes, read from the start of the file.
class FileBytes : public ByteSource
{
public:
    explicit FileBytes(const ImageFile& file) : m_file(file) {}
    int next() override
    {
        if (m_position == m_bytes.size()) {
            m_offset += m_bytes.size();
            m_bytes = m_file.read(m_offset, kHeaderChunk);
            m_position = 0;
            if (m_bytes.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(m_bytes[m_position++]);
    }

private:
    static constexpr qint64 kHeaderChunk = 4096;

    const ImageFile& m_file;
    QByteArray m_bytes;
    qint64 m_offset = 0;
    qsizetype m_position = 0;
};

// Turns a raw row, read into its scan line, into what FreeImage's reader
// stores there: P4's padding bits are inverted along with the pixels, and
// the scan line's alignment bytes stay zero.
void convertRow(const Header& header, BYTE* line)
{
    const size_t rowBytes = size_t(header.rowBytes());
    if (header.magic == 4) {
        for (size_t i = 0; i < rowBytes; ++i)
            line[i] = BYTE(~line[i]);
    } else if (header.magic == 6) {
        for (BYTE* end = line + rowBytes; line != end; line += 3) {
            const BYTE red = line[0], green = line[1], blue = line[2];
            line[FI_RGBA_RED] = red;
            line[FI_RGBA_GREEN] = green;
            line[FI_RGBA_BLUE] = blue;
        }
    }
}

Expected<FreeImageBitmap> readDirectly(int fd, const Header& header, const Cancellation* cancel)
{
    FreeImageBitmap bitmap = allocateFor(header);
    if (!bitmap)
        return Failure::ofErrno(QStringLiteral("no memory for the bitmap"), ENOMEM);
    const int64_t rowBytes = header.rowBytes();
    const int64_t batchRows = std::clamp<int64_t>(kBatchBytes / rowBytes, 1,
                                                  std::min<int64_t>(kMaxBatchRows, header.height));
    iovec pieces[kMaxBatchRows];
    int64_t offset = header.rasterOffset;
    for (int64_t first = 0; first < header.height; first += batchRows) {
        if (Cancellation::isSet(cancel))
            return Failure{QStringLiteral("cancelled")};
        const int64_t rows = std::min(batchRows, header.height - first);
        for (int64_t r = 0; r < rows; ++r) {
            // FreeImage keeps the bottom row first.
            const int y = header.height - 1 - int(first + r);
            pieces[r] = {FreeImage_GetScanLine(bitmap.get(), y), size_t(rowBytes)};
        }
        if (Expected<void> read = readFully(fd, pieces, int(rows), offset); !read)
            return read.failure();
        offset += rows * rowBytes;
        for (int64_t r = 0; r < rows; ++r)
            convertRow(header,
                       FreeImage_GetScanLine(bitmap.get(), header.height - 1 - int(first + r)));
    }
    return bitmap;
}

Expected<FreeImageBitmap> loadChecked(const ImageFile& file, const Header& header,
                                      const Cancellation* cancel)
{
    if (hasDirectReader(header))
        return readDirectly(file.descriptor(), header, cancel);
    return file.load(FIF_PPM, 0, cancel);
}

} // namespace

Expected<FreeImageBitmap> load(const ImageFile& file, const Cancellation* cancel)
{
    const Expected<Header> header = inspect(file);
    if (!header)
        return header.failure();
    return loadChecked(file, *header, cancel);
}

Expected<FreeImageBitmap> load(const QString& path, const Cancellation* cancel)
{
    const Expected<ImageFile> file = ImageFile::open(path);
    if (!file)
        return file.failure();
    return load(*file, cancel);
}

Expected<Header> inspect(const ImageFile& file)
{
    FileBytes bytes(file);
    return readHeader(bytes, file.size());
}

Expected<Header> inspect(const QString& path)
{
    const Expected<ImageFile> file = ImageFile::open(path);
    if (!file)
        return file.failure();
    return inspect(*file);
}

bool hasDirectReader(const Header& header)
{
    return header.isRaw() && (header.isBitmap() || header.maxval == 255);
}

bool isNetpbmFormat(FREE_IMAGE_FORMAT format)
{
    return format == FIF_PBM || format == FIF_PBMRAW || format == FIF_PGM || format == FIF_PGMRAW ||
           format == FIF_PPM || format == FIF_PPMRAW;
}

} // namespace Netpbm
