#include "browsing/COrvaneDoc.h"
#include "extraction/EndNotice.h"
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "support/WidgetProbes.h"
#include "system/FileFinder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// How long a change on disk may take to reach the state: the watcher's
// notice, the changes it gathers and one listing.
constexpr int kFollowMs = 5000;
// The most the window may take to answer a request while a folder is
// listed.
constexpr qint64 kAnswerMs = 100;
} // namespace

// The browsing state as the document keeps it: the folder's listing follows
// the disk with no command given, a draw shows the state and changes none of
// it, and the note of a run that found nothing goes with the state.
class TestBrowsingState : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void listingFollowsTheDisk_data();
    void listingFollowsTheDisk();
    void drawWritesNoState();
    void emptyFolderNoteGoesWithTheState();
    void largeFolderIsListedOffTheWindowsThread();
};

void TestBrowsingState::listingFollowsTheDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("indexAfter");
    QTest::addColumn<int>("shownAfter"); // the picture's number; 0 for none

    QTest::newRow("a file added") << "add pdf-4.ppm" << 3 << 3 << 3;
    QTest::newRow("the shown file removed") << "remove pdf-3.ppm" << 3 << 2 << 2;
    QTest::newRow("renamed to sort first") << "rename pdf-3.ppm" << 1 << 1 << 3;
    QTest::newRow("a folder of a picture's name made") << "folder pdf-0.png" << 2 << 2 << 1;
    QTest::newRow("every picture removed") << "remove all" << 2 << 2 << 0;
}

// Nothing is asked of the state after the change: the disk alone moves it,
// and the view and its status text follow.
void TestBrowsingState::listingFollowsTheDisk()
{
    QFETCH(QString, change);
    QFETCH(int, index);
    QFETCH(int, indexAfter);
    QFETCH(int, shownAfter);

    for (int i = 1; i <= 3; ++i)
        QVERIFY(!writeImage(QStringLiteral("pdf-%1.ppm").arg(i), solidPpm({8, 8}, colourOf(i)))
                     .isEmpty());
    showFolder(index);
    QCOMPARE(shown(*m_view).pixel(2, 2), colourOf(index));

    QDir dir(m_folder->path());
    const QString name = change.section(QLatin1Char(' '), 1);
    if (change.startsWith("add"))
        QVERIFY(!writeImage(name, solidPpm({8, 8}, colourOf(4))).isEmpty());
    else if (change == "remove all")
        for (int i = 1; i <= 3; ++i)
            QVERIFY(dir.remove(QStringLiteral("pdf-%1.ppm").arg(i)));
    else if (change.startsWith("remove"))
        QVERIFY(dir.remove(name));
    else if (change.startsWith("rename"))
        QVERIFY(dir.rename(name, QStringLiteral("pdf-0.ppm")));
    else
        QVERIFY(dir.mkdir(name));
    const QStringList onDisk = names(FileFinder::find(m_folder->path(), QStringLiteral("pdf-*.*")));

    QTRY_COMPARE_WITH_TIMEOUT(names(m_document->listing()), onDisk, kFollowMs);
    const QImage image = shown(*m_view);
    QCOMPARE(m_document->imageIndex(), indexAfter);
    if (shownAfter == 0) {
        QVERIFY(isBlank(image, background(*m_view)));
        QCOMPARE(m_view->statusLine(), QString());
        return;
    }
    QCOMPARE(image.pixel(2, 2), colourOf(shownAfter));
    const QString shownName = onDisk[indexAfter - 1];
    QCOMPARE(m_view->statusLine(), QStringLiteral("%1 / %2  %3  8 \u00d7 8  100%")
                                       .arg(indexAfter)
                                       .arg(onDisk.size())
                                       .arg(shownName));
    QCOMPARE(fixtures::accessibleName(m_view.get()).value(), shownName);
}

