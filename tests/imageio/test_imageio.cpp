/*
 * Checks how DisplayImage draws, block-averages and scales pictures, each time against values
 * worked out apart from it. The drawing and scaling tests write a picture to a temporary folder,
 * load it through FreeImageBitmap and hand the bitmap to DisplayImage::fromBitmap(), so row order
 * and channel order are under test too. The block reduction is called directly on a QImage.
 * Expected values come from fixed pixel lists, from plain integer sums over a computed texture, or
 * from Qt's own smooth scaling.
 */
#include "imageio/DisplayImage.h"
#include "imageio/FreeImageBitmap.h"
#include "support/ImageFixtures.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

// Qt Test runs each slot once per row of the slot of the same name ending in _data, so the two
// must be renamed together. QFETCH finds a column by its name and type, and both must match what
// addColumn() declared.
class TestImageio : public QObject
{
    Q_OBJECT
private slots:
    void floatSamplesDraw_data();
    void floatSamplesDraw();
    void boxReductionAverages_data();
    void boxReductionAverages();
    void scaledCopyMatchesSmoothScaling_data();
    void scaledCopyMatchesSmoothScaling();
};

// The view decodes no float maps, but DisplayImage draws any bitmap that
// FreeImage makes.
void TestImageio::floatSamplesDraw_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QRgb>>("pixels"); // top-left, top-right, bottom-left, bottom-right

    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // Samples are scaled by 255, rounded and clamped: 0.5 gives 127.5 and so 128, and 2.5 ends at
    // 255 like 1.0.
    QTest::newRow("float grey") << fixtures::pfm("Pf", 1, {0.0f, 0.5f, 1.0f, 2.5f})
                                << QList<QRgb>{black, qRgb(128, 128, 128), white, white};
    // The last pixel puts both clamps and the rounding in one place: -1.0 becomes 0, 0.5 becomes
    // 128 and 9.0 becomes 255.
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
    // Magenta is none of the expected colours, so a pixel that draw() leaves out fails the
    // comparison instead of passing by chance.
    drawn.fill(Qt::magenta);
    QPainter painter(&drawn);
    image.draw(painter);
    painter.end();
    QCOMPARE(drawn.pixel(0, 0), pixels[0]);
    QCOMPARE(drawn.pixel(1, 0), pixels[1]);
    QCOMPARE(drawn.pixel(0, 1), pixels[2]);
    QCOMPARE(drawn.pixel(1, 1), pixels[3]);
}

namespace {
// A colour that depends on nothing but the position, so a test can work out any source pixel again
// without reading the image. At x = 3, y = 2 it is red 111 + 22 = 133, green 9 + 6 = 15 and blue
// (3 ^ 2) * 5 = 5. Neighbours differ strongly, which makes a pixel counted in the wrong block
// show.
QRgb texture(int x, int y)
{
    return qRgb((x * 37 + y * 11) % 256, (x * x + 3 * y) % 256, (x ^ y) * 5 % 256);
}

QImage textured(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, texture(x, y));
    // RGB32 and BGR888 both hold 8 bits a channel, so the conversion loses nothing and texture()
    // still tells every pixel exactly.
    return image.convertToFormat(format);
}
} // namespace

void TestImageio::boxReductionAverages_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("down");

    for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB32}) {
        const char* name = format == QImage::Format_BGR888 ? "24-bit" : "32-bit";
        QTest::addRow("%s, whole blocks", name) << int(format) << QSize(12, 8) << 3 << 2;
        // 13 x 9 in blocks of 4 x 4 leaves a last column one pixel wide and a last row one pixel
        // high, so the averages there must divide by the pixels really present.
        QTest::addRow("%s, partial last blocks", name) << int(format) << QSize(13, 9) << 4 << 4;
        QTest::addRow("%s, across only", name) << int(format) << QSize(10, 3) << 5 << 1;
        QTest::addRow("%s, one block", name) << int(format) << QSize(7, 5) << 7 << 5;
    }
}

// Every pixel the rounded mean of its block, computed here the plain way.
void TestImageio::boxReductionAverages()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(int, across);
    QFETCH(int, down);

    const QImage source = textured(size, QImage::Format(format));
    const QImage reduced = DisplayImage::boxReduced(source, across, down);
    // The size is rounded up, so that a partial block still gets a pixel: 13 across in fours gives
    // (13 + 3) / 4 = 4, and 9 down gives 3.
    QCOMPARE(reduced.size(),
             QSize((size.width() + across - 1) / across, (size.height() + down - 1) / down));
    for (int oy = 0; oy < reduced.height(); ++oy) {
        for (int ox = 0; ox < reduced.width(); ++ox) {
            int sums[3] = {0, 0, 0};
            int count = 0;
            // The limits cut the block off at the picture's edge. For 13 x 9 in fours, the corner
            // block covers only x = 12, y = 8, and its count is 1.
            for (int y = oy * down; y < std::min(size.height(), (oy + 1) * down); ++y) {
                for (int x = ox * across; x < std::min(size.width(), (ox + 1) * across); ++x) {
                    sums[0] += qRed(texture(x, y));
                    sums[1] += qGreen(texture(x, y));
                    sums[2] += qBlue(texture(x, y));
                    ++count;
                }
            }
            // Adding half the count before the integer division rounds to the nearest level,
            // halves upwards: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
            const QRgb expected = qRgb((sums[0] + count / 2) / count, (sums[1] + count / 2) / count,
                                       (sums[2] + count / 2) / count);
            QCOMPARE(reduced.pixel(ox, oy), expected);
        }
    }
    // Formats with a palette or other depths are Qt's to scale.
    QVERIFY(
        DisplayImage::boxReduced(source.convertToFormat(QImage::Format_Indexed8), 2, 2).isNull());
}

