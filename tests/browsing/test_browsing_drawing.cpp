/*
 * Writes small images of known pixels to a folder, has the view draw them and compares what it
 * drew pixel by pixel. Both table-driven tests take the same path: the data function builds the
 * file's bytes or names its kind, the test writes them, calls showFolder and grabs the view with
 * shown. One checks four pixels against colours written out by hand, the other the whole grab
 * against a separate decode of the same file. The remaining test overwrites a file between two
 * draws. The folder must be filled before showFolder is called.
 */
#include "imageio/DisplayImage.h"
#include "imageio/FreeImageBitmap.h"
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "support/NetpbmFixture.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

using namespace fixtures;

// How the view draws images of every depth and kind, and a file replaced
// under the same name.
class TestBrowsingDrawing : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    // Qt Test runs this and cleanup around each data row, so rows that reuse a name such as
    // pdf-0.bmp start from a fresh setup.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    // Qt Test pairs a test with its table by the _data suffix, so the two must be renamed
    // together.
    void imageColours_data();
    void imageColours();
    void replacedFileIsDrawnAnew();
    void writtenKindsDrawAsFreeImageDecodes_data();
    void writtenKindsDrawAsFreeImageDecodes();
};

namespace {
// A literal's bytes up to, not including, its terminating zero, however
// many zero bytes it holds itself.
template <std::size_t N> QByteArray bytesOf(const char (&text)[N])
{
    // N counts the terminating zero. The grey PGM literal below has N = 16 and gives 15 bytes: 11
    // of header and 4 pixels. Its first pixel is a zero byte, where a length found by searching
    // for the terminator would stop.
    return QByteArray(text, N - 1);
}
} // namespace

void TestBrowsingDrawing::imageColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QRgb>>("pixels"); // top-left, top-right, bottom-left, bottom-right

    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QList<QRgb> palette = {qRgb(250, 250, 0), qRgb(200, 30, 40), qRgb(10, 220, 50),
                                 qRgb(60, 70, 230)};
    const QList<QRgb> colours = {qRgb(200, 30, 40), qRgb(10, 220, 50), qRgb(60, 70, 230),
                                 qRgb(1, 2, 3)};

    // A set bit is black in a bitmap file.
    QTest::newRow("1-bit bitmap") << "pdf-0.pbm" << pbm({2, 2}, [](int x, int y) { return x == y; })
                                  << QList<QRgb>{black, white, white, black};
    // No index equals its pixel's position, so reading positions as indices would fail on all four
    // pixels.
    QTest::newRow("4-bit palette") << "pdf-0.bmp" << paletteBmp(4, palette, {1, 2, 3, 0})
                                   << QList<QRgb>{palette[1], palette[2], palette[3], palette[0]};
    QTest::newRow("8-bit palette") << "pdf-0.bmp" << paletteBmp(8, palette, {3, 0, 2, 1})
                                   << QList<QRgb>{palette[3], palette[0], palette[2], palette[1]};
    QTest::newRow("8-bit grey") << "pdf-0.pgm" << bytesOf("P5\n2 2\n255\n\x00\x55\xaa\xff")
                                << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                               qRgb(0xaa, 0xaa, 0xaa), white};
    // Each field is either empty or full, so widening 5 or 6 bits to 8 gives exactly 0 or 255 and
    // no rounding enters the expected colours.
    QTest::newRow("16-bit 565") << "pdf-0.bmp" << rgb565Bmp({0xf800, 0x07e0, 0x001f, 0xffff})
                                << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                               white};
    // Row by row: pixel (0, 1) takes colours[2], the same order as the expected list.
    QTest::newRow("24-bit") << "pdf-0.ppm"
                            << ppm({2, 2}, [&](int x, int y) { return colours[y * 2 + x]; })
                            << colours;
    // A device-independent bitmap copy ignores the alpha channel.
    QTest::newRow("32-bit with alpha") << "pdf-0.png"
                                       << rgbaPng({qRgba(200, 30, 40, 0), qRgba(10, 220, 50, 128),
                                                   qRgba(60, 70, 230, 255), qRgba(1, 2, 3, 7)})
                                       << colours;
    // The high byte is what counts: 0xaa80 is expected as 0xaa, not rounded up to 0xab.
    QTest::newRow("16-bit grey") << "pdf-0.pgm" << netpbm16(1, {0x0000, 0x5500, 0xaa80, 0xffff})
                                 << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                                qRgb(0xaa, 0xaa, 0xaa), white};
    // Three samples a pixel: 0xc800, 0x1e00, 0x2800 give 200, 30, 40. The last sample, 0x03ff,
    // must come out as 3, although it lies nearer to 4.
    QTest::newRow("48-bit colour") << "pdf-0.ppm"
                                   << netpbm16(3, {0xc800, 0x1e00, 0x2800, 0x0a00, 0xdc00, 0x3200,
                                                   0x3c00, 0x4600, 0xe600, 0x0100, 0x0200, 0x03ff})
                                   << colours;
    // The alphas run from zero to full, yet the colours expected are the unblended ones.
    QTest::newRow("64-bit colour with alpha") << "pdf-0.png"
                                              << rgba16Png({{0xc800, 0x1e00, 0x2800, 0},
                                                            {0x0a00, 0xdc00, 0x3200, 0x8000},
                                                            {0x3c00, 0x4600, 0xe600, 0xffff},
                                                            {0x0100, 0x0200, 0x0300, 0x0100}})
                                              << colours;
}

