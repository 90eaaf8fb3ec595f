#include "imageio/FreeImageBitmap.h"
#include "imageio/ImageFile.h"
#include "imageio/JpegWriter.h"
#include "imageio/NetpbmFile.h"
#include "imageio/NetpbmRows.h"
#include "imageio/PngEncoder.h"
#include "imageio/RowConversion.h"
#include "support/BitmapComparison.h"
#include "support/FileSizeLimit.h"
#include "support/ImageFixtures.h"
#include "support/NetpbmFixture.h"
#include "system/Cancellation.h"

#include <FreeImage.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// A tool file converted a batch of rows at a time must give the file that
// loading the whole picture and saving it gives: the same bytes where the
// encoder is the same (PNG pictures that compress at once, and JPEG, which
// FreeImage also writes through libjpeg), the same pixels where it is not
// (a PNG picture too large to compress at once). A failure or a cancel
// leaves nothing behind.
namespace {
using Kind = fixtures::NetpbmFixture::Kind;

// The bytes the pass's whole-picture path gives: the picture as the Netpbm
// reader loads it, its 24-bit copy for JPEG, saved with the flags.
QByteArray savedWhole(const QString& source, FREE_IMAGE_FORMAT format, int flags,
                      const QString& output)
{
    const Expected<FreeImageBitmap> loaded = Netpbm::load(source);
    if (!loaded)
        return {};
    const FreeImageBitmap copy = format == FIF_JPEG ? loaded->convertTo24Bits() : FreeImageBitmap();
    const FreeImageBitmap& saved = format == FIF_JPEG ? copy : *loaded;
    if (!saved.saveReplacing(format, output, flags))
        return {};
    return fixtures::readFile(output);
}

size_t rowBytesOf(Kind kind, int width)
{
    switch (kind) {
    case Kind::Bitmap:
        return size_t(width + 7) / 8;
    case Kind::Grey:
        return size_t(width);
    default:
        return size_t(width) * 3;
    }
}

// The largest difference of a sample between the pictures, -1 for
// pictures of different sizes. A bitmap read back has its scan lines'
// padding bits clear where the Netpbm reader sets them, so only the pixels
// are compared.
int samePixels(FIBITMAP* actual, FIBITMAP* expected)
{
    using fixtures::NetpbmFixture;
    return NetpbmFixture::maxDifference(NetpbmFixture::toRgb16(actual),
                                        NetpbmFixture::toRgb16(expected));
}

FreeImageBitmap decoded(FREE_IMAGE_FORMAT format, const QString& path)
{
    return FreeImageBitmap::load(format, path);
}
} // namespace

class TestRowConversion : public QObject
{
    Q_OBJECT
private slots:
    void rowBatchesGiveTheWholePicturesFile_data();
    void rowBatchesGiveTheWholePicturesFile();
    void streamedDeflateGivesTheSamePixels_data();
    void streamedDeflateGivesTheSamePixels();
    void jpegSettingsFollowFreeImagesFlags();
    void formsAndTypesThatNeedTheWholePictureAreLeft_data();
    void formsAndTypesThatNeedTheWholePictureAreLeft();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void cutShortFileLeavesNothing();
    void fileShrunkWhileReadFails();
    void cancelLeavesNothingAndKeepsAnOlderFile();
};

void TestRowConversion::rowBatchesGiveTheWholePicturesFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("batchRows"); // 0: the reader's own batch
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("flags");

    const struct
    {
        const char* name;
        Kind kind;
    } kinds[] = {{"bitmap", Kind::Bitmap}, {"grey", Kind::Grey}, {"rgb", Kind::Colour}};
    // Widths 1 and 333 (a bitmap row of 42 bytes with 3 padding bits), a
    // single pixel, batches of 7 rows over 29 (the last one of a row), and
    // a picture in one batch of many rows.
    const struct
    {
        int width, height, batchRows;
    } shapes[] = {{1, 1, 0}, {1, 29, 7}, {333, 29, 7}, {333, 29, 0}, {64, 40, 1}, {333, 1, 0}};
    for (const auto& kind : kinds) {
        for (const auto& shape : shapes) {
            for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_JPEG}) {
                // The pass's flags (engine/OutputType.cpp): FreeImage's
                // defaults for PNG and JPEG alike.
                const int flags = 0;
                QTest::addRow("%s %dx%d batches of %d to %s", kind.name, shape.width, shape.height,
                              shape.batchRows, format == FIF_PNG ? "PNG" : "JPEG")
                    << int(kind.kind) << shape.width << shape.height << shape.batchRows
                    << int(format) << flags;
            }
        }
    }
}

