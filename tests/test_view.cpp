/*
 * Checks how a COrvaneView draws the numbered image files of a folder, with real files on disk and
 * a real window. A typical test writes pictures into a temporary folder, sets the folder and the
 * index straight in the document, lets the view paint, and compares single pixels, scroll bar
 * values and the index. Painting is part of the logic: it lists the folder, picks the entry, may
 * correct the index and sets up the bars, so the view has to be grabbed through shown() before
 * those results are read. Commands such as ID_NEXT_IMAGE go in through OnCommand, and the modal
 * prompts of an extraction are answered from a script.
 */
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "browsing/ListingWalk.h"
#include "extraction/CDlgtype.h"
#include "platform/FreeImageBitmap.h"
#include "platform/ModalPrompts.h"
#include "res/ResourceIds.h"
#include "support/ImageFixtures.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cstring>
#include <functional>

using namespace fixtures;

namespace {
// Outer size of the view, bars included, so the client area gets smaller once bars appear. The
// pictures are sized against it: 60 x 40 fits inside, 400 x 300 exceeds it both ways.
const QSize kViewSize(240, 180);

// Lets the view's draws and bar updates run until nothing changes, as the
// event loop would, and gives what the client area then shows.
QImage shown(COrvaneView& view)
{
    // A grab paints synchronously, and that paint may alter the index or the bars, which in turn
    // posts layout and update events for processEvents to deliver. The number of rounds is fixed;
    // nothing here tests whether the view has settled.
    for (int round = 0; round < 4; ++round) {
        view.viewport()->grab();
        QCoreApplication::processEvents();
    }
    return view.viewport()->grab().toImage();
}

// Read from the live palette, since the colour depends on the platform's style and cannot be
// written as a constant.
QRgb background(const COrvaneView& view)
{
    return view.viewport()->palette().color(view.viewport()->backgroundRole()).rgb();
}

// Compares against one exact colour and stops at the first pixel that differs. An image without
// pixels counts as blank.
bool isBlank(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// What the window holds after the scroll steps' own repaints, which draw
// only the strips they uncover; grabbing the widget would draw it whole.
QImage onScreen(COrvaneView& view)
{
    // Delivers the pending paint events first, so that the strips uncovered by a scroll step have
    // reached the window before it is read.
    QCoreApplication::processEvents();
    // grabWindow takes coordinates relative to the window it is given, so the client area's origin
    // is mapped to the top-level window.
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, 0));
    const QSize size = view.viewport()->size();
    return view.screen()
        ->grabWindow(view.window()->winId(), at.x(), at.y(), size.width(), size.height())
        .toImage();
}

// A 1-bit picture whose rows all differ, as a bitmap file (a set bit is
// black).
bool pbmBlack(int x, int y)
{
    // Each row shifts the diagonal by three columns: row 1 is black at x = 4, 11, ..., row 2 at x
    // = 1, 8, .... Rows 0, 11, 22, ... are solid black. A picture drawn one row or column off
    // therefore gives wrong pixels.
    return (x + 3 * y) % 7 == 0 || y % 11 == 0;
}

QByteArray pbm(QSize size)
{
    QByteArray data = QStringLiteral("P4\n%1 %2\n").arg(size.width()).arg(size.height()).toLatin1();
    // Rows are padded to whole bytes: 403 pixels need (403 + 7) / 8 = 51 bytes, the last one
    // holding 3 pixels and 5 zero bits.
    const int rowBytes = (size.width() + 7) / 8;
    for (int y = 0; y < size.height(); ++y) {
        QByteArray row(rowBytes, 0);
        // The leftmost pixel is the highest bit of its byte. For x = 10 that is byte 1 and the
        // mask 0x80 >> 2 = 0x20.
        for (int x = 0; x < size.width(); ++x)
            if (pbmBlack(x, y))
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        data += row;
    }
    return data;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each run, data rows
// included, so no folder, document or view carries over from one row to the next. A slot ending in
// _data fills the table for the slot of the same name.
class TestView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void walkOverListing_data();
    void walkOverListing();
    void firstImageShownAfterExtraction();
    void indexPastEndShowsLastEntry();
    void nothingToShowKeepsIndex_data();
    void nothingToShowKeepsIndex();
    void entriesThatDrawNothingStillCount_data();
    void entriesThatDrawNothingStillCount();
    void previousStopsAtFirstImage();
    void scrollBarsFollowImage_data();
    void scrollBarsFollowImage();
    void narrowImageAfterScrolledWideOne();
    void wheelDoesNotScroll();
    void newDocumentResetsIndexAndScroll();
    void imageColours_data();
    void imageColours();
    void replacedFileIsDrawnAnew();
    void scrolledImageRowByRow_data();
    void scrolledImageRowByRow();

private:
    // Gives the full path of the written file, or an empty string if writing failed; callers have
    // to check for that, as a missing picture would otherwise look like a drawing error.
    QString writeImage(const QString& name, const QByteArray& data);

    // The view holds a plain pointer to the document, so it has to go first. Members are destroyed
    // in reverse order of declaration, which gives the same order as cleanup(): view, document,
    // folder.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<COrvaneDoc> m_document;
    std::unique_ptr<COrvaneView> m_view;
};