void TestImageio::scaledCopyMatchesSmoothScaling_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("target");

    QTest::newRow("by four") << QSize(400, 300) << QSize(100, 75);
    // 520 / 200 and 390 / 150 are both 2.6, so averaging whole blocks cannot reach the target by
    // itself.
    QTest::newRow("by 2.6") << QSize(520, 390) << QSize(200, 150);
    QTest::newRow("thin") << QSize(3000, 10) << QSize(100, 1);
    QTest::newRow("by 1.5, Qt alone") << QSize(300, 300) << QSize(200, 200);
}

namespace {
// Gradients that run a different way in each channel: any smooth filter
// gives them alike, so the copy is compared pixel by pixel.
QImage gradients(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A side of one pixel would make the divisor 0, hence the lower limit of 1. The blue sum below
    // stays within int only while across * down is under about 4.2 million, which a larger test
    // size could pass.
    const int across = std::max(1, size.width() - 1);
    const int down = std::max(1, size.height() - 1);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / across, y * 255 / down,
                                (x * down + y * across) * 255 / (2 * across * down)));
    return image;
}

// The mean of each channel over the whole image.
std::array<double, 3> means(const QImage& image)
{
    std::array<double, 3> sums{0, 0, 0};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sums[0] += qRed(pixel);
            sums[1] += qGreen(pixel);
            sums[2] += qBlue(pixel);
        }
    }
    for (double& sum : sums)
        sum /= double(image.width()) * image.height();
    return sums;
}

// Sends the picture through a PPM file, so that DisplayImage gets a bitmap as FreeImage decodes
// it. The result is an empty DisplayImage when the file cannot be written. The file name is fixed,
// so a second call with the same folder uses the same path.
DisplayImage decoded(const QTemporaryDir& dir, const QImage& upright)
{
    const QString path = dir.filePath(QStringLiteral("pdf-1.ppm"));
    if (!fixtures::writeFile(path, fixtures::ppm(upright)))
        return {};
    return DisplayImage::fromBitmap(FreeImageBitmap::load(FIF_PPMRAW, path));
}
} // namespace

// The copy of a decoded picture, block-averaged first, stays within a few
// levels of Qt's own smooth scaling of the whole picture on smooth
// content, keeps a busy picture's mean, and keeps the bottom-up rows in
// their order.
void TestImageio::scaledCopyMatchesSmoothScaling()
{
    QFETCH(QSize, size);
    QFETCH(QSize, target);

    QTemporaryDir dir;
    const QImage smooth = gradients(size);
    const DisplayImage image = decoded(dir, smooth);
    QCOMPARE(image.size(), size);
    // PPM stores 8-bit samples without loss, so the comparison is exact. Flipped rows or swapped
    // channels fail here, before the scaling is judged.
    QCOMPARE(image.toImage().convertToFormat(QImage::Format_RGB32), smooth);

    const DisplayImage copy = image.scaled(target);
    QCOMPARE(copy.size(), target);
    const QImage expected = smooth.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage got = copy.toImage().convertToFormat(QImage::Format_RGB32);
    // The largest difference of any one channel at any one pixel, so a single bad edge row cannot
    // hide in an average.
    int worst = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    QVERIFY2(worst <= 4, qPrintable(QStringLiteral("differs by up to %1 levels").arg(worst)));

    // A busy picture: averaged, not sampled, so its mean stays.
    const QImage busy = textured(size, QImage::Format_RGB32);
    // Neighbouring pixels of this texture are far apart, so pixel values cannot be compared
    // between two filters. The mean of each channel is compared instead, within 3 levels.
    const DisplayImage busyCopy = decoded(dir, busy).scaled(target);
    const std::array<double, 3> before = means(busy);
    const std::array<double, 3> after = means(busyCopy.toImage());
    for (int channel = 0; channel < 3; ++channel)
        QVERIFY2(std::abs(before[channel] - after[channel]) < 3.0,
                 qPrintable(QStringLiteral("channel %1: %2 against %3")
                                .arg(channel)
                                .arg(after[channel])
                                .arg(before[channel])));
}

// The moc output has to be included below because the Q_OBJECT class is declared in a source file,
// not in a header.
QTEST_MAIN(TestImageio)
#include "test_imageio.moc"
