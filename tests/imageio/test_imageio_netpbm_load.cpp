/*
 * Holds Netpbm::inspect, hasDirectReader and load to FreeImage's own reader of the same files.
 * Test rows carry whole files as bytes, either encoded by the fixtures or built from a header
 * written by hand with the raster from rasterOf behind it; each test writes them into a temporary
 * folder of its own, because the loader takes a path. Files in the accepting table must pass
 * inspect, take the expected route and load as the bitmap FreeImage gives. Files in the refusing
 * table must fail inspect and load alike, even where FreeImage would make a picture of them. The
 * remaining tests cover the row size limit, paths that are not regular files, and links.
 */
#include "imageio/FreeImageBitmap.h"
#include "imageio/NetpbmFile.h"
#include "support/BitmapComparison.h"
#include "support/HostileFiles.h"
#include "support/ImageFixtures.h"
#include "support/NetpbmFixture.h"
#include "support/NonRegularFiles.h"
#include "support/Pictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>

namespace {
using Kind = fixtures::NetpbmFixture::Kind;
using Image = fixtures::NetpbmFixture::Image;

// The raster of a raw file, to go after a header written by hand.
QByteArray rasterOf(const Image& image)
{
    const qsizetype bytesPerSample = image.maxval > 255 ? 2 : 1;
    // Maxval 1 stands for a bitmap here, with rows packed to whole bytes: 9 pixels take (9 + 7) /
    // 8 = 2 bytes, so 9 x 6 has a raster of 12.
    const qsizetype rowBytes = image.maxval == 1
                                   ? (image.width + 7) / 8
                                   : qsizetype(image.width) * image.channels * bytesPerSample;
    // Counted from the end of the file, so the length of the encoder's header does not matter.
    return fixtures::NetpbmFixture::encode(image, false).right(rowBytes * image.height);
}

QByteArray rasterOf(Kind kind, int width, int height, uint32_t seed)
{
    return rasterOf(fixtures::picture(kind, QSize(width, height), seed));
}

// The image comes by value, so the caller's copy keeps its samples. Division rounds down: from
// maxval 255 to 15, sample 255 becomes 15 and 254 becomes 14. The product is taken in 32 unsigned
// bits, which hold even 65535 x 65535.
Image withMaxval(Image image, int maxval)
{
    for (uint16_t& sample : image.samples)
        sample = uint16_t(uint32_t(sample) * uint32_t(maxval) / uint32_t(image.maxval));
    // Set only after the loop, which divides by the old maxval.
    image.maxval = maxval;
    return image;
}

QByteArray rawWithMaxval(Kind kind, int maxval, uint32_t seed)
{
    return fixtures::NetpbmFixture::encode(
        withMaxval(fixtures::picture(kind, QSize(37, 23), seed), maxval), false);
}

// A grey map whose first samples are bytes that a careless reader takes for
// more header: a newline, a space, "#" and a digit.
QByteArray greyStartingLikeHeader()
{
    Image image = fixtures::picture(Kind::Grey, QSize(5, 3), 31);
    // Exactly one whitespace byte ends the header. A reader that skipped more would lose two
    // samples here and then take "#" for the start of a comment.
    image.samples[0] = '\n';
    image.samples[1] = ' ';
    image.samples[2] = '#';
    image.samples[3] = '7';
    return "P5 5 3 255\n" + rasterOf(image);
}

// Returns an empty path when the write fails, so callers must check for that before they use it.
QString writeTemporary(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    return fixtures::writeFile(path, bytes) ? path : QString();
}
} // namespace

class TestNetpbmLoad : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the _data slot first to fill the table, then the slot of the same name once
    // for each row.
    void matchesFreeImage_data();
    void matchesFreeImage();
    void refused_data();
    void refused();
    void rowWiderThanFreeImageTakes();
    void nonRegularFilesRefused_data();
    void nonRegularFilesRefused();
    void linkToRegularFileLoads();
};

