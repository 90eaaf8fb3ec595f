#include "browsing/DecodeWorker.h"
#include "browsing/ThumbnailModel.h"
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>

using namespace fixtures;

namespace {
// The decode limit scaled down: a 1000 x 1000 picture of 24 bits takes
// 3,000,000 bytes of it, a 500 x 500 one 750,000, and a thumbnail's decode
// at most a quarter, 1,000,000.
constexpr qint64 kLimit = 4000000;

// Every decode the shared worker makes, in order, and how many ran at once.
// Each takes long enough that decodes allowed to run side by side would.
struct Decodes
{
    struct Call
    {
        QString path;
        ImageDecoder::Result::Outcome outcome;
    };

    std::mutex mutex;
    QList<Call> calls;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};

    QList<Call> taken()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Decodes of files under `slowFolder`, when given, take longer still.
std::shared_ptr<DecodeWorker> recordingWorker(const std::shared_ptr<Decodes>& decodes,
                                              const QString& slowFolder = {})
{
    return std::make_shared<DecodeWorker>(
        kLimit, [decodes, slowFolder](const QString& path, FREE_IMAGE_FORMAT format, qint64 room,
                                      const Cancellation* cancel) {
            const int now = ++decodes->running;
            int most = decodes->mostRunning;
            while (now > most && !decodes->mostRunning.compare_exchange_weak(most, now)) {
            }
            QThread::msleep(!slowFolder.isEmpty() && path.startsWith(slowFolder) ? 300 : 20);
            ImageDecoder::Result result = ImageDecoder::decode(path, format, room, cancel);
            --decodes->running;
            std::lock_guard lock(decodes->mutex);
            decodes->calls.append({path, result.outcome});
            return result;
        });
}
} // namespace

// The view's decodes and the thumbnail strip's go through one worker and one
// memory budget: no two decodes run at once, a thumbnail's decode takes only
// what the view's pictures leave, and a picture of the view that finds the
// strip's decode in its way waits for that one alone.
class TestBrowsingBudget : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void stripTakesWhatTheViewLeaves();
    void viewWaitsOnlyForTheStripsDecodeUnderWay();
    void stripGoesOnOnceTheWaitingPictureIsNotShown();

private:
    static QList<FoundFile> writePictures(const QString& folder, const QList<QSize>& sizes);
    static bool isMade(ThumbnailModel& model, int row, QRgb colour);
};

QList<FoundFile> TestBrowsingBudget::writePictures(const QString& folder, const QList<QSize>& sizes)
{
    for (int i = 0; i < sizes.size(); ++i) {
        if (!writeFile(QDir(folder).filePath(QStringLiteral("pdf-%1.ppm").arg(i + 1)),
                       solidPpm(sizes[i], colourOf(i + 1))))
            return {};
    }
    return FileFinder::find(folder, QStringLiteral("pdf-*.*"));
}

bool TestBrowsingBudget::isMade(ThumbnailModel& model, int row, QRgb colour)
{
    const QImage thumbnail = model.data(model.index(row), Qt::DecorationRole).value<QImage>();
    return thumbnail.pixel(2, 2) == colour;
}

void TestBrowsingBudget::stripTakesWhatTheViewLeaves()
{
    auto decodes = std::make_shared<Decodes>();
    auto worker = recordingWorker(decodes);
    QVERIFY(setUp(worker));
    const QList<FoundFile> listing =
        writePictures(m_folder->path(), {{1000, 1000}, {500, 500}, {500, 500}});
    QCOMPARE(listing.size(), 3);
    // The first picture and its neighbour: 3,750,000 bytes held.
    showFolder(1);
    QCOMPARE(shown(*m_view).pixel(2, 2), colourOf(1));
    QTRY_COMPARE(worker->budget().committed(), qint64(3750000));
    m_view->waitForNeighbours();
    QCOMPARE(m_view->heldImages(), 2);

    ThumbnailModel model(worker);
    model.setListing(listing);
    for (int row = 0; row < 3; ++row)
        model.data(model.index(row), Qt::DecorationRole);
    model.waitForDecodes();
    // Neither small picture fits beside the view's two; the large one would
    // not fit a thumbnail's share at all.
    for (int row = 0; row < 3; ++row)
        QVERIFY2(!isMade(model, row, colourOf(row + 1)), qPrintable(QString::number(row)));
    // Only the large one came back (without a thumbnail); the small ones
    // wait for room, their headers read.
    QCOMPARE(model.decodesMade(), 1);
    QVERIFY(worker->budget().mostCommitted() <= kLimit);

    // The view moves on to the third picture and lets the first go: the
    // strip's small pictures fit now, without being asked for again.
    m_view->OnNextImage();
    m_view->OnNextImage();
    QCOMPARE(shown(*m_view).pixel(2, 2), colourOf(3));
    m_view->waitForNeighbours();
    QTRY_VERIFY(isMade(model, 1, colourOf(2)) && isMade(model, 2, colourOf(3)));
    model.waitForDecodes();
    QVERIFY(!isMade(model, 0, colourOf(1)));

    QVERIFY(worker->budget().mostCommitted() <= kLimit);
    QCOMPARE(decodes->mostRunning.load(), 1);
}

