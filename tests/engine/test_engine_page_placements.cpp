/*
 * Builds small PDFs from hand-written operators, runs PagePlacements::walk over them and compares
 * the images it reports with the expected ones. Most tables hold closures that write the pages
 * into a PagePdf and return the expected list, because object numbers are known only once the
 * objects have been added. The test functions run such a closure first, then hand the bytes to
 * walkWritten, which saves them to a temporary file and walks that. The differences overloads turn
 * a mismatch into text, and an empty text means a match. The last test checks the walk against the
 * listing of poppler's pdfimages instead of against numbers written here.
 */
#include "engine/PagePlacements.h"
#include "support/PagePdf.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>

using fixtures::PagePdf;
using Matrix = std::array<double, 6>;

namespace {
// An image drawn: its object (0 inline) and the matrix it is drawn with.
struct Drawn
{
    int object = 0;
    // The six numbers a b c d e f in PDF order: a point (x, y) goes to (a*x + c*y + e, b*x + d*y +
    // f). The default is the identity, which is what an image drawn without any cm gets.
    Matrix matrix{1, 0, 0, 1, 0, 0};
};
// Writes a PDF's pages and gives what its first page draws.
using Drawing = std::function<QList<Drawn>(PagePdf&)>;
// Writes a PDF's pages and gives how its first page's images are described.
using Describing = std::function<QList<ImagePlacement>(PagePdf&)>;
// Writes a PDF's pages (drawing whatever they like).
using Writing = std::function<void(PagePdf&)>;
} // namespace

// Lets the table columns and QFETCH carry these types in a QVariant. The macro has to stand at
// global scope, which is why the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Drawing)
Q_DECLARE_METATYPE(Describing)
Q_DECLARE_METATYPE(Writing)
Q_DECLARE_METATYPE(std::optional<QString>)
using OptionalRgb = std::optional<std::array<double, 3>>;
// The macro takes one argument, and the comma inside std::array<double, 3> would split it, so the
// type goes in through an alias.
Q_DECLARE_METATYPE(OptionalRgb)

namespace {
// The tests use the result twice: for its samples when an image is added to the PDF, and for its
// width and height when the expected placement is described.
QImage picture(int width, int height)
{
    return fixtures::picture(fixtures::Variant::Plaid, QSize(width, height), 0);
}

// An indirect reference with generation 0: ref(12) gives "12 0 R". It fits because the PDFs
// written here use generation 0 throughout their references.
QByteArray ref(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// "<< /XObject << /Im1 3 0 R ... >> >>"
QByteArray xobjects(const QList<QPair<QByteArray, int>>& named)
{
    // Each entry brings its own leading space, so an empty list still gives a valid dictionary,
    // "<< /XObject << >> >>". stencilFill relies on the text ending in ">>" when it inserts
    // further entries.
    QByteArray entries;
    for (const auto& [name, object] : named)
        entries += " /" + name + " " + ref(object);
    return "<< /XObject <<" + entries + " >> >>";
}

QByteArray flate(const QByteArray& data)
{
    // qCompress puts the uncompressed size, 4 bytes big-endian, before the
    // zlib stream; FlateDecode wants the zlib stream alone.
    return qCompress(data, 9).mid(4);
}

// The tolerance is absolute and absorbs the rounding of multiplied matrices, such as 0.2 * 3
// against 0.6. A NaN makes the comparison false, so it shows up as a difference.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

QString text(const Matrix& m)
{
    return QStringLiteral("[%1 %2 %3 %4 %5 %6]")
        .arg(m[0])
        .arg(m[1])
        .arg(m[2])
        .arg(m[3])
        .arg(m[4])
        .arg(m[5]);
}

// Gives the object number and the matrix of each image, for example "3 [40 0 0 30 10 20]". These
// are the two things a Drawn states, so both sides of a failure message read alike.
QString text(const QList<ImagePlacement>& images)
{
    QStringList drawn;
    for (const ImagePlacement& image : images)
        drawn << QStringLiteral("%1 %2").arg(image.objectNumber).arg(text(image.matrix));
    return drawn.join(QStringLiteral(", "));
}

bool sameMatrix(const Matrix& a, const Matrix& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (!near(a[i], b[i]))
            return false;
    }
    return true;
}

// What differs between the images drawn and those expected; empty when
// nothing does.
QString differences(const QList<ImagePlacement>& actual, const QList<Drawn>& expected)
{
    // The sizes are compared first and `same` is part of the loop condition, so expected[i] is
    // never read past its end when the walk found more images than expected. Position i must match
    // position i: the order of drawing is part of the result.
    bool same = actual.size() == expected.size();
    for (int i = 0; same && i < actual.size(); ++i)
        same = actual[i].objectNumber == expected[i].object &&
               sameMatrix(actual[i].matrix, expected[i].matrix);
    if (same)
        return {};
    // Both lists are printed whole and not just the first mismatch, because a missing or swapped
    // image is easiest to see in the full order.
    QStringList wanted;
    for (const Drawn& drawn : expected)
        wanted << QStringLiteral("%1 %2").arg(drawn.object).arg(text(drawn.matrix));
    return QStringLiteral("drawn: %1\nexpected: %2").arg(text(actual), wanted.join(", "));
}

// Serves both the matte, a vector of any length, and the fill, an array of three. An absent value
// reads "none", while a value that is present but has no numbers reads as an empty text.
template <typename T> QString optionalText(const std::optional<T>& values)
{
    if (!values)
        return QStringLiteral("none");
    QStringList parts;
    for (const double value : *values)
        parts << QString::number(value);
    return parts.join(' ');
}

// An absent list equals only another absent list, not an empty one: a soft mask without a matte
// must stay distinct from a matte without numbers.
bool sameValues(const std::optional<std::vector<double>>& a,
                const std::optional<std::vector<double>>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both are known to agree on presence here, so testing `a` alone is enough before either is
    // dereferenced.
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i) {
        if (!near((*a)[i], (*b)[i]))
            return false;
    }
    return true;
}

// An absent colour means that the fill is unknown. It must not compare equal to black, which is a
// known colour and the one that a page starts with.
bool sameColour(const std::optional<std::array<double, 3>>& a,
                const std::optional<std::array<double, 3>>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (near((*a)[0], (*b)[0]) && near((*a)[1], (*b)[1]) && near((*a)[2], (*b)[2]));
}

QString differences(const ImagePlacement& a, const ImagePlacement& e)
{
    // Collects every field that differs instead of stopping at the first, so one run shows the
    // whole mismatch; an empty result means that all compared fields agree.
    QStringList wrong;
    if (a.objectNumber != e.objectNumber || a.generation != e.generation)
        wrong << QStringLiteral("object %1 %2, not %3 %4")
                     .arg(a.objectNumber)
                     .arg(a.generation)
                     .arg(e.objectNumber)
                     .arg(e.generation);
    if (!sameMatrix(a.matrix, e.matrix))
        wrong << QStringLiteral("matrix %1, not %2").arg(text(a.matrix), text(e.matrix));
    if (a.width != e.width || a.height != e.height)
        wrong << QStringLiteral("size %1 x %2, not %3 x %4")
                     .arg(a.width)
                     .arg(a.height)
                     .arg(e.width)
                     .arg(e.height);
    if (a.stencil != e.stencil)
        wrong << QStringLiteral("stencil %1, not %2").arg(a.stencil).arg(e.stencil);
    if (!sameColour(a.fillRgb, e.fillRgb))
        wrong << QStringLiteral("fill %1, not %2")
                     .arg(optionalText(a.fillRgb), optionalText(e.fillRgb));
    // The profiles are compared byte for byte but reported by size only, so two different profiles
    // of equal length give a message with the same number twice.
    if (a.iccProfile != e.iccProfile || a.iccComponents != e.iccComponents)
        wrong << QStringLiteral("ICC profile of %1 bytes and %2 components, not %3 and %4")
                     .arg(a.iccProfile.size())
                     .arg(a.iccComponents)
                     .arg(e.iccProfile.size())
                     .arg(e.iccComponents);
    if (!sameValues(a.matte, e.matte))
        wrong
            << QStringLiteral("matte %1, not %2").arg(optionalText(a.matte), optionalText(e.matte));
    // As with the profile, the values are compared and only their number is printed.
    if (a.colourKey != e.colourKey)
        wrong << QStringLiteral("colour key of %1 values, not %2")
                     .arg(a.colourKey.size())
                     .arg(e.colourKey.size());
    if (a.bitsPerComponent != e.bitsPerComponent)
        wrong << QStringLiteral("%1 bits, not %2").arg(a.bitsPerComponent).arg(e.bitsPerComponent);
    if (a.colourSpaceName != e.colourSpaceName)
        wrong << QStringLiteral("colour space %1, not %2")
                     .arg(QString::fromLatin1(a.colourSpaceName),
                          QString::fromLatin1(e.colourSpaceName));
    return wrong.join(QStringLiteral("; "));
}

