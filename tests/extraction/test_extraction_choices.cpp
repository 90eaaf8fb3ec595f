/*
 * Checks how the extraction options change the files written and the message shown, comparing
 * pixels or whole bytes and not just names. Most tests build a PDF from seeded pictures, hand it
 * with the options to an OptionsRun, which sets up the answers, and then start the run and read
 * its folder. Because a seed gives the same picture again, the expected image is rebuilt at the
 * comparison and need not be stored. Two tests go below the command: one asks ConversionRules
 * directly which files may be kept, the other runs an ExtractionJob with different numbers of
 * workers.
 */
#include "engine/ConversionRules.h"
#include "engine/ExtractionJob.h"
#include "engine/ExtractionOptions.h"
#include "engine/ToolFiles.h"
#include "extraction/ExtractionCommand.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "support/PromptScript.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

// The options with the real pdfimages, which the build links beside this
// test, on PDFs the test writes: the pages searched, names with the page,
// JPEG images kept as the PDF holds them, bilevel images as PNG under jpg,
// and repeated and small pictures skipped.
class TestExtractionChoices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void cleanup() { m_fixture.expectSameDirectory(); }
    void pagesSearched_data();
    void pagesSearched();
    void pagesPastTheEnd();
    void namesWithThePage();
    void bilevelUnderJpgIsPng();
    void keptJpegIsTheEmbeddedStream_data();
    void keptJpegIsTheEmbeddedStream();
    void cmykJpegFromTheToolsPixels();
    void jpegReencodedUnlessKept();
    void jpegQualityUsedWhenReencoding();
    void repeatedAndSmallSkipped_data();
    void repeatedAndSmallSkipped();
    void keptAsIsOnlyWhatDrawsAsIs();
    void sameResultOnAnyWorkers();

private:
    // Shared by the tests for its sample PDF and for the directory check after a run; the tests
    // that loop over several runs call that check inside the loop too.
    fixtures::ExtractionFixture m_fixture;
    QWidget m_owner;
};

namespace {
using fixtures::PdfFixture;
using Pages = ExtractionOptions::Pages;

// The same seed and size have to give the same picture, since tests call this once to fill the PDF
// and again to compare. The default of 24 by 20 lies above the 16 pixel limit for small pictures.
QImage pictureOf(uint32_t seed, QSize size = QSize(24, 20))
{
    return fixtures::picture(fixtures::Variant::Weave, size, seed);
}

// Six pages; images on pages 4, 5 and 6 only.
PdfFixture laterPages()
{
    // The seeds follow the pages (41, 51, 61), so a wrong page shows up as a wrong picture. Pages
    // 5 and 6 also differ in encoding and colour space, which takes the range tests through more
    // than one kind of image.
    PdfFixture pdf(6);
    pdf.addImage(4, pictureOf(41), PdfFixture::ColorSpace::Rgb8);
    pdf.addImage(5, pictureOf(51), PdfFixture::ColorSpace::Rgb8, PdfFixture::Encoding::Flate);
    pdf.addImage(6, pictureOf(61), PdfFixture::ColorSpace::Gray8);
    return pdf;
}

// A four-component JPEG, as a print workflow puts in a PDF: FreeImage
// writes no such file, so libjpeg does. Cyan, magenta, yellow and black
// from the picture's red, green and blue, stored as they are (not
// inverted); libjpeg adds the Adobe marker that four components take.
QByteArray cmykJpeg(const QImage& picture)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be set before the compressor is created, because creating it can
    // already report an error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed; the caller
    // has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults are derived from the input colour space, so that is set beforehand, and the
    // quality afterwards, or the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(picture.width()) * 4);
    // jpeg_write_scanlines advances next_scanline, so the counter both ends the loop and names the
    // row to read.
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, int(info.next_scanline));
            // Black takes what the three inks have in common. Red 200, green 100, blue 50 gives k
            // = 55, then cyan 0, magenta 100 and yellow 150. The strongest channel comes to 0, so
            // no ink can go negative.
            const int k = 255 - std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            row[size_t(x) * 4 + 0] = JSAMPLE(255 - qRed(pixel) - k);
            row[size_t(x) * 4 + 1] = JSAMPLE(255 - qGreen(pixel) - k);
            row[size_t(x) * 4 + 2] = JSAMPLE(255 - qBlue(pixel) - k);
            row[size_t(x) * 4 + 3] = JSAMPLE(k);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out the last bytes and sets the final buffer and size; neither may be read
    // before this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Makes a copy, so the buffer can be freed right after. Destroying the compressor did not free
    // it, and as libjpeg took it with malloc it goes back with free.
    const QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

