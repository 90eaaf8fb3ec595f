#include "browsing/ShownImageCache.h"
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "system/FileFinder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <cstdio>

using namespace fixtures;

Q_DECLARE_METATYPE(FREE_IMAGE_FORMAT)

namespace {
// Each image its own picture, larger than the view, so that what is drawn
// tells them apart everywhere.
QByteArray picture(int seed, QSize size, FREE_IMAGE_FORMAT format)
{
    const QByteArray netpbm = ppm(fixtures::picture(Variant::Lattice, size, uint32_t(seed)));
    return format == FIF_PPM ? netpbm : convertedNetpbm(netpbm, format);
}

QRgb solid(int seed)
{
    return qRgb((seed * 97) % 256, (seed * 57 + 30) % 256, (seed * 23 + 90) % 256);
}
} // namespace

// The neighbours of the shown image are decoded ahead of a step to them:
// what is drawn stays what a fresh decode draws.
class TestBrowsingNeighbours : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void stepToDecodedNeighbourDrawsColdDecode_data();
    void stepToDecodedNeighbourDrawsColdDecode();
    void neighbourReplacedOnDiskIsDecodedAnew_data();
    void neighbourReplacedOnDiskIsDecodedAnew();
    void stepsFasterThanDecodesEndOnRightImage();
    void atMostThreeImagesHeld();
    void changedAndNewNeighbourBothDecoded();

private:
    QImage coldDraw(int index);
};

QImage TestBrowsingNeighbours::coldDraw(int index)
{
    COrvaneDoc document;
    document.browse(m_folder->path(), index);
    COrvaneView view(&document);
    view.resize(kViewSize);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return {};
    view.OnInitialUpdate();
    return shown(view);
}

void TestBrowsingNeighbours::stepToDecodedNeighbourDrawsColdDecode_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<FREE_IMAGE_FORMAT>("format");

    QTest::newRow("PNG") << "png" << FIF_PNG;
    QTest::newRow("JPEG") << "jpeg" << FIF_JPEG;
    QTest::newRow("PPM") << "ppm" << FIF_PPM;
    QTest::newRow("TIFF") << "tif" << FIF_TIFF;
    QTest::newRow("BMP") << "bmp" << FIF_BMP;
}

void TestBrowsingNeighbours::stepToDecodedNeighbourDrawsColdDecode()
{
    QFETCH(QString, extension);
    QFETCH(FREE_IMAGE_FORMAT, format);

    for (int i = 1; i <= 3; ++i) {
        const QByteArray data = picture(i, {310, 230}, format);
        QVERIFY(!data.isEmpty());
        QVERIFY(!writeImage(QStringLiteral("pdf-%1.").arg(i) + extension, data).isEmpty());
    }
    const QImage coldSecond = coldDraw(2);
    const QImage coldThird = coldDraw(3);
    QVERIFY(!coldSecond.isNull());
    QVERIFY(coldSecond != coldThird);

    showFolder(1);
    shown(*m_view);
    m_view->waitForNeighbours();
    m_view->OnNextImage();
    QCOMPARE(shown(*m_view), coldSecond);
    m_view->waitForNeighbours();
    m_view->OnNextImage();
    QCOMPARE(shown(*m_view), coldThird);
    m_view->waitForNeighbours();
    m_view->OnPrevImage();
    QCOMPARE(shown(*m_view), coldSecond);
}

void TestBrowsingNeighbours::neighbourReplacedOnDiskIsDecodedAnew_data()
{
    QTest::addColumn<bool>("byRename");
    // Same name and size; a later time, or a new file moved over the old
    // one carrying the old one's time.
    QTest::newRow("rewritten in place") << false;
    QTest::newRow("replaced by a rename, time kept") << true;
}

void TestBrowsingNeighbours::neighbourReplacedOnDiskIsDecodedAnew()
{
    QFETCH(bool, byRename);

    const QSize size(50, 40);
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm(size, solid(1))).isEmpty());
    const QString second = writeImage("pdf-2.ppm", solidPpm(size, solid(2)));
    QVERIFY(!second.isEmpty());
    showFolder(1);
    QCOMPARE(shown(*m_view).pixel(5, 5), solid(1));
    m_view->waitForNeighbours();

    const QDateTime before = QFileInfo(second).lastModified();
    if (byRename) {
        const QString fresh = m_folder->filePath(QStringLiteral("fresh.tmp"));
        QVERIFY(writeFile(fresh, solidPpm(size, solid(7))));
        QFile file(fresh);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
        file.close();
        // Moved over the old file in one step, as rename(2) does.
        QCOMPARE(std::rename(QFile::encodeName(fresh).constData(),
                             QFile::encodeName(second).constData()),
                 0);
    } else {
        QVERIFY(writeFile(second, solidPpm(size, solid(7))));
        QFile file(second);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
    }
    QCOMPARE(QFileInfo(second).size(), qint64(solidPpm(size, solid(2)).size()));

    m_view->OnNextImage();
    QCOMPARE(shown(*m_view).pixel(5, 5), solid(7));
}

