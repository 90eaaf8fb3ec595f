/*
 * Checks how an index counted from 1 becomes an entry of the folder's listing, and what the view
 * then draws and announces. One test gives ListingWalk a list made in memory; the others put files
 * in the fixture's folder, browse to an index and read back pixels, the document's index or the
 * accessible name. Next can take the index past the last entry, and it is back at that entry once
 * shown has returned. Tests that depend on this therefore draw before they read the index or step
 * again.
 */
#include "browsing/ListingWalk.h"
#include "extraction/CDlgtype.h"
#include "res/ResourceIds.h"
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "support/PdfFixture.h"
#include "support/PromptScript.h"
#include "support/WidgetProbes.h"
#include "uikit/ModalPrompts.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

// Which entry of the folder the view shows, and how Next and Previous move
// the index.
class TestBrowsingNavigation : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each data row as well as each test, so every row writes
    // its own files.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void walkOverListing_data();
    void walkOverListing();
    void firstImageShownAfterExtraction();
    void indexPastEndShowsLastEntry();
    void nothingToShowKeepsIndex_data();
    void nothingToShowKeepsIndex();
    void entriesThatDrawNothingStillCount_data();
    void entriesThatDrawNothingStillCount();
    void previousStopsAtFirstImage();
    void accessibleNameIsTheShownFile();
};

void TestBrowsingNavigation::walkOverListing_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("position"); // 0: no entry
    QTest::addColumn<int>("indexAfter");

    // Index 0 selects nothing even though there are entries, and it is not raised to 1.
    QTest::newRow("nothing shown") << 3 << 0 << 0 << 0;
    QTest::newRow("first") << 3 << 1 << 1 << 1;
    QTest::newRow("last") << 3 << 3 << 3 << 3;
    QTest::newRow("one past the end") << 3 << 4 << 3 << 3;
    QTest::newRow("far past the end") << 3 << 1000 << 3 << 3;
    // With no last entry to fall back to, the index stays at 5 instead of dropping to 0.
    QTest::newRow("empty listing") << 0 << 5 << 0 << 5;
}

void TestBrowsingNavigation::walkOverListing()
{
    QFETCH(int, entries);
    QFETCH(int, index);
    QFETCH(int, position);
    QFETCH(int, indexAfter);

    QList<FoundFile> listing;
    for (int i = 1; i <= entries; ++i)
        listing.append(FoundFile{QStringLiteral("pdf-%1.png").arg(i), {}, {}, false});
    // The result points into the listing and is compared by address below, so the listing must
    // stay alive and unchanged until then. Position 3, for example, must be the address of
    // listing[2].
    const ListingWalk::Result result = ListingWalk::walk(listing, index);
    QCOMPARE(result.index, indexAfter);
    if (position == 0)
        QCOMPARE(result.entry, nullptr);
    else
        QCOMPARE(result.entry, &listing[position - 1]);
}

// Runs a whole extraction and then steps through its output. The two images differ in colour,
// width and height, so the pixels at their edges tell which one is drawn and that it is drawn at
// its own size.
void TestBrowsingNavigation::firstImageShownAfterExtraction()
{
    const QRgb red = qRgb(220, 20, 30);
    const QRgb blue = qRgb(10, 40, 200);
    QImage first(40, 30, QImage::Format_RGB32);
    first.fill(red);
    QImage second(25, 35, QImage::Format_RGB32);
    second.fill(blue);
    QTemporaryDir pdfFolder;
    const QString pdfPath = pdfFolder.filePath(QStringLiteral("two.pdf"));
    fixtures::PdfFixture pdf(1);
    pdf.addImage(1, first, fixtures::PdfFixture::ColorSpace::Rgb8);
    pdf.addImage(1, second, fixtures::PdfFixture::ColorSpace::Rgb8);
    QVERIFY(pdf.writeTo(pdfPath));

    // The answers are queued before OnExtractImages is called, because its prompts are answered
    // from this script while the call is still running.
    fixtures::PromptScript script;
    script.openFileAnswers.push_back(pdfPath);
    script.folderAnswers.push_back(m_folder->path());
    // Keep the tool's own files, so the colours come through unchanged.
    script.dialogActions.push_back([](QDialog& dialog) {
        // The cast is unchecked: it relies on the first dialog handed to the script being a
        // CDlgtype.
        auto& types = static_cast<CDlgtype&>(dialog);
        qobject_cast<QRadioButton*>(types.control(ids::IDC_RADIO_PBM))->click();
        qobject_cast<QPushButton*>(types.control(ids::IDOK))->click();
    });
    m_view->OnExtractImages();
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(m_document->imageIndex(), 1);

    // The first image is 40 by 30, so (39, 29) is its last pixel, while (40, 0) and (0, 30) lie
    // just outside it. Together with the background at the centre of the view, this pins the image
    // to the top left corner, unscaled.
    QImage image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), red);
    QCOMPARE(image.pixel(39, 29), red);
    QCOMPARE(image.pixel(40, 0), background(*m_view));
    QCOMPARE(image.pixel(0, 30), background(*m_view));
    QCOMPARE(image.pixel(kViewSize.width() / 2, kViewSize.height() / 2), background(*m_view));

    m_view->OnNextImage();
    image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), blue);
    QCOMPARE(image.pixel(24, 34), blue);
    // The first image covered this pixel, being 40 wide against 25, so background here shows that
    // the old picture was cleared.
    QCOMPARE(image.pixel(25, 0), background(*m_view));
    QCOMPARE(m_document->imageIndex(), 2);
}

