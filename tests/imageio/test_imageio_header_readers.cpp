/*
 * Gives HeaderReader sound, damaged and overclaiming files of each format and compares its verdict
 * with the one expected. header_data() builds the table: a row holds the file's bytes, the format
 * to read it as, and either the size it must report or the exact reason for refusing it. header()
 * writes the bytes to a file, opens it as an ImageFile and reads its header. The last groups of
 * rows are computed from the files FreeImage has just saved, so that one claim sits exactly at the
 * limit of its compression and the next just past it.
 */
#include "imageio/HeaderReader.h"
#include "imageio/ImageFile.h"
#include "support/CompressedFiles.h"
#include "support/HostileFiles.h"
#include "support/ImageFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures::compressed;

// Lets the format be a column type, since test data are stored by their meta-type.
Q_DECLARE_METATYPE(FREE_IMAGE_FORMAT)

namespace {
// The best each compression can do, as the readers' rules have it: pixel
// bytes a byte of data can make, or rows a byte of fax coding can hold.
constexpr qint64 kPackBits = 64, kLzw = 3000, kDeflate = 1100, kFaxRowsPerByte = 8;
// An RLE pair of two bytes paints at most 255 pixels, which is 127.5 a byte, rounded up here.
constexpr qint64 kRlePixelsPerByte = 128;
// A sequential block needs at least one code for its DC value and one for its AC values, of a bit
// or more each. A progressive first scan can get by with the DC code alone.
constexpr qint64 kJpegSequentialBitsPerBlock = 2, kJpegProgressiveBitsPerBlock = 1;

// Stands in the reason column of the rows that must pass. header() decides by an empty reason
// whether to compare the size or the refusal.
const QString kPasses;

// One row of the table. Its members are in the order of the columns, and the refused rows leave
// out the size.
struct Case
{
    // Only borrowed. A qPrintable() temporary given in an addRow() call lives until that call is
    // over, by which time newRow() has made its own copy.
    const char* name;
    FREE_IMAGE_FORMAT format;
    QByteArray data;
    QString reason; // empty when the header passes
    // Stays 0 for a refused file, where header() returns before it compares sizes.
    qint64 width = 0;
    qint64 height = 0;
};

// The values must be streamed in the order and with the types of the columns that header_data()
// adds, or Qt Test stops at the row.
void addRow(const Case& c)
{
    QTest::newRow(c.name) << c.format << c.data << c.reason << c.width << c.height;
}

// Keeps the given percentage of the file from its start, rounded down to whole bytes.
QByteArray cut(const QByteArray& file, int percent)
{
    return file.left(file.size() * percent / 100);
}

// Two zero bytes for the type and the fixed header, then the sides, then blank pixels. A side is
// written 7 bits a byte, the top bit saying that more follow: 83 ff 7f is 3 * 16384 + 127 * 128 +
// 127 = 65535, and 84 80 00 is 65536. Sides 25 18 mean 37 x 24, so a row takes 5 bytes, and 5 * 23
// bytes are one row short.
QByteArray wbmp(const QByteArray& sides, qint64 dataBytes)
{
    return QByteArray(2, '\0') + sides + QByteArray(dataBytes, '\0');
}

// The TIFF FreeImage writes with the flags, claiming `rows` rows of the
// original width in its one strip.
QByteArray tiffOfRows(unsigned bitsPerPixel, int flags, quint16 rows)
{
    // Tag 257 is the image length and 278 the rows per strip. Both must rise together: with the
    // length alone raised, the picture would need more strips than the one it lists, and another
    // rule would refuse it first.
    return tiffWith(saved(bitsPerPixel, FIF_TIFF, flags), {{257, rows}, {278, rows}});
}

// The most rows of kWidth pixels the strip of the TIFF can hold by the
// compression's ratio.
qint64 tiffMaxRows(unsigned bitsPerPixel, int flags, qint64 ratio)
{
    const QByteArray tiff = saved(bitsPerPixel, FIF_TIFF, flags);
    // A row is padded to whole bytes, so its bits are rounded up.
    const qint64 rowBytes = (qint64(kWidth) * bitsPerPixel + 7) / 8;
    // Tag 279 is the strip's byte count. The division rounds down to the last row that fits whole:
    // a strip of 100 bytes at a ratio of 64 and 80 bytes a row would allow 6400 / 80 = 80 rows.
    return qint64(tiffValue(tiff, 279)) * ratio / rowBytes;
}
} // namespace

// Each reader's rules, one refused file per rule with the reason it gives,
// and sound files as FreeImage writes them with the size they claim.
class TestImageioHeaderReaders : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other slots. When it fails, Qt Test skips them, so no row has to check the
    // folder again.
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void header_data();
    void header();