// The defaults walk the whole document: a last page of 0 stands for the end of the file, as the
// rows of pageRange show.
Expected<QList<PagePlacementList>> walkWritten(const QByteArray& pdf, int firstPage = 1,
                                               int lastPage = 0,
                                               const std::optional<QString>& password = {})
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("walked.pdf")));
    // A problem with writing comes back as the same kind of Failure that the walk gives, so the
    // callers' QVERIFY2 prints it. A test that expects a failure must not go through here, since
    // it could take this one for the walk's refusal; unreadablePdf and lockedPdf call walk
    // themselves.
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return Failure{QStringLiteral("the test could not write its PDF")};
    // Flushes the buffered bytes before the walk opens the file by name. The folder is deleted
    // when `dir` goes out of scope, which is after walk has returned.
    file.close();
    return PagePlacements::walk(file.fileName(), password, firstPage, lastPage);
}

// A plain image as the walk describes it, drawn with `matrix`.
ImagePlacement described(int object, const QImage& picture, int bits, const QByteArray& space,
                         const Matrix& matrix = {1, 0, 0, 1, 0, 0})
{
    // What is not set here keeps ImagePlacement's defaults, which stand for an image without
    // profile, matte, colour key or stencil. Tests that expect one of these set it on the returned
    // copy.
    ImagePlacement placement;
    placement.objectNumber = object;
    placement.matrix = matrix;
    placement.width = picture.width();
    placement.height = picture.height();
    placement.bitsPerComponent = bits;
    placement.colourSpaceName = space;
    return placement;
}

// An image mask has one bit per sample and no colour space of its own, hence the 1 and the empty
// name. It takes its colour from the fill in force when it is drawn; an empty `fill` means that
// the walk cannot tell that colour.
ImagePlacement stencil(int object, const QImage& picture, std::optional<std::array<double, 3>> fill)
{
    ImagePlacement placement = described(object, picture, 1, {});
    placement.stencil = true;
    placement.fillRgb = fill;
    return placement;
}

using Rgb = std::array<double, 3>;
} // namespace

// Where the walk finds a page's images drawn, checked on PDFs whose every
// operator the test writes.
class TestEnginePagePlacements : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name and runs a function once for each row that its _data
    // partner adds. agreesWithPdfimages has no partner and runs once. Renaming one of a pair
    // without the other would leave the test without its rows.
    void drawingOrderAndMatrices_data();
    void drawingOrderAndMatrices();
    void pageRotationAndBox_data();
    void pageRotationAndBox();
    void imageDescriptions_data();
    void imageDescriptions();
    void stencilFill_data();
    void stencilFill();
    void brokenContent_data();
    void brokenContent();
    void formsDrawnOverAndOverEnd_data();
    void formsDrawnOverAndOverEnd();
    void formsNestedDeeplyEnd_data();
    void formsNestedDeeplyEnd();
    void pageRange_data();
    void pageRange();
    void lockedPdf_data();
    void lockedPdf();
    void unreadablePdf_data();
    void unreadablePdf();
    void agreesWithPdfimages();
};

