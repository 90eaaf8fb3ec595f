/*
 * Writes PDFs with PdfFixture, runs the installed pdfimages on them and compares its answers with
 * the pictures that went in. One test reads the tool's listing of a document with several pages,
 * which shows whether images land on the right page with the right size and colours. The other
 * extracts a single image for each pair of colour space and encoding and compares the pixels. Both
 * rely on initTestCase having found the tool.
 */
#include "support/PdfFixture.h"
#include "support/Pictures.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Needed for the test table, which carries its cells in QVariants.
Q_DECLARE_METATYPE(fixtures::PdfFixture::ColorSpace)
Q_DECLARE_METATYPE(fixtures::PdfFixture::Encoding)

// The fixture is only worth something if a real PDF reader takes its files
// as written, so these run the system's pdfimages on them.
class TestPdfFixture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readerListsEveryImage();
    void readerExtractsTheSamePixels_data();
    void readerExtractsTheSamePixels();

private:
    static QImage picture(int width, int height)
    {
        return fixtures::picture(fixtures::Variant::Plaid, QSize(width, height), 0);
    }
    QString m_pdfimages;
};

void TestPdfFixture::initTestCase()
{
    // The lookup goes through PATH. A failure here makes Qt Test skip the test functions, so they
    // never run with an empty program name.
    m_pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    QVERIFY2(!m_pdfimages.isEmpty(), "pdfimages (poppler-utils) is needed");
}

void TestPdfFixture::readerListsEveryImage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Page 2 holds two images and pages 3 and 4 none, so the listing shows whether images are
    // assigned to their pages and numbered on across them.
    fixtures::PdfFixture pdf(5);
    // Each picture has a size of its own, from 9 x 4 to 6 x 7, so that swapped images or swapped
    // sides show up in the rows.
    pdf.addImage(1, picture(9, 4), fixtures::PdfFixture::ColorSpace::Gray1);
    pdf.addImage(2, picture(8, 5), fixtures::PdfFixture::ColorSpace::Gray8,
                 fixtures::PdfFixture::Encoding::Flate);
    pdf.addImage(2, picture(7, 6), fixtures::PdfFixture::ColorSpace::Rgb8);
    pdf.addImage(5, picture(6, 7), fixtures::PdfFixture::ColorSpace::Rgb8,
                 fixtures::PdfFixture::Encoding::Flate);
    const QString path = dir.filePath("listed.pdf");
    QVERIFY(pdf.writeTo(path));

    QProcess reader;
    reader.start(m_pdfimages, {"-list", path});
    // Waiting for the end comes first: the exit code and the complete output are there only
    // afterwards.
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    // A wrong offset in the cross-reference table makes the reader repair
    // the file, which it reports on standard error.
    QCOMPARE(reader.readAllStandardError(), QByteArray());

    QStringList rows =
        QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Two heading lines, then one row for each of the four images.
    QCOMPARE(rows.size(), 2 + 4);
    rows = rows.mid(2);
    // page, num, type, width, height, color, comp, bpc
    const QList<QStringList> expected{
        {"1", "0", "image", "9", "4", "gray", "1", "1"},
        {"2", "1", "image", "8", "5", "gray", "1", "8"},
        {"2", "2", "image", "7", "6", "rgb", "3", "8"},
        {"5", "3", "image", "6", "7", "rgb", "3", "8"},
    };
    // Eight columns reach up to the bits per component. The encoding and the object numbers that
    // follow are not compared, so nothing here depends on how the fixture numbers its objects.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].split(' ', Qt::SkipEmptyParts).mid(0, 8), expected[i]);
}

void TestPdfFixture::readerExtractsTheSamePixels_data()
{
    QTest::addColumn<fixtures::PdfFixture::ColorSpace>("colorSpace");
    QTest::addColumn<fixtures::PdfFixture::Encoding>("encoding");
    // Name of the one file the tool should write. It depends on the colour space alone: Flate is
    // lossless and undone on extraction, so each Raw row and its Flate partner expect the same
    // name and pixels.
    QTest::addColumn<QString>("toolFile");
    QTest::newRow("1 bit grey") << fixtures::PdfFixture::ColorSpace::Gray1
                                << fixtures::PdfFixture::Encoding::Raw << "pdf-000.pbm";
    QTest::newRow("1 bit grey, Flate") << fixtures::PdfFixture::ColorSpace::Gray1
                                       << fixtures::PdfFixture::Encoding::Flate << "pdf-000.pbm";
    // poppler writes 8-bit grey as a pixmap, not a greymap.
    QTest::newRow("8 bit grey") << fixtures::PdfFixture::ColorSpace::Gray8
                                << fixtures::PdfFixture::Encoding::Raw << "pdf-000.ppm";
    QTest::newRow("8 bit grey, Flate") << fixtures::PdfFixture::ColorSpace::Gray8
                                       << fixtures::PdfFixture::Encoding::Flate << "pdf-000.ppm";
    QTest::newRow("RGB") << fixtures::PdfFixture::ColorSpace::Rgb8
                         << fixtures::PdfFixture::Encoding::Raw << "pdf-000.ppm";
    QTest::newRow("RGB, Flate") << fixtures::PdfFixture::ColorSpace::Rgb8
                                << fixtures::PdfFixture::Encoding::Flate << "pdf-000.ppm";
}

void TestPdfFixture::readerExtractsTheSamePixels()
{
    QFETCH(fixtures::PdfFixture::ColorSpace, colorSpace);
    QFETCH(fixtures::PdfFixture::Encoding, encoding);
    QFETCH(QString, toolFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 11 pixels wide, so that 1-bit rows need padding to a whole byte.
    const QImage source = picture(11, 5);
    fixtures::PdfFixture pdf(1);
    pdf.addImage(1, source, colorSpace, encoding);
    QVERIFY(pdf.writeTo(dir.filePath("one.pdf")));

    QCOMPARE(QProcess::execute(m_pdfimages, {dir.filePath("one.pdf"), dir.filePath("pdf")}), 0);
    // Comparing the full list also catches surplus files. one.pdf lies in the same folder but
    // lacks the "pdf-" prefix.
    QCOMPARE(QDir(dir.path()).entryList({"pdf-*"}), QStringList{toolFile});
    const QImage extracted(dir.filePath(toolFile));
    QVERIFY(!extracted.isNull());
    // The tool's pbm and ppm files load in different QImage formats, and images of different
    // formats never compare equal, hence RGB32. Grey files are held against the source reduced in
    // the same way, not against the coloured original.
    QCOMPARE(extracted.convertToFormat(QImage::Format_RGB32),
             fixtures::PdfFixture::asStored(source, colorSpace));
}

QTEST_GUILESS_MAIN(TestPdfFixture)
#include "test_support_pdf_fixture.moc"