void TestView::initTestCase()
{
    // Redirects the standard locations to test directories, so that anything stored through
    // QStandardPaths stays apart from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
}

void TestView::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_document = std::make_unique<COrvaneDoc>();
    m_view = std::make_unique<COrvaneView>(m_document.get());
    m_view->resize(kViewSize);
    m_view->show();
    // The window has to be on the screen before a test starts, because onScreen() reads back what
    // the screen shows and not a fresh rendering.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Same order as for a new document in use: the document resets its state, then the view resets
    // its scroll state. Tests set the folder and index only after this, since OnNewDocument() puts
    // the index back to 0.
    m_document->OnNewDocument();
    m_view->OnInitialUpdate();
}

void TestView::cleanup()
{
    m_view.reset();
    m_document.reset();
    // Leave the folder before it goes.
    QDir::setCurrent(QDir::tempPath());
    // Drawing makes the image folder the current directory, as indexPastEndShowsLastEntry()
    // checks, and some systems refuse to remove a directory that is still current.
    m_folder.reset();
}

QString TestView::writeImage(const QString& name, const QByteArray& data)
{
    const QString path = m_folder->filePath(name);
    if (!writeFile(path, data))
        return {};
    return path;
}

// The index counts from 1, and 0 means that nothing is shown. An index past the end is corrected
// to the last entry, so 1000 becomes 3 in a listing of three; with an empty listing there is
// nothing to correct to, and 5 stays 5.
void TestView::walkOverListing_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("position"); // 0: no entry
    QTest::addColumn<int>("indexAfter");

    QTest::newRow("nothing shown") << 3 << 0 << 0 << 0;
    QTest::newRow("first") << 3 << 1 << 1 << 1;
    QTest::newRow("last") << 3 << 3 << 3 << 3;
    QTest::newRow("one past the end") << 3 << 4 << 3 << 3;
    QTest::newRow("far past the end") << 3 << 1000 << 3 << 3;
    QTest::newRow("empty listing") << 0 << 5 << 0 << 5;
}

void TestView::walkOverListing()
{
    QFETCH(int, entries);
    QFETCH(int, index);
    QFETCH(int, position);
    QFETCH(int, indexAfter);

    QList<FoundFile> listing;
    for (int i = 1; i <= entries; ++i)
        listing.append(FoundFile{QStringLiteral("pdf-%1.png").arg(i), {}, {}, false});
    const ListingWalk::Result result = ListingWalk::walk(listing, index);
    QCOMPARE(result.index, indexAfter);
    // Compares addresses, not contents: the entry has to point into the listing itself, which must
    // therefore outlive the result. Position 3 is listing[2].
    if (position == 0)
        QCOMPARE(result.entry, nullptr);
    else
        QCOMPARE(result.entry, &listing[position - 1]);
}