void TestBrowsingDrawing::imageColours()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QList<QRgb>, pixels);

    QVERIFY(!data.isEmpty());
    QVERIFY(!writeImage(name, data).isEmpty());
    showFolder(1);

    const QImage image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), pixels[0]);
    QCOMPARE(image.pixel(1, 0), pixels[1]);
    QCOMPARE(image.pixel(0, 1), pixels[2]);
    QCOMPARE(image.pixel(1, 1), pixels[3]);
    // The first pixels right of and below the 2 x 2 image: a picture enlarged or drawn too wide
    // would cover them.
    QCOMPARE(image.pixel(2, 0), background(*m_view));
    QCOMPARE(image.pixel(0, 2), background(*m_view));
}

void TestBrowsingDrawing::replacedFileIsDrawnAnew()
{
    const QString path = writeImage("pdf-1.ppm", solidPpm({20, 20}, qRgb(255, 0, 0)));
    QVERIFY(!path.isEmpty());
    showFolder(1);
    // This draw has to come before the overwrite, so that the view has already shown the red
    // picture when the file changes.
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(255, 0, 0));
    const QDateTime before = QFileInfo(path).lastModified();

    // Same name and size; a later write carries a later time, which the
    // file system's clock tick could otherwise hide.
    QVERIFY(writeFile(path, solidPpm({20, 20}, qRgb(0, 0, 255))));
    // Opened for reading and writing, which keeps the blue picture's bytes; write-only would
    // truncate the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
    file.close();
    // The test does not invalidate the view itself; drawing again has to be enough to bring up the
    // new content.
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(0, 0, 255));
}

Q_DECLARE_METATYPE(fixtures::NetpbmFixture::Kind)
Q_DECLARE_METATYPE(FREE_IMAGE_FORMAT)

