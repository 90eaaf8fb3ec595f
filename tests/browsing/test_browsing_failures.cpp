#include "browsing/DecodeWorker.h"
#include "browsing/ThumbnailModel.h"
#include "imageio/DecodeLimit.h"
#include "res/UiText.h"
#include "support/BrowsingFixture.h"
#include "support/CompressedFiles.h"
#include "support/ImageFixtures.h"
#include "support/WidgetProbes.h"
#include "system/BackgroundPool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>

using namespace fixtures;

namespace {
// How an exception leaves a planted decoder, and the reason the view then
// gives.
enum class Thrown
{
    Standard,
    OutOfMemory,
    OfUnknownType,
};

[[noreturn]] void throwAs(Thrown thrown)
{
    switch (thrown) {
    case Thrown::Standard:
        throw std::runtime_error("planted failure");
    case Thrown::OutOfMemory:
        throw std::bad_alloc();
    case Thrown::OfUnknownType:
        break;
    }
    throw 42;
}

// The note the view draws for a file that gives no picture.
QString notShown(const QString& name, const QString& reason)
{
    return QString::fromUtf8(uitext::kPictureNotShown).arg(name, reason);
}

// How long a decode that ignores its cancellation holds on at most.
constexpr auto kStuckFor = std::chrono::seconds(5);
// What a window may take to go on a loaded machine, beyond the pool's own
// wait.
constexpr qint64 kGoingMarginMs = 1000;
} // namespace

Q_DECLARE_METATYPE(Thrown)

// The view and the strip when a picture cannot be shown: a decode that
// throws and a damaged file are told in place of the picture, with the
// file's name and the reason, never left loading; a decode stuck on the
// worker does not hold up a window that goes.
class TestBrowsingFailures : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void throwingDecodeIsTold_data();
    void throwingDecodeIsTold();
    void damagedFileIsTold_data();
    void damagedFileIsTold();
    void throwingThumbnailLetsTheOthersCome();
    void goingDoesNotWaitForAStuckDecode_data();
    void goingDoesNotWaitForAStuckDecode();

private:
    // Repaints until the view has nothing under way; false when it still
    // has after a while.
    bool settles();
};

bool TestBrowsingFailures::settles()
{
    return QTest::qWaitFor(
        [this] {
            m_view->viewport()->repaint();
            return !m_document->isListing() && !m_view->isLoading();
        },
        5000);
}

void TestBrowsingFailures::throwingDecodeIsTold_data()
{
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QString>("reason");

    QTest::newRow("standard exception") << Thrown::Standard << "planted failure";
    QTest::newRow("out of memory")
        << Thrown::OutOfMemory << QString::fromLatin1(std::bad_alloc().what());
    QTest::newRow("of unknown type") << Thrown::OfUnknownType << "an exception of unknown type";
}

void TestBrowsingFailures::throwingDecodeIsTold()
{
    QFETCH(Thrown, thrown);
    QFETCH(QString, reason);

    auto calls = std::make_shared<std::atomic<int>>(0);
    QVERIFY(setUp(std::make_shared<DecodeWorker>(
        DecodeLimit::maxDecodedBytes(),
        [calls, thrown](const QString&, FREE_IMAGE_FORMAT, qint64,
                        const Cancellation*) -> ImageDecoder::Result {
            ++*calls;
            throwAs(thrown);
        })));
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({20, 20}, qRgb(200, 0, 0))).isEmpty());
    showFolder(1);

    QVERIFY2(settles(), "the view is still loading a picture whose decode threw");
    const QImage image = shown(*m_view);
    QCOMPARE(m_view->noteText(), notShown("pdf-1.ppm", reason));
    QVERIFY(topRowIs(image, background(*m_view)));
    QVERIFY(!isBlank(image, background(*m_view)));
    QCOMPARE(m_view->statusLine(), QStringLiteral("1 / 1  pdf-1.ppm"));
    QCOMPARE(fixtures::accessibleName(m_view.get()).value(), QStringLiteral("pdf-1.ppm"));

    // Not tried again at every draw while the file is as it was.
    const int tried = *calls;
    QCOMPARE(tried, 1);
    for (int draw = 0; draw < 3; ++draw) {
        m_view->invalidate();
        shown(*m_view);
    }
    QCOMPARE(*calls, tried);
}

void TestBrowsingFailures::damagedFileIsTold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");

    const QByteArray png = compressed::saved(24, FIF_PNG);
    const QByteArray jpeg = compressed::saved(24, FIF_JPEG);
    QTest::newRow("PNG cut in half") << "pdf-1.png" << png.left(png.size() / 2);
    QTest::newRow("JPEG cut short") << "pdf-1.jpg" << jpeg.left(jpeg.size() * 3 / 5);
    QTest::newRow("text of a picture's name") << "pdf-1.png" << QByteArray("not a picture\n");
    QTest::newRow("PPM short of its rows")
        << "pdf-1.ppm" << solidPpm({40, 30}, qRgb(1, 2, 3)).chopped(200);
    QTest::newRow("empty BMP") << "pdf-1.bmp" << QByteArray();
}

