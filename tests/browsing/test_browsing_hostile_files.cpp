#include "support/BrowsingFixture.h"
#include "support/HostileFiles.h"
#include "support/ImageFixtures.h"
#include "support/NonRegularFiles.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <optional>

using namespace fixtures;

namespace {
// Bytes written as a file, or an entry that is no regular file.
using Plant = std::optional<NonRegular>;
const Plant kBytes;

// A draw of a small legitimate image takes milliseconds; a hostile file
// must cost no more than that, with room for a loaded machine.
constexpr qint64 kPromptMs = 1500;
const QRgb kGood = qRgb(30, 200, 90);
} // namespace

Q_DECLARE_METATYPE(Plant)

// Files of images' names that are not what they claim: the view draws none
// of their pixels, says why for a file of the program's own formats that it
// opened and refused, draws nothing at all for a name it never opens,
// comes back at once and stays responsive.
class TestBrowsingHostileFiles : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void plantedFileDrawsNoPicture_data();
    void plantedFileDrawsNoPicture();

private:
    // No pixel of the planted file, and the reason only for a file opened.
    bool drawsNoPicture(const QImage& image, const QString& name, bool told) const;
};

void TestBrowsingHostileFiles::plantedFileDrawsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Plant>("plant");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("told"); // the view says why it shows no picture

    // Formats the program never writes: their readers are never run.
    QTest::newRow("empty PICT") << "pdf-000.pic" << kBytes << QByteArray() << false;
    QTest::newRow("7-byte PICT") << "pdf-000.pct" << kBytes << QByteArray("PICT123") << false;
    QTest::newRow("XBM claiming 20000 x 20000")
        << "pdf-000.xbm" << kBytes
        << QByteArray("#define a_width 20000\n#define a_height 20000\nstatic char a_bits[] = {\n")
        << false;
    QTest::newRow("IFF cut short")
        << "pdf-000.iff" << kBytes << QByteArray("FORM\0\0\0\x10ILBMBMHD", 16) << false;
    QTest::newRow("TGA claiming 65535 x 65535")
        << "pdf-000.tga" << kBytes
        << QByteArray("\0\0\x0a\0\0\0\0\0\0\0\0\0\xff\xff\xff\xff\x18\0\xff", 19) << false;
    QTest::newRow("CUT cut short")
        << "pdf-000.cut" << kBytes << QByteArray("\xff\x7f\xff\x7f\0\0\x05", 7) << false;
    QTest::newRow("float map") << "pdf-000.pfm" << kBytes << pfm("Pf", 1, {0.5f, 0.5f, 0.5f, 0.5f})
                               << false;
    // The program's own formats, with headers that lie.
    QTest::newRow("BMP header claiming 20000 x 20000")
        << "pdf-000.bmp" << kBytes << fixtures::bmpHeaderOnly(20000, 20000) << true;
    QTest::newRow("RLE BMP claiming 100000 x 20000 in two bytes")
        << "pdf-000.bmp" << kBytes << fixtures::rleBmpEndingAtOnce(100000, 20000) << true;
    QTest::newRow("PPM header claiming 30000 x 30000")
        << "pdf-000.ppm" << kBytes << fixtures::ppmHeaderOnly(30000, 30000) << true;
    QTest::newRow("PNG header claiming 20000 x 20000")
        << "pdf-000.png" << kBytes << fixtures::pngHeaderOnly(20000, 20000) << true;
    QTest::newRow("TIFF of separated planes")
        << "pdf-000.tif" << kBytes << fixtures::tiffSeparatedCmykTwoSamples() << true;
    QTest::newRow("LZW TIFF claiming 40000 x 40000")
        << "pdf-000.tif" << kBytes << fixtures::tiffClaiming(40000, 40000) << true;
    QTest::newRow("TIFF giving its width twice")
        << "pdf-000.tif" << kBytes << fixtures::tiffWithWidthTwice(60000, 60000) << true;
    QTest::newRow("empty PNG") << "pdf-000.png" << kBytes << QByteArray() << true;
    QTest::newRow("empty JPEG") << "pdf-000.jpg" << kBytes << QByteArray() << true;
    // Not regular files.
    QTest::newRow("pipe named as PPM")
        << "pdf-000.ppm" << Plant(NonRegular::Fifo) << QByteArray() << false;
    QTest::newRow("pipe named as PNG")
        << "pdf-000.png" << Plant(NonRegular::Fifo) << QByteArray() << false;
    QTest::newRow("folder named as PNG")
        << "pdf-000.png" << Plant(NonRegular::Folder) << QByteArray() << false;
    QTest::newRow("link to a device")
        << "pdf-000.pgm" << Plant(NonRegular::DeviceLink) << QByteArray() << false;
}

bool TestBrowsingHostileFiles::drawsNoPicture(const QImage& image, const QString& name,
                                              bool told) const
{
    if (!told)
        return isBlank(image, background(*m_view)) && m_view->noteText().isEmpty();
    return topRowIs(image, background(*m_view)) &&
           m_view->noteText().startsWith(notShownNote(name)) &&
           m_view->noteText().size() > notShownNote(name).size();
}

void TestBrowsingHostileFiles::plantedFileDrawsNoPicture()
{
    QFETCH(QString, name);
    QFETCH(Plant, plant);
    QFETCH(QByteArray, data);
    QFETCH(bool, told);

    const QString path = m_folder->filePath(name);
    if (plant) {
        QVERIFY(plantNonRegular(path, *plant));
    } else {
        if (!name.endsWith(QLatin1String(".pic")) && !name.endsWith(QLatin1String(".jpg")) &&
            !name.endsWith(QLatin1String(".png")))
            QVERIFY(!data.isEmpty());
        QVERIFY(writeFile(path, data));
    }
    QVERIFY(!writeImage("pdf-001.ppm", solidPpm({12, 12}, kGood)).isEmpty());
    showFolder(1);

    Watchdog watchdog(std::chrono::seconds(30), path);
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(drawsNoPicture(shown(*m_view), name, told), qPrintable(m_view->noteText()));
    QVERIFY2(timer.elapsed() < kPromptMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_document->imageIndex(), 1);

    // The window answers: a queued call runs straight away.
    bool answered = false;
    QTimer::singleShot(0, m_view.get(), [&answered] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, int(kPromptMs));

    // The image after it is shown, with the planted file now the
    // neighbour decoded in the background.
    timer.restart();
    m_view->OnNextImage();
    QCOMPARE(shown(*m_view).pixel(3, 3), kGood);
    m_view->waitForNeighbours();
    m_view->OnPrevImage();
    QVERIFY2(drawsNoPicture(shown(*m_view), name, told), qPrintable(m_view->noteText()));
    QVERIFY2(timer.elapsed() < 2 * kPromptMs, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(TestBrowsingHostileFiles)
#include "test_browsing_hostile_files.moc"