void TestNetpbmLoad::matchesFreeImage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("direct"); // read here, not handed to FreeImage

    // Rows of ceil(width / 8) bytes; the widths put the padding at every
    // place in the last byte, and none.
    for (const QSize size : {QSize(1, 5), QSize(7, 3), QSize(8, 4), QSize(9, 6), QSize(333, 17)}) {
        QTest::addRow("P4 width %d", size.width())
            << fixtures::NetpbmFixture::encode(Kind::Bitmap, size.width(), size.height(),
                                               uint32_t(size.width()))
            << true;
    }
    // Padding bits are the file's business; FreeImage keeps them, inverted.
    QTest::newRow("P4 padding bits set") << QByteArray("P4\n9 2\n\x80\xff\x01\x7f", 11) << true;
    QTest::newRow("P5 37x23") << fixtures::NetpbmFixture::encode(Kind::Grey, 37, 23, 2) << true;
    QTest::newRow("P5 width 1") << fixtures::NetpbmFixture::encode(Kind::Grey, 1, 7, 3) << true;
    QTest::newRow("P5 width 64") << fixtures::NetpbmFixture::encode(Kind::Grey, 64, 9, 4) << true;
    QTest::newRow("P6 37x23") << fixtures::NetpbmFixture::encode(Kind::Colour, 37, 23, 5) << true;
    QTest::newRow("P6 width 1") << fixtures::NetpbmFixture::encode(Kind::Colour, 1, 6, 6) << true;
    QTest::newRow("P6 400x3") << fixtures::NetpbmFixture::encode(Kind::Colour, 400, 3, 7) << true;

    // The numbers inside the comments are bait: a reader that did not skip them would take 99 for
    // the width or the first 255 for the maxval.
    QTest::newRow("comments everywhere")
        << "P6# right after the magic\n# a line of its own 99 99\n37 # between\n#\n23\n"
           "# before the maxval 255\n255\n" +
               rasterOf(Kind::Colour, 37, 23, 8)
        << true;
    // The maxval is ended by a CR with no LF behind it, so the very next byte already belongs to
    // the raster.
    QTest::newRow("CRLF lines, CR before the raster")
        << "P5\r\n# written on Windows\r\n37\r\n23\r\n255\r" + rasterOf(Kind::Grey, 37, 23, 9)
        << true;
    QTest::newRow("tab, form feed, vertical tab")
        << "P6\t37\f23\v255\t" + rasterOf(Kind::Colour, 37, 23, 10) << true;
    // Numbers are decimal whatever they start with; read as octal, 0037 would be 31 and 0255 would
    // be 173.
    QTest::newRow("leading zeros")
        << "P6 0037 00023 0255\n" + rasterOf(Kind::Colour, 37, 23, 11) << true;
    // P4 has no maxval: the height is the last number, and the single byte after it ends the
    // header.
    QTest::newRow("P4 space before the raster")
        << "P4 9 6 " + rasterOf(Kind::Bitmap, 9, 6, 12) << true;
    QTest::newRow("raster beginning like more header") << greyStartingLikeHeader() << true;
    // The tail looks like a second picture; only the first may be loaded.
    QTest::newRow("bytes after the raster")
        << fixtures::NetpbmFixture::encode(Kind::Colour, 37, 23, 13) +
               "P6 1 1 255\n\x01\x02\x03 and more"
        << true;

    // Every other form goes to FreeImage's own reader.
    QTest::newRow("ASCII P1") << fixtures::NetpbmFixture::encode(Kind::Bitmap, 37, 23, 14, true)
                              << false;
    QTest::newRow("ASCII P2") << fixtures::NetpbmFixture::encode(Kind::Grey, 37, 23, 15, true)
                              << false;
    QTest::newRow("ASCII P3") << fixtures::NetpbmFixture::encode(Kind::Colour, 37, 23, 16, true)
                              << false;
    QTest::newRow("ASCII P2 maxval 65535")
        << fixtures::NetpbmFixture::encode(Kind::Grey16, 9, 4, 17, true) << false;
    QTest::newRow("P5 maxval 15") << rawWithMaxval(Kind::Grey, 15, 18) << false;
    QTest::newRow("P6 maxval 15") << rawWithMaxval(Kind::Colour, 15, 19) << false;
    // 254 and 256 lie on either side of the 255 that the direct rows use: 254 still has one byte a
    // sample, 256 is the first to need two.
    QTest::newRow("P6 maxval 254") << rawWithMaxval(Kind::Colour, 254, 20) << false;
    QTest::newRow("P6 maxval 256") << rawWithMaxval(Kind::Colour16, 256, 21) << false;
    QTest::newRow("P5 maxval 65535")
        << fixtures::NetpbmFixture::encode(Kind::Grey16, 37, 23, 22) << false;
    QTest::newRow("P6 maxval 65535")
        << fixtures::NetpbmFixture::encode(Kind::Colour16, 37, 23, 23) << false;
}