// Brings a written file to one pixel format, because QImage counts pictures of different formats
// as unequal. A file that can't be read gives a null image and so fails the comparison.
QImage asRgb32(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Runs the command with the options on the PDF, to the type's radio button.
struct OptionsRun
{
    // Sets up the run without starting it; the test does that with run.run(). A constructor can't
    // return a failure, so the result of writing the PDF is kept in prepared, which tests check
    // first.
    OptionsRun(QWidget* owner, const QByteArray& pdf, const ExtractionOptions& options, int radioId)
        : run(owner, fixtures::ExtractionFixture::toolDirectory())
    {
        prepared = run.prepare(pdf);
        run.command().setOptions(options);
        run.answerPdfAndFolder();
        run.answerType(radioId);
    }
    QString file(const QString& name) const { return QDir(run.folder()).filePath(name); }
    QStringList files() const { return fixtures::entryNames(run.folder()); }
    // Gives the text of the one message expected. With none or several it returns a text such as
    // "<2 messages>", so a failed comparison shows the count instead of reading past the list.
    QString message() const
    {
        // The cast is there because script() can't be called on a const run; nothing is changed
        // through it.
        const auto& messages = const_cast<fixtures::ExtractionRun&>(run).script().messages;
        return messages.size() == 1 ? messages[0].text
                                    : QStringLiteral("<%1 messages>").arg(messages.size());
    }

    fixtures::ExtractionRun run;
    bool prepared = false;
};
} // namespace

void TestExtractionChoices::pagesSearched_data()
{
    // The enum travels as an int, which Qt Test can store without a registered type, and is cast
    // back in the test.
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("seeds"); // of the pictures extracted, in order
    QTest::addColumn<QString>("secondLine");
    // Pages 1 to 3 hold no images, so this run ends normally with no files and says so in its
    // second line.
    QTest::newRow("first three") << int(Pages::FirstThree) << 1 << 3 << QList<int>{}
                                 << QString::fromUtf8("第 1 至 3 页中没有找到图片。");
    QTest::newRow("4 to 6") << int(Pages::Range) << 4 << 6 << QList<int>{41, 51, 61}
                            << QString::fromUtf8("已搜索第 4 至 6 页。");
    QTest::newRow("5 to 5") << int(Pages::Range) << 5 << 5 << QList<int>{51}
                            << QString::fromUtf8("已搜索第 5 至 5 页。");
    // The range of 1 to 3 is set here as well and must be ignored: had it been used, no picture
    // would be found.
    QTest::newRow("all") << int(Pages::All) << 1 << 3 << QList<int>{41, 51, 61}
                         << QString::fromUtf8("已搜索全部页。");
    // Past the document's end the last page is the document's.
    QTest::newRow("5 to 9") << int(Pages::Range) << 5 << 9 << QList<int>{51, 61}
                            << QString::fromUtf8("已搜索第 5 至 9 页。");
}