// Runs the whole path from the menu command to the pixels: choose a PDF, choose a folder, choose
// the type, extract, show. The PDF lies in a folder of its own, so the output folder starts out
// empty.
void TestView::firstImageShownAfterExtraction()
{
    const QRgb red = qRgb(220, 20, 30);
    const QRgb blue = qRgb(10, 40, 200);
    QImage first(40, 30, QImage::Format_RGB32);
    first.fill(red);
    QImage second(25, 35, QImage::Format_RGB32);
    second.fill(blue);
    QTemporaryDir pdfFolder;
    const QString pdfPath = pdfFolder.filePath(QStringLiteral("two.pdf"));
    QVERIFY(writeFile(pdfPath, pdfWithImages({first, second})));

    // The script is passed to no one, so it works by existing; it has to stay in scope while the
    // command runs. The answers are used up by the prompts the command opens, and messages
    // collects what would have been shown to the user.
    ModalPrompts::Script script;
    script.openFileAnswers.push_back(pdfPath);
    script.folderAnswers.push_back(m_folder->path());
    // Keep the tool's own files, so the colours come through unchanged.
    script.dialogActions.push_back([](QDialog& dialog) {
        // The cast is unchecked and relies on the type dialog being the one this action is run
        // for.
        auto& types = static_cast<CDlgtype&>(dialog);
        qobject_cast<QRadioButton*>(types.control(ids::IDC_RADIO_PBM))->click();
        qobject_cast<QPushButton*>(types.control(ids::IDOK))->click();
    });
    QVERIFY(m_view->OnCommand(ids::ID_EXTRACT_IMAGES));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(m_document->m_nImageIndex, 1);

    QImage image = shown(*m_view);
    // Corners of the 40 x 30 picture: (39, 29) is its last pixel, while (40, 0) and (0, 30) are
    // the first ones outside it.
    QCOMPARE(image.pixel(0, 0), red);
    QCOMPARE(image.pixel(39, 29), red);
    QCOMPARE(image.pixel(40, 0), background(*m_view));
    QCOMPARE(image.pixel(0, 30), background(*m_view));
    QCOMPARE(image.pixel(kViewSize.width() / 2, kViewSize.height() / 2), background(*m_view));

    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), blue);
    QCOMPARE(image.pixel(24, 34), blue);
    // Column 25 lay inside the first picture, 40 wide, and lies just outside the second, 25 wide.
    // Finding the background here shows that the earlier picture was erased.
    QCOMPARE(image.pixel(25, 0), background(*m_view));
    QCOMPARE(m_document->m_nImageIndex, 2);
}

// With plain string order pdf-10 would come before pdf-2, and the last entry would be the green
// one; blue proves the numeric order.
void TestView::indexPastEndShowsLastEntry()
{
    // Natural order: pdf-2 before pdf-10.
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", solidPpm({8, 8}, qRgb(0, 255, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-10.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 7;

    QCOMPARE(shown(*m_view).pixel(3, 3), qRgb(0, 0, 255));
    QCOMPARE(m_document->m_nImageIndex, 3);
    QCOMPARE(QDir::current(), QDir(m_folder->path()));

    // The step starts from the corrected index, 3 - 1 = 2. Had 7 been kept, 6 would again have
    // been past the end and shown the same last picture.
    QVERIFY(m_view->OnCommand(ids::ID_PREV_IMAGE));
    QCOMPARE(shown(*m_view).pixel(3, 3), qRgb(0, 255, 0));
    QCOMPARE(m_document->m_nImageIndex, 2);
}

void TestView::nothingToShowKeepsIndex_data()
{
    QTest::addColumn<QString>("folder"); // relative to the test's folder; "" for none
    QTest::addColumn<int>("index");

    QTest::newRow("no matching entry") << "." << 50;
    QTest::newRow("folder gone") << "missing" << 9;
    QTest::newRow("no extraction yet") << "" << 1;
}

void TestView::nothingToShowKeepsIndex()
{
    QFETCH(QString, folder);
    QFETCH(int, index);

    // Near misses of the expected name: one has another prefix, one lacks the hyphen and number,
    // one lacks the extension. All hold a valid picture, so a blank view means that the names were
    // turned down.
    QVERIFY(!writeImage("other.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-1", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    m_document->m_strImageFolder =
        folder.isEmpty() ? QString() : QDir(m_folder->path()).filePath(folder);
    m_document->m_nImageIndex = index;

    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_document->m_nImageIndex, index);

    // Next adds one even when there is nothing to show, as the upper limit comes from the listing
    // at drawing time and here there is none: 50 becomes 51.
    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_document->m_nImageIndex, index + 1);
}

void TestView::entriesThatDrawNothingStillCount_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("folder with an image's name") << 2 << false;
    QTest::newRow("unrecognised name") << 3 << false;
    QTest::newRow("image after them") << 4 << true;
}