void TestNetpbmLoad::matchesFreeImage()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, direct);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // P4 and P5 files get this .ppm name as well, so the format has to come from the content.
    const QString path = writeTemporary(dir, "pdf-000.ppm", file);
    QVERIFY(!path.isEmpty());

    const Expected<Netpbm::Header> header = Netpbm::inspect(path);
    QVERIFY(header.hasValue());
    // A file handed to FreeImage would match FreeImage's bitmap anyway; without this check a
    // direct reader that is never used would go unnoticed.
    QCOMPARE(Netpbm::hasDirectReader(*header), direct);

    const FreeImageBitmap expected = FreeImageBitmap::load(FIF_PPM, path);
    QVERIFY(expected);
    const Expected<FreeImageBitmap> loaded = Netpbm::load(path);
    QVERIFY(loaded);
    const QString difference = fixtures::bitmapDifference(loaded->get(), expected.get());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestNetpbmLoad::refused_data()
{
    QTest::addColumn<QByteArray>("file");

    // Complete files, which the rows below cut short.
    const QByteArray p4 = fixtures::NetpbmFixture::encode(Kind::Bitmap, 9, 6, 40);
    const QByteArray p5 = fixtures::NetpbmFixture::encode(Kind::Grey, 37, 23, 41);
    const QByteArray p6 = fixtures::NetpbmFixture::encode(Kind::Colour, 37, 23, 42);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << QByteArray("P6");
    QTest::newRow("P7") << QByteArray("P7\n1 1\n255\n\x01\x02\x03");
    QTest::newRow("P0") << QByteArray("P0\n1 1\n255\n\x01\x02\x03");
    QTest::newRow("lower-case p6") << QByteArray("p6\n1 1\n255\n\x01\x02\x03");
    // The length is given because the literal holds zero bytes, at which the constructor would
    // otherwise stop.
    QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // Taken as "P6" and then numbers, this would be a complete 1 x 1 picture; only the missing
    // separator gives ground to refuse it.
    QTest::newRow("digit right after the magic") << QByteArray("P61 1 255\n\x01\x02\x03");

    // FreeImage fills what is missing (white rows for P4, the last byte
    // read repeated for P5 and P6) and calls the result a picture.
    QTest::newRow("P4 one byte short") << p4.chopped(1);
    QTest::newRow("P5 one byte short") << p5.chopped(1);
    QTest::newRow("P6 one byte short") << p6.chopped(1);
    QTest::newRow("P6 one row short") << p6.chopped(37 * 3);
    QTest::newRow("P6 header only") << QByteArray("P6\n37 23\n255\n");
    QTest::newRow("P6 no maxval") << QByteArray("P6\n37 23\n");
    QTest::newRow("P4 height not ended") << QByteArray("P4\n9 6");

    // Headers that claim far more than the file holds.
    QTest::newRow("P6 25000 x 25000") << fixtures::ppmClaiming25000Square();
    QTest::newRow("P5 25000 x 25000") << QByteArray("P5\n25000 25000\n255\n\x01\x02\x03");
    // Rows of 31250 bytes times 250000 rows make 7812500000 bytes, a size that no longer fits in
    // 32 bits.
    QTest::newRow("P4 250000 x 250000") << QByteArray("P4\n250000 250000\n\x01\x02\x03");
    // Two-byte samples are left to FreeImage's reader, so the length has to be checked on that
    // route as well.
    QTest::newRow("P6 maxval 65535 cut off")
        << fixtures::NetpbmFixture::encode(Kind::Colour16, 9, 4, 43).chopped(1);
    QTest::newRow("ASCII P1 30000 x 30000") << QByteArray("P1\n30000 30000\n0 1 1 0\n");
    QTest::newRow("ASCII P3 30000 x 30000") << QByteArray("P3\n30000 30000\n255\n1 2 3\n");
    // P1 digits may stand without spaces, so the least a sample takes is one byte: 16 are needed
    // and 4 are there.
    QTest::newRow("ASCII P1 fewer bytes than samples") << QByteArray("P1 4 4\n0101");
    // Nine bytes for six samples, which need at least eleven.
    QTest::newRow("ASCII P2 fewer bytes than samples") << QByteArray("P2 3 2 255\n1 2 3 4 5");

    // Numbers that do not fit; FreeImage's reader lets them wrap around.
    QTest::newRow("width INT_MAX + 1") << QByteArray("P4\n2147483648 1\n\xff\xff");
    QTest::newRow("width wrapping to 8") << fixtures::pbmWidthWrappingTo8();
    QTest::newRow("width of 30 digits")
        << QByteArray("P6\n123456789012345678901234567890 1\n255\n\x01\x02\x03");
    QTest::newRow("height INT_MAX + 1") << QByteArray("P5 3 2147483648 255\n\x01\x02\x03");
    // 178956971 x 24 bits is 2^32 + 8: FreeImage makes a bitmap of that
    // width with a pitch of 4 bytes and reads the raster past its end.
    {
        // The header takes 19 bytes, which leaves 145 for a raster that should have 178956971 x 3
        // = 536870913.
        const QByteArray header("P6\n178956971 1\n255\n");
        QTest::newRow("row bits wrapping 32 bits, 164 bytes")
            << header + QByteArray(164 - header.size(), '\x01');
    }
    // 4294967551 is 2^32 + 255. The three bytes suit maxval 255, so the raster's length would not
    // give the wrapped number away.
    QTest::newRow("maxval wrapping to 255") << QByteArray("P5 3 1 4294967551\n\x01\x02\x03");
    // Six bytes are right for three two-byte samples, so it is the range of the maxval that has to
    // refuse this, one past 65535.
    QTest::newRow("maxval 65536") << QByteArray("P5 3 1 65536\n\x01\x02\x03\x04\x05\x06");
    QTest::newRow("maxval 0") << QByteArray("P5 3 1 0\n\x01\x02\x03");
    // With a side of 0 the raster needs no bytes, so a check of the file's length alone would let
    // these two rows through.
    QTest::newRow("width 0") << QByteArray("P5 0 1 255\n\x01\x02\x03");
    QTest::newRow("height 0") << QByteArray("P5 1 0 255\n\x01\x02\x03");
    QTest::newRow("negative width") << QByteArray("P5 -1 1 255\n\x01\x02\x03");

    // Headers that FreeImage reads otherwise than Netpbm does.
    QTest::newRow("letters between numbers") << QByteArray("P6 junk 1 1 255\n\x01\x02\x03");
    // If "#2" counted as a comment, a sound 1 x 1 header would be left, with the three bytes it
    // needs.
    QTest::newRow("comment right after a digit") << QByteArray("P6 1#2\n1 255\n\x01\x02\x03");
    // If the CR ended the comment, "1 1 255" would be a sound header. Here the comment must run on
    // to the newline and swallow those numbers.
    QTest::newRow("comment ended by a lone CR") << QByteArray("P6 # c\r1 1 255\n\x01\x02\x03");
}

