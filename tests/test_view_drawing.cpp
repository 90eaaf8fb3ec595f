/*
 * Writes small pictures of many pixel formats, shows them in the view and compares the pixels it
 * draws with the expected colours. QtTest runs imageColours() once for each row of
 * imageColours_data(), with init() and cleanup() around each run, so a row starts on a newly set
 * up fixture. The helpers encode the pictures, and both tests read the result back through m_view.
 * The second test overwrites a picture that has already been drawn and expects the next drawing to
 * show the new contents.
 */
#include "support/ImageFixtures.h"
#include "support/ViewFixture.h"

#include <QFile>
#include <QtTest>

using namespace fixtures;

// How the view draws images of every depth and kind, and a file replaced
// under the same name.
class TestViewDrawing : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    // A failed setUp() fails the test here, before its body can use the view.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void imageColours_data();
    void imageColours();
    void replacedFileIsDrawnAnew();
};

namespace {
// A literal's bytes up to, not including, its terminating zero, however
// many zero bytes it holds itself.
template <std::size_t N> QByteArray bytesOf(const char (&text)[N])
{
    // N counts the terminating zero too. Without a length, QByteArray would stop at the first zero
    // byte: the 8-bit grey sample would keep its 11 header bytes and lose its four pixels.
    return QByteArray(text, N - 1);
}
} // namespace

void TestViewDrawing::imageColours_data()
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
    // The indices are not in palette order, so colours taken straight from the palette in sequence
    // would not match.
    QTest::newRow("4-bit palette") << "pdf-0.bmp" << paletteBmp(4, palette, {1, 2, 3, 0})
                                   << QList<QRgb>{palette[1], palette[2], palette[3], palette[0]};
    QTest::newRow("8-bit palette") << "pdf-0.bmp" << paletteBmp(8, palette, {3, 0, 2, 1})
                                   << QList<QRgb>{palette[3], palette[0], palette[2], palette[1]};
    QTest::newRow("8-bit grey") << "pdf-0.pgm" << bytesOf("P5\n2 2\n255\n\x00\x55\xaa\xff")
                                << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                               qRgb(0xaa, 0xaa, 0xaa), white};
    // A full field must widen to 255: five red bits of 31 merely shifted left would give 248.
    QTest::newRow("16-bit 565") << "pdf-0.bmp" << rgb565Bmp({0xf800, 0x07e0, 0x001f, 0xffff})
                                << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                               white};
    QTest::newRow("24-bit") << "pdf-0.ppm"
                            << ppm({2, 2}, [&](int x, int y) { return colours[y * 2 + x]; })
                            << colours;
    // A device-independent bitmap copy ignores the alpha channel.
    QTest::newRow("32-bit with alpha") << "pdf-0.png"
                                       << rgbaPng({qRgba(200, 30, 40, 0), qRgba(10, 220, 50, 128),
                                                   qRgba(60, 70, 230, 255), qRgba(1, 2, 3, 7)})
                                       << colours;
    QTest::newRow("16-bit grey") << "pdf-0.pgm" << netpbm16(1, {0x0000, 0x5500, 0xaa80, 0xffff})
                                 << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                                qRgb(0xaa, 0xaa, 0xaa), white};
    // The high byte of each sample is expected. The last one, 0x03ff, must give 3, where scaling
    // 1023 by 255/65535 and rounding would give 4.
    QTest::newRow("48-bit colour") << "pdf-0.ppm"
                                   << netpbm16(3, {0xc800, 0x1e00, 0x2800, 0x0a00, 0xdc00, 0x3200,
                                                   0x3c00, 0x4600, 0xe600, 0x0100, 0x0200, 0x03ff})
                                   << colours;
    // The first pixel has alpha 0 and must still show its full colour, as in the 32-bit row.
    QTest::newRow("64-bit colour with alpha") << "pdf-0.png"
                                              << rgba16Png({{0xc800, 0x1e00, 0x2800, 0},
                                                            {0x0a00, 0xdc00, 0x3200, 0x8000},
                                                            {0x3c00, 0x4600, 0xe600, 0xffff},
                                                            {0x0100, 0x0200, 0x0300, 0x0100}})
                                              << colours;
}

void TestViewDrawing::imageColours()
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
    // One pixel past the 2 x 2 picture on either side is background, so the picture is neither
    // enlarged nor moved.
    QCOMPARE(image.pixel(2, 0), background(*m_view));
    QCOMPARE(image.pixel(0, 2), background(*m_view));
}

void TestViewDrawing::replacedFileIsDrawnAnew()
{
    const QString path = writeImage("pdf-1.ppm", solidPpm({20, 20}, qRgb(255, 0, 0)));
    QVERIFY(!path.isEmpty());
    showFolder(1);
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(255, 0, 0));
    // Read before the rewrite, so that the new time can be set relative to the old one.
    const QDateTime before = QFileInfo(path).lastModified();

    // Same name and size; a later write carries a later time, which the
    // file system's clock tick could otherwise hide.
    QVERIFY(writeFile(path, solidPpm({20, 20}, qRgb(0, 0, 255))));
    // ReadWrite keeps the contents just written, and setFileTime() needs an open file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
    file.close();
    // showFolder() is not called again, so the view itself has to notice the change.
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(0, 0, 255));
}

QTEST_MAIN(TestViewDrawing)
#include "test_view_drawing.moc"