// The listing goes by name alone, so a directory and a file of unknown type each keep their place.
// If they were skipped, the blue picture would be entry 2 and not 4.
void TestView::entriesThatDrawNothingStillCount()
{
    QFETCH(int, index);
    QFETCH(bool, drawn);

    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("pdf-2.png")));
    // The content is a valid picture; only the extension keeps it from being drawn.
    QVERIFY(!writeImage("pdf-3.xyz", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-4.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = index;

    const QImage image = shown(*m_view);
    if (drawn)
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
    else
        QVERIFY(isBlank(image, background(*m_view)));
    QCOMPARE(m_document->m_nImageIndex, index);
}

void TestView::previousStopsAtFirstImage()
{
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    QCOMPARE(shown(*m_view).pixel(0, 0), qRgb(255, 0, 0));

    // Removing the first image shows the repaint really happens.
    QVERIFY(QFile::remove(m_folder->filePath(QStringLiteral("pdf-1.ppm"))));
    // With pdf-1 gone, the listing holds pdf-2 alone. The index stays at 1, and that entry is now
    // the blue picture.
    QVERIFY(m_view->OnCommand(ids::ID_PREV_IMAGE));
    QCOMPARE(m_document->m_nImageIndex, 1);
    QCOMPARE(shown(*m_view).pixel(0, 0), qRgb(0, 0, 255));
}

void TestView::scrollBarsFollowImage_data()
{
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<bool>("bars");

    // The bars come and go together: a picture that is only too tall shows the horizontal bar too,
    // with a maximum of 0.
    QTest::newRow("narrow") << QSize(60, 40) << false;
    QTest::newRow("wide") << QSize(400, 60) << true;
    QTest::newRow("wide and tall") << QSize(400, 300) << true;
    QTest::newRow("tall only") << QSize(120, 300) << true;
}

void TestView::scrollBarsFollowImage()
{
    QFETCH(QSize, imageSize);
    QFETCH(bool, bars);

    QVERIFY(!writeImage("pdf-1.ppm", ppm(imageSize, pattern)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    QImage image = shown(*m_view);

    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    QCOMPARE(horizontal->isVisible(), bars);
    QCOMPARE(vertical->isVisible(), bars);
    const QSize client = m_view->viewport()->size();
    QCOMPARE(m_view->scrollModel().clientSize(), client);
    if (bars) {
        // Ranges 0 ... image width and 0 ... image height, a page being
        // the client area.
        QCOMPARE(horizontal->maximum(), std::max(0, imageSize.width() - client.width() + 1));
        QCOMPARE(vertical->maximum(), std::max(0, imageSize.height() - client.height() + 1));
        QCOMPARE(horizontal->pageStep(), client.width());
        QCOMPARE(vertical->pageStep(), client.height());
        horizontal->setValue(horizontal->maximum());
        vertical->setValue(vertical->maximum());
        image = shown(*m_view);
    } else {
        // A picture that needs no bars leaves the scroll model at this size of 100 x 100 and not
        // at the picture's own size.
        QCOMPARE(m_view->scrollModel().totalSize(), QSize(100, 100));
    }

    const QPoint scrolled(horizontal->value(), vertical->value());
    // At the maximum scroll position of a picture larger than the client area, the pixel at width
    // - 2, height - 2 is the picture's last one and the corner after it is already background.
    // Probing both catches a range that is off by one.
    const QList<QPoint> probes = {{0, 0},
                                  {client.width() - 1, 0},
                                  {0, client.height() - 1},
                                  {client.width() - 2, client.height() - 2},
                                  {client.width() - 1, client.height() - 1},
                                  {client.width() / 2, client.height() / 2}};
    for (const QPoint& probe : probes) {
        const QPoint at = probe + scrolled;
        const bool inImage = at.x() < imageSize.width() && at.y() < imageSize.height();
        QCOMPARE(image.pixel(probe), inImage ? pattern(at.x(), at.y()) : background(*m_view));
    }
}

void TestView::narrowImageAfterScrolledWideOne()
{
    // Colours count down from 255, so each pixel tells its own position. The channels stay in
    // range because the picture is only 60 x 40.
    const auto other = [](int x, int y) { return qRgb(255 - x, 255 - y, 0); };
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, pattern)).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", ppm({60, 40}, other)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    // The first drawing sets up the scroll ranges; the positions below are set after it so that
    // they are measured against this picture.
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    horizontal->setValue(30);
    vertical->setValue(20);
    const int horizontalMax = horizontal->maximum();
    const int verticalMax = vertical->maximum();
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(30, 20));

    // Drawn shifted by the same amount, under the same bars.
    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    QImage image = shown(*m_view);
    // Scrolled by (30, 20), a 60 x 40 picture has only 30 x 20 pixels left in view, so its last
    // pixel (59, 39) lands at (29, 19) and column 30 is background.
    QCOMPARE(image.pixel(0, 0), other(30, 20));
    QCOMPARE(image.pixel(29, 19), other(59, 39));
    QCOMPARE(image.pixel(30, 0), background(*m_view));
    QVERIFY(horizontal->isVisible());
    QVERIFY(vertical->isVisible());
    QCOMPARE(horizontal->maximum(), horizontalMax);
    QCOMPARE(vertical->maximum(), verticalMax);
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), QPoint(30, 20));

    // A resize leaves the bars as they are.
    m_view->resize(kViewSize + QSize(60, 40));
    image = shown(*m_view);
    QVERIFY(horizontal->isVisible());
    QCOMPARE(horizontal->maximum(), horizontalMax);
    QCOMPARE(vertical->maximum(), verticalMax);
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), QPoint(30, 20));
    QCOMPARE(image.pixel(0, 0), other(30, 20));

    // An initial update (New or Open) brings the view back to its origin.
    m_view->OnInitialUpdate();
    image = shown(*m_view);
    QVERIFY(!horizontal->isVisible());
    QVERIFY(!vertical->isVisible());
    QCOMPARE(image.pixel(0, 0), other(0, 0));
    QCOMPARE(m_document->m_nImageIndex, 2);
}