void TestRowConversion::rowBatchesGiveTheWholePicturesFile()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, batchRows);
    QFETCH(int, format);
    QFETCH(int, flags);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.ppm");
    QVERIFY(fixtures::NetpbmFixture::write(source, Kind(kind), width, height, 5));
    const QByteArray expected =
        savedWhole(source, FREE_IMAGE_FORMAT(format), flags, folder.filePath("whole"));
    QVERIFY(!expected.isEmpty());

    const size_t batchBytes = batchRows > 0 ? size_t(batchRows) * rowBytesOf(Kind(kind), width)
                                            : Netpbm::RowReader::kBatchBytes;
    const QString output = folder.filePath("rows");
    const std::optional<Expected<void>> converted =
        RowConversion::convert(source, {FREE_IMAGE_FORMAT(format), flags, format == FIF_JPEG},
                               output, nullptr, batchBytes);
    QVERIFY(converted.has_value());
    QCOMPARE(converted->hasValue() ? QString() : converted->failure().text(), QString());
    QCOMPARE(fixtures::readFile(output), expected);
    // The same bytes; and they are the picture, read back.
    const Expected<FreeImageBitmap> loaded = Netpbm::load(source);
    QVERIFY(loaded);
    const FreeImageBitmap read = decoded(FREE_IMAGE_FORMAT(format), output);
    QVERIFY(read);
    QCOMPARE(read.width(), unsigned(width));
    QCOMPARE(read.height(), unsigned(height));
    if (format == FIF_PNG)
        QCOMPARE(samePixels(read.get(), loaded->get()), 0);
    QCOMPARE(fixtures::entryNames(folder.path()), (QStringList{"pdf-000.ppm", "rows", "whole"}));
}

void TestRowConversion::streamedDeflateGivesTheSamePixels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("bitmap 333x29") << int(Kind::Bitmap) << 333 << 29;
    QTest::newRow("grey 1x1") << int(Kind::Grey) << 1 << 1;
    QTest::newRow("grey 1x40") << int(Kind::Grey) << 1 << 40;
    QTest::newRow("rgb 333x29") << int(Kind::Colour) << 333 << 29;
    // Noise that compresses to several of the 1 MiB image data chunks.
    QTest::newRow("rgb 900x600") << int(Kind::Colour) << 900 << 600;
}

// The zlib stream a picture too large to compress at once goes through,
// given the rows of a small one: the same pixels as the whole-picture file.
void TestRowConversion::streamedDeflateGivesTheSamePixels()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.ppm");
    QVERIFY(fixtures::NetpbmFixture::write(source, Kind(kind), width, height, 9));
    const Expected<FreeImageBitmap> loaded = Netpbm::load(source);
    QVERIFY(loaded);

    QByteArray file;
    PngWriter::Encoder encoder(
        loaded->get(), unsigned(width), unsigned(height),
        [&file](const unsigned char* data, size_t size) {
            file.append(reinterpret_cast<const char*>(data), qsizetype(size));
            return true;
        },
        {}, PngWriter::Deflate::Streamed);
    QVERIFY(encoder.begin());
    for (int y = height - 1; y >= 0; --y)
        QVERIFY(
            encoder.addRow(FreeImage_GetScanLine(loaded->get(), y), encoder.scanLineConversion()));
    QVERIFY(encoder.finish());
    // One row too many is refused.
    QVERIFY(!encoder.addRow(FreeImage_GetScanLine(loaded->get(), 0), encoder.scanLineConversion()));

    const QString output = folder.filePath("streamed.png");
    QVERIFY(fixtures::writeFile(output, file));
    const FreeImageBitmap read = decoded(FIF_PNG, output);
    QVERIFY(read);
    QCOMPARE(samePixels(read.get(), loaded->get()), 0);
}

