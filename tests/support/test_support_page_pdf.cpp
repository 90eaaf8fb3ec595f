/*
 * Builds small PDFs with PagePdf and hands them to two external programs, then compares what those
 * report or extract with what was put in. initTestCase has to find both programs first, because
 * the later tests start them by the stored paths. The rows of structureIsClean each carry a
 * function that fills a PDF, so one test body serves very different documents. The other tests
 * check the list of drawn images and the extracted pixels. Each test or row writes into a
 * temporary folder of its own.
 */
#include "support/PagePdf.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using fixtures::PagePdf;
using Build = std::function<void(PagePdf&)>;
// addColumn and QFETCH carry values in a QVariant, which needs the type known to Qt's meta-type
// system. The alias gives the macro a plain name for the std::function.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(PagePdf::Colours)

// The page PDFs are only worth something if real readers take them as
// written: qpdf checks their structure, pdfimages lists and extracts what
// their pages draw.
class TestPagePdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void structureIsClean_data();
    void structureIsClean();
    void readerListsImageAndSoftMask();
    void readerExtractsTheSamples_data();
    void readerExtractsTheSamples();

private:
    // The same variant and a fixed last argument for every picture, so that only the size differs
    // between calls.
    static QImage picture(int width, int height)
    {
        return fixtures::picture(fixtures::Variant::Plaid, QSize(width, height), 0);
    }
    // Runs a tool to its end: whether it exited with 0, and what it wrote.
    static bool run(const QString& tool, const QStringList& arguments, QByteArray& output,
                    QByteArray& errors)
    {
        QProcess process;
        process.start(tool, arguments);
        // A tool that can't be started also ends here, as there is then nothing to wait for. The
        // two output arguments keep their old contents in that case, as they do after a crash or a
        // timeout.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return false;
        // Both streams are read before the exit code is judged, so that a failed check can still
        // show what the tool said.
        output = process.readAllStandardOutput();
        errors = process.readAllStandardError();
        return process.exitCode() == 0;
    }
    QString m_qpdf;
    QString m_pdfimages;
};

void TestPagePdf::initTestCase()
{
    m_qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    QVERIFY2(!m_qpdf.isEmpty(), "qpdf is needed");
    m_pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    QVERIFY2(!m_pdfimages.isEmpty(), "pdfimages (poppler-utils) is needed");
}