void TestView::wheelDoesNotScroll()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, pattern)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    // Starting at 10 and not at 0 leaves room to move in both directions.
    horizontal->setValue(10);
    vertical->setValue(10);

    for (QWidget* target :
         {m_view->viewport(), static_cast<QWidget*>(horizontal), static_cast<QWidget*>(vertical)}) {
        // A delta of 120 is one notch of a common wheel; down, sideways and up are sent. The bars
        // are targets as well, since a QScrollBar by itself reacts to the wheel.
        for (const QPoint delta : {QPoint(0, -120), QPoint(-120, 0), QPoint(0, 120)}) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
    }
    QTest::keyClick(m_view->viewport(), Qt::Key_PageDown);
    QTest::keyClick(m_view->viewport(), Qt::Key_Right);
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), QPoint(10, 10));
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(10, 10));

    // The bars themselves scroll.
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page step is the client height and may run into the end of the range. With a client area
    // 165 high the maximum is 300 - 165 + 1 = 136, so 10 + 165 stops at 136.
    const QPoint moved(10 + horizontal->singleStep(),
                       std::min(10 + vertical->pageStep(), vertical->maximum()));
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), moved);
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(moved.x(), moved.y()));
}

void TestView::newDocumentResetsIndexAndScroll()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, pattern)).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", ppm({400, 300}, pattern)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 2;
    shown(*m_view);
    m_view->horizontalScrollBar()->setValue(50);
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(50, 0));

    // A new document clears the index but keeps the folder, so the view goes blank while the old
    // pictures remain within reach.
    QVERIFY(m_document->OnNewDocument());
    m_view->OnInitialUpdate();
    QCOMPARE(m_document->m_nImageIndex, 0);
    QCOMPARE(m_document->m_strImageFolder, m_folder->path());
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    QCOMPARE(m_view->scrollModel().position(), QPoint(0, 0));

    // Previous does not go below 0. Next then moves to 1 and shows the first picture of the kept
    // folder, unscrolled.
    QVERIFY(m_view->OnCommand(ids::ID_PREV_IMAGE));
    QCOMPARE(m_document->m_nImageIndex, 0);
    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(0, 0));
}

