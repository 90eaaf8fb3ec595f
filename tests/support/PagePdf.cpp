/*
 * Builds a PDF from object bodies given as text. The add functions store a body under the next
 * number and return that number, which the caller puts into later bodies as a reference. Pages are
 * also listed in m_pages, from which bytes() makes the page tree; it then writes the objects in
 * number order, noting offsets for the cross-reference table. The content is not checked, so a
 * test can write broken values on purpose.
 */
#include "PagePdf.h"

#include "PdfFixture.h"

#include <QFile>

namespace fixtures {

namespace {
QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// PdfFixture already writes the samples of these three layouts; its
// readers' tests check them against pdfimages.
PdfFixture::ColorSpace layout(PagePdf::Colours colours)
{
    switch (colours) {
    case PagePdf::Colours::Gray8:
        return PdfFixture::ColorSpace::Gray8;
    case PagePdf::Colours::Rgb8:
        return PdfFixture::ColorSpace::Rgb8;
    case PagePdf::Colours::Gray1:
        break;
    }
    return PdfFixture::ColorSpace::Gray1;
}

int bitsPerComponent(PagePdf::Colours colours)
{
    return colours == PagePdf::Colours::Gray1 ? 1 : 8;
}

// Puts the separating space in front of optional entries, and adds nothing when there are none.
QByteArray spaced(const QByteArray& entries)
{
    return entries.isEmpty() ? QByteArray() : " " + entries;
}
} // namespace

int PagePdf::addObject(const QByteArray& body)
{
    const int number = reserve();
    setObject(number, body);
    return number;
}

int PagePdf::reserve()
{
    const int number = m_next++;
    // The empty body holds the place in the map, so the numbers stay without gaps even if
    // setObject() is not called for this one.
    m_objects[number] = QByteArray();
    return number;
}

void PagePdf::setObject(int number, const QByteArray& body)
{
    // Numbers 1 and 2 are out of bounds because bytes() fills them itself, and a number has to
    // come from reserve() or addObject() first.
    Q_ASSERT(number >= 3 && number < m_next);
    m_objects[number] = body;
}

QByteArray PagePdf::stream(const QByteArray& dictionaryEntries, const QByteArray& data)
{
    // /Length counts the data alone; the line break before endstream is not part of it. Entries
    // passed in should therefore not bring a /Length of their own.
    return "<<" + spaced(dictionaryEntries) + " /Length " + number(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

int PagePdf::addStream(const QByteArray& dictionaryEntries, const QByteArray& data)
{
    return addObject(stream(dictionaryEntries, data));
}

int PagePdf::addImage(const QImage& picture, Colours colours, const QByteArray& extraEntries,
                      const QByteArray& colourSpaceOverride)
{
    QByteArray entries = "/Type /XObject /Subtype /Image /Width " + number(picture.width()) +
                         " /Height " + number(picture.height()) + " /BitsPerComponent " +
                         number(bitsPerComponent(colours));
    // This is a plain text match, so the entry has to be spelt with exactly one space to be taken
    // for a stencil.
    if (!extraEntries.contains("/ImageMask true")) {
        // The override changes what the dictionary declares, not the samples, which still follow
        // `colours`. For Rgb8 it should name a space of three components, or the data will not fit
        // the declared size.
        const QByteArray space = !colourSpaceOverride.isEmpty() ? colourSpaceOverride
                                 : colours == Colours::Rgb8     ? QByteArray("/DeviceRGB")
                                                                : QByteArray("/DeviceGray");
        entries += " /ColorSpace " + space;
    }
    return addStream(entries + spaced(extraEntries), samples(picture, colours));
}

int PagePdf::addSoftMask(const QImage& mask, const QByteArray& extraEntries)
{
    // Takes the grey of the mask's pixels, not their alpha: 255 leaves the image opaque at that
    // spot and 0 hides it.
    return addStream("/Type /XObject /Subtype /Image /Width " + number(mask.width()) + " /Height " +
                         number(mask.height()) + " /BitsPerComponent 8 /ColorSpace /DeviceGray" +
                         spaced(extraEntries),
                     samples(mask, Colours::Gray8));
}

QByteArray PagePdf::form(const QByteArray& content, const QByteArray& resources,
                         const QByteArray& bbox, const QByteArray& matrix)
{
    QByteArray entries = "/Type /XObject /Subtype /Form /BBox " + bbox;
    if (!matrix.isEmpty())
        entries += " /Matrix " + matrix;
    if (!resources.isEmpty())
        entries += " /Resources " + resources;
    return stream(entries, content);
}

int PagePdf::addForm(const QByteArray& content, const QByteArray& resources, const QByteArray& bbox,
                     const QByteArray& matrix)
{
    return addObject(form(content, resources, bbox, matrix));
}

QByteArray PagePdf::pageObject(const QByteArray& contents, const QByteArray& resources,
                               QSizeF mediaBox, const QByteArray& extraEntries) const
{
    QByteArray page = "<< /Type /Page /Parent 2 0 R";
    // QSizeF::isEmpty() is true as soon as one side is zero or less. The sides are rounded to
    // whole points, so 595.3 is written as 595.
    if (!mediaBox.isEmpty())
        page += " /MediaBox [0 0 " + number(qRound64(mediaBox.width())) + " " +
                number(qRound64(mediaBox.height())) + "]";
    if (!resources.isEmpty())
        page += " /Resources " + resources;
    return page + " /Contents " + contents + spaced(extraEntries) + " >>";
}

int PagePdf::addPage(const QByteArray& content, const QByteArray& resources, QSizeF mediaBox,
                     const QByteArray& extraEntries)
{
    // The content stream takes its number before the page does: on a new document the first page
    // has stream 3 and is itself object 4, and 4 is returned.
    const int contents = addStream({}, content);
    return addPageWithContents(number(contents) + " 0 R", resources, mediaBox, extraEntries);
}

int PagePdf::addPageWithContents(const QByteArray& contents, const QByteArray& resources,
                                 QSizeF mediaBox, const QByteArray& extraEntries)
{
    const int page = addObject(pageObject(contents, resources, mediaBox, extraEntries));
    // Being in this list is what makes an object a page of the document; a page dictionary added
    // through addObject() would not be among the /Kids.
    m_pages.append(page);
    return page;
}

void PagePdf::setPageTreeEntries(const QByteArray& entries)
{
    m_treeEntries = entries;
}

QByteArray PagePdf::bytes() const
{
    QByteArray kids;
    for (const int page : m_pages)
        kids += number(page) + " 0 R ";
    // Works on a copy, so the method stays const and can be called again after more objects are
    // added.
    std::map<int, QByteArray> objects = m_objects;
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Pages /Kids [ " + kids + "] /Count " + number(m_pages.size()) +
                 spaced(m_treeEntries) + " >>";

    // The second line is a comment of bytes above 127, the usual PDF sign to other programs that
    // the file holds binary data.
    QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qint64> offsets;
    for (const auto& [objectNumber, body] : objects) {
        // The table below is one section without object numbers, so its n-th entry has to be
        // object n. The map iterates in ascending order, and reserve() leaves no gaps.
        Q_ASSERT(objectNumber == offsets.size() + 1);
        offsets.append(pdf.size());
        pdf += number(objectNumber) + " 0 obj\n" + (body.isEmpty() ? QByteArray("null") : body) +
               "\nendobj\n";
    }
    const qint64 xrefOffset = pdf.size();
    // The count includes the free entry 0: with objects 1 to 4 both this line and /Size say 5.
    pdf += "xref\n0 " + number(offsets.size() + 1) + "\n";
    // Every entry is exactly 20 bytes, its end of line included.
    pdf += "0000000000 65535 f \n";
    // Offsets are padded to ten digits. The header takes 9 + 6 bytes, so object 1 starts at 15 and
    // its entry begins with 0000000015.
    for (const qint64 offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           number(xrefOffset) + "\n%%EOF\n";
    return pdf;
}

bool PagePdf::writeTo(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray pdf = bytes();
    return file.write(pdf) == pdf.size();
}

QByteArray PagePdf::samples(const QImage& picture, Colours colours)
{
    return PdfFixture::samples(picture, layout(colours));
}

QByteArray PagePdf::inlineImage(const QImage& picture, Colours colours,
                                const QByteArray& extraEntries)
{
    // Inline images use the short key names, and carry no length. One space follows ID, and the
    // samples start right after it.
    QByteArray entries = "/W " + number(picture.width()) + " /H " + number(picture.height()) +
                         " /BPC " + number(bitsPerComponent(colours));
    if (!extraEntries.contains("/IM true"))
        entries += colours == Colours::Rgb8 ? " /CS /RGB" : " /CS /G";
    return "BI " + entries + spaced(extraEntries) + " ID " + samples(picture, colours) + "\nEI";
}

} // namespace fixtures
