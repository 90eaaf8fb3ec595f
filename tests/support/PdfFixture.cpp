/*
 * Lays out pictures on a given number of pages and writes the result as a PDF. addImage() and
 * addJpeg() merely queue entries; bytes() sorts them by page, works out the object numbers in
 * advance, and then appends the objects in just that order. samples() produces the stored pixel
 * data and asStored() the picture that data stands for, so a test can compare what it extracts.
 * lock() works on files already written and hands the encryption to qpdf.
 */
#include "PdfFixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace fixtures {

namespace {
QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

QByteArray stream(const QByteArray& dictionaryEntries, const QByteArray& data)
{
    return "<< " + dictionaryEntries + " /Length " + number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

const char* colorSpaceName(PdfFixture::ColorSpace colorSpace)
{
    return colorSpace == PdfFixture::ColorSpace::Rgb8 ? "/DeviceRGB" : "/DeviceGray";
}

const char* dctColorSpaceName(int components)
{
    // Goes by the number of JPEG components; addJpeg() admits 1, 3 and 4, so the last case stands
    // for 3.
    return components == 1 ? "/DeviceGray" : components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
}

int bitsPerComponent(PdfFixture::ColorSpace colorSpace)
{
    return colorSpace == PdfFixture::ColorSpace::Gray1 ? 1 : 8;
}

QByteArray flate(const QByteArray& data)
{
    // qCompress puts the uncompressed size, 4 bytes big-endian, before the
    // zlib stream; FlateDecode wants the zlib stream alone.
    return qCompress(data, 9).mid(4);
}
} // namespace

PdfFixture::PdfFixture(int pageCount) : m_pageCount(pageCount) {}

void PdfFixture::addImage(int page, const QImage& picture, ColorSpace colorSpace, Encoding encoding)
{
    // Pages count from 1 here, as in the comparison in bytes().
    Q_ASSERT(page >= 1 && page <= m_pageCount);
    m_images.append({page, picture, colorSpace, encoding, {}, 0});
}

void PdfFixture::addJpeg(int page, const QByteArray& jpeg, QSize size, int components)
{
    Q_ASSERT(page >= 1 && page <= m_pageCount);
    Q_ASSERT(components == 1 || components == 3 || components == 4);
    // The QImage just carries the width and height; its pixels are left uninitialised and are not
    // read, since a Dct entry writes the JPEG bytes as they are. Rgb8 serves to give 8 bits per
    // component, while the colour space comes from `components`. The size has to be that of the
    // JPEG itself.
    m_images.append({page, QImage(size, QImage::Format_RGB32), ColorSpace::Rgb8, Encoding::Dct,
                     jpeg, components});
}

// Applies the same grey formula and threshold as samples(), so the two have to change together.
// The result is Format_RGB32 for all three layouts, and alpha is dropped.
QImage PdfFixture::asStored(const QImage& picture, ColorSpace colorSpace)
{
    QImage stored(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const int grey = qGray(pixel);
            switch (colorSpace) {
            case ColorSpace::Gray1:
                // qGray() weights the channels 11, 16 and 5 out of 32: pure red gives 255 * 11 /
                // 32 = 87, which is below 128 and so becomes black.
                stored.setPixel(x, y, grey >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
                break;
            case ColorSpace::Gray8:
                stored.setPixel(x, y, qRgb(grey, grey, grey));
                break;
            case ColorSpace::Rgb8:
                stored.setPixel(x, y, qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)));
                break;
            }
        }
    }
    return stored;
}

// Rows run from top to bottom without any header. A picture of 10 by 2 pixels takes 4 bytes as
// Gray1, 20 as Gray8 and 60 as Rgb8.
QByteArray PdfFixture::samples(const QImage& picture, ColorSpace colorSpace)
{
    QByteArray data;
    for (int y = 0; y < picture.height(); ++y) {
        if (colorSpace == ColorSpace::Gray1) {
            // Rows start on a byte boundary; the first pixel is the high bit.
            QByteArray row((picture.width() + 7) / 8, '\0');
            for (int x = 0; x < picture.width(); ++x) {
                // A set bit is white in DeviceGray. Pixel 9 of a row lands in byte 1 under the
                // mask 0x80 >> 1 = 0x40.
                if (qGray(picture.pixel(x, y)) >= 128)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
            data += row;
            continue;
        }
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (colorSpace == ColorSpace::Gray8) {
                data += char(qGray(pixel));
            } else {
                data += char(qRed(pixel));
                data += char(qGreen(pixel));
                data += char(qBlue(pixel));
            }
        }
    }
    return data;
}

void PdfFixture::setInfo(const QByteArray& title, const QByteArray& keywords)
{
    m_title = title;
    m_keywords = keywords;
}

namespace {
QByteArray literal(QByteArray text)
{
    // Backslashes are doubled first; done last, that step would also double the ones just put
    // before the brackets. "a(b" becomes "a\(b".
    text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + text + ')';
}
} // namespace