// One 2 x 2 picture for each pixel format, with the colours expected on the screen. Where the
// picture is not grey or black and white, the four pixels differ in colour, so swapped channels,
// rows or columns show up.
void TestView::imageColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QRgb>>("pixels"); // top-left, top-right, bottom-left, bottom-right

    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QList<QRgb> palette = {qRgb(250, 250, 0), qRgb(200, 30, 40), qRgb(10, 220, 50),
                                 qRgb(60, 70, 230)};
    const QList<QRgb> colours = {qRgb(200, 30, 40), qRgb(10, 220, 50), qRgb(60, 70, 230),
                                 qRgb(1, 2, 3)};

    // A set bit is black in a bitmap file.
    QTest::newRow("1-bit bitmap") << "pdf-0.pbm" << QByteArray("P4\n2 2\n\x80\x40", 11)
                                  << QList<QRgb>{black, white, white, black};
    // The data are palette indices in the order of the pixels column. They do not simply run 0, 1,
    // 2, 3, so a palette that is read wrongly gives wrong colours.
    QTest::newRow("4-bit palette") << "pdf-0.bmp" << paletteBmp(4, palette, {1, 2, 3, 0})
                                   << QList<QRgb>{palette[1], palette[2], palette[3], palette[0]};
    QTest::newRow("8-bit palette") << "pdf-0.bmp" << paletteBmp(8, palette, {3, 0, 2, 1})
                                   << QList<QRgb>{palette[3], palette[0], palette[2], palette[1]};
    // The length is given because the first pixel is a zero byte, which would end a C string: 11
    // bytes of header and 4 of pixels.
    QTest::newRow("8-bit grey") << "pdf-0.pgm" << QByteArray("P5\n2 2\n255\n\x00\x55\xaa\xff", 15)
                                << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                               qRgb(0xaa, 0xaa, 0xaa), white};
    // Five bits of red, six of green, five of blue. A full field has to widen to 255, so 0xf800
    // becomes pure red.
    QTest::newRow("16-bit 565") << "pdf-0.bmp" << rgb565Bmp({0xf800, 0x07e0, 0x001f, 0xffff})
                                << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                               white};
    QTest::newRow("24-bit") << "pdf-0.ppm"
                            << ppm({2, 2}, [&](int x, int y) { return colours[y * 2 + x]; })
                            << colours;
    // A device-independent bitmap copy ignores the alpha channel.
    QTest::newRow("32-bit with alpha") << "pdf-0.png"
                                       << rgbaPng({qRgba(200, 30, 40, 0), qRgba(10, 220, 50, 128),
                                                   qRgba(60, 70, 230, 255), qRgba(1, 2, 3, 7)})
                                       << colours;
    // The expected value is the high byte of each sample: 0xaa80 gives 0xaa. The same holds for
    // the 48-bit row, where 0x03ff gives 3.
    QTest::newRow("16-bit grey") << "pdf-0.pgm"
                                 << netpbm16("P5", 1, {0x0000, 0x5500, 0xaa80, 0xffff})
                                 << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                                qRgb(0xaa, 0xaa, 0xaa), white};
    QTest::newRow("48-bit colour") << "pdf-0.ppm"
                                   << netpbm16("P6", 3,
                                               {0xc800, 0x1e00, 0x2800, 0x0a00, 0xdc00, 0x3200,
                                                0x3c00, 0x4600, 0xe600, 0x0100, 0x0200, 0x03ff})
                                   << colours;
    QTest::newRow("64-bit colour with alpha") << "pdf-0.png"
                                              << rgba16Png({{0xc800, 0x1e00, 0x2800, 0},
                                                            {0x0a00, 0xdc00, 0x3200, 0x8000},
                                                            {0x3c00, 0x4600, 0xe600, 0xffff},
                                                            {0x0100, 0x0200, 0x0300, 0x0100}})
                                              << colours;
    // The range 0 to 1 maps to 0 to 255 with rounding, so 0.5 gives 127.5 and then 128. Values
    // outside are clamped: 2.5 becomes white, and in the next row -1 becomes 0 and 9 becomes 255.
    QTest::newRow("float grey") << "pdf-0.pfm" << pfm("Pf", 1, {0.0f, 0.5f, 1.0f, 2.5f})
                                << QList<QRgb>{black, qRgb(128, 128, 128), white, white};
    QTest::newRow("float colour")
        << "pdf-0.pfm"
        << pfm("PF", 3, {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.5f, 9.0f})
        << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 128, 255)};
}

void TestView::imageColours()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QList<QRgb>, pixels);

    QVERIFY(!data.isEmpty());
    QVERIFY(!writeImage(name, data).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    // The index is a position in the listing, not the number in the name, so pdf-0 is entry 1.
    m_document->m_nImageIndex = 1;

    const QImage image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), pixels[0]);
    QCOMPARE(image.pixel(1, 0), pixels[1]);
    QCOMPARE(image.pixel(0, 1), pixels[2]);
    QCOMPARE(image.pixel(1, 1), pixels[3]);
    QCOMPARE(image.pixel(2, 0), background(*m_view));
    QCOMPARE(image.pixel(0, 2), background(*m_view));
}