// The reason is the decode's own, as the image library gives it.
void TestBrowsingFailures::damagedFileIsTold()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);

    const QString path = writeImage(name, data);
    QVERIFY(!path.isEmpty());
    const ImageDecoder::Result decoded =
        ImageDecoder::decode(path, ImageDecoder::formatOf(name), DecodeLimit::maxDecodedBytes());
    QVERIFY(decoded.image.isNull());
    const QString reason = decoded.failure.text();
    QVERIFY(!reason.isEmpty());
    showFolder(1);

    const QImage image = shown(*m_view);
    QVERIFY(!m_view->isLoading());
    QCOMPARE(m_view->noteText(), notShown(name, reason));
    QVERIFY(topRowIs(image, background(*m_view)));
    QVERIFY(!isBlank(image, background(*m_view)));
    QCOMPARE(m_view->statusLine(), QStringLiteral("1 / 1  ") + name);

    // Mended, it is drawn in place of the note.
    const QByteArray mended =
        convertedNetpbm(solidPpm({40, 30}, qRgb(0, 90, 200)), ImageDecoder::formatOf(name));
    QVERIFY(!mended.isEmpty());
    QVERIFY(writeFile(path, mended));
    m_view->invalidate();
    QVERIFY(!topRowIs(shown(*m_view), background(*m_view)));
    QCOMPARE(m_view->noteText(), QString());
    QCOMPARE(m_view->statusLine(), QStringLiteral("1 / 1  %1  40 \u00d7 30  100%").arg(name));
}

// A thumbnail whose decode throws is a placeholder, and the strip goes on
// to the next.
void TestBrowsingFailures::throwingThumbnailLetsTheOthersCome()
{
    auto worker = std::make_shared<DecodeWorker>(
        DecodeLimit::maxDecodedBytes(),
        [](const QString& path, FREE_IMAGE_FORMAT format, qint64 room, const Cancellation* cancel) {
            if (QFileInfo(path).fileName() == QLatin1String("pdf-2.ppm"))
                throw std::runtime_error("planted failure");
            return ImageDecoder::decode(path, format, room, cancel);
        });
    QList<FoundFile> listing;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("pdf-%1.ppm").arg(i);
        const QString path = writeImage(name, solidPpm({20, 20}, qRgb(40 * i, 0, 0)));
        QVERIFY(!path.isEmpty());
        listing.append({name, FileFinder::titleOf(name), path, false});
    }
    ThumbnailModel model(worker);
    model.setListing(listing);
    const auto thumbnail = [&model](int row) {
        return model.data(model.index(row), Qt::DecorationRole).value<QImage>();
    };
    for (int row = 0; row < 4; ++row)
        thumbnail(row);
    model.waitForDecodes();

    QCOMPARE(model.decodesMade(), 4);
    for (int row = 0; row < 4; ++row) {
        const QImage made = thumbnail(row);
        // The placeholder is of the strip's full side; a picture smaller than
        // that stays at its own size.
        QCOMPARE(made.size(),
                 row == 1 ? QSize(ThumbnailModel::kSide, ThumbnailModel::kSide) : QSize(20, 20));
        QCOMPARE(made.pixel(5, 5), row == 1 ? qRgba(0, 0, 0, 0) : qRgb(40 * (row + 1), 0, 0));
    }
}

void TestBrowsingFailures::goingDoesNotWaitForAStuckDecode_data()
{
    QTest::addColumn<bool>("strip");
    QTest::newRow("the view") << false;
    QTest::newRow("the thumbnail strip") << true;
}

// The decode pays no heed to its cancellation, as a reader deep in a large
// file might not: the window goes all the same within the pool's wait, and
// the pool goes once the decode ends.
void TestBrowsingFailures::goingDoesNotWaitForAStuckDecode()
{
    QFETCH(bool, strip);

    auto started = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_shared<DecodeWorker>(
        DecodeLimit::maxDecodedBytes(),
        [started, release](const QString& path, FREE_IMAGE_FORMAT format, qint64 room,
                           const Cancellation*) {
            *started = true;
            const auto until = std::chrono::steady_clock::now() + kStuckFor;
            while (!*release && std::chrono::steady_clock::now() < until)
                QThread::msleep(5);
            return ImageDecoder::decode(path, format, room, nullptr);
        });
    if (!strip)
        QVERIFY(setUp(worker));
    const QString path = writeImage("pdf-1.ppm", solidPpm({20, 20}, qRgb(0, 0, 200)));
    QVERIFY(!path.isEmpty());
    std::unique_ptr<ThumbnailModel> model;
    if (strip) {
        model = std::make_unique<ThumbnailModel>(worker);
        model->setListing({{"pdf-1.ppm", "pdf-1", path, false}});
        model->data(model->index(0), Qt::DecorationRole);
    } else {
        showFolder(1);
        m_view->viewport()->repaint();
    }
    // Whoever goes last takes the worker along.
    worker.reset();
    QTRY_VERIFY(*started);

    QElapsedTimer going;
    going.start();
    if (strip)
        model.reset();
    else
        m_view.reset();
    const qint64 took = going.elapsed();
    QVERIFY2(took < BackgroundPool::kShutdownWaitMs + kGoingMarginMs,
             qPrintable(QStringLiteral("going took %1 ms").arg(took)));
    QCOMPARE(BackgroundPool::poolsLetGo(), 1);

    *release = true;
    QTRY_COMPARE(BackgroundPool::poolsLetGo(), 0);
}

QTEST_MAIN(TestBrowsingFailures)
#include "test_browsing_failures.moc"