// A picture of the view that needs more than the strip leaves it waits for
// the strip's decode under way, and the strip starts no other until the
// view's has begun.
void TestBrowsingBudget::viewWaitsOnlyForTheStripsDecodeUnderWay()
{
    auto decodes = std::make_shared<Decodes>();
    auto worker = recordingWorker(decodes);
    QVERIFY(setUp(worker));
    // Alone in its folder, so that the view has no neighbour to decode:
    // 3,300,000 bytes, more than the limit less a thumbnail's share.
    QCOMPARE(writePictures(m_folder->path(), {{1000, 1100}}).size(), 1);
    const QString large = QDir(m_folder->path()).filePath(QStringLiteral("pdf-1.ppm"));
    QTemporaryDir stripFolder;
    QVERIFY(stripFolder.isValid());
    const QList<FoundFile> listing = writePictures(stripFolder.path(), QList<QSize>(8, {500, 500}));
    QCOMPARE(listing.size(), 8);

    ThumbnailModel model(worker);
    model.setListing(listing);
    for (int row = 0; row < listing.size(); ++row)
        model.data(model.index(row), Qt::DecorationRole);
    // The strip's decode under way holds its room.
    QTRY_VERIFY(worker->budget().committed() > 0);

    showFolder(1);
    QCOMPARE(shown(*m_view).pixel(2, 2), colourOf(1));
    QCOMPARE(m_view->noteText(), QString());

    const QList<Decodes::Call> calls = decodes->taken();
    const auto isLarge = [&large](const Decodes::Call& call) { return call.path == large; };
    const auto first = std::find_if(calls.cbegin(), calls.cend(), isLarge);
    QVERIFY(first != calls.cend());
    QCOMPARE(first->outcome, ImageDecoder::Result::Outcome::NoRoom);
    const auto decoded = std::find_if(first + 1, calls.cend(), isLarge);
    QVERIFY(decoded != calls.cend());
    QCOMPARE(decoded->outcome, ImageDecoder::Result::Outcome::Decoded);
    const qint64 between = decoded - first - 1;
    QVERIFY2(between <= 1,
             qPrintable(QStringLiteral("%1 decodes of the strip came first").arg(between)));
    QVERIFY(worker->budget().mostCommitted() <= kLimit);
    QCOMPARE(decodes->mostRunning.load(), 1);
}

// A picture that waits for room and is then no longer shown (a new
// document) holds the strip back no longer.
void TestBrowsingBudget::stripGoesOnOnceTheWaitingPictureIsNotShown()
{
    QTemporaryDir stripFolder;
    QVERIFY(stripFolder.isValid());
    auto decodes = std::make_shared<Decodes>();
    auto worker = recordingWorker(decodes, stripFolder.path());
    QVERIFY(setUp(worker));
    QCOMPARE(writePictures(m_folder->path(), {{1000, 1100}}).size(), 1);
    const QList<FoundFile> listing = writePictures(stripFolder.path(), QList<QSize>(3, {500, 500}));
    QCOMPARE(listing.size(), 3);

    ThumbnailModel model(worker);
    model.setListing(listing);
    for (int row = 0; row < listing.size(); ++row)
        model.data(model.index(row), Qt::DecorationRole);
    QTRY_VERIFY(worker->budget().committed() > 0);
    showFolder(1);
    QTRY_VERIFY((m_view->viewport()->repaint(), worker->budget().othersWaiting(&model)));
    QVERIFY(m_view->isLoading());

    m_document->OnNewDocument();
    shown(*m_view);
    QVERIFY(!worker->budget().othersWaiting(&model));
    model.waitForDecodes();
    for (int row = 0; row < listing.size(); ++row)
        QVERIFY2(isMade(model, row, colourOf(row + 1)), qPrintable(QString::number(row)));
}

QTEST_MAIN(TestBrowsingBudget)
#include "test_browsing_budget.moc"
