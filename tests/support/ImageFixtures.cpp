/*
 * Creates small image files as byte arrays and holds the tests' helpers for files and folders.
 * Most Netpbm pictures are collected as samples and encoded by NetpbmFixture, while other formats
 * are painted into a FreeImage bitmap that savedWithFreeImage() turns into bytes. The 2 x 2
 * builders index their lists as y * 2 + x with the top row first, so a caller has to supply four
 * pixels. pfm() assembles its file directly.
 */
#include "support/ImageFixtures.h"

#include "imageio/FreeImageBitmap.h"
#include "support/NetpbmFixture.h"

#include <QDir>
#include <QFile>

namespace fixtures {

QByteArray ppm(QSize size, const std::function<QRgb(int, int)>& colour)
{
    // With a maximum of 255 the 8-bit colour values go in unscaled; alpha is dropped.
    NetpbmFixture::Image image{size.width(), size.height(), 3, 255, {}};
    image.samples.reserve(size_t(size.width()) * size_t(size.height()) * 3);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = colour(x, y);
            image.samples.insert(image.samples.end(),
                                 {uint16_t(qRed(c)), uint16_t(qGreen(c)), uint16_t(qBlue(c))});
        }
    }
    return NetpbmFixture::encode(image, false);
}

QByteArray ppm(const QImage& picture)
{
    return ppm(picture.size(), [&picture](int x, int y) { return picture.pixel(x, y); });
}

QByteArray pbm(QSize size, const std::function<bool(int, int)>& black)
{
    // One channel with a maximum of 1 makes this a bitmap, where sample 1 means black.
    NetpbmFixture::Image image{size.width(), size.height(), 1, 1, {}};
    image.samples.reserve(size_t(size.width()) * size_t(size.height()));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.samples.push_back(black(x, y) ? 1 : 0);
    }
    return NetpbmFixture::encode(image, false);
}

QByteArray solidPpm(QSize size, QRgb colour)
{
    return ppm(size, [colour](int, int) { return colour; });
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Existing content is replaced. A short write counts as failure, just like a file that cannot
    // be opened.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps an unreadable file distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entryNames(const QString& folder)
{
    // QDir's own sorting is switched off because the plain string sort below sets the order;
    // ConversionFixture::verifyResults() sorts its wanted names the same way.
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.sort();
    return names;
}

QByteArray savedWithFreeImage(const FreeImageBitmap& bitmap, FREE_IMAGE_FORMAT format, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    QByteArray bytes;
    // When saving fails the array stays empty, and the memory stream is closed on either path.
    if (FreeImage_SaveToMemory(format, bitmap.get(), memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        // The bytes are copied because the pointer refers to the stream's own buffer, which goes
        // away with FreeImage_CloseMemory().
        bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    FreeImage_CloseMemory(memory);
    return bytes;
}

QByteArray jpegOf(const QImage& picture, bool grey, int flags)
{
    // FreeImage's 24-bit rows are blue, green, red on this byte order, and
    // its 8-bit ones need a grey palette, which FreeImage_Allocate gives.
    const QImage rows = grey ? picture.convertToFormat(QImage::Format_Grayscale8)
                             : picture.convertToFormat(QImage::Format_BGR888);
    // The stride has to be passed because QImage pads its rows to 4 bytes: five colour pixels take
    // 15 bytes but lie 16 apart. The final TRUE tells FreeImage that the top row comes first.
    const FreeImageBitmap bitmap(FreeImage_ConvertFromRawBits(
        const_cast<BYTE*>(rows.constBits()), rows.width(), rows.height(), int(rows.bytesPerLine()),
        grey ? 8 : 24, 0, 0, 0, TRUE));
    return bitmap ? savedWithFreeImage(bitmap, FIF_JPEG, flags) : QByteArray();
}

QByteArray convertedNetpbm(const QByteArray& netpbm, FREE_IMAGE_FORMAT format)
{
    // FreeImage wants a writable pointer and reads from this buffer without copying it, so the
    // local array has to outlive the stream.
    QByteArray source = netpbm;
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(source.data()),
                                            static_cast<DWORD>(source.size()));
    const FreeImageBitmap bitmap(FreeImage_LoadFromMemory(FIF_PPM, memory, 0));
    // The loaded bitmap owns its pixels, so the stream can be closed before the bitmap is checked
    // or saved.
    FreeImage_CloseMemory(memory);
    if (!bitmap)
        return {};
    return savedWithFreeImage(bitmap, format);
}

// FreeImage keeps its rows bottom-up.
QByteArray paletteBmp(unsigned bpp, const QList<QRgb>& palette, const QList<int>& indices)
{
    const FreeImageBitmap bitmap(FreeImage_Allocate(2, 2, static_cast<int>(bpp)));
    RGBQUAD* entries = FreeImage_GetPalette(bitmap.get());
    // The palette may hold no more colours than the depth allows, 16 for 4 bits and 256 for 8;
    // nothing here checks it.
    for (int i = 0; i < palette.size(); ++i) {
        entries[i].rgbRed = static_cast<BYTE>(qRed(palette[i]));
        entries[i].rgbGreen = static_cast<BYTE>(qGreen(palette[i]));
        entries[i].rgbBlue = static_cast<BYTE>(qBlue(palette[i]));
    }
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<unsigned>(1 - y));
        const int left = indices[y * 2];
        const int right = indices[y * 2 + 1];
        if (bpp == 8) {
            row[0] = static_cast<BYTE>(left);
            row[1] = static_cast<BYTE>(right);
        } else {
            // Every depth but 8 is packed as 4 bits, the left pixel in the high half: left 3 and
            // right 10 give 0x3A.
            row[0] = static_cast<BYTE>(left << 4 | right);
        }
    }
    return savedWithFreeImage(bitmap, FIF_BMP);
}