void TestNetpbmLoad::refused()
{
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeTemporary(dir, "pdf-000.ppm", file);
    QVERIFY(!path.isEmpty());

    // Each function is asked by itself, as a caller may use either without the other.
    QVERIFY(!Netpbm::inspect(path).hasValue());
    QVERIFY(!Netpbm::load(path));
}

// The file holds every byte its header asks for (in a sparse file), but
// FreeImage could not hold the row's size in bits.
void TestNetpbmLoad::rowWiderThanFreeImageTakes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 48 bits a pixel: 44739242 pixels are 2^31 - 32 bits, one more passes 2^31.
    for (const qint64 width : {qint64(44739242), qint64(44739243)}) {
        const QByteArray header = "P6 " + QByteArray::number(width) + " 1 65535\n";
        const QString path = writeTemporary(dir, "pdf-000.ppm", header);
        QVERIFY(!path.isEmpty());
        // Growing the file fills it with zeros; at 6 bytes a pixel the narrower row takes
        // 268435452 bytes.
        QVERIFY(QFile::resize(path, header.size() + width * 6));
        // The first width must pass and the second must not, which pins the limit to the exact
        // pixel.
        QCOMPARE(Netpbm::inspect(path).hasValue(), width == 44739242);
    }
}

void TestNetpbmLoad::nonRegularFilesRefused_data()
{
    using fixtures::NonRegular;
    QTest::addColumn<NonRegular>("kind");
    QTest::newRow("FIFO") << NonRegular::Fifo;
    QTest::newRow("folder") << NonRegular::Folder;
    // The link's target decides, not the link: linkToRegularFileLoads shows that links as such are
    // accepted.
    QTest::newRow("link to a device") << NonRegular::DeviceLink;
}