private:
    // Shared by all rows, which write to the same file name in it one after the other.
    QTemporaryDir m_folder;
};

// The QVERIFY calls in here leave the function when they fail, so the rows after that point would
// be missing as well.
void TestImageioHeaderReaders::header_data()
{
    QTest::addColumn<FREE_IMAGE_FORMAT>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");

    const qint64 w = kWidth, h = kHeight;
    // Sound files as the program writes them.
    for (const Case& c : {
             // The PPM and PGM files are saved in FreeImage's raw formats but read under the ids
             // of the plain ones, so the reader has to take the kind from the magic number in the
             // file.
             Case{"jpeg baseline colour", FIF_JPEG, saved(24, FIF_JPEG), kPasses, w, h},
             Case{"jpeg progressive colour", FIF_JPEG, saved(24, FIF_JPEG, JPEG_PROGRESSIVE),
                  kPasses, w, h},
             Case{"jpeg grey", FIF_JPEG, saved(8, FIF_JPEG), kPasses, w, h},
             Case{"png colour", FIF_PNG, saved(24, FIF_PNG), kPasses, w, h},
             Case{"png grey", FIF_PNG, saved(8, FIF_PNG), kPasses, w, h},
             Case{"png bilevel", FIF_PNG, saved(1, FIF_PNG), kPasses, w, h},
             Case{"tiff colour lzw", FIF_TIFF, saved(24, FIF_TIFF), kPasses, w, h},
             Case{"tiff colour uncompressed", FIF_TIFF, saved(24, FIF_TIFF, TIFF_NONE), kPasses, w,
                  h},
             Case{"tiff grey packbits", FIF_TIFF, saved(8, FIF_TIFF, TIFF_PACKBITS), kPasses, w, h},
             Case{"tiff grey deflate", FIF_TIFF, saved(8, FIF_TIFF, TIFF_DEFLATE), kPasses, w, h},
             Case{"tiff bilevel g4", FIF_TIFF, saved(1, FIF_TIFF), kPasses, w, h},
             Case{"tiff bilevel g3", FIF_TIFF, saved(1, FIF_TIFF, TIFF_CCITTFAX3), kPasses, w, h},
             Case{"bmp colour", FIF_BMP, saved(24, FIF_BMP), kPasses, w, h},
             Case{"bmp grey rle", FIF_BMP, saved(8, FIF_BMP, BMP_SAVE_RLE), kPasses, w, h},
             Case{"wbmp", FIF_WBMP, saved(1, FIF_WBMP), kPasses, w, h},
             Case{"wbmp 65535 wide", FIF_WBMP, wbmp("\x83\xff\x7f\x01", 8192), kPasses, 65535, 1},
             Case{"ppm", FIF_PPM, saved(24, FIF_PPMRAW), kPasses, w, h},
             Case{"pgm", FIF_PGM, saved(8, FIF_PGMRAW), kPasses, w, h},
         })
        addRow(c);

    // Hostile files.
    for (const Case& c : {
             // Some of these need their numbers. A netpbm row of 89478486 pixels with three 16-bit
             // samples has 4294967328 bits, which would wrap to 32 in 32-bit arithmetic. The PNG
             // text chunk claims 0x7a000025 bytes; chopped(12) takes off the closing IEND chunk,
             // which is put back behind it. Byte strings with a zero inside are given their
             // length, because a bare literal would end at the zero.
             Case{"bmp header only", FIF_BMP, fixtures::bmpHeaderOnly(20000, 20000),
                  "bmp: claims more rows than its data holds"},
             Case{"bmp rle ending at once", FIF_BMP, fixtures::rleBmpEndingAtOnce(100000, 20000),
                  "bmp: RLE claims more pixels than 128 per byte of data"},
             Case{"bmp of no width", FIF_BMP, fixtures::bmpHeaderOnly(0, 20),
                  "bmp: a side of no pixels"},
             Case{"bmp not a bmp", FIF_BMP, QByteArray(60, 'x'), "bmp: no file header"},
             Case{"ppm header only", FIF_PPM, fixtures::ppmHeaderOnly(30000, 30000),
                  "netpbm: claims more rows than its data holds"},
             Case{"ppm claiming 25000 square", FIF_PPM, fixtures::ppmClaiming25000Square(),
                  "netpbm: claims more rows than its data holds"},
             Case{"pbm width wrapping to 8", FIF_PBM, fixtures::pbmWidthWrappingTo8(),
                  "netpbm: the width is no number up to 2^31 - 1 ending in whitespace"},
             Case{"netpbm P7", FIF_PPM, "P7\n1 1\n255\nxxx",
                  "netpbm: a magic number other than P1 to P6"},
             Case{"netpbm no P", FIF_PPM, "Q6\n1 1\n255\nxxx", "netpbm: no P at the start"},
             Case{"netpbm magic run on", FIF_PPM, "P63 1\n255\nxxx",
                  "netpbm: no whitespace after the magic number"},
             Case{"netpbm letter in height", FIF_PGM, "P5\n1 1a\n255\nx",
                  "netpbm: the height is no number up to 2^31 - 1 ending in whitespace"},
             Case{"netpbm maxval 65536", FIF_PGM, "P5\n1 1\n65536\nxx",
                  "netpbm: the maxval is no number up to 65535 ending in whitespace"},
             Case{"netpbm width 0", FIF_PGM, "P5\n0 1\n255\nx",
                  "netpbm: a side or the maxval is 0"},
             Case{"netpbm comment ending in CR", FIF_PGM, "P5\n#a\rb\n1 1\n255\nx",
                  "netpbm: the width is no number up to 2^31 - 1 ending in whitespace"},
             Case{"netpbm row of 2^31 bits", FIF_PPM, "P6\n89478486 1\n65535\nx",
                  "netpbm: a row of 2^31 bits or more"},
             Case{"png header only", FIF_PNG, fixtures::pngHeaderOnly(20000, 20000),
                  "png: claims more rows than its data can hold"},
             Case{"png over 2^20 wide", FIF_PNG, fixtures::pngHeaderOnly(1048577, 1),
                  "png: a side over 2^20 pixels"},
             Case{"png empty", FIF_PNG, QByteArray(), "png: no signature and header chunk"},
             Case{"png cut in its data", FIF_PNG, cut(saved(24, FIF_PNG), 60),
                  "png: a chunk runs past the end of the file"},
             Case{"png text chunk claiming 2 GiB", FIF_PNG,
                  saved(24, FIF_PNG).chopped(12) + QByteArray("\x7a\x00\x00\x25tEXtdate", 12) +
                      QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12),
                  "png: a chunk runs past the end of the file"},
             Case{"tiff separated cmyk", FIF_TIFF, fixtures::tiffSeparatedCmykTwoSamples(),
                  "tiff: separate planes are not read"},
             Case{"tiff lzw claiming 40000 square", FIF_TIFF, fixtures::tiffClaiming(40000, 40000),
                  "tiff: claims more rows than its data can hold"},
             Case{"tiff width twice", FIF_TIFF, fixtures::tiffWithWidthTwice(60000, 60000),
                  "tiff: a first directory cut short, empty, unordered or repeating a tag"},
             Case{"tiff tiled", FIF_TIFF, tiffRetagged(saved(24, FIF_TIFF), 296, 322),
                  "tiff: tiles are not read"},
             Case{"tiff sub-directories", FIF_TIFF, tiffRetagged(saved(24, FIF_TIFF), 296, 330),
                  "tiff: sub-directories are not read"},
             Case{"tiff exif", FIF_TIFF, tiffRetagged(saved(24, FIF_TIFF), 296, 34665),
                  "tiff: sub-directories are not read"},
             Case{"tiff photoshop", FIF_TIFF, tiffRetagged(saved(24, FIF_TIFF), 296, 34377),
                  "tiff: embedded IPTC or Photoshop data is not read"},
             Case{"tiff float samples", FIF_TIFF, tiffWith(saved(8, FIF_TIFF), {{339, 3}}),
                  "tiff: samples of different depths or not unsigned integers"},
             Case{"tiff grey with alpha", FIF_TIFF, tiffWith(saved(8, FIF_TIFF), {{277, 2}}),
                  "tiff: grey of a layout never written"},
             Case{"tiff cmyk", FIF_TIFF, tiffWith(saved(24, FIF_TIFF), {{262, 5}}),
                  "tiff: a photometric interpretation never written"},
             Case{"tiff jpeg-compressed", FIF_TIFF, tiffWith(saved(24, FIF_TIFF), {{259, 7}}),
                  "tiff: a compression never written"},
             Case{"tiff fax of grey", FIF_TIFF, tiffWith(saved(8, FIF_TIFF), {{259, 4}}),
                  "tiff: fax coding of more than one bit a pixel"},
             Case{"tiff cut in its strip", FIF_TIFF, saved(24, FIF_TIFF, TIFF_NONE).left(1000),
                  "tiff: a first directory cut short, empty, unordered or repeating a tag"},
             Case{"tiff strip past the end", FIF_TIFF,
                  tiffWith(saved(24, FIF_TIFF), {{279, 60000}}),
                  "tiff: a strip runs past the end of the file"},
             Case{"tiff two strips listed as one", FIF_TIFF,
                  tiffWith(saved(24, FIF_TIFF), {{278, 11}}),
                  "tiff: not one strip offset and byte count for every strip"},
             Case{"wbmp 65536 wide", FIF_WBMP, wbmp(QByteArray("\x84\x80\x00\x01", 4), 8192),
                  "wbmp: a side over 65535 pixels"},
             Case{"wbmp of more rows than data", FIF_WBMP, wbmp("\x25\x18", 5 * 23),
                  "wbmp: claims more rows than its data holds"},
             Case{"wbmp of another type", FIF_WBMP, QByteArray("\x01\x00\x01\x01\x00", 5),
                  "wbmp: not type 0 with a plain fixed header"},
             Case{"jpeg empty", FIF_JPEG, QByteArray(), "jpeg: no start-of-image marker"},
             Case{"jpeg cut before its scan", FIF_JPEG, saved(24, FIF_JPEG).left(100),
                  "jpeg: no marker where a segment should begin"},
         })
        addRow(c);

    // The fax TIFF claiming 16391 x 65532 pixels in 9 bytes, from the view
    // decode's fuzz regressions, less the byte that picks its name there.
    addRow({"tiff fax claiming 16391 x 65532", FIF_TIFF,
            QByteArray::fromBase64(
                "SUkqABIAAAAmsttuw3ABABAAEQD+AAQAAQAAAAAAAAAAAQMAAQAAAAdAAAABAQMAAQAAAAX//"
                "AACAQMAAQAAAAEAAAADAQMAAQAAAAQAAAAGAQMAAQAAAAEAAAAKAQMAAQAAAAEAAAARAQQAAQAAAAgAAA"
                "ASAQMAAQAAAAEAAAAVAQMAAQAAAAEAAAAWAQMAAQAAAAUAAAAXAQQAAQAAAAkAAAAaAQUAAQAAAOQAAAAb"
                "AQUAAQAAAOwAAAAcAQMAAQAAAAEAAAAoAQMAAQAAAAIAAABTAQMAAQAAAAEAAAAAAAAAAQAAAA=="),
            "tiff: fax coding claims more rows than a bit of data each"});

    // Each compression with a claim at what its data can hold and one row
    // (or block) over it.
    struct TiffBound
    {
        // Goes into the names of two rows, one at the bound and one past it.
        const char* name;
        unsigned bitsPerPixel;
        int flags;
        // The most pixel bytes that one byte of strip data may stand for; 1 when nothing is
        // compressed.
        qint64 ratio;
    };
    // The compressed files are grey, so a row of pixels is kWidth bytes before compression.
    for (const TiffBound& t : {
             TiffBound{"tiff uncompressed", 24, TIFF_NONE, 1},
             TiffBound{"tiff packbits", 8, TIFF_PACKBITS, kPackBits},
             TiffBound{"tiff lzw", 8, TIFF_LZW, kLzw},
             TiffBound{"tiff adobe deflate", 8, TIFF_ADOBE_DEFLATE, kDeflate},
             TiffBound{"tiff deflate", 8, TIFF_DEFLATE, kDeflate},
         }) {
        const qint64 rows = tiffMaxRows(t.bitsPerPixel, t.flags, t.ratio);
        // With fewer rows than kHeight, the untouched file itself would be past the limit. The
        // upper end keeps rows + 1 within the 16 bits that tiffOfRows() takes.
        QVERIFY(rows >= kHeight && rows < 65535);
        addRow({qPrintable(QString::fromLatin1(t.name) + " at its bound"), FIF_TIFF,
                tiffOfRows(t.bitsPerPixel, t.flags, quint16(rows)), kPasses, w, rows});
        // Only the claimed height differs from the row before, so the refusal can come from
        // nothing but the extra row.
        addRow({qPrintable(QString::fromLatin1(t.name) + " a row over"), FIF_TIFF,
                tiffOfRows(t.bitsPerPixel, t.flags, quint16(rows + 1)),
                "tiff: claims more rows than its data can hold"});
    }
    for (int flags : {TIFF_CCITTFAX3, TIFF_CCITTFAX4}) {
        const QByteArray tiff = saved(1, FIF_TIFF, flags);
        // A fax row takes at least one bit however wide it is, so the width has no part in this
        // limit.
        const qint64 rows = tiffValue(tiff, 279) * kFaxRowsPerByte;
        QVERIFY(rows >= kHeight && rows < 65535);
        const QString name = flags == TIFF_CCITTFAX3 ? "tiff g3" : "tiff g4";
        addRow({qPrintable(name + " at its bound"), FIF_TIFF, tiffOfRows(1, flags, quint16(rows)),
                kPasses, w, rows});
        addRow({qPrintable(name + " a row over"), FIF_TIFF, tiffOfRows(1, flags, quint16(rows + 1)),
                "tiff: fax coding claims more rows than a bit of data each"});
    }

    // A grey JPEG 8 pixels wide: a block for every 8 rows.
    for (int flags : {0, JPEG_PROGRESSIVE}) {
        const QByteArray jpeg = saved(8, FIF_JPEG, flags);
        const qint64 bitsPerBlock =
            flags ? kJpegProgressiveBitsPerBlock : kJpegSequentialBitsPerBlock;
        // Bits divided by the fewest bits a block takes give blocks, and each block is 8 rows of
        // this narrow picture. With 100 coded bytes, baseline allows 800 / 2 = 400 blocks or 3200
        // rows, and progressive 800 blocks or 6400 rows.
        const qint64 rows = jpegCodedBytes(jpeg) * 8 / bitsPerBlock * 8;
        QVERIFY(rows >= kHeight && rows < 65535);
        const QString name = flags ? "jpeg progressive" : "jpeg baseline";
        addRow({qPrintable(name + " at its bound"), FIF_JPEG, jpegSized(jpeg, 8, quint16(rows)),
                kPasses, 8, rows});
        // The bound is a multiple of 8, so a single further row already begins another block.
        addRow({qPrintable(name + " a block over"), FIF_JPEG, jpegSized(jpeg, 8, quint16(rows + 1)),
                "jpeg: claims more blocks than its coded data can hold"});
    }

    // A grey PNG one pixel wide: a filter byte and a pixel a row.
    const QByteArray png = saved(8, FIF_PNG);
    // Deflate's ratio gives the most bytes after unpacking, and a row takes two of them: 100 bytes
    // of image data would allow 110000 / 2 = 55000 rows.
    const qint64 pngRows = pngImageDataBytes(png) * kDeflate / 2;
    addRow({"png at its bound", FIF_PNG, pngSized(png, 1, quint32(pngRows)), kPasses, 1, pngRows});
    addRow({"png a row over", FIF_PNG, pngSized(png, 1, quint32(pngRows + 1)),
            "png: claims more rows than its data can hold"});

    // An RLE BMP one pixel wide: a pixel a row.
    const QByteArray rle = saved(8, FIF_BMP, BMP_SAVE_RLE);
    // All bytes from the pixel offset to the end of the file count as data, the end markers
    // included.
    const qint64 rleRows = (rle.size() - bmpPixelsAt(rle)) * kRlePixelsPerByte;
    addRow(
        {"bmp rle at its bound", FIF_BMP, bmpSized(rle, 1, qint32(rleRows)), kPasses, 1, rleRows});
    addRow({"bmp rle a row over", FIF_BMP, bmpSized(rle, 1, qint32(rleRows + 1)),
            "bmp: RLE claims more pixels than 128 per byte of data"});
}

