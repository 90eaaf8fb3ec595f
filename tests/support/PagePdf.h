#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <map>

namespace fixtures {

// Writes small, real PDF files whose every object the test states: pages
// with the content streams, resources and annotations it gives, images,
// soft masks and forms, with a correct cross-reference table. Where
// PdfFixture lays its images out by itself, this one draws what the test
// writes, so that a test knows exactly where each image is drawn.
class PagePdf
{
public:
    enum class Colours
    {
        Gray8, // 8 bit DeviceGray: the pixel's grey (qGray)
        Rgb8,  // 8 bit DeviceRGB: the pixel's red, green and blue
        Gray1, // 1 bit DeviceGray: a pixel whose grey is 128 or more is 1 (white)
    };

    // Object 1 is the catalog and 2 the page tree; what is added gets 3
    // onwards, in the order added, whatever it refers to: a test may add
    // an image first and then the page that draws it, or take a number
    // before its object is known (reserve, then setObject; a number
    // reserved and never set is written as a null object).
    int addObject(const QByteArray& body);
    int reserve();
    void setObject(int number, const QByteArray& body);

    // "<< entries /Length n >> stream … endstream", the data as given.
    int addStream(const QByteArray& dictionaryEntries, const QByteArray& data);
    static QByteArray stream(const QByteArray& dictionaryEntries, const QByteArray& data);

    // An image XObject of the picture's samples, uncompressed: /Type
    // /XObject /Subtype /Image /Width /Height /BitsPerComponent, then
    // /ColorSpace (that of `colours`, or the override's text, e.g.
    // "[/ICCBased 6 0 R]"), then `extraEntries` (e.g. "/SMask 7 0 R").
    // A stencil ("/ImageMask true" among the extra entries) gets no
    // /ColorSpace, as a stencil has none.
    int addImage(const QImage& picture, Colours colours, const QByteArray& extraEntries = {},
                 const QByteArray& colourSpaceOverride = {});
    // A soft mask: 8-bit DeviceGray samples of the mask's grey, then the
    // extra entries (e.g. "/Matte [0 0 0]").
    int addSoftMask(const QImage& mask, const QByteArray& extraEntries = {});
    // A form XObject with its /BBox, /Matrix (none when empty), /Resources
    // (none when empty) and content.
    int addForm(const QByteArray& content, const QByteArray& resources, const QByteArray& bbox,
                const QByteArray& matrix = {});
    // The text of such a form, for a reserved number (a form that draws
    // itself names its own number in its resources).
    static QByteArray form(const QByteArray& content, const QByteArray& resources,
                           const QByteArray& bbox, const QByteArray& matrix = {});

    // A page with its content stream, its /Resources (none when empty), a
    // /MediaBox in points (none when the size is empty, for one inherited
    // from the page tree) and extra entries (e.g. "/Rotate 90", "/Annots
    // [9 0 R]"). Returns the page's object number; pages are in the order
    // added.
    int addPage(const QByteArray& content, const QByteArray& resources,
                QSizeF mediaBox = QSizeF(200, 200), const QByteArray& extraEntries = {});
    // A page whose /Contents is the test's own text ("[5 0 R 6 0 R]", a
    // reference to a stream added with addStream, or a broken value).
    int addPageWithContents(const QByteArray& contents, const QByteArray& resources,
                            QSizeF mediaBox = QSizeF(200, 200),
                            const QByteArray& extraEntries = {});
    // Entries on the page tree node itself, which its pages inherit
    // (e.g. "/Rotate 90", "/MediaBox [0 0 300 400]").
    void setPageTreeEntries(const QByteArray& entries);

    QByteArray bytes() const;
    bool writeTo(const QString& path) const;

    // The samples as the PDF stores them for `colours`, rows top to bottom,
    // each row of 1-bit samples padded to a whole byte.
    static QByteArray samples(const QImage& picture, Colours colours);
    // An inline image for a content stream: "BI /W w /H h /BPC b /CS /RGB
    // ID <samples> EI", with /G for grey and no /CS for a stencil ("/IM
    // true" among the extra entries).
    static QByteArray inlineImage(const QImage& picture, Colours colours,
                                  const QByteArray& extraEntries = {});

private:
    QByteArray pageObject(const QByteArray& contents, const QByteArray& resources, QSizeF mediaBox,
                          const QByteArray& extraEntries) const;

    std::map<int, QByteArray> m_objects; // by object number, from 3
    int m_next = 3;
    QList<int> m_pages;
    QByteArray m_treeEntries;
};

} // namespace fixtures