QByteArray rgb565Bmp(const QList<quint16>& pixels)
{
    // The masks declare 5 red, 6 green and 5 blue bits. The values are stored already packed, so
    // 0xF800 is pure red.
    const FreeImageBitmap bitmap(
        FreeImage_Allocate(2, 2, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK));
    for (int y = 0; y < 2; ++y) {
        auto* row =
            reinterpret_cast<quint16*>(FreeImage_GetScanLine(bitmap.get(), unsigned(1 - y)));
        row[0] = pixels[y * 2];
        row[1] = pixels[y * 2 + 1];
    }
    return savedWithFreeImage(bitmap, FIF_BMP);
}

QByteArray rgbaPng(const QList<QRgb>& pixels)
{
    const FreeImageBitmap bitmap(FreeImage_Allocate(2, 2, 32));
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), unsigned(1 - y));
        for (int x = 0; x < 2; ++x) {
            const QRgb c = pixels[y * 2 + x];
            BYTE* p = row + x * 4;
            // The FI_RGBA constants give each channel's place in the platform's byte order, which
            // differs from the order inside QRgb.
            p[FI_RGBA_RED] = BYTE(qRed(c));
            p[FI_RGBA_GREEN] = BYTE(qGreen(c));
            p[FI_RGBA_BLUE] = BYTE(qBlue(c));
            p[FI_RGBA_ALPHA] = BYTE(qAlpha(c));
        }
    }
    return savedWithFreeImage(bitmap, FIF_PNG);
}

QByteArray rgba16Png(const QList<QList<quint16>>& pixels)
{
    const FreeImageBitmap bitmap(FreeImage_AllocateT(FIT_RGBA16, 2, 2));
    for (int y = 0; y < 2; ++y) {
        auto* row =
            reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(bitmap.get(), unsigned(1 - y)));
        for (int x = 0; x < 2; ++x) {
            const QList<quint16>& c = pixels[y * 2 + x];
            // Each inner list needs four values, in the order red, green, blue, alpha.
            row[x] = FIRGBA16{c[0], c[1], c[2], c[3]};
        }
    }
    return savedWithFreeImage(bitmap, FIF_PNG);
}

QByteArray netpbm16(int channels, const QList<quint16>& samples)
{
    // Four pixels make 4 samples for grey and 12 for colour. The assertion vanishes where Qt's
    // debug checks are off.
    Q_ASSERT(samples.size() == 4 * channels);
    return NetpbmFixture::encode({2, 2, channels, 65535, {samples.begin(), samples.end()}}, false);
}

// Little-endian float maps (negative scale). FreeImage takes the first row
// of the file for the top one.
QByteArray pfm(const char* magic, int channels, const QList<float>& samples)
{
    // The magic and the channel count have to agree, "Pf" with 1 and "PF" with 3, as the reader
    // learns the row length from the magic.
    QByteArray data = QByteArray(magic) + "\n2 2\n-1.0\n";
    for (int y = 0; y < 2; ++y) {
        const auto* row = samples.constData() + y * 2 * channels;
        // The floats are copied in the machine's own byte order, which matches the header's
        // negative scale on a little-endian one. A row is 8 bytes for grey and 24 for colour.
        data.append(reinterpret_cast<const char*>(row), 2 * channels * sizeof(float));
    }
    return data;
}

} // namespace fixtures
