// A picture written turned a row at a time from its columns: the PNG holds
// the turned pixels exactly and the resolution given, and the JPEG is byte
// for byte the file the turned bitmap's own save gives.

#include "imageio/FreeImageBitmap.h"
#include "imageio/TurnedRows.h"
#include "support/ImageFixtures.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

namespace {
// Every pixel different, and different under every turn.
QImage picture(bool grey)
{
    QImage image(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           grey ? qRgb(x * 6 + y, x * 6 + y, x * 6 + y)
                                : qRgb(x * 6, y * 11, (x * y) % 256));
    }
    return image;
}

// The picture as the EXIF orientation says it is shown.
QImage turned(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform(0, -1, -1, 0, 0, 0));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

FreeImageBitmap bitmapOf(const QImage& image, bool grey)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(image.width(), image.height(), grey ? 8 : 24));
    for (int y = 0; y < image.height(); ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), image.height() - 1 - y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (grey) {
                row[x] = BYTE(qRed(pixel));
            } else {
                row[3 * x + FI_RGBA_RED] = BYTE(qRed(pixel));
                row[3 * x + FI_RGBA_GREEN] = BYTE(qGreen(pixel));
                row[3 * x + FI_RGBA_BLUE] = BYTE(qBlue(pixel));
            }
        }
    }
    return bitmap;
}
} // namespace

class TurnedRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void writesTheTurnedPicture_data();
    void writesTheTurnedPicture();
    void leavesOtherPicturesToTheCaller();
};

void TurnedRowsTest::writesTheTurnedPicture_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("grey");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool grey : {false, true})
            QTest::addRow("%d, %s", orientation, grey ? "grey" : "colour") << orientation << grey;
    }
}

void TurnedRowsTest::writesTheTurnedPicture()
{
    QFETCH(int, orientation);
    QFETCH(bool, grey);
    QTemporaryDir dir;
    const QImage source = picture(grey);
    const QImage expected = turned(source, orientation).convertToFormat(QImage::Format_RGB32);
    const FreeImageBitmap bitmap = bitmapOf(source, grey);

    // 300 by 150 dots per inch, as the turned file's.
    const RowConversion::Target png{FIF_PNG, 0, false, 11811, 5906};
    const QString pngPath = dir.filePath(QStringLiteral("turned.png"));
    const std::optional<Expected<void>> written =
        TurnedRows::save(bitmap, orientation, png, pngPath);
    QVERIFY(written && *written);
    const QImage read = QImage(pngPath).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(read, expected);
    QCOMPARE(read.dotsPerMeterX(), 11811);
    QCOMPARE(read.dotsPerMeterY(), 5906);

    // The JPEG writer's file of the turned bitmap, as FreeImage's save of
    // a 24-bit copy writes it.
    const RowConversion::Target jpeg{FIF_JPEG, 90, true, 11811, 5906};
    const QString jpegPath = dir.filePath(QStringLiteral("turned.jpg"));
    const std::optional<Expected<void>> jpegWritten =
        TurnedRows::save(bitmap, orientation, jpeg, jpegPath);
    QVERIFY(jpegWritten && *jpegWritten);
    FreeImageBitmap whole = bitmapOf(expected, grey);
    if (grey)
        whole = whole.convertTo24Bits();
    FreeImage_SetDotsPerMeterX(whole.get(), 11811);
    FreeImage_SetDotsPerMeterY(whole.get(), 5906);
    QCOMPARE(fixtures::readFile(jpegPath), fixtures::savedWithFreeImage(whole, FIF_JPEG, 90));
}

void TurnedRowsTest::leavesOtherPicturesToTheCaller()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.png"));
    const RowConversion::Target png{FIF_PNG, 0, false, 0, 0};
    // 32 bits, a colour profile, a type the rows are not written in: the
    // caller saves those whole, and nothing is written here.
    FreeImageBitmap rgba(FreeImage_Allocate(4, 4, 32));
    QVERIFY(!TurnedRows::save(rgba, 6, png, path));
    FreeImageBitmap profiled = bitmapOf(picture(false), false);
    char profile[128] = {};
    FreeImage_CreateICCProfile(profiled.get(), profile, sizeof profile);
    QVERIFY(!TurnedRows::save(profiled, 6, png, path));
    const RowConversion::Target tiff{FIF_TIFF, 0, false, 0, 0};
    QVERIFY(!TurnedRows::save(bitmapOf(picture(false), false), 6, tiff, path));
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TurnedRowsTest)
#include "test_imageio_turned_rows.moc"