void TestNetpbmLoad::nonRegularFilesRefused()
{
    QFETCH(fixtures::NonRegular, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("pdf-000.ppm");
    QVERIFY(fixtures::plantNonRegular(path, kind));

    // Opening a FIFO for reading waits for a writer; a loader that did so
    // would never come back.
    fixtures::Watchdog watchdog(std::chrono::seconds(10), path);
    const Expected<FreeImageBitmap> loaded = Netpbm::load(path);
    // Called before the watchdog is stopped, so that a wait in inspect is caught as well as one in
    // load.
    const bool inspected = Netpbm::inspect(path).hasValue();
    QVERIFY2(!watchdog.stop(), "the loader waited on a file that is not a regular file");
    QVERIFY(!loaded);
    QVERIFY(!inspected);
}

void TestNetpbmLoad::linkToRegularFileLoads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = writeTemporary(dir, "elsewhere.ppm",
                                          fixtures::NetpbmFixture::encode(Kind::Colour, 11, 5, 50));
    QVERIFY(!target.isEmpty());
    const QString link = dir.filePath("pdf-000.ppm");
    QVERIFY(QFile::link(target, link));

    // FreeImage reads the target itself while the loader gets the link, so the reference does not
    // depend on the link being followed.
    const FreeImageBitmap expected = FreeImageBitmap::load(FIF_PPM, target);
    const Expected<FreeImageBitmap> loaded = Netpbm::load(link);
    QVERIFY(loaded);
    const QString difference = fixtures::bitmapDifference(loaded->get(), expected.get());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The class with Q_OBJECT is defined in this source file, so the code moc generates for it has to
// be included below.
QTEST_MAIN(TestNetpbmLoad)
#include "test_imageio_netpbm_load.moc"