// Every kind of file the program writes passes the checks made before a
// decode, and is drawn as FreeImage decodes it.
void TestBrowsingDrawing::writtenKindsDrawAsFreeImageDecodes_data()
{
    QTest::addColumn<fixtures::NetpbmFixture::Kind>("kind");
    // True only in the rows that keep the Netpbm file as it is; the converted rows start from the
    // binary form.
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QString>("name");
    QTest::addColumn<FREE_IMAGE_FORMAT>("format"); // FIF_UNKNOWN: the Netpbm file itself

    using Kind = fixtures::NetpbmFixture::Kind;
    QTest::newRow("plain PBM") << Kind::Bitmap << true << "pdf-1.pbm" << FIF_UNKNOWN;
    QTest::newRow("plain PGM") << Kind::Grey << true << "pdf-1.pgm" << FIF_UNKNOWN;
    QTest::newRow("plain PPM") << Kind::Colour << true << "pdf-1.ppm" << FIF_UNKNOWN;
    QTest::newRow("plain 16-bit PPM") << Kind::Colour16 << true << "pdf-1.ppm" << FIF_UNKNOWN;
    QTest::newRow("WBMP") << Kind::Bitmap << false << "pdf-1.wbmp" << FIF_WBMP;
    QTest::newRow("1-bit TIFF") << Kind::Bitmap << false << "pdf-1.tif" << FIF_TIFF;
    QTest::newRow("grey TIFF") << Kind::Grey << false << "pdf-1.tif" << FIF_TIFF;
    QTest::newRow("colour TIFF") << Kind::Colour << false << "pdf-1.tif" << FIF_TIFF;
    QTest::newRow("16-bit grey TIFF") << Kind::Grey16 << false << "pdf-1.tif" << FIF_TIFF;
    QTest::newRow("48-bit TIFF") << Kind::Colour16 << false << "pdf-1.tif" << FIF_TIFF;
    // JPEG loses detail, which does no harm here: the expected picture is decoded from the same
    // lossy file, not taken from the source pixels.
    QTest::newRow("grey JPEG") << Kind::Grey << false << "pdf-1.jpeg" << FIF_JPEG;
    QTest::newRow("colour JPEG") << Kind::Colour << false << "pdf-1.jpeg" << FIF_JPEG;
    QTest::newRow("1-bit BMP") << Kind::Bitmap << false << "pdf-1.bmp" << FIF_BMP;
    QTest::newRow("grey PNG") << Kind::Grey << false << "pdf-1.png" << FIF_PNG;
    QTest::newRow("16-bit grey PNG") << Kind::Grey16 << false << "pdf-1.png" << FIF_PNG;
    QTest::newRow("48-bit PNG") << Kind::Colour16 << false << "pdf-1.png" << FIF_PNG;
}

void TestBrowsingDrawing::writtenKindsDrawAsFreeImageDecodes()
{
    QFETCH(fixtures::NetpbmFixture::Kind, kind);
    QFETCH(bool, ascii);
    QFETCH(QString, name);
    QFETCH(FREE_IMAGE_FORMAT, format);

    // A width of 43 is no multiple of 8, so a 1-bit row ends within its sixth byte, with 3 bits
    // used. Rows of 24-bit pixels take 129 bytes, which formats aligned to four bytes pad to 132.
    const QSize size(43, 29);
    QByteArray data = fixtures::NetpbmFixture::encode(kind, size.width(), size.height(), 11, ascii);
    if (format != FIF_UNKNOWN)
        data = convertedNetpbm(data, format);
    QVERIFY(!data.isEmpty());
    const QString path = writeImage(name, data);
    QVERIFY(!path.isEmpty());
    showFolder(1);
    const QImage image = shown(*m_view);

    // Decoded straight from the written file without going through the view, so the two results
    // can be held against each other.
    const DisplayImage decoded = DisplayImage::fromBitmap(
        FreeImageBitmap::load(FreeImageBitmap::formatFromFileName(name), path));
    // Checked first, so that the expected image cannot rest on a failed or partial decode.
    QCOMPARE(decoded.size(), size);
    // Same size and format as the grab, since the comparison covers the whole image, background
    // included. A new QImage holds uninitialised pixels, hence the fill before drawing.
    QImage expected(image.size(), image.format());
    expected.fill(background(*m_view));
    QPainter painter(&expected);
    decoded.draw(painter);
    // Painting must be finished before the image is read.
    painter.end();
    QCOMPARE(image, expected);
}

QTEST_MAIN(TestBrowsingDrawing)
#include "test_browsing_drawing.moc"
