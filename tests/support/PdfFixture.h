#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace fixtures {

// Writes small, real PDF files: a number of pages, each drawing the image
// XObjects placed on it, with a correct cross-reference table, so that any
// PDF reader takes them without repairing anything.
class PdfFixture
{
public:
    enum class ColorSpace
    {
        Gray1, // 1 bit DeviceGray: a pixel whose grey is 128 or more is white
        Gray8, // 8 bit DeviceGray: the pixel's grey (qGray)
        Rgb8,  // 8 bit DeviceRGB: the pixel's red, green and blue
    };
    enum class Encoding
    {
        Raw,
        Flate,
        Dct, // a JPEG stream given as it is (addJpeg)
    };

    explicit PdfFixture(int pageCount = 5);

    // Places a picture on a page (1-based); images are numbered in the order
    // of pages, then in the order they were added.
    void addImage(int page, const QImage& picture, ColorSpace colorSpace,
                  Encoding encoding = Encoding::Raw);

    // Places a JPEG stream on a page as a DCTDecode image of its size, in
    // DeviceGray, DeviceRGB or DeviceCMYK as the JPEG has one, three or four
    // components.
    void addJpeg(int page, const QByteArray& jpeg, QSize size, int components);

    // The document's title and keywords, in its information dictionary; as
    // literal strings, their parentheses and backslashes escaped.
    void setInfo(const QByteArray& title, const QByteArray& keywords);

    QByteArray bytes() const;
    bool writeTo(const QString& path) const;
    // Writes a copy of the PDF at `plain` locked with a user password, with
    // AES-256, by qpdf (installed by scripts/deps.sh).
    static bool lock(const QString& plain, const QString& locked, const QString& password);

    // The picture as a reader of the PDF sees it: black and white for
    // Gray1, grey for Gray8, unchanged for Rgb8.
    static QImage asStored(const QImage& picture, ColorSpace colorSpace);
    static QByteArray samples(const QImage& picture, ColorSpace colorSpace);

private:
    struct Image
    {
        int page;
        QImage picture;
        ColorSpace colorSpace;
        Encoding encoding;
        QByteArray encoded; // the stream of a Dct image
        int components = 0; // of a Dct image
    };

    int m_pageCount;
    QList<Image> m_images;
    QByteArray m_title;
    QByteArray m_keywords;
};

} // namespace fixtures