void TestEnginePagePlacements::drawingOrderAndMatrices_data()
{
    // The closures run after this function has returned, so they capture `small` by value. QImage
    // shares its pixels between copies, so this costs little.
    QTest::addColumn<Drawing>("drawing");
    const QImage small = picture(4, 3);

    QTest::newRow("scaled and moved") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("q 40 0 0 30 10 20 cm /Im1 Do Q", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {40, 0, 0, 30, 10, 20}}};
    });
    // Moved, then scaled: the scale applies inside the moved space.
    QTest::newRow("cm multiplies in front") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("2 0 0 2 0 0 cm 1 0 0 1 10 5 cm 20 0 0 10 0 0 cm /Im1 Do",
                    xobjects({{"Im1", image}}));
        // The move by (10, 5) happens in doubled space and lands at (20, 10); the size 20 x 10
        // becomes 40 x 20. Multiplied on the other side, the later scale would stretch the move as
        // well and give (200, 50).
        return QList<Drawn>{{image, {40, 0, 0, 20, 20, 10}}};
    });
    QTest::newRow("turned by cm") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("0 1 -1 0 100 0 cm 10 0 0 20 0 0 cm /Im1 Do", xobjects({{"Im1", image}}));
        // The scale's x axis (10, 0) is turned to (0, 10) and its y axis (0, 20) to (-20, 0),
        // while the origin stays at (100, 0).
        return QList<Drawn>{{image, {0, 10, -20, 0, 100, 0}}};
    });
    QTest::newRow("q and Q nested") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("q 2 0 0 2 0 0 cm q 1 0 0 1 10 5 cm /Im1 Do Q /Im1 Do Q /Im1 Do",
                    xobjects({{"Im1", image}}));
        // The same image is drawn at each level on the way out, so each Q has to bring back
        // exactly the matrix saved by its own q.
        return QList<Drawn>{{image, {2, 0, 0, 2, 20, 10}},
                            {image, {2, 0, 0, 2, 0, 0}},
                            {image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("a Q too many") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // With nothing saved, Q must leave the state alone and not end the walk: the cm and the
        // image after it still count.
        pdf.addPage("Q Q 10 0 0 10 5 5 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {10, 0, 0, 10, 5, 5}}};
    });
    // Far more saves than the walk keeps, all restored.
    QTest::newRow("q seventy thousand deep") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // The content opens 70001 levels and closes 70000, so the image is drawn in the first
        // level, where the scale is 3, and the 2 set at the bottom must be gone. Saves that were
        // dropped without being counted would let the Q operators run on into that first level and
        // give the identity.
        pdf.addPage("q 3 0 0 3 0 0 cm " + QByteArray("q ").repeated(70000) + "2 0 0 2 0 0 cm " +
                        QByteArray("Q ").repeated(70000) + "/Im1 Do",
                    xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {3, 0, 0, 3, 0, 0}}};
    });
    QTest::newRow("one image placed twice") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("q 10 0 0 10 0 0 cm /Im1 Do Q q 20 0 0 5 50 60 cm /Im1 Do Q",
                    xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {10, 0, 0, 10, 0, 0}}, {image, {20, 0, 0, 5, 50, 60}}};
    });
    QTest::newRow("drawing order, not object order") << Drawing([small](PagePdf& pdf) {
        const int first = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int second = pdf.addImage(small, PagePdf::Colours::Gray8);
        // B's image is drawn first although A's was added first and stands first in the resources,
        // so neither of those orders can pass for the order of drawing.
        pdf.addPage("/B Do /A Do", xobjects({{"A", first}, {"B", second}}));
        return QList<Drawn>{{second, {1, 0, 0, 1, 0, 0}}, {first, {1, 0, 0, 1, 0, 0}}};
    });
    // The inner form leaves a cm unrestored, which the form's own save and
    // restore undoes for the page.
    QTest::newRow("a form inside a form") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int inner = pdf.addForm("/Im1 Do 5 0 0 5 0 0 cm", xobjects({{"Im1", image}}),
                                      "[0 0 1 1]", "[2 0 0 2 0 0]");
        const int outer = pdf.addForm("q 1 0 0 1 7 0 cm /Fm2 Do Q", xobjects({{"Fm2", inner}}),
                                      "[0 0 10 10]", "[1 0 0 1 0 10]");
        pdf.addPage("10 0 0 10 0 0 cm /Fm1 Do /Im1 Do", xobjects({{"Fm1", outer}, {"Im1", image}}));
        // The page scales by 10, the outer form's matrix moves up by 10 and its own cm right by 7,
        // which puts the origin at (70, 100). The inner form's matrix doubles the 10 to 20. The
        // page then draws the image itself, with its own scale of 10 back in force.
        return QList<Drawn>{{image, {20, 0, 0, 20, 70, 100}}, {image, {10, 0, 0, 10, 0, 0}}};
    });
    QTest::newRow("a form without resources uses its caller's") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // The form names /Im1 without defining it, so the name has to be looked up in the page's
        // resources. Its matrix still applies and moves the image to (5, 5).
        const int form = pdf.addForm("/Im1 Do", "", "[0 0 1 1]", "[1 0 0 1 5 5]");
        pdf.addPage("/Fm1 Do", xobjects({{"Fm1", form}, {"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 5, 5}}};
    });
    QTest::newRow("a form's own resources come first") << Drawing([small](PagePdf& pdf) {
        const int pages = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int forms = pdf.addImage(small, PagePdf::Colours::Gray8);
        // Form and page both define /Im1, for different objects. The form's meaning holds only
        // inside the form: the page's own /Im1 after it is the page's image again.
        const int form = pdf.addForm("/Im1 Do", xobjects({{"Im1", forms}}), "[0 0 1 1]");
        pdf.addPage("/Fm1 Do /Im1 Do", xobjects({{"Fm1", form}, {"Im1", pages}}));
        return QList<Drawn>{{forms, {1, 0, 0, 1, 0, 0}}, {pages, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("an inline image") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("q 8 0 0 4 1 2 cm " + PagePdf::inlineImage(small, PagePdf::Colours::Rgb8) +
                        " Q /Im1 Do",
                    xobjects({{"Im1", image}}));
        // An inline image has no object of its own and is reported as 0, in its place among the
        // others.
        return QList<Drawn>{{0, {8, 0, 0, 4, 1, 2}}, {image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("a form that draws itself") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // The number is reserved before the body exists, because the body's resources have to
        // refer to it.
        const int form = pdf.reserve();
        pdf.setObject(form, PagePdf::form("/Im1 Do 2 0 0 2 0 0 cm /Fm1 Do",
                                          xobjects({{"Im1", image}, {"Fm1", form}}), "[0 0 1 1]"));
        pdf.addPage("/Fm1 Do /Im1 Do", xobjects({{"Fm1", form}, {"Im1", image}}));
        // One image comes from the form's single pass and one from the page. If the form were
        // entered again from inside itself, a further image at scale 2 would appear between them.
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}, {image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("two forms that draw each other") << Drawing([small](PagePdf& pdf) {
        const int first = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int second = pdf.addImage(small, PagePdf::Colours::Gray8);
        const int a = pdf.reserve();
        const int b = pdf.reserve();
        pdf.setObject(a, PagePdf::form("/Im1 Do /FmB Do", xobjects({{"Im1", first}, {"FmB", b}}),
                                       "[0 0 1 1]", "[2 0 0 2 0 0]"));
        pdf.setObject(b, PagePdf::form("/FmA Do /Im2 Do", xobjects({{"Im2", second}, {"FmA", a}}),
                                       "[0 0 1 1]", "[3 0 0 3 0 0]"));
        pdf.addPage("/FmA Do", xobjects({{"FmA", a}}));
        // The first form draws at its own scale, 2, and the second inside it at 2 * 3 = 6. The
        // second form's call back to the first is cut off, as that one is still being drawn;
        // following it would add another image at 12. What comes after the refused call is still
        // drawn.
        return QList<Drawn>{{first, {2, 0, 0, 2, 0, 0}}, {second, {6, 0, 0, 6, 0, 0}}};
    });

    // The appearance's box [0 0 10 20] is mapped onto the rectangle
    // [50 60 70 100]: scaled by 2 both ways and moved to (50, 60).
    const auto annotated = [small](PagePdf& pdf, const QByteArray& appearanceMatrix,
                                   const QByteArray& annotationEntries) {
        const int pageImage = pdf.addImage(small, PagePdf::Colours::Gray8);
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // The cm makes the image fill the appearance's box of 10 x 20, so the matrix found for it
        // shows directly how the box was mapped.
        const int appearance = pdf.addForm("10 0 0 20 0 0 cm /Im2 Do", xobjects({{"Im2", image}}),
                                           "[0 0 10 20]", appearanceMatrix);
        const int annotation =
            pdf.addObject("<< /Type /Annot /Subtype /Stamp /Rect [50 60 70 100] /AP << /N " +
                          ref(appearance) + " >>" + annotationEntries + " >>");
        pdf.addPage("/Im1 Do", xobjects({{"Im1", pageImage}}), QSizeF(200, 200),
                    "/Annots [" + ref(annotation) + "]");
        // The callers rely on this order: index 0 is drawn by the page, index 1 by the appearance.
        return QList<int>{pageImage, image};
    };
    QTest::newRow("an annotation's appearance, after the page") << Drawing([annotated](
                                                                               PagePdf& pdf) {
        const QList<int> images = annotated(pdf, {}, {});
        // The 10 x 20 image doubles to 20 x 40 with its corner at (50, 60), and it follows the
        // page's image because annotations lie on top of the content.
        return QList<Drawn>{{images[0], {1, 0, 0, 1, 0, 0}}, {images[1], {20, 0, 0, 40, 50, 60}}};
    });
    // Turned a quarter, the box spans [-20 0 0 10]: scaled by 1 and 4 onto
    // the rectangle, its corner (-20, 0) moved to (50, 60).
    QTest::newRow("an appearance with a matrix") << Drawing([annotated](PagePdf& pdf) {
        const QList<int> images = annotated(pdf, "[0 1 -1 0 0 0]", {});
        // Inside the form the matrix turns the image's [10 0 0 20 0 0] into [0 10 -20 0 0 0].
        // Stretching y by 4 makes the 10 a 40, and moving x from -20 to 50 adds 70, which gives [0
        // 40 -20 0 70 60].
        return QList<Drawn>{{images[0], {1, 0, 0, 1, 0, 0}}, {images[1], {0, 40, -20, 0, 70, 60}}};
    });
    QTest::newRow("a printed annotation") << Drawing([annotated](PagePdf& pdf) {
        // The value 4 sets only the Print flag, which says nothing against showing the annotation,
        // so the result is the same as without flags.
        const QList<int> images = annotated(pdf, {}, " /F 4");
        return QList<Drawn>{{images[0], {1, 0, 0, 1, 0, 0}}, {images[1], {20, 0, 0, 40, 50, 60}}};
    });
    QTest::newRow("a hidden annotation") << Drawing([annotated](PagePdf& pdf) {
        // 6 is Print (4) together with Hidden (2). Hidden decides, so only the page's image is
        // left.
        const QList<int> images = annotated(pdf, {}, " /F 6");
        return QList<Drawn>{{images[0], {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("an annotation not for the screen") << Drawing([annotated](PagePdf& pdf) {
        // 32 is the NoView flag: the annotation is kept off the screen, and the walk follows what
        // a screen would show.
        const QList<int> images = annotated(pdf, {}, " /F 32");
        return QList<Drawn>{{images[0], {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("an appearance chosen by its state") << Drawing([small](PagePdf& pdf) {
        const int on = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int off = pdf.addImage(small, PagePdf::Colours::Gray8);
        const int onForm = pdf.addForm("/Im1 Do", xobjects({{"Im1", on}}), "[0 0 1 1]");
        const int offForm = pdf.addForm("/Im1 Do", xobjects({{"Im1", off}}), "[0 0 1 1]");
        // Here /N is a dictionary of states and not a form, and /AS names the entry to draw. The
        // /On form's image must not appear at all.
        const int annotation =
            pdf.addObject("<< /Type /Annot /Subtype /Widget /Rect [10 10 20 30] /AP << /N << /On " +
                          ref(onForm) + " /Off " + ref(offForm) + " >> >> /AS /Off >>");
        pdf.addPage("", "", QSizeF(200, 200), "/Annots [" + ref(annotation) + "]");
        // The unit box is stretched onto the rectangle from (10, 10) to (20, 30), so 10 wide and
        // 20 high.
        return QList<Drawn>{{off, {10, 0, 0, 20, 10, 10}}};
    });
    QTest::newRow("annotations in their list's order") << Drawing([small](PagePdf& pdf) {
        const int first = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int second = pdf.addImage(small, PagePdf::Colours::Gray8);
        const int firstForm = pdf.addForm("/Im1 Do", xobjects({{"Im1", first}}), "[0 0 1 1]");
        const int secondForm = pdf.addForm("/Im1 Do", xobjects({{"Im1", second}}), "[0 0 1 1]");
        const int a = pdf.addObject("<< /Type /Annot /Subtype /Stamp /Rect [0 0 5 5] /AP << /N " +
                                    ref(firstForm) + " >> >>");
        const int b = pdf.addObject("<< /Type /Annot /Subtype /Stamp /Rect [5 5 15 15] /AP << /N " +
                                    ref(secondForm) + " >> >>");
        const int none = pdf.addObject("<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>");
        // The list names the later object first, with an annotation that has no appearance in
        // between. The images must follow the list and not the object numbers, and the middle
        // entry adds nothing.
        pdf.addPage("", "", QSizeF(200, 200),
                    "/Annots [" + ref(b) + " " + ref(none) + " " + ref(a) + "]");
        return QList<Drawn>{{second, {10, 0, 0, 10, 5, 5}}, {first, {5, 0, 0, 5, 0, 0}}};
    });
    QTest::newRow("an appearance without resources uses the page's")
        << Drawing([small](PagePdf& pdf) {
               const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
               // The form has no resources of its own, so /Im1 must be found in those of the page.
               // The rectangle is one unit each way, the same as the box, so the image is only
               // moved to (30, 40).
               const int appearance = pdf.addForm("/Im1 Do", "", "[0 0 1 1]");
               const int annotation =
                   pdf.addObject("<< /Type /Annot /Subtype /Stamp /Rect [30 40 31 41] /AP << /N " +
                                 ref(appearance) + " >> >>");
               pdf.addPage("", xobjects({{"Im1", image}}), QSizeF(200, 200),
                           "/Annots [" + ref(annotation) + "]");
               return QList<Drawn>{{image, {1, 0, 0, 1, 30, 40}}};
           });
}

void TestEnginePagePlacements::drawingOrderAndMatrices()
{
    QFETCH(Drawing, drawing);
    PagePdf pdf;
    // Has to come before pdf.bytes(): the closure is what writes the pages, and it returns the
    // placements with the object numbers they were given.
    const QList<Drawn> expected = drawing(pdf);
    const Expected<QList<PagePlacementList>> pages = walkWritten(pdf.bytes());
    // The conditional asks for the failure only when there is one, since the message may be
    // evaluated even when the check holds.
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    QCOMPARE(pages->first().page, 1);
    const QString wrong = differences(pages->first().images, expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestEnginePagePlacements::pageRotationAndBox_data()
{
    QTest::addColumn<Writing>("writing");
    // The turn as the walk should report it: brought into 0, 90, 180 or 270, whatever the PDF
    // says.
    QTest::addColumn<int>("rotate");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QSizeF>("size");

    // Every page draws one image the same way: the page's turn must not
    // show in the matrix.
    const auto page = [](QSizeF mediaBox, const QByteArray& pageEntries,
                         const QByteArray& treeEntries) {
        // Copies the box and the entries, as the closure runs long after the arguments of `page`
        // are gone.
        return Writing([=](PagePdf& pdf) {
            const int image = pdf.addImage(picture(3, 2), PagePdf::Colours::Rgb8);
            // These entries go on the node above the page. A page that lacks such an entry
            // inherits it, while an entry of its own takes precedence.
            pdf.setPageTreeEntries(treeEntries);
            pdf.addPage("30 0 0 20 5 6 cm /Im1 Do", xobjects({{"Im1", image}}), mediaBox,
                        pageEntries);
        });
    };
    const QSizeF square(200, 200);
    const QPointF zero(0, 0);
    QTest::newRow("no turn") << page(square, {}, {}) << 0 << zero << square;
    QTest::newRow("90") << page(square, "/Rotate 90", {}) << 90 << zero << square;
    QTest::newRow("180") << page(square, "/Rotate 180", {}) << 180 << zero << square;
    QTest::newRow("270") << page(square, "/Rotate 270", {}) << 270 << zero << square;
    // A negative or large turn is taken modulo 360: -90 + 360 = 270, and in the next two rows 450
    // - 360 = 90 and -540 + 720 = 180.
    QTest::newRow("-90") << page(square, "/Rotate -90", {}) << 270 << zero << square;
    QTest::newRow("450") << page(square, "/Rotate 450", {}) << 90 << zero << square;
    QTest::newRow("-540") << page(square, "/Rotate -540", {}) << 180 << zero << square;
    // PDF allows only multiples of 90 here, so any other value counts as no turn and is not
    // rounded to the nearest one.
    QTest::newRow("45, no multiple of 90") << page(square, "/Rotate 45", {}) << 0 << zero << square;
    QTest::newRow("inherited from the page tree")
        << page(square, {}, "/Rotate 90") << 90 << zero << square;
    QTest::newRow("the page's own over the tree's")
        << page(square, "/Rotate 180", "/Rotate 90") << 180 << zero << square;
    // An explicit 0 is a value like any other. Reading it as "not given" would let the tree's 270
    // through.
    QTest::newRow("the page's own 0 over the tree's")
        << page(square, "/Rotate 0", "/Rotate 270") << 0 << zero << square;
    // QSizeF() goes with the rows that leave the page without the usual box, so that it comes from
    // other entries, from the tree or from the default.
    QTest::newRow("media box inherited")
        << page(QSizeF(), {}, "/MediaBox [0 0 300 400]") << 0 << zero << QSizeF(300, 400);
    QTest::newRow("media box away from the origin")
        << page(QSizeF(), "/MediaBox [50 60 250 360]", {}) << 0 << QPointF(50, 60)
        << QSizeF(200, 300);
    // Any two opposite corners may be given. Sorted, they are (50, 60) and (250, 360), which gives
    // the same 200 x 300 box as the row before.
    QTest::newRow("media box corners swapped") << page(QSizeF(), "/MediaBox [250 360 50 60]", {})
                                               << 0 << QPointF(50, 60) << QSizeF(200, 300);
    QTest::newRow("no media box anywhere: letter")
        << page(QSizeF(), {}, {}) << 0 << zero << QSizeF(612, 792);
    // With a crop box the reported origin and size are those of the crop, although the fields are
    // named after the media box: 110 - 10 = 100 wide and 220 - 20 = 200 high.
    QTest::newRow("crop box") << page(QSizeF(200, 300), "/CropBox [10 20 110 220]", {}) << 0
                              << QPointF(10, 20) << QSizeF(100, 200);
    QTest::newRow("crop box inherited") << page(QSizeF(200, 300), {}, "/CropBox [10 20 110 220]")
                                        << 0 << QPointF(10, 20) << QSizeF(100, 200);
    // The crop is cut down to the media box: [-10 100 500 500] within [0 0 200 300] leaves [0 100
    // 200 300], so the origin is (0, 100) and the size 200 x 200.
    QTest::newRow("crop box past the media box")
        << page(QSizeF(200, 300), "/CropBox [-10 100 500 500] /Rotate 90", {}) << 90
        << QPointF(0, 100) << QSizeF(200, 200);
}

void TestEnginePagePlacements::pageRotationAndBox()
{
    QFETCH(Writing, writing);
    QFETCH(int, rotate);
    QFETCH(QPointF, origin);
    QFETCH(QSizeF, size);
    PagePdf pdf;
    writing(pdf);
    const Expected<QList<PagePlacementList>> pages = walkWritten(pdf.bytes());
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    const PagePlacementList& page = pages->first();
    QCOMPARE(page.rotate, rotate);
    QCOMPARE(page.mediaBoxOrigin, origin);
    QCOMPARE(page.mediaBoxSize, size);
    // Checked before first() is called below, as first() must not be used on an empty list.
    QCOMPARE(page.images.size(), 1);
    // The same six numbers hold for every row: the turn and the box's origin are reported beside
    // the matrix and are not worked into it. Code that places images on the displayed page has to
    // apply them itself.
    QVERIFY2(sameMatrix(page.images.first().matrix, {30, 0, 0, 20, 5, 6}),
             qPrintable(text(page.images.first().matrix)));
}

void TestEnginePagePlacements::imageDescriptions_data()
{
    QTest::addColumn<Describing>("describing");
    const QImage small = picture(5, 3);
    // Not a real profile: the walk hands the bytes on as they decode.
    QByteArray profile;
    // The pattern repeats only after 251 bytes, since 7 and 251 share no factor, so a profile that
    // was shifted or cut short would not compare equal.
    for (int i = 0; i < 300; ++i)
        profile += char(i * 7 % 251);

    QTest::newRow("RGB") << Describing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        return QList<ImagePlacement>{described(image, small, 8, "/DeviceRGB")};
    });
    QTest::newRow("1-bit grey") << Describing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Gray1);
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        return QList<ImagePlacement>{described(image, small, 1, "/DeviceGray")};
    });
    QTest::newRow("stencil in red") << Describing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Gray1, "/ImageMask true");
        // The fill is set before the image is drawn. The walk has to carry it along as part of the
        // state and attach it to the stencil at the Do.
        pdf.addPage("1 0 0 rg 10 0 0 6 1 1 cm /Im1 Do", xobjects({{"Im1", image}}));
        ImagePlacement red = stencil(image, small, Rgb{1, 0, 0});
        red.matrix = {10, 0, 0, 6, 1, 1};
        return QList<ImagePlacement>{red};
    });
    QTest::newRow("ICC profile, compressed") << Describing([small, profile](PagePdf& pdf) {
        const int icc = pdf.addStream("/N 3 /Filter /FlateDecode", flate(profile));
        const int image =
            pdf.addImage(small, PagePdf::Colours::Rgb8, {}, "[/ICCBased " + ref(icc) + "]");
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        ImagePlacement managed = described(image, small, 8, "/ICCBased");
        // The decoded bytes are expected, not the compressed stream that lies in the file.
        managed.iccProfile = profile;
        managed.iccComponents = 3;
        return QList<ImagePlacement>{managed};
    });
    QTest::newRow("grey ICC profile") << Describing([small, profile](PagePdf& pdf) {
        const int icc = pdf.addStream("/N 1", profile.left(40));
        const int image =
            pdf.addImage(small, PagePdf::Colours::Gray8, {}, "[/ICCBased " + ref(icc) + "]");
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        ImagePlacement managed = described(image, small, 8, "/ICCBased");
        managed.iccProfile = profile.left(40);
        // The component count comes from the stream's /N, here 1 and not the 3 of the row before.
        managed.iccComponents = 1;
        return QList<ImagePlacement>{managed};
    });
    QTest::newRow("indexed over an ICC profile: no profile")
        << Describing([small, profile](PagePdf& pdf) {
               const int icc = pdf.addStream("/N 3", profile);
               // The samples are indices into a palette of 256 entries with three bytes each, 768
               // in all. The profile describes the palette's colours and not the indices, so it
               // must not be reported for the samples.
               const int image =
                   pdf.addImage(small, PagePdf::Colours::Gray8, {},
                                "[/Indexed [/ICCBased " + ref(icc) + "] 255 " +
                                    ref(pdf.addStream({}, QByteArray(768, '\x40'))) + "]");
               pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
               return QList<ImagePlacement>{described(image, small, 8, "/Indexed")};
           });
    QTest::newRow("soft mask with a matte") << Describing([small](PagePdf& pdf) {
        const int mask = pdf.addSoftMask(small, "/Matte [0.5 0.25 1]");
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8, "/SMask " + ref(mask));
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        ImagePlacement matted = described(image, small, 8, "/DeviceRGB");
        // The matte stands in the soft mask's dictionary but is reported with the image that uses
        // the mask, because it tells how that image's colours were prepared.
        matted.matte = std::vector<double>{0.5, 0.25, 1};
        return QList<ImagePlacement>{matted};
    });
    QTest::newRow("soft mask without a matte") << Describing([small](PagePdf& pdf) {
        const int mask = pdf.addSoftMask(small);
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8, "/SMask " + ref(mask));
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        // The mask alone must leave `matte` absent, and the mask itself must not be listed, as no
        // operator draws it.
        return QList<ImagePlacement>{described(image, small, 8, "/DeviceRGB")};
    });
    QTest::newRow("colour key") << Describing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8, "/Mask [10 20 30 40 50 60]");
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        ImagePlacement keyed = described(image, small, 8, "/DeviceRGB");
        // Pairs of lowest and highest value, one pair for each of the three components: 10 to 20,
        // 30 to 40 and 50 to 60.
        keyed.colourKey = {10, 20, 30, 40, 50, 60};
        return QList<ImagePlacement>{keyed};
    });
    QTest::newRow("a mask image: no colour key") << Describing([small](PagePdf& pdf) {
        const int mask = pdf.addImage(small, PagePdf::Colours::Gray1, "/ImageMask true");
        // /Mask may hold either an array of key ranges or a reference to a stencil. The second
        // kind must not be read as a colour key.
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8, "/Mask " + ref(mask));
        pdf.addPage("/Im1 Do", xobjects({{"Im1", image}}));
        return QList<ImagePlacement>{described(image, small, 8, "/DeviceRGB")};
    });
    QTest::newRow("inline RGB") << Describing([small](PagePdf& pdf) {
        pdf.addPage(
            "q 5 0 0 3 0 0 cm " + PagePdf::inlineImage(small, PagePdf::Colours::Rgb8) + " Q", "");
        return QList<ImagePlacement>{described(0, small, 8, "/DeviceRGB", {5, 0, 0, 3, 0, 0})};
    });
    QTest::newRow("inline 1-bit grey") << Describing([small](PagePdf& pdf) {
        pdf.addPage(PagePdf::inlineImage(small, PagePdf::Colours::Gray1), "");
        return QList<ImagePlacement>{described(0, small, 1, "/DeviceGray")};
    });
    QTest::newRow("inline stencil in blue") << Describing([small](PagePdf& pdf) {
        pdf.addPage("0 0 1 rg " + PagePdf::inlineImage(small, PagePdf::Colours::Gray1, "/IM true"),
                    "");
        return QList<ImagePlacement>{stencil(0, small, Rgb{0, 0, 1})};
    });
    QTest::newRow("inline image, names in full") << Describing([](PagePdf& pdf) {
        const QImage wide = picture(3, 2);
        // The keys are written out in full here, while the next row uses the short forms that only
        // inline images allow. Both have to give the same kind of description. The newline sets EI
        // off from the binary samples before it.
        pdf.addPage("BI /Width 3 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray ID " +
                        PagePdf::samples(wide, PagePdf::Colours::Gray8) + "\nEI",
                    "");
        return QList<ImagePlacement>{described(0, wide, 8, "/DeviceGray")};
    });
    QTest::newRow("inline image, indexed") << Describing([](PagePdf& pdf) {
        const QImage wide = picture(3, 2);
        pdf.addPage("BI /W 3 /H 2 /BPC 8 /CS [/I /RGB 1 <000000FFFFFF>] ID " +
                        PagePdf::samples(wide, PagePdf::Colours::Gray8) + "\nEI",
                    "");
        // The short /I is reported as /Indexed, so users of the result need to know only the full
        // names.
        return QList<ImagePlacement>{described(0, wide, 8, "/Indexed")};
    });
    QTest::newRow("inline image in a named ICC space") << Describing([profile](PagePdf& pdf) {
        const QImage wide = picture(3, 2);
        const int icc = pdf.addStream("/N 3", profile);
        // /CS0 is neither a device space nor a short form, so it has to be looked up under
        // /ColorSpace in the page's resources, where it leads to the profile.
        pdf.addPage("BI /W 3 /H 2 /BPC 8 /CS /CS0 ID " +
                        PagePdf::samples(wide, PagePdf::Colours::Rgb8) + "\nEI",
                    "<< /ColorSpace << /CS0 [/ICCBased " + ref(icc) + "] >> >>");
        ImagePlacement managed = described(0, wide, 8, "/ICCBased");
        managed.iccProfile = profile;
        managed.iccComponents = 3;
        return QList<ImagePlacement>{managed};
    });
}

void TestEnginePagePlacements::imageDescriptions()
{
    QFETCH(Describing, describing);
    PagePdf pdf;
    // Fills `pdf` and so must run before bytes() is asked for below.
    const QList<ImagePlacement> expected = describing(pdf);
    const Expected<QList<PagePlacementList>> pages = walkWritten(pdf.bytes());
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    const QList<ImagePlacement>& images = pages->first().images;
    // Ends the test on a wrong count, so that the loop can use one index for both lists.
    QCOMPARE(images.size(), expected.size());
    for (int i = 0; i < images.size(); ++i) {
        const QString wrong = differences(images[i], expected[i]);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("image %1: %2").arg(i).arg(wrong)));
    }
}

void TestEnginePagePlacements::stencilFill_data()
{
    QTest::addColumn<QByteArray>("content");   // draws the stencil /St
    QTest::addColumn<QByteArray>("resources"); // entries beside /XObject
    QTest::addColumn<std::optional<Rgb>>("fill");
    const std::optional<Rgb> black = Rgb{0, 0, 0};

    QTest::newRow("no colour set: black") << QByteArray("/St Do") << QByteArray() << black;
    QTest::newRow("grey") << QByteArray("0.5 g /St Do") << QByteArray()
                          << std::optional<Rgb>(Rgb{0.5, 0.5, 0.5});
    QTest::newRow("RGB") << QByteArray("0.2 0.4 0.6 rg /St Do") << QByteArray()
                         << std::optional<Rgb>(Rgb{0.2, 0.4, 0.6});
    // In CMYK all zeros mean no ink, which is white, the opposite of what 0 means in grey and RGB.
    QTest::newRow("CMYK, none") << QByteArray("0 0 0 0 k /St Do") << QByteArray()
                                << std::optional<Rgb>(Rgb{1, 1, 1});
    // Each ink is combined with black by multiplying: (1 - 0.2) * (1 - 0.5) = 0.4, then 0.6 * 0.5
    // = 0.3 and 0.4 * 0.5 = 0.2. Adding the black to the ink instead would give 0.3, 0.1 and 0.
    QTest::newRow("CMYK") << QByteArray("0.2 0.4 0.6 0.5 k /St Do") << QByteArray()
                          << std::optional<Rgb>(Rgb{0.4, 0.3, 0.2});
    // Values are brought into 0 to 1 one by one: 2 becomes 1, -1 becomes 0 and 0.5 stays.
    QTest::newRow("out of range, clamped")
        << QByteArray("2 -1 0.5 rg /St Do") << QByteArray() << std::optional<Rgb>(Rgb{1, 0, 0.5});
    QTest::newRow("sc in DeviceRGB") << QByteArray("/DeviceRGB cs 0 0 1 sc /St Do") << QByteArray()
                                     << std::optional<Rgb>(Rgb{0, 0, 1});
    QTest::newRow("scn in DeviceCMYK") << QByteArray("/DeviceCMYK cs 1 0 0 0 scn /St Do")
                                       << QByteArray() << std::optional<Rgb>(Rgb{0, 1, 1});
    QTest::newRow("sc in DeviceGray") << QByteArray("/DeviceGray cs 0.25 sc /St Do") << QByteArray()
                                      << std::optional<Rgb>(Rgb{0.25, 0.25, 0.25});
    // Choosing a colour space resets the colour to the initial one of that space, which is black
    // for DeviceCMYK. The yellow set before must not linger.
    QTest::newRow("cs alone: its black")
        << QByteArray("1 1 0 rg /DeviceCMYK cs /St Do") << QByteArray() << black;
    // The rg has also selected DeviceRGB, where sc needs three values. A single one is ignored as
    // a whole, and the green stays.
    QTest::newRow("sc of the wrong count")
        << QByteArray("0 1 0 rg 0.5 sc /St Do") << QByteArray() << std::optional<Rgb>(Rgb{0, 1, 0});
    QTest::newRow("restored by Q") << QByteArray("q 1 0 0 rg Q /St Do") << QByteArray() << black;
    // RG and G in capitals set the colour for lines. Stencils are painted with the other one,
    // which is still the initial black.
    QTest::newRow("stroking colour left alone")
        << QByteArray("1 0 0 RG 0 1 0 G /St Do") << QByteArray() << black;
    QTest::newRow("a named device space")
        << QByteArray("/CS0 cs 1 0 0 sc /St Do") << QByteArray("/ColorSpace << /CS0 /DeviceRGB >>")
        << std::optional<Rgb>(Rgb{1, 0, 0});
    // Turning ICC values into RGB would need the profile, so the fill is left empty. Taking the
    // numbers as device RGB would claim a red that nobody has worked out.
    QTest::newRow("a named ICC space: unknown")
        << QByteArray("/CS0 cs 1 0 0 sc /St Do")
        << QByteArray("/ColorSpace << /CS0 [/ICCBased 3 0 R] >>") << std::optional<Rgb>();
    QTest::newRow("a pattern: unknown")
        << QByteArray("/Pattern cs /P0 scn /St Do") << QByteArray() << std::optional<Rgb>();
    // An operator that sets a device colour leaves the pattern space as well, so the fill is known
    // again.
    QTest::newRow("a pattern, then grey again")
        << QByteArray("/Pattern cs /P0 scn 0.75 g /St Do") << QByteArray()
        << std::optional<Rgb>(Rgb{0.75, 0.75, 0.75});
    // /Fm contains only "/St Do": a form starts with the state that is in force where it is drawn.
    QTest::newRow("a form draws with its caller's fill")
        << QByteArray("0 0 1 rg /Fm Do") << QByteArray() << std::optional<Rgb>(Rgb{0, 0, 1});
    // /Fm2 sets red and draws nothing. A form's changes to the state end with the form, so the
    // stencil after it is black.
    QTest::newRow("a form's fill stays inside it")
        << QByteArray("/Fm2 Do /St Do") << QByteArray() << black;
}

void TestEnginePagePlacements::stencilFill()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, resources);
    QFETCH(std::optional<Rgb>, fill);
    PagePdf pdf;
    // Object 3, for the rows that name an ICC space.
    const int icc = pdf.addStream("/N 3", QByteArray(64, 'p'));
    // One row spells out "3 0 R" in its text. If the numbering ever changed, that row would point
    // at some other object, so this stops the test first.
    QCOMPARE(icc, 3);
    const QImage shape = picture(9, 4);
    const int image = pdf.addImage(shape, PagePdf::Colours::Gray1, "/ImageMask true");
    const int form = pdf.addForm("/St Do", xobjects({{"St", image}}), "[0 0 1 1]");
    const int colouring = pdf.addForm("1 0 0 rg", "", "[0 0 1 1]");
    QByteArray pageResources = xobjects({{"St", image}, {"Fm", form}, {"Fm2", colouring}});
    // Puts the row's entries just before the closing ">>" of the outer dictionary, which xobjects
    // always writes as the last two characters. The entries thus stand beside /XObject and not
    // inside it.
    pageResources.insert(pageResources.size() - 2, resources + " ");
    pdf.addPage(content, pageResources);

    const Expected<QList<PagePlacementList>> pages = walkWritten(pdf.bytes());
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    // Each row paints the stencil exactly once, on the page or through the form /Fm, so first()
    // below is the one in question.
    QCOMPARE(pages->first().images.size(), 1);
    const QString wrong = differences(pages->first().images.first(), stencil(image, shape, fill));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestEnginePagePlacements::brokenContent_data()
{
    QTest::addColumn<Drawing>("drawing");
    const QImage small = picture(2, 2);

    QTest::newRow("an undecodable stream among three") << Drawing([small](PagePdf& pdf) {
        const int first = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int second = pdf.addImage(small, PagePdf::Colours::Gray8);
        const int a = pdf.addStream({}, "10 0 0 10 0 0 cm /Im1 Do");
        const int broken = pdf.addStream("/Filter /FlateDecode", "not a zlib stream at all");
        const int c = pdf.addStream({}, "/Im2 Do");
        // The stream in the middle cannot be decoded and is left out, but the state runs on from
        // the first stream to the third: the second image is still drawn at scale 10.
        pdf.addPageWithContents("[" + ref(a) + " " + ref(broken) + " " + ref(c) + "]",
                                xobjects({{"Im1", first}, {"Im2", second}}));
        return QList<Drawn>{{first, {10, 0, 0, 10, 0, 0}}, {second, {10, 0, 0, 10, 0, 0}}};
    });
    QTest::newRow("operands in one stream, operator in the next") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int a = pdf.addStream({}, "q 10 0 0");
        const int b = pdf.addStream({}, "10 0 0 cm /Im1 Do Q");
        // The parts of a page's content are read as one stream, so the three operands left over
        // from the first still belong to the cm in the second. They have to be joined with white
        // space: run straight together, "0" and "10" would turn into one number and leave cm an
        // operand short.
        pdf.addPageWithContents("[" + ref(a) + " " + ref(b) + "]", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {10, 0, 0, 10, 0, 0}}};
    });
    QTest::newRow("contents that are no stream") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int a = pdf.addStream({}, "/Im1 Do");
        // The array mixes the one real stream with a number, a string and a reference to an object
        // that does not exist. Each of these is skipped by itself.
        pdf.addPageWithContents("[42 " + ref(a) + " (text) 99 0 R]", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("contents missing") << Drawing([](PagePdf& pdf) {
        pdf.addPageWithContents("77 0 R", "");
        // No content is not an error: the page is still reported, with an empty list of images.
        return QList<Drawn>{};
    });
    // Drawn with what samples there are, as renderers do.
    QTest::newRow("an inline image cut off") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // A 4 x 4 grey image at 8 bits needs 16 bytes; only three follow, and there is no EI.
        pdf.addPage("/Im1 Do 2 0 0 2 0 0 cm BI /W 4 /H 4 /BPC 8 /CS /G ID abc",
                    xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}, {0, {2, 0, 0, 2, 0, 0}}};
    });
    // Each as poppler takes it: a stray delimiter or a bad hexadecimal
    // string is passed over; an unterminated string or array swallows the
    // rest of the stream.
    QTest::newRow("stray closing delimiters") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // All four kinds of closing delimiter stand between two draws. The second draw at scale 2
        // proves that the cm after them kept its six operands.
        pdf.addPage("/Im1 Do ] } >> ) 2 0 0 2 0 0 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}, {image, {2, 0, 0, 2, 0, 0}}};
    });
    QTest::newRow("a bad hexadecimal string") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("/Im1 Do <zz> 2 0 0 2 0 0 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}, {image, {2, 0, 0, 2, 0, 0}}};
    });
    QTest::newRow("an unterminated string") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("/Im1 Do ( 2 0 0 2 0 0 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("an unclosed array") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        pdf.addPage("/Im1 Do [1 2 2 0 0 2 0 0 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("an unknown name, a dictionary and a number drawn")
        << Drawing([small](PagePdf& pdf) {
               const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
               const int dictionary = pdf.addObject("<< /Subtype /Image /Width 2 /Height 2 >>");
               // Four draws that must do nothing come before the good one: a name that is not
               // defined, a dictionary that calls itself an image but has no stream, a number, and
               // a Do without any operand.
               pdf.addPage("/Nope Do /Dict Do 5 Do Do /Im1 Do",
                           xobjects({{"Im1", image}, {"Dict", dictionary}}));
               return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
           });
    QTest::newRow("cm with too few operands") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // The two operands are used up by the failed cm. The matrix stays the identity and is not
        // filled in from half a set.
        pdf.addPage("1 2 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("cm with one too many: the last six") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // Operands are counted from the end, so the 9 in front falls away and 1 0 0 1 5 5 remains.
        pdf.addPage("9 1 0 0 1 5 5 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 5, 5}}};
    });
    QTest::newRow("cm with a name among its operands") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // There are six operands, but /x is not a number, so the whole operator is ignored and not
        // read with a 0 in its place.
        pdf.addPage("1 0 0 1 /x 5 cm /Im1 Do", xobjects({{"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("a form whose content cannot be decoded") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                                       "/Filter /FlateDecode",
                                       "not zlib either");
        pdf.addPage("/Fm1 Do /Im1 Do", xobjects({{"Fm1", form}, {"Im1", image}}));
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("a form with a broken matrix and box") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        const int form = pdf.addForm("/Im1 Do", xobjects({{"Im1", image}}), "(box)", "[1 0 0]");
        pdf.addPage("/Fm1 Do", xobjects({{"Fm1", form}}));
        // A matrix of three numbers counts as the identity, and a box that is no rectangle does
        // not keep the form's content from being drawn.
        return QList<Drawn>{{image, {1, 0, 0, 1, 0, 0}}};
    });
    QTest::newRow("annotations broken in every way") << Drawing([small](PagePdf& pdf) {
        const int image = pdf.addImage(small, PagePdf::Colours::Rgb8);
        // This box has no width, so no scale can map it onto a rectangle: the division would be by
        // zero.
        const int appearance = pdf.addForm("/Im1 Do", xobjects({{"Im1", image}}), "[0 0 0 5]");
        const int noBox = pdf.addStream("/Type /XObject /Subtype /Form", "/Im1 Do");
        const int good = pdf.addForm("/Im1 Do", xobjects({{"Im1", image}}), "[0 0 1 1]");
        // In order: a number, a string, a reference to nothing, an /AP that is no dictionary, a
        // box without width, a form without a box, a rectangle of two numbers, and a dictionary of
        // states without an /AS to choose from. The last annotation is sound and comes after all
        // of these, so the walk has to get past each one.
        const QByteArray annotations = "/Annots [ 5 (text) 99 0 R << /Rect [0 0 1 1] /AP 7 >> "
                                       "<< /Rect [0 0 1 1] /AP << /N " +
                                       ref(appearance) + " >> >> << /Rect [0 0 1 1] /AP << /N " +
                                       ref(noBox) + " >> >> << /Rect [1 2] /AP << /N " + ref(good) +
                                       " >> >> << /Rect [0 0 3 3] /AP << /N << /On " + ref(good) +
                                       " >> >> >> << /Rect [4 4 5 5] /AP << /N " + ref(good) +
                                       " >> >> ]";
        pdf.addPage("", "", QSizeF(200, 200), annotations);
        // Only the last one draws: its unit box is moved to the corner (4, 4) of its rectangle.
        return QList<Drawn>{{image, {1, 0, 0, 1, 4, 4}}};
    });
}

void TestEnginePagePlacements::brokenContent()
{
    QFETCH(Drawing, drawing);
    PagePdf pdf;
    const QList<Drawn> expected = drawing(pdf);
    const Expected<QList<PagePlacementList>> pages = walkWritten(pdf.bytes());
    // A damaged part must not turn into a failure of the whole walk, so a result is required here
    // for every row.
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    const QString wrong = differences(pages->first().images, expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestEnginePagePlacements::formsDrawnOverAndOverEnd_data()
{
    QTest::addColumn<QByteArray>("bottom"); // the content of the innermost form
    QTest::newRow("an image at the bottom") << QByteArray("/Im1 Do");
    QTest::newRow("nothing at the bottom") << QByteArray("q Q");
}

void TestEnginePagePlacements::formsDrawnOverAndOverEnd()
{
    QFETCH(QByteArray, bottom);
    // Forty forms, each drawing the next twice: 2^40 times the bottom one
    // if all were walked.
    PagePdf pdf;
    const int image = pdf.addImage(picture(2, 2), PagePdf::Colours::Rgb8);
    // Built from the inside out, since each form's resources need the number of the form it draws.
    // After the loop `next` is the outermost one.
    int next = pdf.addForm(bottom, xobjects({{"Im1", image}}), "[0 0 1 1]");
    for (int i = 0; i < 40; ++i)
        next = pdf.addForm("/F Do /F Do", xobjects({{"F", next}}), "[0 0 1 1]");
    // The page draws an image of its own before the forms. It is the one placement that is sure to
    // be there wherever the walk stops.
    pdf.addPage("2 0 0 2 0 0 cm /Im1 Do /F Do", xobjects({{"F", next}, {"Im1", image}}));

    QElapsedTimer timer;
    timer.start();
    const Expected<QList<PagePlacementList>> pages = walkWritten(pdf.bytes());
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    // The limit is generous, as it only has to tell a walk that gives up from one that does not:
    // 2^40 is about 1.1 million million draws.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(pages->size(), 1);
    const QList<ImagePlacement>& images = pages->first().images;
    QVERIFY(!images.isEmpty());
    // What was drawn before the walk gave up stays.
    const QString wrong = differences(images.mid(0, 1), {{image, {2, 0, 0, 2, 0, 0}}});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // With an image at the bottom the forms must add at least one to the page's own. How many is
    // left open, because it depends on where the walk gives up. With nothing at the bottom, the
    // page's image is the only one.
    if (bottom.contains("Do"))
        QVERIFY(images.size() > 1);
    else
        QCOMPARE(images.size(), 1);
}

void TestEnginePagePlacements::formsNestedDeeplyEnd_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("50 forms deep") << 50 << true;
    // Renderers stop at about a hundred; much deeper is not drawn, and
    // does not exhaust the stack.
    QTest::newRow("5000 forms deep") << 5000 << false;
}

void TestEnginePagePlacements::formsNestedDeeplyEnd()
{
    QFETCH(int, depth);
    QFETCH(bool, drawn);
    PagePdf pdf;
    const int image = pdf.addImage(picture(2, 2), PagePdf::Colours::Rgb8);
    int next = pdf.addForm("/Im1 Do", xobjects({{"Im1", image}}), "[0 0 1 1]");
    // Counts from 1 because the innermost form is already there. Each further form moves its
    // content by 1 in x, so a depth of 50 adds 49 moves and the image ends up at x = 49, which
    // shows that no level was skipped.
    for (int i = 1; i < depth; ++i)
        next = pdf.addForm("/F Do", xobjects({{"F", next}}), "[0 0 1 1]", "[1 0 0 1 1 0]");
    pdf.addPage("/F Do", xobjects({{"F", next}}));

    const Expected<QList<PagePlacementList>> pages = walkWritten(pdf.bytes());
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    // For the deep row the list must be empty while the walk itself succeeds: the nesting is given
    // up quietly and the page is still reported.
    const QList<Drawn> expected =
        drawn ? QList<Drawn>{{image, {1, 0, 0, 1, double(depth - 1), 0}}} : QList<Drawn>{};
    const QString wrong = differences(pages->first().images, expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestEnginePagePlacements::pageRange_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("pages");
    // A last page of 0 means up to the end, and the range includes both ends.
    QTest::newRow("all") << 1 << 0 << QList<int>{1, 2, 3};
    QTest::newRow("from the second to the end") << 2 << 0 << QList<int>{2, 3};
    QTest::newRow("the second") << 2 << 2 << QList<int>{2};
    // A range reaching over either end is cut to the pages there are: 3 to 9 gives page 3, and in
    // the next row 0 to 1 gives page 1.
    QTest::newRow("past the end") << 3 << 9 << QList<int>{3};
    QTest::newRow("from before the first") << 0 << 1 << QList<int>{1};
    // A range that lies wholly beyond the document gives an empty list and not a failure.
    QTest::newRow("beyond the last page") << 4 << 0 << QList<int>{};
}

void TestEnginePagePlacements::pageRange()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, pages);
    // Every page draws a form they share at a scale of its own, then an
    // image of its own: a form walked once is drawn afresh on each page.
    PagePdf pdf;
    const int shared = pdf.addImage(picture(2, 2), PagePdf::Colours::Rgb8);
    const int form = pdf.addForm("/Im1 Do", xobjects({{"Im1", shared}}), "[0 0 1 1]");
    QList<int> own;
    for (int page = 1; page <= 3; ++page) {
        // The pages' own images differ in object number, so an image reported for the wrong page
        // would be noticed.
        own << pdf.addImage(picture(page, 2), PagePdf::Colours::Gray8);
        const QByteArray scale = QByteArray::number(page);
        // The scale equals the page number. The shared form must come out at scale 2 on page 2,
        // even if its content was first read on another page at another scale.
        pdf.addPage(scale + " 0 0 " + scale + " 0 0 cm /Fm1 Do /Im1 Do",
                    xobjects({{"Fm1", form}, {"Im1", own.last()}}));
    }

    const Expected<QList<PagePlacementList>> walked = walkWritten(pdf.bytes(), first, last);
    QVERIFY2(walked, qPrintable(walked ? QString() : walked.failure().text()));
    // Has to hold before at(i) is used in the loop.
    QCOMPARE(walked->size(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        const int page = pages[i];
        QCOMPARE(walked->at(i).page, page);
        const double s = page;
        // Pages count from 1 and the list from 0, hence own[page - 1]. The form's image comes
        // first, then the page's own, both at the page's scale.
        const QString wrong =
            differences(walked->at(i).images,
                        {{shared, {s, 0, 0, s, 0, 0}}, {own[page - 1], {s, 0, 0, s, 0, 0}}});
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(wrong)));
    }
}

void TestEnginePagePlacements::lockedPdf_data()
{
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<bool>("opens");
    QTest::newRow("its password") << std::optional<QString>(QStringLiteral("s3cret")) << true;
    // No password at all, as opposed to the wrong one in the next row; both must be refused.
    QTest::newRow("no password") << std::optional<QString>() << false;
    QTest::newRow("a wrong password") << std::optional<QString>(QStringLiteral("secret")) << false;
}

void TestEnginePagePlacements::lockedPdf()
{
    QFETCH(std::optional<QString>, password);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PagePdf pdf;
    // The mask brings a second object and an array into the locked file, so the test covers more
    // than the page's content stream.
    const int mask = pdf.addSoftMask(picture(3, 3), "/Matte [0 0 0]");
    const int image = pdf.addImage(picture(3, 3), PagePdf::Colours::Rgb8, "/SMask " + ref(mask));
    pdf.addPage("q 30 0 0 30 5 5 cm /Im1 Do Q", xobjects({{"Im1", image}}));
    const QString plain = dir.filePath("plain.pdf");
    const QString locked = dir.filePath("locked.pdf");
    QVERIFY(pdf.writeTo(plain));
    QVERIFY(fixtures::PdfFixture::lock(plain, locked, QStringLiteral("s3cret")));

    const Expected<QList<PagePlacementList>> pages = PagePlacements::walk(locked, password, 1, 0);
    if (!opens) {
        QVERIFY(!pages);
        // The reason has to mention the password, so that a locked file can be told from a damaged
        // one.
        QVERIFY2(pages.failure().reason.contains(QStringLiteral("password")),
                 qPrintable(pages.failure().text()));
        // Leaves before the checks below, which read the list of pages that a refused PDF does not
        // have.
        return;
    }
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    QCOMPARE(pages->first().images.size(), 1);
    // qpdf numbers the objects afresh as it locks the copy.
    ImagePlacement expected = described(pages->first().images.first().objectNumber, picture(3, 3),
                                        8, "/DeviceRGB", {30, 0, 0, 30, 5, 5});
    expected.matte = std::vector<double>{0, 0, 0};
    // The expected number was taken from the result itself, so comparing it proves nothing. This
    // check adds what is left to say: the image is an object of the file and not an inline one,
    // which would be 0.
    QVERIFY(expected.objectNumber > 0);
    const QString wrong = differences(pages->first().images.first(), expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestEnginePagePlacements::unreadablePdf_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("an empty file") << QByteArray("");
    QTest::newRow("text") << QByteArray("This is no PDF, only a few words.\n");
    QTest::newRow("a header and nothing else") << QByteArray("%PDF-1.7\n%%EOF\n");
}

void TestEnginePagePlacements::unreadablePdf()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("broken.pdf");
    // Asks isNull and not isEmpty: the default-constructed value stands for a missing file, while
    // an empty but non-null one still creates a file of no bytes. The file closes at the end of
    // this block, before the walk opens it.
    if (!bytes.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    const Expected<QList<PagePlacementList>> pages = PagePlacements::walk(path, {}, 1, 0);
    QVERIFY(!pages);
    // A refusal has to come with a reason; its wording is left open, as it may differ between the
    // rows.
    QVERIFY(!pages.failure().reason.isEmpty());
}

// pdfimages lists the images of a page in the order a renderer draws them,
// with their resolutions on the page: the walk must draw the same, in the
// same order, with matrices that give the same resolutions.
void TestEnginePagePlacements::agreesWithPdfimages()
{
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    // A missing tool fails the test and does not skip it, so the comparison cannot drop out
    // unnoticed.
    QVERIFY2(!pdfimages.isEmpty(), "pdfimages (poppler-utils) is needed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    PagePdf pdf;
    const QImage a = picture(8, 6);
    const QImage b = picture(6, 4);
    const int first = pdf.addImage(a, PagePdf::Colours::Rgb8);
    const int second = pdf.addImage(b, PagePdf::Colours::Gray8);
    const int inner = pdf.addForm("q 6 0 0 4 0 0 cm /Im2 Do Q", xobjects({{"Im2", second}}),
                                  "[0 0 100 100]", "[0.5 0 0 0.5 0 0]");
    // Draws the inner form twice, the second time in doubled space. The 6 x 4 picture covers 3 x 2
    // points and then 6 x 4, both from (20, 20), so its resolution is 144 per inch the first time
    // and 72 the second.
    const int outer = pdf.addForm("/Fm2 Do 2 0 0 2 0 0 cm /Fm2 Do", xobjects({{"Fm2", inner}}),
                                  "[0 0 100 100]", "[1 0 0 1 20 20]");
    const int appearance =
        pdf.addForm("q 8 0 0 6 0 0 cm /Im1 Do Q", xobjects({{"Im1", first}}), "[0 0 8 6]");
    // The 8 x 6 box is mapped onto a rectangle of 4 x 3 points, so the picture of 8 x 6 pixels
    // appears at 144 pixels per inch.
    const int annotation =
        pdf.addObject("<< /Type /Annot /Subtype /Stamp /Rect [100 100 104 103] /AP << /N " +
                      ref(appearance) + " >> >>");
    // Covers in one page the ways an image can get there: directly, through nested forms, inline,
    // directly again with unequal scales, and through an annotation. The listing must hold them in
    // that order.
    pdf.addPage("q 16 0 0 12 0 0 cm /Im1 Do Q /Fm1 Do q 4 0 0 3 50 50 cm " +
                    PagePdf::inlineImage(b, PagePdf::Colours::Rgb8) +
                    " Q q 2 0 0 3 0 0 cm /Im1 Do Q",
                xobjects({{"Im1", first}, {"Fm1", outer}}), QSizeF(300, 300),
                "/Annots [" + ref(annotation) + "]");
    const QString path = dir.filePath("agreed.pdf");
    QVERIFY(pdf.writeTo(path));

    QProcess reader;
    reader.start(pdfimages, {"-list", path});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    QStringList rows =
        QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The listing starts with a line of column titles and a line of dashes, which the next step
    // drops.
    QVERIFY(rows.size() >= 2);
    rows = rows.mid(2);

    const Expected<QList<PagePlacementList>> pages = PagePlacements::walk(path, {}, 1, 0);
    QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
    QCOMPARE(pages->size(), 1);
    const QList<ImagePlacement>& images = pages->first().images;
    QCOMPARE(images.size(), rows.size());
    // A fixed count beside the comparison, so that two lists that are equally short cannot pass.
    // One image on the page, two through the forms, one inline, one more on the page and one from
    // the annotation make six.
    QCOMPARE(images.size(), 6);
    for (int i = 0; i < rows.size(); ++i) {
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi,
        // with "[inline]" in place of an inline image's object and generation.
        QStringList columns = rows[i].split(' ', Qt::SkipEmptyParts);
        if (columns.size() > 10 && columns[10] == QStringLiteral("[inline]"))
            columns.replace(10, QStringLiteral("0")), columns.insert(11, QStringLiteral("0"));
        // The highest index read below is 13, the y resolution. The check comes after the inline
        // rows have been brought to the same number of columns as the others.
        QVERIFY2(columns.size() >= 14, qPrintable(rows[i]));
        const ImagePlacement& image = images[i];
        QCOMPARE(columns[3].toInt(), image.width);
        QCOMPARE(columns[4].toInt(), image.height);
        QCOMPARE(columns[10].toInt(), image.objectNumber);
        // Axis-aligned here, so that a and d alone give the resolution.
        const double xPpi = image.width * 72.0 / std::abs(image.matrix[0]);
        // Resolution is pixels per inch, and an inch has 72 points: the first image has 8 pixels
        // across 16 points, so 8 * 72 / 16 = 36. The abs keeps a mirrored image from giving a
        // negative figure.
        const double yPpi = image.height * 72.0 / std::abs(image.matrix[3]);
        // A difference of up to 1 is allowed, which leaves room for rounding in the printed
        // figures.
        QVERIFY2(std::abs(columns[12].toDouble() - xPpi) <= 1, qPrintable(rows[i]));
        QVERIFY2(std::abs(columns[13].toDouble() - yPpi) <= 1, qPrintable(rows[i]));
    }
}

// Runs on a QCoreApplication, so this test needs no display; QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(TestEnginePagePlacements)
#include "test_engine_page_placements.moc"