void TestExtractionChoices::pagesSearched()
{
    QFETCH(int, pages);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, seeds);
    QFETCH(QString, secondLine);
    ExtractionOptions options;
    options.pages = static_cast<Pages>(pages);
    options.firstPage = first;
    options.lastPage = last;
    OptionsRun run(&m_owner, laterPages().bytes(), options, ids::IDC_RADIO_PNG);
    QVERIFY(run.prepared);
    QVERIFY(run.run.run());
    QCOMPARE(run.message(), fixtures::ExtractionFixture::kDoneLine + "\n" + secondLine);
    // Files are numbered from zero over the pictures extracted, not over those in the PDF. For "5
    // to 5" the picture with seed 51 is therefore pdf-000.png, though it is the second in the
    // document.
    QStringList expected;
    for (int i = 0; i < seeds.size(); ++i)
        expected << QStringLiteral("pdf-%1.png").arg(i, 3, 10, QLatin1Char('0'));
    QCOMPARE(run.files(), expected);
    for (int i = 0; i < seeds.size(); ++i) {
        // Seed 61 is the one stored in grey, so its expected picture has to go through the same
        // loss of colour.
        const PdfFixture::ColorSpace space =
            seeds[i] == 61 ? PdfFixture::ColorSpace::Gray8 : PdfFixture::ColorSpace::Rgb8;
        QCOMPARE(asRgb32(run.file(expected[i])),
                 PdfFixture::asStored(pictureOf(uint32_t(seeds[i])), space));
    }
}

void TestExtractionChoices::pagesPastTheEnd()
{
    ExtractionOptions options;
    options.pages = Pages::Range;
    // The first page after the end of a six-page PDF. The "5 to 9" row also runs past the end but
    // begins inside, and that one succeeds.
    options.firstPage = 7;
    options.lastPage = 9;
    OptionsRun run(&m_owner, laterPages().bytes(), options, ids::IDC_RADIO_PNG);
    QVERIFY(run.prepared);
    // The run still counts as carried out; the failure is seen in the warning and the empty
    // folder.
    QVERIFY(run.run.run());
    // The tool refuses a range that begins after the last page.
    QCOMPARE(run.message(),
             QString::fromUtf8("图片提取失败：PDF 文件只有 6 页，没有第 7 至 9 页。"));
    QCOMPARE(run.run.script().messages[0].icon, ModalPrompts::Icon::Warning);
    QVERIFY(run.files().isEmpty());
}

void TestExtractionChoices::namesWithThePage()
{
    ExtractionOptions options;
    // The second number goes on from page to page: page 5 has one image, yet it is 001 because
    // page 4 came before.
    options.pages = Pages::All;
    options.pageNames = true;
    OptionsRun run(&m_owner, laterPages().bytes(), options, ids::IDC_RADIO_BMP);
    QVERIFY(run.prepared);
    QVERIFY(run.run.run());
    // pdfimages -p: the page, then the image's number in the whole run.
    const QStringList expected{"pdf-004-000.bmp", "pdf-005-001.bmp", "pdf-006-002.bmp"};
    QCOMPARE(run.files(), expected);
    QCOMPARE(asRgb32(run.file(expected[1])),
             PdfFixture::asStored(pictureOf(51), PdfFixture::ColorSpace::Rgb8));
}

void TestExtractionChoices::bilevelUnderJpgIsPng()
{
    // Default options, so the PNG comes from the rule for bilevel pictures and not from a setting.
    OptionsRun run(&m_owner, m_fixture.pdf().bytes(), ExtractionOptions(), ids::IDC_RADIO_JPG);
    QVERIFY(run.prepared);
    QVERIFY(run.run.run());
    // The PNG keeps its place in the numbering, and the JPEG files go on from 001.
    QCOMPARE(run.files(),
             (QStringList{"pdf-000.png", "pdf-001.jpeg", "pdf-002.jpeg", "pdf-003.jpeg"}));
    const fixtures::ExtractionFixture::Sample& bilevel = m_fixture.firstPages()[0];
    QCOMPARE(asRgb32(run.file("pdf-000.png")),
             PdfFixture::asStored(bilevel.picture, bilevel.colorSpace));
    QCOMPARE(run.message(),
             fixtures::ExtractionFixture::kDone +
                 QString::fromUtf8("\n1 个黑白图片保存为 PNG（JPEG 不适合黑白图片）。"));
}

void TestExtractionChoices::keptJpegIsTheEmbeddedStream_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("quality");
    // The rows differ in components, quality and scan order, as a kept stream must come through
    // whatever its encoding is.
    QTest::newRow("colour, quality 90") << false << 90;
    QTest::newRow("grey, quality 60") << true << 60;
    // The value is a set of FreeImage save flags, so the progressive bit and quality 85 travel in
    // one int.
    QTest::newRow("colour, progressive") << false << int(JPEG_PROGRESSIVE | 85);
}

