/*
 * Loads small float maps through FreeImage, converts them to a DisplayImage and compares what it
 * paints pixel by pixel, to pin how float samples become 8-bit colours.
 */
#include "imageio/DisplayImage.h"
#include "imageio/FreeImageBitmap.h"
#include "support/ImageFixtures.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

class TestImageio : public QObject
{
    Q_OBJECT
private slots:
    void floatSamplesDraw_data();
    void floatSamplesDraw();
};

// The view decodes no float maps, but DisplayImage draws any bitmap that
// FreeImage makes.
void TestImageio::floatSamplesDraw_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QRgb>>("pixels"); // top-left, top-right, bottom-left, bottom-right

    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // Samples are listed in the order of the expected pixels, top row first. 0.5 gives 0.5 * 255 =
    // 127.5, rounded to 128; 2.5 is cut to 255, and in the colour row -1.0 becomes 0.
    QTest::newRow("float grey") << fixtures::pfm("Pf", 1, {0.0f, 0.5f, 1.0f, 2.5f})
                                << QList<QRgb>{black, qRgb(128, 128, 128), white, white};
    QTest::newRow("float colour") << fixtures::pfm("PF", 3,
                                                   {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                                    1.0f, -1.0f, 0.5f, 9.0f})
                                  << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                                 qRgb(0, 128, 255)};
}

void TestImageio::floatSamplesDraw()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QRgb>, pixels);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.pfm"));
    QVERIFY(fixtures::writeFile(path, data));
    const DisplayImage image = DisplayImage::fromBitmap(FreeImageBitmap::load(FIF_PFM, path));
    QCOMPARE(image.size(), QSize(2, 2));
    QImage drawn(2, 2, QImage::Format_RGB32);
    // No expected pixel is magenta, so a pixel that draw() leaves out fails its comparison.
    drawn.fill(Qt::magenta);
    QPainter painter(&drawn);
    image.draw(painter);
    // Painting has to end before the image is read back.
    painter.end();
    QCOMPARE(drawn.pixel(0, 0), pixels[0]);
    QCOMPARE(drawn.pixel(1, 0), pixels[1]);
    QCOMPARE(drawn.pixel(0, 1), pixels[2]);
    QCOMPARE(drawn.pixel(1, 1), pixels[3]);
}

QTEST_MAIN(TestImageio)
#include "test_imageio.moc"