void TestView::replacedFileIsDrawnAnew()
{
    const QString path = writeImage("pdf-1.ppm", solidPpm({20, 20}, qRgb(255, 0, 0)));
    QVERIFY(!path.isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(255, 0, 0));
    // Taken before the rewrite, so that the time set below is later than the one the first drawing
    // saw.
    const QDateTime before = QFileInfo(path).lastModified();

    // Same name and size; a later write carries a later time, which the
    // file system's clock tick could otherwise hide.
    QVERIFY(writeFile(path, solidPpm({20, 20}, qRgb(0, 0, 255))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
    file.close();
    // No command is sent and the index is unchanged; painting again is enough to pick up the new
    // content.
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(0, 0, 255));
}

void TestView::scrolledImageRowByRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::function<QRgb(int, int)>>("colour");

    // Neither side is a multiple of 8, so the 1-bit rows end within a byte.
    // scrolledImageRowByRow() repeats this size as imageSize, and the two have to stay equal.
    const QSize size(403, 301);
    QTest::newRow("24-bit") << "pdf-1.ppm" << ppm(size, pattern)
                            << std::function<QRgb(int, int)>(pattern);
    QTest::newRow("1-bit") << "pdf-1.pbm" << pbm(size)
                           << std::function<QRgb(int, int)>([](int x, int y) {
                                  return pbmBlack(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                              });
}

// Every pixel of the client area, after whole repaints and after scroll
// steps that repaint only the uncovered strip.
void TestView::scrolledImageRowByRow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(std::function<QRgb(int, int)>, colour);

    QVERIFY(!writeImage(name, data).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    QVERIFY(vertical->isVisible());
    const QRgb blank = background(*m_view);
    const QSize imageSize(403, 301);

    // Returns an empty string if every pixel fits, otherwise the place of the first mismatch. The
    // caller compares the result with QString(), because a QCOMPARE in here would only leave the
    // lambda, and its message would lack the position. The bars are read at the time of the call,
    // so the step has to be done before.
    const auto check = [&](const QImage& image, const char* step) {
        const QPoint scrolled(horizontal->value(), vertical->value());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint at = QPoint(x, y) + scrolled;
                const bool inImage = at.x() < imageSize.width() && at.y() < imageSize.height();
                const QRgb expected = inImage ? colour(at.x(), at.y()) : blank;
                if (image.pixel(x, y) != expected)
                    return QStringLiteral("%1 at (%2, %3), scrolled to (%4, %5)")
                        .arg(QLatin1String(step))
                        .arg(x)
                        .arg(y)
                        .arg(scrolled.x())
                        .arg(scrolled.y());
            }
        }
        return QString();
    };

    QCOMPARE(check(shown(*m_view), "whole"), QString());
    // The same state seen both ways, before any scrolling, so that a later mismatch on the screen
    // points to the scroll steps.
    QCOMPARE(check(onScreen(*m_view), "on screen"), QString());
    // Small steps keep most of the old pixels and uncover a thin strip, the page step replaces far
    // more, the step back uncovers the opposite edge, and the last one goes to the end of the
    // range.
    const QList<QAbstractSlider::SliderAction> steps = {
        QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepAdd,
        QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderSingleStepSub,
        QAbstractSlider::SliderToMaximum};
    for (QAbstractSlider::SliderAction step : steps) {
        vertical->triggerAction(step);
        QCOMPARE(check(onScreen(*m_view), "vertical step"), QString());
        horizontal->triggerAction(step);
        QCOMPARE(check(onScreen(*m_view), "horizontal step"), QString());
    }
    // Confirms that the end was reached, where the last client row and column lie past the picture
    // and must show background.
    QCOMPARE(QPoint(horizontal->value(), vertical->value()),
             QPoint(horizontal->maximum(), vertical->maximum()));
    QCOMPARE(check(shown(*m_view), "whole at the end"), QString());
}

// The macro supplies main() with a QApplication, which widgets need. The .moc file is included
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestView)
#include "test_view.moc"