void TestPagePdf::structureIsClean_data()
{
    QTest::addColumn<Build>("build");
    QTest::newRow("a page and nothing else") << Build([](PagePdf& pdf) { pdf.addPage("", ""); });
    QTest::newRow("image and soft mask before the page") << Build([](PagePdf& pdf) {
        // References between objects go by number: if addSoftMask returns 7, the image's
        // dictionary says "/SMask 7 0 R". So whatever is referred to is added first, here mask,
        // image, page.
        const int mask = pdf.addSoftMask(picture(4, 3), "/Matte [0 0 0]");
        const int image = pdf.addImage(picture(4, 3), PagePdf::Colours::Rgb8,
                                       "/SMask " + QByteArray::number(mask) + " 0 R");
        // An image is drawn into the unit square; the matrix before it stretches that square to 4
        // by 3 points.
        pdf.addPage("q 4 0 0 3 0 0 cm /Im1 Do Q",
                    "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>");
    });
    // A row of 9 one-bit samples takes 2 bytes, the second with 7 bits of padding. The stencil has
    // no colour of its own and is painted in the red set by "1 0 0 rg".
    QTest::newRow("1-bit image, 9 wide, and a stencil") << Build([](PagePdf& pdf) {
        const int image = pdf.addImage(picture(9, 2), PagePdf::Colours::Gray1);
        const int stencil = pdf.addImage(picture(9, 2), PagePdf::Colours::Gray1, "/ImageMask true");
        pdf.addPage("/Im1 Do 1 0 0 rg /Im2 Do", "<< /XObject << /Im1 " + QByteArray::number(image) +
                                                    " 0 R /Im2 " + QByteArray::number(stencil) +
                                                    " 0 R >> >>");
    });
    QTest::newRow("nested forms and an annotation") << Build([](PagePdf& pdf) {
        const int image = pdf.addImage(picture(2, 2), PagePdf::Colours::Gray8);
        const QByteArray imageResources =
            "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>";
        // The matrix doubles the form's 1 by 1 box, so that it fills the 2 by 2 box of the outer
        // form.
        const int inner = pdf.addForm("/Im1 Do", imageResources, "[0 0 1 1]", "[2 0 0 2 0 0]");
        const int outer = pdf.addForm(
            "/Fm1 Do", "<< /XObject << /Fm1 " + QByteArray::number(inner) + " 0 R >> >>",
            "[0 0 2 2]");
        // A separate form for the annotation: its image is reached through /AP and not through the
        // page's contents.
        const int appearance = pdf.addForm("/Im1 Do", imageResources, "[0 0 1 1]");
        const int annotation =
            pdf.addObject("<< /Type /Annot /Subtype /Stamp /Rect [10 10 50 50] /AP << /N " +
                          QByteArray::number(appearance) + " 0 R >> >>");
        pdf.addPage("/Fm1 Do", "<< /XObject << /Fm1 " + QByteArray::number(outer) + " 0 R >> >>",
                    QSizeF(300, 100), "/Annots [" + QByteArray::number(annotation) + " 0 R]");
    });
    QTest::newRow("inline image") << Build([](PagePdf& pdf) {
        pdf.addPage("q 5 0 0 5 0 0 cm " +
                        PagePdf::inlineImage(picture(5, 5), PagePdf::Colours::Rgb8) + " Q",
                    "");
    });
    QTest::newRow("inherited attributes, several pages") << Build([](PagePdf& pdf) {
        // In PDF a page takes its rotation, media box and resources from the page tree unless it
        // has its own. The first page is given an invalid size and relies on the tree; the second
        // states its own size and a rotation of 180 against the tree's 90.
        pdf.setPageTreeEntries("/Rotate 90 /MediaBox [0 0 300 400] /Resources << >>");
        pdf.addPage("", "", QSizeF());
        pdf.addPage("", "", QSizeF(100, 100), "/Rotate 180");
    });
    QTest::newRow("contents array, a form that draws itself") << Build([](PagePdf& pdf) {
        // The form names itself in its resources, so its number must be known before its body can
        // be written. reserve gives the number and setObject fills in the object afterwards.
        const int form = pdf.reserve();
        pdf.setObject(
            form, PagePdf::form("/Fm1 Do",
                                "<< /XObject << /Fm1 " + QByteArray::number(form) + " 0 R >> >>",
                                "[0 0 1 1]"));
        // A reader joins the streams of a contents array into one. The "q" here is closed by the
        // "Q" of the second stream, so the two are balanced only together and in this order.
        const int first = pdf.addStream({}, "q");
        const int second = pdf.addStream({}, "/Fm1 Do Q");
        pdf.addPageWithContents("[" + QByteArray::number(first) + " 0 R " +
                                    QByteArray::number(second) + " 0 R]",
                                "<< /XObject << /Fm1 " + QByteArray::number(form) + " 0 R >> >>");
    });
}

void TestPagePdf::structureIsClean()
{
    QFETCH(Build, build);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PagePdf pdf;
    build(pdf);
    const QString path = dir.filePath("checked.pdf");
    QVERIFY(pdf.writeTo(path));

    QByteArray output;
    QByteArray errors;
    // qpdf exits with 3 on warnings (a repaired cross-reference table, a
    // wrong stream length), 2 on errors.
    QVERIFY2(run(m_qpdf, {"--check", path}, output, errors), output + errors);
    QVERIFY2(output.contains("No syntax or stream encoding errors found"), output);
    // Text on standard error fails the row even when the exit code was 0.
    QCOMPARE(errors, QByteArray());
}