// Runs one row: a refused file must fail with exactly the reason given, and a sound one must
// report its size.
void TestImageioHeaderReaders::header()
{
    QFETCH(FREE_IMAGE_FORMAT, format);
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    QFETCH(qint64, width);
    QFETCH(qint64, height);

    // The name has no extension, so nothing about the format can be told from it. The format comes
    // from the row.
    const QString path = m_folder.filePath(QStringLiteral("file"));
    QVERIFY(fixtures::writeFile(path, data));
    const Expected<ImageFile> file = ImageFile::open(path);
    QVERIFY(file);
    const Expected<ImageHeader> header = HeaderReader::read(*file, format);
    // The whole text is compared, so a file that is refused by a different rule than the one its
    // row is about fails too.
    if (!reason.isEmpty()) {
        // The size is read only when there is a header, because the message may be put together
        // even if the check holds.
        QVERIFY2(!header, qPrintable(QStringLiteral("passed as %1 x %2")
                                         .arg(header ? header->width : 0)
                                         .arg(header ? header->height : 0)));
        QCOMPARE(header.failure().reason, reason);
        // A refused header has no size to compare, so the checks below must not be reached.
        return;
    }
    QVERIFY2(header, qPrintable(header ? QString() : header.failure().reason));
    QCOMPARE(header->width, width);
    QCOMPARE(header->height, height);
}

QTEST_MAIN(TestImageioHeaderReaders)
#include "test_imageio_header_readers.moc"