void TestExtractionChoices::keptJpegIsTheEmbeddedStream()
{
    QFETCH(bool, grey);
    QFETCH(int, quality);
    const QImage photo = fixtures::picture(fixtures::Variant::Photo, QSize(64, 48), 7);
    const QByteArray jpeg = fixtures::jpegOf(photo, grey, quality);
    QVERIFY(!jpeg.isEmpty());
    PdfFixture pdf(3);
    // The component count written into the PDF has to match the stream: 1 for grey, 3 for colour.
    pdf.addJpeg(1, jpeg, photo.size(), grey ? 1 : 3);
    pdf.addImage(2, pictureOf(21), PdfFixture::ColorSpace::Rgb8);
    ExtractionOptions options;
    options.keepJpeg = true;
    OptionsRun run(&m_owner, pdf.bytes(), options, ids::IDC_RADIO_JPG);
    QVERIFY(run.prepared);
    QVERIFY(run.run.run());
    // Under the type's name, and no .jpg of the tool's left behind.
    QCOMPARE(run.files(), (QStringList{"pdf-000.jpeg", "pdf-001.jpeg"}));
    // Equal bytes, not just equal pixels: decoding and encoding again at the same quality would
    // change the stream.
    QCOMPARE(fixtures::readFile(run.file("pdf-000.jpeg")), jpeg);
    // The other picture was converted as ever.
    QCOMPARE(QImage(run.file("pdf-001.jpeg")).size(), QSize(24, 20));
    QCOMPARE(run.message(),
             fixtures::ExtractionFixture::kDone + QString::fromUtf8("\n1 个 JPEG 图片保持原样。"));
}