void TestPagePdf::readerListsImageAndSoftMask()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PagePdf pdf;
    // The mask first, so that its number comes before the image's: the
    // reader's order is that of drawing, not of the objects, and a mask
    // listed first would show that the mask is drawn as an image of its own.
    const int mask = pdf.addSoftMask(picture(6, 4), "/Matte [0 0 0]");
    const int image = pdf.addImage(picture(6, 4), PagePdf::Colours::Rgb8,
                                   "/SMask " + QByteArray::number(mask) + " 0 R");
    // 6 x 4 samples over 12 x 2 points: 36 pixels per inch across, 144 down.
    pdf.addPage("q 12 0 0 2 30 40 cm /Im1 Do Q",
                "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>");
    const QString path = dir.filePath("masked.pdf");
    QVERIFY(pdf.writeTo(path));

    QByteArray output;
    QByteArray errors;
    QVERIFY(run(m_pdfimages, {"-list", path}, output, errors));
    QCOMPARE(errors, QByteArray());
    // The output ends in a newline; without SkipEmptyParts the empty piece after it would count as
    // a row.
    QStringList rows = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    // Two heading lines, then one row for the image and one for its mask. A mask drawn a second
    // time as an image would add a row.
    QCOMPARE(rows.size(), 2 + 2);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi
    const QList<QStringList> expected{
        {"1", "0", "image", "6", "4", "rgb", "3", "8", "image", "no", QString::number(image), "0",
         "36", "144"},
        // The reader gives a soft mask the number of the image it masks.
        {"1", "1", "smask", "6", "4", "gray", "1", "8", "image", "no", QString::number(image), "0",
         "36", "144"},
    };
    // Fourteen columns reach up to y-ppi. The compressed size and ratio after them are left out.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rows[2 + i].split(' ', Qt::SkipEmptyParts).mid(0, 14), expected[i]);
}

void TestPagePdf::readerExtractsTheSamples_data()
{
    QTest::addColumn<PagePdf::Colours>("colours");
    QTest::addColumn<bool>("inlined");
    QTest::addColumn<QString>("toolFile");
    // 11 pixels wide, so that 1-bit rows need padding to a whole byte.
    QTest::newRow("1 bit grey") << PagePdf::Colours::Gray1 << false << "pdf-000.pbm";
    QTest::newRow("8 bit grey") << PagePdf::Colours::Gray8 << false << "pdf-000.ppm";
    QTest::newRow("RGB") << PagePdf::Colours::Rgb8 << false << "pdf-000.ppm";
    QTest::newRow("1 bit grey, inline") << PagePdf::Colours::Gray1 << true << "pdf-000.pbm";
    QTest::newRow("8 bit grey, inline") << PagePdf::Colours::Gray8 << true << "pdf-000.ppm";
    QTest::newRow("RGB, inline") << PagePdf::Colours::Rgb8 << true << "pdf-000.ppm";
}

void TestPagePdf::readerExtractsTheSamples()
{
    QFETCH(PagePdf::Colours, colours);
    QFETCH(bool, inlined);
    QFETCH(QString, toolFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage source = picture(11, 5);
    PagePdf pdf;
    // An inline image sits in the page's contents and needs no resources; the other kind is an
    // object that the page must name in its resources.
    if (inlined) {
        pdf.addPage("q 11 0 0 5 0 0 cm " + PagePdf::inlineImage(source, colours) + " Q", "");
    } else {
        const int image = pdf.addImage(source, colours);
        pdf.addPage("q 11 0 0 5 0 0 cm /Im1 Do Q",
                    "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>");
    }
    QVERIFY(pdf.writeTo(dir.filePath("one.pdf")));

    // The last argument is a prefix, to which the tool adds a number and an extension: "pdf"
    // becomes "pdf-000.ppm".
    QCOMPARE(QProcess::execute(m_pdfimages, {dir.filePath("one.pdf"), dir.filePath("pdf")}), 0);
    // The whole list is compared, so a second extracted image fails as well. The source, one.pdf,
    // doesn't fit the pattern.
    QCOMPARE(QDir(dir.path()).entryList({"pdf-*"}), QStringList{toolFile});
    const QImage extracted(dir.filePath(toolFile));
    QVERIFY(!extracted.isNull());
    // asStored belongs to PdfFixture and takes that class's enum, so the colours are translated. A
    // value added to Colours would end up as Rgb8 here unless it gets a branch.
    const fixtures::PdfFixture::ColorSpace stored =
        colours == PagePdf::Colours::Gray1   ? fixtures::PdfFixture::ColorSpace::Gray1
        : colours == PagePdf::Colours::Gray8 ? fixtures::PdfFixture::ColorSpace::Gray8
                                             : fixtures::PdfFixture::ColorSpace::Rgb8;
    // QImage calls pictures of different formats unequal, so the loaded file is brought to RGB32
    // first. The expected side is the source as the colour space keeps it, since grey formats
    // can't hold its colours.
    QCOMPARE(extracted.convertToFormat(QImage::Format_RGB32),
             fixtures::PdfFixture::asStored(source, stored));
}

QTEST_GUILESS_MAIN(TestPagePdf)
#include "test_support_page_pdf.moc"