void TestBrowsingNeighbours::stepsFasterThanDecodesEndOnRightImage()
{
    // Large enough that a decode takes a good many milliseconds.
    constexpr int kImages = 7;
    const QSize size(1600, 1200);
    for (int i = 1; i <= kImages; ++i) {
        const QByteArray data = convertedNetpbm(solidPpm(size, solid(i)), FIF_PNG);
        QVERIFY(!data.isEmpty());
        QVERIFY(!writeImage(QStringLiteral("pdf-%1.png").arg(i), data).isEmpty());
    }
    showFolder(1);
    QCOMPARE(shown(*m_view).pixel(3, 3), solid(1));

    // Presses with and without a turn of the event loop in between, never
    // waiting for the background decodes.
    const QString presses = QStringLiteral("nnpnnnppnnn+n+p+pnn+nnnp+");
    // The index as the document keeps it: Next raises it without bound,
    // the event loop's turn lowers it to the last image, once a listing of
    // the folder on its way (the files are new) has come in.
    int expected = 1;
    for (const QChar press : presses) {
        if (press == QLatin1Char('n')) {
            m_view->OnNextImage();
            ++expected;
        } else if (press == QLatin1Char('p')) {
            m_view->OnPrevImage();
            expected = std::max(expected - 1, 1);
        } else {
            m_document->waitForListing();
            QCoreApplication::processEvents();
            expected = std::min(expected, kImages);
            QCOMPARE(m_document->imageIndex(), expected);
        }
        QVERIFY(m_view->heldImages() <= 3);
    }
    const QImage last = shown(*m_view);
    expected = std::min(expected, kImages);
    QCOMPARE(last.pixel(3, 3), solid(expected));
    QCOMPARE(m_document->imageIndex(), expected);
}

void TestBrowsingNeighbours::atMostThreeImagesHeld()
{
    for (int i = 1; i <= 6; ++i)
        QVERIFY(!writeImage(QStringLiteral("pdf-%1.ppm").arg(i), solidPpm({30, 30}, solid(i)))
                     .isEmpty());
    showFolder(1);
    for (int i = 1; i <= 6; ++i) {
        QCOMPARE(shown(*m_view).pixel(3, 3), solid(i));
        m_view->waitForNeighbours();
        // The shown image and its neighbours: two at either end.
        QCOMPARE(m_view->heldImages(), (i == 1 || i == 6) ? 2 : 3);
        m_view->OnNextImage();
    }
}

// A neighbour whose file changed and one seen for the first time, starting
// together, both get a share of the room and both are decoded.
void TestBrowsingNeighbours::changedAndNewNeighbourBothDecoded()
{
    QList<FoundFile> files;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("pdf-%1.ppm").arg(i);
        const QString path =
            writeImage(name, fixtures::solidPpm(QSize(8 + i, 8), qRgb(i * 40, 0, 0)));
        QVERIFY(!path.isEmpty());
        files.append({name, FileFinder::titleOf(name), path, false});
    }
    ShownImageCache cache;
    const auto shownAfterDecodes = [&cache](const FoundFile& entry,
                                            const NeighbourPolicy::Neighbours& neighbours) {
        cache.show(entry, neighbours, 1.0);
        cache.waitForNeighbours();
        return cache.show(entry, neighbours, 1.0).state == ShownImageCache::Shown::State::Image;
    };
    QVERIFY(shownAfterDecodes(files[2], {&files[3], &files[1]}));
    cache.waitForNeighbours();
    QCOMPARE(cache.heldImages(), 3);

    // The shown file changes on disk and becomes the next neighbour; the
    // first file is a neighbour for the first time.
    QVERIFY(fixtures::writeFile(files[2].path, fixtures::solidPpm(QSize(30, 20), qRgb(0, 200, 0))));
    QVERIFY(shownAfterDecodes(files[1], {&files[2], &files[0]}));
    cache.waitForNeighbours();
    QCOMPARE(cache.heldImages(), 3);
}

QTEST_MAIN(TestBrowsingNeighbours)
#include "test_browsing_neighbours.moc"