// The quality and the other JPEG flags come out as FreeImage's writer has
// them.
void TestRowConversion::jpegSettingsFollowFreeImagesFlags()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.ppm");
    QVERIFY(fixtures::NetpbmFixture::write(source, Kind::Colour, 97, 45, 3));
    const int flagSets[] = {0,
                            90,
                            1,
                            100,
                            JPEG_QUALITYSUPERB,
                            JPEG_QUALITYBAD,
                            JPEG_SUBSAMPLING_444,
                            JPEG_SUBSAMPLING_422 | 40,
                            JPEG_SUBSAMPLING_411,
                            JPEG_PROGRESSIVE,
                            JPEG_OPTIMIZE,
                            JPEG_BASELINE};
    QSet<QByteArray> distinct;
    for (const int flags : flagSets) {
        const QByteArray expected = savedWhole(source, FIF_JPEG, flags, folder.filePath("whole"));
        QVERIFY(!expected.isEmpty());
        const QString output = folder.filePath("rows");
        const auto converted = RowConversion::convert(source, {FIF_JPEG, flags, true}, output);
        QVERIFY(converted && converted->hasValue());
        QVERIFY2(fixtures::readFile(output) == expected, qPrintable(QString::number(flags, 16)));
        distinct.insert(expected);
    }
    // The flags do make different files, so the comparisons above tell them
    // apart.
    QVERIFY(distinct.size() >= 10);
    QCOMPARE(JpegWriter::Settings::fromFreeImageFlags(0).quality, 75);
}

void TestRowConversion::formsAndTypesThatNeedTheWholePictureAreLeft_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("from24Bits");
    QTest::newRow("16-bit to PNG") << int(Kind::Grey16) << false << int(FIF_PNG) << 0 << false;
    QTest::newRow("48-bit to JPEG") << int(Kind::Colour16) << false << int(FIF_JPEG) << 0 << true;
    QTest::newRow("ASCII to PNG") << int(Kind::Colour) << true << int(FIF_PNG) << 0 << false;
    QTest::newRow("to TIFF") << int(Kind::Colour) << false << int(FIF_TIFF) << 0 << false;
    QTest::newRow("to BMP") << int(Kind::Grey) << false << int(FIF_BMP) << 0 << false;
    QTest::newRow("interlaced PNG")
        << int(Kind::Colour) << false << int(FIF_PNG) << PNG_INTERLACED << false;
    QTest::newRow("grey JPEG as it is") << int(Kind::Grey) << false << int(FIF_JPEG) << 0 << false;
}

void TestRowConversion::formsAndTypesThatNeedTheWholePictureAreLeft()
{
    QFETCH(int, kind);
    QFETCH(bool, ascii);
    QFETCH(int, format);
    QFETCH(int, flags);
    QFETCH(bool, from24Bits);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.ppm");
    QVERIFY(fixtures::NetpbmFixture::write(source, Kind(kind), 20, 10, 4, ascii));
    const auto converted = RowConversion::convert(
        source, {FREE_IMAGE_FORMAT(format), flags, from24Bits}, folder.filePath("out"));
    QVERIFY(!converted.has_value());
    QCOMPARE(fixtures::entryNames(folder.path()), QStringList{"pdf-000.ppm"});
}

void TestRowConversion::failedWriteLeavesNothing_data()
{
    QTest::addColumn<int>("format");
    QTest::addRow("PNG") << int(FIF_PNG);
    QTest::addRow("JPEG") << int(FIF_JPEG);
}