void TestBrowsingNavigation::indexPastEndShowsLastEntry()
{
    // Natural order: pdf-2 before pdf-10.
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", solidPpm({8, 8}, qRgb(0, 255, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-10.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    const QString startedIn = QDir::currentPath();
    showFolder(7);

    // Blue is pdf-10. In plain text order pdf-2 would come last and the pixel would be green.
    QCOMPARE(shown(*m_view).pixel(3, 3), qRgb(0, 0, 255));
    QCOMPARE(m_document->imageIndex(), 3);
    // Browsing leaves the process's current directory where it was.
    QCOMPARE(QDir::currentPath(), startedIn);

    // The step starts from the corrected index 3 and so reaches 2; from the requested 7 it would
    // reach 6 and draw the last image again.
    m_view->OnPrevImage();
    QCOMPARE(shown(*m_view).pixel(3, 3), qRgb(0, 255, 0));
    QCOMPARE(m_document->imageIndex(), 2);
}

void TestBrowsingNavigation::nothingToShowKeepsIndex_data()
{
    QTest::addColumn<QString>("folder"); // relative to the test's folder; "" for none
    QTest::addColumn<int>("index");

    // This folder exists and holds files, but none whose name fits; the next row names a folder
    // that is never created.
    QTest::newRow("no matching entry") << "." << 50;
    QTest::newRow("folder gone") << "missing" << 9;
    QTest::newRow("no extraction yet") << "" << 1;
}

void TestBrowsingNavigation::nothingToShowKeepsIndex()
{
    QFETCH(QString, folder);
    QFETCH(int, index);

    // Each of these names misses the pattern pdf-*.* in its own way: the first lacks the prefix,
    // the second the hyphen and the third the dot. All three hold valid pictures, so a wrong match
    // would be drawn.
    QVERIFY(!writeImage("other.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-1", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    m_document->browse(folder.isEmpty() ? QString() : QDir(m_folder->path()).filePath(folder),
                       index);

    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_document->imageIndex(), index);

    // Without a last entry nothing pulls the index back, so Next counts on, from 50 to 51 in the
    // first row.
    m_view->OnNextImage();
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_document->imageIndex(), index + 1);
}

void TestBrowsingNavigation::entriesThatDrawNothingStillCount_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("folder with an image's name") << 2 << false;
    QTest::newRow("unrecognised name") << 3 << false;
    QTest::newRow("image after them") << 4 << true;
}

void TestBrowsingNavigation::entriesThatDrawNothingStillCount()
{
    QFETCH(int, index);
    QFETCH(bool, drawn);

    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("pdf-2.png")));
    // The content is a valid pixmap, so it is the name alone that keeps this entry from being
    // drawn.
    QVERIFY(!writeImage("pdf-3.xyz", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-4.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    showFolder(index);

    const QImage image = shown(*m_view);
    if (drawn)
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
    else
        QVERIFY(isBlank(image, background(*m_view)));
    // The index matters even where the picture is right. If the two undrawable entries were
    // skipped, index 4 would be pulled back to the last of two images and still draw blue, but the
    // index would then be 2.
    QCOMPARE(m_document->imageIndex(), index);
}

void TestBrowsingNavigation::previousStopsAtFirstImage()
{
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    showFolder(1);
    QCOMPARE(shown(*m_view).pixel(0, 0), qRgb(255, 0, 0));

    // Removing the first image shows the repaint really happens.
    QVERIFY(QFile::remove(m_folder->filePath(QStringLiteral("pdf-1.ppm"))));
    m_view->OnPrevImage();
    // The index stays at 1 and does not fall to 0, which would select no entry.
    QCOMPARE(m_document->imageIndex(), 1);
    QCOMPARE(shown(*m_view).pixel(0, 0), qRgb(0, 0, 255));
}

// A screen reader hears the name of the file shown, and nothing while
// nothing is shown.
void TestBrowsingNavigation::accessibleNameIsTheShownFile()
{
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", solidPpm({8, 8}, qRgb(0, 255, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-3.xyz", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    QVERIFY(!writeImage("pdf-4.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    COrvaneView* view = m_view.get();
    // The name follows what was last drawn, so every check draws first.
    const auto afterDraw = [&] {
        shown(*m_view);
        return fixtures::accessibleName(view).value();
    };

    QCOMPARE(afterDraw(), QString()); // a new document shows nothing
    showFolder(1);
    QCOMPARE(afterDraw(), QStringLiteral("pdf-1.ppm"));
    m_view->OnNextImage();
    QCOMPARE(afterDraw(), QStringLiteral("pdf-2.ppm"));
    m_view->OnNextImage(); // a name the image library does not know
    QCOMPARE(afterDraw(), QString());
    m_view->OnNextImage();
    QCOMPARE(afterDraw(), QStringLiteral("pdf-4.ppm"));
    m_view->OnNextImage(); // past the end: the last entry again
    QCOMPARE(afterDraw(), QStringLiteral("pdf-4.ppm"));
    // Two steps back with no draw in between. The draw above brought the index from 5 back to 4,
    // so they end on 2; from 5 they would end on 3, the entry without a name.
    m_view->OnPrevImage();
    m_view->OnPrevImage();
    QCOMPARE(afterDraw(), QStringLiteral("pdf-2.ppm"));
    // The document is reset before the view starts over from it, and the name of the last file
    // must not linger.
    m_document->OnNewDocument();
    m_view->OnInitialUpdate();
    QCOMPARE(afterDraw(), QString());
    showFolder(1);
    QVERIFY(QDir(m_folder->path()).removeRecursively()); // the folder is gone
    QCOMPARE(afterDraw(), QString());
}

// The class is declared in a source file, so the moc output has to be included after it for the
// Q_OBJECT code to be built.
QTEST_MAIN(TestBrowsingNavigation)
#include "test_browsing_navigation.moc"