void TestExtractionChoices::cmykJpegFromTheToolsPixels()
{
    const QImage photo = fixtures::picture(fixtures::Variant::Photo, QSize(48, 32), 11);
    const QByteArray cmyk = cmykJpeg(photo);
    // Stops early if libjpeg produced next to nothing, which would otherwise look like a fault of
    // the extraction.
    QVERIFY(cmyk.size() > 100);
    const QByteArray colour = fixtures::jpegOf(photo, false, 90);
    PdfFixture pdf(2);
    pdf.addJpeg(1, cmyk, photo.size(), 4);
    pdf.addJpeg(2, colour, photo.size(), 3);

    // Today's extraction: the tool decodes both, the pass encodes both.
    QByteArray plainCmyk;
    {
        // The block ends this run, script and all, before the next one is set up. Its bytes for
        // the CMYK picture are what the second run has to reproduce.
        OptionsRun run(&m_owner, pdf.bytes(), ExtractionOptions(), ids::IDC_RADIO_JPG);
        QVERIFY(run.prepared);
        QVERIFY(run.run.run());
        QCOMPARE(run.files(), (QStringList{"pdf-000.jpeg", "pdf-001.jpeg"}));
        plainCmyk = fixtures::readFile(run.file("pdf-000.jpeg"));
        m_fixture.expectSameDirectory();
    }
    ExtractionOptions options;
    options.keepJpeg = true;
    OptionsRun run(&m_owner, pdf.bytes(), options, ids::IDC_RADIO_JPG);
    QVERIFY(run.prepared);
    QVERIFY(run.run.run());
    // The CMYK one as the tool draws it, as if it had not been kept; the
    // colour one kept; nothing of the tool's second run left behind.
    QCOMPARE(run.files(), (QStringList{"pdf-000.jpeg", "pdf-001.jpeg"}));
    // With keepJpeg on, a four-component stream still takes the ordinary path, so the result has
    // to match the run without the option byte for byte.
    QCOMPARE(fixtures::readFile(run.file("pdf-000.jpeg")), plainCmyk);
    QCOMPARE(fixtures::readFile(run.file("pdf-001.jpeg")), colour);
    // Lists hidden entries too, so a working folder or file with a dot name would be counted and
    // fail the test.
    QVERIFY(QDir(run.run.folder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .size() == 2);
    // The message counts 1, because the CMYK picture was encoded again and not kept.
    QCOMPARE(run.message(),
             fixtures::ExtractionFixture::kDone + QString::fromUtf8("\n1 个 JPEG 图片保持原样。"));
}

void TestExtractionChoices::jpegReencodedUnlessKept()
{
    const QImage photo = fixtures::picture(fixtures::Variant::Photo, QSize(64, 48), 7);
    const QByteArray jpeg = fixtures::jpegOf(photo, false, 90);
    PdfFixture pdf(1);
    pdf.addJpeg(1, jpeg, photo.size(), 3);
    // Kept only with the option, and only under jpg.
    for (const int radio : {int(ids::IDC_RADIO_JPG), int(ids::IDC_RADIO_PNG)}) {
        ExtractionOptions options;
        // Each pass lacks one of the two conditions: jpg runs without the option, png runs with
        // it. So neither may hand through the embedded stream.
        options.keepJpeg = radio == ids::IDC_RADIO_PNG;
        OptionsRun run(&m_owner, pdf.bytes(), options, radio);
        QVERIFY(run.prepared);
        QVERIFY(run.run.run());
        const QString name = radio == ids::IDC_RADIO_JPG ? "pdf-000.jpeg" : "pdf-000.png";
        QCOMPARE(run.files(), QStringList{name});
        QVERIFY(fixtures::readFile(run.file(name)) != jpeg);
        // Different bytes alone could also be a broken file, so the result must also load at the
        // size of the photo.
        QCOMPARE(QImage(run.file(name)).size(), photo.size());
        QCOMPARE(run.message(), fixtures::ExtractionFixture::kDone);
        m_fixture.expectSameDirectory();
    }
}

void TestExtractionChoices::jpegQualityUsedWhenReencoding()
{
    const QImage picture = pictureOf(3, QSize(40, 30));
    PdfFixture pdf(1);
    // Stored without loss, so the tool's pixels equal the picture's and a JPEG made from them here
    // can be compared byte for byte.
    pdf.addImage(1, picture, PdfFixture::ColorSpace::Rgb8);
    // What FreeImage writes at that quality from the tool's pixels.
    const FreeImageBitmap pixels(FreeImage_ConvertFromRawBits(
        const_cast<BYTE*>(picture.convertToFormat(QImage::Format_BGR888).constBits()),
        picture.width(), picture.height(),
        int(picture.convertToFormat(QImage::Format_BGR888).bytesPerLine()), 24, 0, 0, 0, TRUE));
    // FreeImage copied the pixels, which it had to, as the converted QImage lasted just for that
    // call. 24 bits in blue, green, red order with the top row first match the layout of
    // Format_BGR888.
    QVERIFY(pixels);
    QByteArray previous;
    // Zero is FreeImage's default flag and not the lowest quality, so it has to go through
    // unchanged like the other two.
    for (const int quality : {0, 30, 95}) {
        ExtractionOptions options;
        options.jpegQuality = quality;
        OptionsRun run(&m_owner, pdf.bytes(), options, ids::IDC_RADIO_JPG);
        QVERIFY(run.prepared);
        QVERIFY(run.run.run());
        const QByteArray written = fixtures::readFile(run.file("pdf-000.jpeg"));
        QCOMPARE(written, fixtures::savedWithFreeImage(pixels, FIF_JPEG, quality));
        // The three qualities must give different files; otherwise an ignored setting could pass
        // unnoticed.
        QVERIFY(written != previous);
        previous = written;
        m_fixture.expectSameDirectory();
    }
}

void TestExtractionChoices::repeatedAndSmallSkipped_data()
{
    QTest::addColumn<bool>("skipDuplicates");
    QTest::addColumn<bool>("skipSmall");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("lines");
    // pdf-000 the logo (page 1), pdf-001 the logo again and pdf-002 the
    // icon (page 2), pdf-003 a photo and pdf-004 the logo (page 3), pdf-005
    // the photo again in grey (page 3): equal to nothing before it.
    const QStringList all{"pdf-000.png", "pdf-001.png", "pdf-002.png",
                          "pdf-003.png", "pdf-004.png", "pdf-005.png"};
    QTest::newRow("neither") << false << false << all << QString();
    QTest::newRow("repeated") << true << false
                              << QStringList{"pdf-000.png", "pdf-002.png", "pdf-003.png",
                                             "pdf-005.png"}
                              << QString::fromUtf8("\n跳过了 2 个重复的图片。");
    QTest::newRow("small") << false << true
                           << QStringList{"pdf-000.png", "pdf-001.png", "pdf-003.png",
                                          "pdf-004.png", "pdf-005.png"}
                           << QString::fromUtf8("\n跳过了 1 个小于 16 像素的图片。");
    // Both rules count separately, 2 repeated and 1 small, and the line for repeated pictures
    // comes first.
    QTest::newRow("both") << true << true
                          << QStringList{"pdf-000.png", "pdf-003.png", "pdf-005.png"}
                          << QString::fromUtf8(
                                 "\n跳过了 2 个重复的图片。\n跳过了 1 个小于 16 像素的图片。");
}

void TestExtractionChoices::repeatedAndSmallSkipped()
{
    QFETCH(bool, skipDuplicates);
    QFETCH(bool, skipSmall);
    QFETCH(QStringList, files);
    QFETCH(QString, lines);
    // The height is exactly 16, which is still large enough: the limit drops pictures under 16
    // pixels, as the 10 by 10 icon is.
    const QImage logo = pictureOf(100, QSize(32, 16));
    const QImage icon = pictureOf(101, QSize(10, 10));
    const QImage photo = fixtures::picture(fixtures::Variant::Photo, QSize(30, 20), 5);
    PdfFixture pdf(3);
    pdf.addImage(1, logo, PdfFixture::ColorSpace::Rgb8);
    // The same pixels in another encoding. It has to count as repeated, so the comparison can't
    // rest on the stored stream.
    pdf.addImage(2, logo, PdfFixture::ColorSpace::Rgb8, PdfFixture::Encoding::Flate);
    pdf.addImage(2, icon, PdfFixture::ColorSpace::Rgb8);
    pdf.addImage(3, photo, PdfFixture::ColorSpace::Rgb8);
    pdf.addImage(3, logo, PdfFixture::ColorSpace::Rgb8);
    // The same photo turned grey has other pixels, so it must stay.
    pdf.addImage(3, photo, PdfFixture::ColorSpace::Gray8);
    ExtractionOptions options;
    options.skipDuplicates = skipDuplicates;
    options.skipSmall = skipSmall;
    OptionsRun run(&m_owner, pdf.bytes(), options, ids::IDC_RADIO_PNG);
    QVERIFY(run.prepared);
    QVERIFY(run.run.run());
    QCOMPARE(run.files(), files);
    QCOMPARE(run.message(), fixtures::ExtractionFixture::kDone + lines);
    // The first of the repeated ones is the one kept.
    QCOMPARE(asRgb32(run.file("pdf-000.png")),
             PdfFixture::asStored(logo, PdfFixture::ColorSpace::Rgb8));
}

void TestExtractionChoices::keptAsIsOnlyWhatDrawsAsIs()
{
    QTemporaryDir dir;
    const QImage photo = fixtures::picture(fixtures::Variant::Photo, QSize(40, 30), 9);
    const QByteArray colour = fixtures::jpegOf(photo, false, 80);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool kept;
    };
    // What may be kept depends on the content. The CMYK stream is a complete JPEG but is refused
    // for its four components, and the one cut to a third still has its beginning, so a look at
    // the first bytes is not enough.
    const Case cases[] = {
        {"colour", colour, true},
        {"cmyk", cmykJpeg(photo), false},
        {"grey", fixtures::jpegOf(photo, true, 80), true},
        {"cut short", colour.left(colour.size() / 3), false},
        {"no JPEG at all", QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x7f'), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        // Each case gets the .jpg suffix, so the name gives no hint, not even for the pixel file
        // that is no JPEG.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".jpg");
        QVERIFY(fixtures::writeFile(path, c.bytes));
        QVERIFY2(ConversionRules::keepsAsIs(path) == c.kept, c.name);
    }
}

// The job on one worker and on several: the same files kept, with the same
// bytes, and the same counts, whatever the timing of the workers.
void TestExtractionChoices::sameResultOnAnyWorkers()
{
    PdfFixture pdf(4);
    // Logo and stamp measure 16 on one side, just enough to stay, so they can go as repeated
    // pictures but not as small ones.
    const QImage logo = pictureOf(200, QSize(40, 16));
    const QImage stamp = pictureOf(201, QSize(16, 40));
    // Three images a page make twelve. The logos are 000, 003, 006 and 009, the greys 001, 004,
    // 007 and 010, the stamps 002 and 008, the icons 005 and 011.
    for (int page = 1; page <= 4; ++page) {
        pdf.addImage(page, logo, PdfFixture::ColorSpace::Rgb8);
        pdf.addImage(page, pictureOf(uint32_t(210 + page), QSize(30, 20)),
                     PdfFixture::ColorSpace::Gray8, PdfFixture::Encoding::Flate);
        pdf.addImage(page, page % 2 ? stamp : pictureOf(uint32_t(220 + page), QSize(8, 8)),
                     PdfFixture::ColorSpace::Rgb8);
    }
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath("many.pdf");
    QVERIFY(pdf.writeTo(pdfPath));
    ExtractionOptions options;
    options.pages = Pages::All;
    options.skipDuplicates = true;
    options.skipSmall = true;

    QMap<QString, QByteArray> first;
    // The first pass on one worker sets the reference for the rest. The second pass on one worker
    // shows that the result also repeats without a change of workers.
    for (const int workers : {1, 2, 4, 1}) {
        const QString folder =
            dir.filePath(QStringLiteral("out-%1-%2").arg(workers).arg(first.size()));
        QVERIFY(QDir().mkpath(folder));
        // Recorded before the tool starts; taken later, it could already include files the tool
        // had written.
        const ToolFiles::FolderState before = ToolFiles::in(folder);
        ChildProcess tool;
        QVERIFY(tool.start(QDir(fixtures::ExtractionFixture::toolDirectory()).filePath("pdfimages"),
                           fixtures::ExtractionFixture::toolArguments(pdfPath, folder, std::nullopt,
                                                                      options, OutputType::Png)));
        // The job works with the tool declared above it, and being declared later it is destroyed
        // first.
        ExtractionJob job(tool, OutputType::Png, folder, before, workers);
        job.setOptions(options);
        // The spy is connected before start(), so a signal sent during that call is recorded too.
        QSignalSpy finished(&job, &ExtractionJob::finished);
        job.start();
        // The state is asked first, because wait() looks for a new signal and would sit out its 30
        // seconds if the job had already finished.
        QVERIFY(job.isFinished() || finished.wait(30000));
        m_fixture.expectSameDirectory();
        // The logo of page 1, the four greys, the stamp of page 1; the
        // repeated logos and stamps and the 8 x 8 icons go.
        QCOMPARE(job.outcome().skipped.duplicates, 4);
        QCOMPARE(job.outcome().skipped.small, 2);
        // Twelve images less four repeated and two small ones leave six.
        QCOMPARE(job.outcome().conversion.converted, 6);
        QMap<QString, QByteArray> files;
        for (const QString& name : fixtures::entryNames(folder))
            files.insert(name, fixtures::readFile(QDir(folder).filePath(name)));
        // QMap returns its keys sorted, so the order in which the workers finished has no part in
        // this. The names show that the first logo and the first stamp are the ones kept.
        QCOMPARE(files.keys(), (QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png",
                                            "pdf-004.png", "pdf-007.png", "pdf-010.png"}));
        if (first.isEmpty())
            first = files;
        // Compares names and contents together. In the first pass the map is compared with its own
        // copy, so the test proper begins with the second.
        QVERIFY(files == first);
    }
}

// Creates the application object that the dialogs need, then runs the slots. The moc include below
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestExtractionChoices)
#include "test_extraction_choices.moc"