// The room ends at once, in the header, half-way and one byte short of the
// whole file.
void TestRowConversion::failedWriteLeavesNothing()
{
    QFETCH(int, format);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.ppm");
    QVERIFY(fixtures::NetpbmFixture::write(source, Kind::Colour, 300, 200, 8));
    const RowConversion::Target target{FREE_IMAGE_FORMAT(format), 0, format == FIF_JPEG};
    const QString output = folder.filePath("out");
    const auto whole = RowConversion::convert(source, target, output, nullptr, 4096);
    QVERIFY(whole && whole->hasValue());
    const qint64 size = QFileInfo(output).size();
    QVERIFY(size > 1000);
    const QByteArray older("an older file");
    QVERIFY(fixtures::writeFile(output, older));

    for (const qint64 room : {qint64(0), qint64(100), size / 2, size - 1}) {
        std::optional<Expected<void>> converted;
        {
            const fixtures::FileSizeLimit limit{rlim_t(room)};
            QVERIFY(limit.isSet());
            converted = RowConversion::convert(source, target, output, nullptr, 4096);
        }
        QVERIFY(converted.has_value());
        QVERIFY2(!converted->hasValue(), qPrintable(QString::number(room)));
        QVERIFY2(converted->failure().text().contains(QLatin1String("write failed")),
                 qPrintable(converted->failure().text()));
        QCOMPARE(fixtures::entryNames(folder.path()), (QStringList{"out", "pdf-000.ppm"}));
        QCOMPARE(fixtures::readFile(output), older);
    }
}

void TestRowConversion::cutShortFileLeavesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.ppm");
    const QByteArray whole = fixtures::NetpbmFixture::encode(Kind::Colour, 50, 40, 2);
    QVERIFY(fixtures::writeFile(source, whole.left(whole.size() - 1)));
    for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_JPEG}) {
        const auto converted =
            RowConversion::convert(source, {format, 0, format == FIF_JPEG}, folder.filePath("out"));
        QVERIFY(converted.has_value());
        QVERIFY(!converted->hasValue());
        QVERIFY2(converted->failure().text().startsWith(QLatin1String("netpbm:")),
                 qPrintable(converted->failure().text()));
        QCOMPARE(fixtures::entryNames(folder.path()), QStringList{"pdf-000.ppm"});
    }
}

// A file cut short after its header was checked: the read that finds the
// end says so, in whichever batch it falls.
void TestRowConversion::fileShrunkWhileReadFails()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.pgm");
    QVERIFY(fixtures::NetpbmFixture::write(source, Kind::Grey, 100, 50, 2));
    const Expected<ImageFile> file = ImageFile::open(source);
    QVERIFY(file);
    const Expected<Netpbm::Header> header = Netpbm::inspect(*file);
    QVERIFY(header);
    QVERIFY(QFile::resize(source, header->rasterOffset + 100 * 23 + 40));
    Netpbm::RowReader reader(file->descriptor(), *header, nullptr, 100 * 10);
    int rows = 0;
    for (;;) {
        const Expected<size_t> batch = reader.next();
        if (!batch) {
            QCOMPARE(batch.failure().reason,
                     QStringLiteral("file has shrunk since its header was checked"));
            break;
        }
        QVERIFY(*batch > 0);
        rows += int(*batch);
    }
    // The two whole batches before the cut.
    QCOMPARE(rows, 20);
}

void TestRowConversion::cancelLeavesNothingAndKeepsAnOlderFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath("pdf-000.ppm");
    QVERIFY(fixtures::NetpbmFixture::write(source, Kind::Colour, 64, 64, 2));
    const QString output = folder.filePath("out");
    QVERIFY(fixtures::writeFile(output, "older"));
    Cancellation cancel;
    cancel.cancel();
    for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_JPEG}) {
        const auto converted =
            RowConversion::convert(source, {format, 0, format == FIF_JPEG}, output, &cancel);
        QVERIFY(converted.has_value());
        QVERIFY(!converted->hasValue());
        QCOMPARE(converted->failure().reason, QStringLiteral("cancelled"));
        QCOMPARE(fixtures::entryNames(folder.path()), (QStringList{"out", "pdf-000.ppm"}));
        QCOMPARE(fixtures::readFile(output), QByteArray("older"));
    }
}

QTEST_GUILESS_MAIN(TestRowConversion)
#include "test_imageio_row_conversion.moc"