// Between a step past the end and the event loop's turn, a draw shows the
// last entry and leaves the index as the step left it: only the state
// lowers it, and no draw tells anyone the state changed or enters the
// folder.
void TestBrowsingState::drawWritesNoState()
{
    for (int i = 1; i <= 3; ++i)
        QVERIFY(!writeImage(QStringLiteral("pdf-%1.ppm").arg(i), solidPpm({8, 8}, colourOf(i)))
                     .isEmpty());
    showFolder(3);
    QCOMPARE(shown(*m_view).pixel(2, 2), colourOf(3));
    const QString startedIn = QDir::currentPath();

    m_view->OnNextImage();
    m_view->OnNextImage();
    QCOMPARE(m_document->imageIndex(), 5);
    QSignalSpy changed(m_document.get(), &COrvaneDoc::changed);
    for (int draw = 0; draw < 3; ++draw) {
        m_view->viewport()->grab();
        QCOMPARE(m_document->imageIndex(), 5);
        QCOMPARE(fixtures::accessibleName(m_view.get()).value(), QStringLiteral("pdf-3.ppm"));
    }
    QVERIFY(changed.isEmpty());
    QCOMPARE(QDir::currentPath(), startedIn);

    QCOMPARE(shown(*m_view).pixel(2, 2), colourOf(3));
    QCOMPARE(m_document->imageIndex(), 3);
    QCOMPARE(changed.size(), 1);
}

// The note of a run that found no picture shows while its folder is browsed
// empty at an index above 0, whoever changes the state or the folder.
void TestBrowsingState::emptyFolderNoteGoesWithTheState()
{
    const QString note = EndNotice::noImagesText({});
    QVERIFY(!note.isEmpty());
    m_document->browseExtracted(m_folder->path(), note);
    const QImage blank = shown(*m_view);
    QCOMPARE(m_view->noteText(), note);
    QVERIFY(!isBlank(blank, background(*m_view)));

    m_document->OnNewDocument();
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_view->noteText(), QString());
    m_view->OnNextImage();
    shown(*m_view);
    QCOMPARE(m_view->noteText(), note);

    // A picture written into the folder takes the note's place, and the
    // note comes back when it goes.
    const QString path = writeImage("pdf-1.ppm", solidPpm({8, 8}, colourOf(1)));
    QVERIFY(!path.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_document->listing().size(), 1, kFollowMs);
    QCOMPARE(shown(*m_view).pixel(2, 2), colourOf(1));
    QCOMPARE(m_view->noteText(), QString());
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(m_document->listing().isEmpty(), kFollowMs);
    shown(*m_view);
    QCOMPARE(m_view->noteText(), note);

    // Another folder is not the run's.
    QTemporaryDir other;
    QVERIFY(other.isValid());
    m_document->browse(other.path(), 1);
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_view->noteText(), QString());
}

// Listing fifty thousand entries takes a good many milliseconds; the
// window answers all the while, and then shows the first of them.
void TestBrowsingState::largeFolderIsListedOffTheWindowsThread()
{
    constexpr int kEntries = 50000;
    const QByteArray folder = QFile::encodeName(m_folder->path());
    for (int i = 1; i <= kEntries; ++i) {
        const QByteArray path = folder + "/pdf-" + QByteArray::number(i) + ".ppm";
        const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY2(file >= 0, path.constData());
        ::close(file);
    }

    QElapsedTimer listing;
    listing.start();
    m_document->browse(m_folder->path(), 1);
    const qint64 browsed = listing.elapsed();
    qint64 slowest = 0;
    int answered = 0;
    while (m_document->isListing() && listing.elapsed() < kDecodeWait) {
        QElapsedTimer asked;
        asked.start();
        bool taken = false;
        QTimer::singleShot(0, m_view.get(), [&] { taken = true; });
        while (!taken)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        slowest = std::max(slowest, asked.elapsed());
        ++answered;
    }
    const qint64 listed = listing.elapsed();
    QVERIFY(!m_document->isListing());
    QCOMPARE(m_document->listing().size(), kEntries);
    qInfo("%d entries listed in %lld ms; the command took %lld ms, the slowest answer %lld ms",
          kEntries, listed, browsed, slowest);
    QVERIFY2(browsed < kAnswerMs, qPrintable(QStringLiteral("browsing took %1 ms").arg(browsed)));
    QVERIFY2(slowest < kAnswerMs,
             qPrintable(QStringLiteral("a request waited %1 ms").arg(slowest)));
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QStringLiteral("1 / %1  pdf-1.ppm").arg(kEntries));
    if (listed <= 2 * kAnswerMs)
        QSKIP("the folder was listed too quickly for the window to be asked much meanwhile");
    QVERIFY2(answered > 1, "the window was asked nothing while the folder was listed");
}

QTEST_MAIN(TestBrowsingState)
#include "test_browsing_state.moc"
