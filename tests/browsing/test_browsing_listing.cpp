#include "browsing/ListingWalk.h"
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "system/FileFinder.h"
#include "system/ListingCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

using namespace fixtures;

// The folder's listing is taken anew only when the folder has changed, and
// what the view draws follows every change.
class TestBrowsingListing : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void unchangedFolderIsNotListedAgain();
    void changesInTheSameTickAreSeen();
    void listingTakenRightAfterChangeIsTakenAgain();
    void drawnImageFollowsChangesBetweenRepaints();
};

void TestBrowsingListing::unchangedFolderIsNotListedAgain()
{
    for (int i = 1; i <= 3; ++i)
        QVERIFY(!writeImage(QStringLiteral("pdf-%1.ppm").arg(i), solidPpm({4, 4}, colourOf(i)))
                     .isEmpty());
    const QString folder = m_folder->path();
    const QString pattern = QStringLiteral("pdf-*.*");
    // Past the time within which a listing is not trusted.
    QTest::qWait(int(ListingCache::granularityNs(*FileStamp::of(folder)) / 1000000) + 50);

    ListingCache cache;
    QCOMPARE(names(cache.find(folder, pattern)), names(FileFinder::find(folder, pattern)));
    QCOMPARE(cache.find(folder, pattern).size(), 3);
    QCOMPARE(cache.listingsTaken(), 1);

    QVERIFY(QFile::remove(m_folder->filePath(QStringLiteral("pdf-2.ppm"))));
    QCOMPARE(names(cache.find(folder, pattern)), (QStringList{"pdf-1.ppm", "pdf-3.ppm"}));
    QCOMPARE(cache.listingsTaken(), 2);

    // Another pattern over the same folder is another listing.
    QCOMPARE(cache.find(folder, QStringLiteral("pdf-3.*")).size(), 1);
}

// Without the distrust of a fresh listing, a change within the clock tick
// of the one before would go unseen.
void TestBrowsingListing::changesInTheSameTickAreSeen()
{
    const QString folder = m_folder->path();
    const QString pattern = QStringLiteral("pdf-*.*");
    ListingCache cache;
    for (int round = 0; round < 500; ++round) {
        const QString name = QStringLiteral("pdf-%1.ppm").arg(round);
        QVERIFY(writeFile(m_folder->filePath(name), QByteArray("P")));
        QVERIFY(names(cache.find(folder, pattern)).contains(name));
        QVERIFY(QFile::remove(m_folder->filePath(name)));
        QVERIFY(!names(cache.find(folder, pattern)).contains(name));
    }
}

// Where timestamps are coarse, a change in the same tick as the listing
// would leave the folder's times as they were: a listing taken that soon
// after a change is taken again, until the folder has been still longer
// than the file system's granularity.
void TestBrowsingListing::listingTakenRightAfterChangeIsTakenAgain()
{
    const QString folder = m_folder->path();
    const QString pattern = QStringLiteral("pdf-*.*");
    ListingCache cache;
    QVERIFY(writeFile(m_folder->filePath(QStringLiteral("pdf-1.ppm")), QByteArray("P")));
    QElapsedTimer sinceChange;
    sinceChange.start();
    QCOMPARE(cache.find(folder, pattern).size(), 1);
    QCOMPARE(cache.find(folder, pattern).size(), 1);
    const qint64 granularityMs = ListingCache::granularityNs(*FileStamp::of(folder)) / 1000000;
    if (sinceChange.elapsed() >= granularityMs)
        QSKIP("the machine was too slow to list twice within the granularity");
    QCOMPARE(cache.listingsTaken(), 2);

    QTest::qWait(int(granularityMs) + 50);
    QCOMPARE(cache.find(folder, pattern).size(), 1);
    QCOMPARE(cache.listingsTaken(), 3);
    QCOMPARE(cache.find(folder, pattern).size(), 1);
    QCOMPARE(cache.listingsTaken(), 3);
}

void TestBrowsingListing::drawnImageFollowsChangesBetweenRepaints()
{
    QDir dir(m_folder->path());
    const auto fileName = [](int number) { return QStringLiteral("pdf-%1.ppm").arg(number); };
    // Which picture each name holds now.
    QMap<QString, int> pictures;
    int made = 0;
    const auto make = [&] {
        ++made;
        const QString name = fileName(made);
        QVERIFY(!writeImage(name, solidPpm({6, 6}, colourOf(made))).isEmpty());
        pictures.insert(name, made);
    };
    for (int i = 0; i < 5; ++i)
        make();
    showFolder(1);

    QRandomGenerator random(20240611);
    for (int step = 0; step < 300; ++step) {
        const QStringList present = pictures.keys();
        switch (random.bounded(4)) {
        case 0:
            make();
            break;
        case 1:
            if (present.size() > 1) {
                const QString gone = present[random.bounded(int(present.size()))];
                QVERIFY(dir.remove(gone));
                pictures.remove(gone);
            }
            break;
        case 2: {
            // Renamed to a name that sorts elsewhere.
            const QString from = present[random.bounded(int(present.size()))];
            ++made;
            const QString to = fileName(made);
            QVERIFY(dir.rename(from, to));
            pictures.insert(to, pictures.take(from));
            break;
        }
        default:
            break; // a repaint with nothing changed
        }
        const int index = 1 + random.bounded(int(pictures.size()) + 1);
        m_document->showPosition(index);
        m_view->invalidate();
        const QImage image = shown(*m_view);

        const QList<FoundFile> fresh = FileFinder::find(m_folder->path(), "pdf-*.*");
        const ListingWalk::Result walked = ListingWalk::walk(fresh, index);
        QVERIFY(walked.entry);
        QCOMPARE(m_document->imageIndex(), walked.index);
        QCOMPARE(image.pixel(2, 2), colourOf(pictures.value(walked.entry->name)));
    }
}

QTEST_MAIN(TestBrowsingListing)
#include "test_browsing_listing.moc"
