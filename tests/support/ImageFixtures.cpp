#include "support/ImageFixtures.h"

#include "platform/FreeImageBitmap.h"

#include <QFile>

namespace fixtures {

QRgb pattern(int x, int y)
{
    return qRgb(x % 256, y % 256, 60 + (x / 256) * 50 + (y / 256) * 100);
}

QByteArray ppm(QSize size, const std::function<QRgb(int, int)>& colour)
{
    QByteArray data =
        QStringLiteral("P6\n%1 %2\n255\n").arg(size.width()).arg(size.height()).toLatin1();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = colour(x, y);
            data.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    return data;
}

QByteArray solidPpm(QSize size, QRgb colour)
{
    return ppm(size, [colour](int, int) { return colour; });
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray pdfWithImages(const QList<QImage>& images)
{
    QList<QByteArray> objects;
    QByteArray kids;
    QByteArray xobjects;
    QByteArray content;
    const int firstImage = 4;
    for (int i = 0; i < images.size(); ++i) {
        xobjects += QStringLiteral("/Im%1 %2 0 R ").arg(i).arg(firstImage + i).toLatin1();
        content += QStringLiteral("q 50 0 0 50 %1 0 cm /Im%2 Do Q\n").arg(i * 60).arg(i).toLatin1();
    }
    objects << "<< /Type /Catalog /Pages 2 0 R >>"
            << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
            << QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 100] "
                              "/Resources << /XObject << %1>> >> /Contents %2 0 R >>")
                   .arg(QString::fromLatin1(xobjects))
                   .arg(firstImage + images.size())
                   .toLatin1();
    for (const QImage& image : images) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        QByteArray samples;
        for (int y = 0; y < rgb.height(); ++y)
            samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        objects << QStringLiteral("<< /Type /XObject /Subtype /Image /Width %1 /Height %2 "
                                  "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length %3 >>\n"
                                  "stream\n")
                           .arg(rgb.width())
                           .arg(rgb.height())
                           .arg(samples.size())
                           .toLatin1() +
                       samples + "\nendstream";
    }
    objects << QStringLiteral("<< /Length %1 >>\nstream\n").arg(content.size()).toLatin1() +
                   content + "endstream";

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

namespace {
QByteArray savedWithFreeImage(FIBITMAP* dib, FREE_IMAGE_FORMAT format)
{
    FreeImageBitmap owner(dib);
    FIMEMORY* memory = FreeImage_OpenMemory();
    QByteArray bytes;
    if (FreeImage_SaveToMemory(format, dib, memory, 0)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    FreeImage_CloseMemory(memory);
    return bytes;
}

} // namespace

// FreeImage keeps its rows bottom-up.
QByteArray paletteBmp(unsigned bpp, const QList<QRgb>& palette, const QList<int>& indices)
{
    FIBITMAP* dib = FreeImage_Allocate(2, 2, static_cast<int>(bpp));
    RGBQUAD* entries = FreeImage_GetPalette(dib);
    for (int i = 0; i < palette.size(); ++i) {
        entries[i].rgbRed = static_cast<BYTE>(qRed(palette[i]));
        entries[i].rgbGreen = static_cast<BYTE>(qGreen(palette[i]));
        entries[i].rgbBlue = static_cast<BYTE>(qBlue(palette[i]));
    }
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, static_cast<unsigned>(1 - y));
        const int left = indices[y * 2];
        const int right = indices[y * 2 + 1];
        if (bpp == 8) {
            row[0] = static_cast<BYTE>(left);
            row[1] = static_cast<BYTE>(right);
        } else {
            row[0] = static_cast<BYTE>(left << 4 | right);
        }
    }
    return savedWithFreeImage(dib, FIF_BMP);
}

QByteArray rgb565Bmp(const QList<quint16>& pixels)
{
    FIBITMAP* dib =
        FreeImage_Allocate(2, 2, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<quint16*>(FreeImage_GetScanLine(dib, unsigned(1 - y)));
        row[0] = pixels[y * 2];
        row[1] = pixels[y * 2 + 1];
    }
    return savedWithFreeImage(dib, FIF_BMP);
}

QByteArray rgbaPng(const QList<QRgb>& pixels)
{
    FIBITMAP* dib = FreeImage_Allocate(2, 2, 32);
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, unsigned(1 - y));
        for (int x = 0; x < 2; ++x) {
            const QRgb c = pixels[y * 2 + x];
            BYTE* p = row + x * 4;
            p[FI_RGBA_RED] = BYTE(qRed(c));
            p[FI_RGBA_GREEN] = BYTE(qGreen(c));
            p[FI_RGBA_BLUE] = BYTE(qBlue(c));
            p[FI_RGBA_ALPHA] = BYTE(qAlpha(c));
        }
    }
    return savedWithFreeImage(dib, FIF_PNG);
}

QByteArray rgba16Png(const QList<QList<quint16>>& pixels)
{
    FIBITMAP* dib = FreeImage_AllocateT(FIT_RGBA16, 2, 2);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(dib, unsigned(1 - y)));
        for (int x = 0; x < 2; ++x) {
            const QList<quint16>& c = pixels[y * 2 + x];
            row[x] = FIRGBA16{c[0], c[1], c[2], c[3]};
        }
    }
    return savedWithFreeImage(dib, FIF_PNG);
}

QByteArray netpbm16(const char* magic, int channels, const QList<quint16>& samples)
{
    QByteArray data = QByteArray(magic) + "\n2 2\n65535\n";
    Q_ASSERT(samples.size() == 4 * channels);
    for (quint16 sample : samples)
        data.append(char(sample >> 8)).append(char(sample & 0xff));
    return data;
}

// Little-endian float maps (negative scale). FreeImage takes the first row
// of the file for the top one.
QByteArray pfm(const char* magic, int channels, const QList<float>& samples)
{
    QByteArray data = QByteArray(magic) + "\n2 2\n-1.0\n";
    for (int y = 0; y < 2; ++y) {
        const auto* row = samples.constData() + y * 2 * channels;
        data.append(reinterpret_cast<const char*>(row), 2 * channels * sizeof(float));
    }
    return data;
}

} // namespace fixtures