QByteArray PdfFixture::bytes() const
{
    // Object numbers: 1 the catalog, 2 the page tree, then the pages, then
    // their content streams, then the images in page order.
    QList<Image> images = m_images;
    // The stable sort keeps images of one page in the order they were added. From here on an
    // image's index in this list gives both its resource name and its object number.
    std::stable_sort(images.begin(), images.end(),
                     [](const Image& a, const Image& b) { return a.page < b.page; });
    // With two pages, the pages are objects 3 and 4, their contents 5 and 6, and the images start
    // at 7. A page can thus refer to objects that are not built yet.
    const int firstPage = 3;
    const int firstContent = firstPage + m_pageCount;
    const int firstImage = firstContent + m_pageCount;

    QList<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int page = 0; page < m_pageCount; ++page)
        kids += number(firstPage + page) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [ " + kids + "] /Count " + number(m_pageCount) + " >>");

    // Content streams are collected apart because the page objects all have to come before them in
    // the numbering.
    QList<QByteArray> contents;
    for (int page = 1; page <= m_pageCount; ++page) {
        QByteArray xobjects;
        QByteArray content;
        int y = 0;
        for (int i = 0; i < images.size(); ++i) {
            if (images[i].page != page)
                continue;
            // The index runs over the whole document, so the first image on page 2 may well be
            // /Im3; names stay unique across pages.
            const QByteArray name = "/Im" + number(i);
            xobjects += name + " " + number(firstImage + i) + " 0 R ";
            const QImage& picture = images[i].picture;
            // An image is drawn into the unit square, so the matrix scales it to one point per
            // pixel and moves it up to y.
            content += "q " + number(picture.width()) + " 0 0 " + number(picture.height()) + " 0 " +
                       number(y) + " cm " + name + " Do Q\n";
            // Images are stacked from the bottom edge upwards with a gap of 2 points: after
            // heights of 30 and 40 the next one starts at 32 + 42 = 74. Nothing is scaled to fit
            // the page.
            y += picture.height() + 2;
        }
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                       "/XObject << " +
                       xobjects + ">> >> /Contents " + number(firstContent + page - 1) + " 0 R >>");
        contents.append(stream(QByteArray(), content));
    }
    objects += contents;

    // Has to follow the sorted list without skipping an entry, as the pages already refer to
    // firstImage + i.
    for (const Image& image : images) {
        QByteArray entries = "/Type /XObject /Subtype /Image /Width " +
                             number(image.picture.width()) + " /Height " +
                             number(image.picture.height()) + " /ColorSpace " +
                             (image.encoding == Encoding::Dct ? dctColorSpaceName(image.components)
                                                              : colorSpaceName(image.colorSpace)) +
                             " /BitsPerComponent " + number(bitsPerComponent(image.colorSpace));
        QByteArray data;
        if (image.encoding == Encoding::Dct) {
            entries += " /Filter /DCTDecode";
            data = image.encoded;
        } else {
            data = samples(image.picture, image.colorSpace);
        }
        // The remaining encoding adds no /Filter and leaves the samples as they are.
        if (image.encoding == Encoding::Flate) {
            entries += " /Filter /FlateDecode";
            data = flate(data);
        }
        objects.append(stream(entries, data));
    }

    QByteArray info;
    // One non-empty text is enough for the dictionary to be written; the other then appears as an
    // empty string.
    if (!m_title.isEmpty() || !m_keywords.isEmpty()) {
        objects.append("<< /Title " + literal(m_title) + " /Keywords " + literal(m_keywords) +
                       " >>");
        // An object's number is its position plus one, so right after the append the list's size
        // is the number of this object. It comes last so that it does not shift the image numbers.
        info = " /Info " + number(objects.size()) + " 0 R";
    }

    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qint64> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        // Offsets count from the first byte of the file, so the header has to be in place before
        // the first one is taken.
        pdf += number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qint64 xrefOffset = pdf.size();
    pdf += "xref\n0 " + number(objects.size() + 1) + "\n";
    // Every entry is exactly 20 bytes, its end of line included.
    pdf += "0000000000 65535 f \n";
    for (const qint64 offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + number(objects.size() + 1) + " /Root 1 0 R" + info +
           " >>\nstartxref\n" + number(xrefOffset) + "\n%%EOF\n";
    return pdf;
}

bool PdfFixture::writeTo(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray pdf = bytes();
    return file.write(pdf) == pdf.size();
}

bool PdfFixture::lock(const QString& plain, const QString& locked, const QString& password)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return false;
    // Waits for qpdf to end. The arguments are the user password, the owner password and the key
    // length in bits, then "--" to close the encryption options, then input and output. Any exit
    // code but 0 gives false, as does a missing qpdf above, so the caller cannot tell the two
    // apart.
    return QProcess::execute(qpdf,
                             {QStringLiteral("--encrypt"), password, QStringLiteral("owner pass"),
                              QStringLiteral("256"), QStringLiteral("--"), plain, locked}) == 0;
}

} // namespace fixtures
