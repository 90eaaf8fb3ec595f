#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace fixtures;

namespace {
// Four flat quarters, so that a scaled copy keeps each colour away from the
// seams whatever the filter.
constexpr QRgb kQuarters[] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200),
                              qRgb(220, 220, 40)};

QRgb quarterPixel(QSize size, int x, int y)
{
    return kQuarters[(x >= size.width() / 2 ? 1 : 0) + (y >= size.height() / 2 ? 2 : 0)];
}

QByteArray quarters(QSize size)
{
    return ppm(size, [size](int x, int y) { return quarterPixel(size, x, y); });
}

bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

void sendWheel(QWidget* target, QPointF at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}
} // namespace

// Fit, natural size and the zoom steps, in device pixels: the test runs
// again on a screen of two device pixels a pixel.
class TestBrowsingZoom : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void fitDrawsTheWholePictureCentred_data();
    void fitDrawsTheWholePictureCentred();
    void fitIsKeptAcrossPictures();
    void naturalSizeIsTheDefault();
    void ctrlWheelZoomsAroundThePointer();
    void zoomOutStepsDrawSmaller();
    void zoomedInPixelsAreSharpBlocks();
    void zoomKeepsNeighboursPreloaded();
    void whereTextFollowsTheBrowse();

private:
    qreal ratio() const { return m_view->viewport()->devicePixelRatioF(); }
    QSize deviceView() const { return m_view->viewport()->size() * ratio(); }
};

void TestBrowsingZoom::fitDrawsTheWholePictureCentred_data()
{
    QTest::addColumn<QSize>("picture"); // in device pixels of the view, times the ratio
    QTest::addColumn<bool>("scaled");

    QTest::newRow("larger both ways") << QSize(1200, 900) << true;
    QTest::newRow("wide") << QSize(2000, 300) << true;
    QTest::newRow("tall") << QSize(200, 1600) << true;
    // Never past 100 %.
    QTest::newRow("smaller") << QSize(100, 60) << false;
}

void TestBrowsingZoom::fitDrawsTheWholePictureCentred()
{
    QFETCH(QSize, picture);
    QFETCH(bool, scaled);

    QVERIFY(!writeImage("pdf-1.ppm", quarters(picture)).isEmpty());
    showFolder(1);
    m_view->OnZoomFit();
    QCOMPARE(m_view->zoom().mode(), ZoomModel::Mode::Fit);
    const QImage image = shown(*m_view);
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    QVERIFY(!m_view->verticalScrollBar()->isVisible());

    const QSize view = deviceView();
    QCOMPARE(image.size(), view);
    const double factor = std::min(
        {1.0, double(view.width()) / picture.width(), double(view.height()) / picture.height()});
    QCOMPARE(factor < 1.0, scaled);
    const QSize drawn(qRound(picture.width() * factor), qRound(picture.height() * factor));
    const QPoint origin((view.width() - drawn.width()) / 2, (view.height() - drawn.height()) / 2);
    const QRect area(origin, drawn);
    // Each quarter where it belongs, the rest of the view empty.
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const QPoint probe(area.left() + drawn.width() * (1 + 2 * qx) / 4,
                               area.top() + drawn.height() * (1 + 2 * qy) / 4);
            QVERIFY2(near(image.pixel(probe), kQuarters[qx + 2 * qy]),
                     qPrintable(QStringLiteral("quarter %1, %2").arg(qx).arg(qy)));
        }
    }
    const QRgb empty = background(*m_view);
    if (area.left() > 0) {
        QCOMPARE(image.pixel(area.left() - 1, area.center().y()), empty);
        QVERIFY(image.pixel(area.left(), area.center().y()) != empty);
        QVERIFY(image.pixel(area.right(), area.center().y()) != empty);
        QCOMPARE(image.pixel(area.right() + 1, area.center().y()), empty);
    }
    if (area.top() > 0) {
        QCOMPARE(image.pixel(area.center().x(), area.top() - 1), empty);
        QVERIFY(image.pixel(area.center().x(), area.top()) != empty);
        QVERIFY(image.pixel(area.center().x(), area.bottom()) != empty);
        QCOMPARE(image.pixel(area.center().x(), area.bottom() + 1), empty);
    }
    QCOMPARE(m_view->statusLine(), QStringLiteral("1 / 1  pdf-1.ppm  %1 \u00d7 %2  %3%")
                                       .arg(picture.width())
                                       .arg(picture.height())
                                       .arg(qRound(factor * 100)));

    // F again: the natural size at the top-left corner, with bars for a
    // picture larger than the view.
    m_view->OnZoomFit();
    QCOMPARE(m_view->zoom().mode(), ZoomModel::Mode::Natural);
    const QImage natural = shown(*m_view);
    QCOMPARE(natural.pixel(0, 0), kQuarters[0]);
    QCOMPARE(m_view->horizontalScrollBar()->isVisible(), scaled);
}

void TestBrowsingZoom::fitIsKeptAcrossPictures()
{
    const QSize large(900, 700);
    QVERIFY(!writeImage("pdf-1.ppm", quarters(large)).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", quarters(large * 2)).isEmpty());
    showFolder(1);
    m_view->OnZoomFit();
    shown(*m_view);
    m_view->OnNextImage();
    const QImage image = shown(*m_view);
    QCOMPARE(m_view->zoom().mode(), ZoomModel::Mode::Fit);
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    // The bottom-right quarter shows: the whole picture is in the view.
    const QSize view = deviceView();
    QVERIFY(near(image.pixel(view.width() * 5 / 8, view.height() * 3 / 4), kQuarters[3]) ||
            near(image.pixel(view.width() * 3 / 4, view.height() * 5 / 8), kQuarters[3]));
    QVERIFY(
        m_view->statusLine().startsWith(QStringLiteral("2 / 2  pdf-2.ppm  1800 \u00d7 1400  ")));
}

// Without a zoom command the view draws as it always has.
void TestBrowsingZoom::naturalSizeIsTheDefault()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, cardPixel)).isEmpty());
    showFolder(1);
    QCOMPARE(m_view->zoom().mode(), ZoomModel::Mode::Natural);
    const QImage image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), cardPixel(0, 0));
    QCOMPARE(image.pixel(5, 7), cardPixel(5, 7));
    // One picture pixel a device pixel: on a screen of two device pixels a
    // pixel the picture fits and needs no bars.
    const bool larger = 400 > deviceView().width() || 300 > deviceView().height();
    QCOMPARE(m_view->horizontalScrollBar()->isVisible(), larger);
    QCOMPARE(m_view->statusLine(), QStringLiteral("1 / 1  pdf-1.ppm  400 \u00d7 300  100%"));
}

// Ctrl+wheel zooms a step in or out with the picture point under the
// pointer staying under it; Ctrl+0 (the natural size) goes back.
void TestBrowsingZoom::ctrlWheelZoomsAroundThePointer()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, cardPixel)).isEmpty());
    showFolder(1);
    shown(*m_view);
    QSignalSpy zoomed(m_view.get(), &COrvaneView::zoomChanged);
    const QPoint pointer(100, 80); // in pixels of the viewport
    sendWheel(m_view->viewport(), pointer, 120, Qt::ControlModifier);
    QCOMPARE(zoomed.size(), 1);
    QCOMPARE(m_view->zoom().mode(), ZoomModel::Mode::Fixed);
    QCOMPARE(m_view->zoom().fixedFactor(), 1.5);

    const QPoint device = (QPointF(pointer) * ratio()).toPoint();
    const QPoint position = m_view->scrollModel().position();
    QCOMPARE(position,
             QPoint(qRound(device.x() * 1.5 - device.x()), qRound(device.y() * 1.5 - device.y())));
    QCOMPARE(QPoint(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value()),
             position);
    const QImage image = shown(*m_view);
    // Under the pointer, the picture point that was there.
    const QRgb under = image.pixel(device);
    QVERIFY(under == cardPixel(device.x(), device.y()) ||
            under == cardPixel(device.x() - 1, device.y()) ||
            under == cardPixel(device.x(), device.y() - 1) ||
            under == cardPixel(device.x() - 1, device.y() - 1));
    QVERIFY(m_view->statusLine().endsWith(QStringLiteral("  150%")));

    // And back: the natural size keeps the bars' position where it can.
    sendWheel(m_view->viewport(), pointer, -120, Qt::ControlModifier);
    QCOMPARE(m_view->zoom().mode(), ZoomModel::Mode::Natural);
    QCOMPARE(m_view->scrollModel().position(), QPoint(0, 0));
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(0, 0));

    m_view->OnZoomIn();
    m_view->OnZoomIn();
    QCOMPARE(m_view->zoom().fixedFactor(), 2.0);
    m_view->OnZoomNatural();
    QCOMPARE(m_view->zoom().mode(), ZoomModel::Mode::Natural);
    QCOMPARE(shown(*m_view).pixel(1, 1), cardPixel(m_view->scrollModel().position().x() + 1,
                                                   m_view->scrollModel().position().y() + 1));
}

void TestBrowsingZoom::zoomOutStepsDrawSmaller()
{
    const QSize size(400, 300);
    QVERIFY(!writeImage("pdf-1.ppm", quarters(size)).isEmpty());
    showFolder(1);
    shown(*m_view);
    m_view->OnZoomOut(); // 2/3
    m_view->OnZoomOut(); // 1/2
    QCOMPARE(m_view->zoom().fixedFactor(), 0.5);
    const QImage image = shown(*m_view);
    // 200 x 150 device pixels from the top-left corner: it fits, no bars.
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    const QRgb empty = background(*m_view);
    QVERIFY(near(image.pixel(50, 40), kQuarters[0]));
    QVERIFY(near(image.pixel(150, 110), kQuarters[3]));
    QVERIFY(image.pixel(199, 149) != empty);
    if (image.width() > 200)
        QCOMPARE(image.pixel(200, 10), empty);
    if (image.height() > 150)
        QCOMPARE(image.pixel(10, 150), empty);
    QVERIFY(m_view->statusLine().endsWith(QStringLiteral("  50%")));
}

// At 800 % a 4 x 4 picture is 32 x 32 device pixels of sharp 8 x 8 blocks,
// as scans and pixel art are looked at; 平滑放大 smooths them again.
void TestBrowsingZoom::zoomedInPixelsAreSharpBlocks()
{
    const auto colour = [](int x, int y) { return qRgb(x * 60 + 10, y * 60 + 10, (x + y) * 30); };
    QVERIFY(!writeImage("pdf-1.ppm", ppm({4, 4}, colour)).isEmpty());
    showFolder(1);
    shown(*m_view);
    ZoomModel zoom;
    zoom.setFixed(8.0);
    m_view->setZoom(zoom);
    const auto unlikeBlocks = [&colour](const QImage& image) {
        int unlike = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                unlike += image.pixel(x, y) != colour(x / 8, y / 8);
        return unlike;
    };
    const QImage sharp = shown(*m_view);
    QVERIFY(m_view->statusLine().endsWith(QStringLiteral("  800%")));
    QCOMPARE(unlikeBlocks(sharp), 0);
    QCOMPARE(sharp.pixel(32, 5), background(*m_view));

    m_view->setSmoothZoom(true);
    // Blended across every seam between blocks.
    QVERIFY(unlikeBlocks(shown(*m_view)) > 3 * 32);
    m_view->setSmoothZoom(false);
    QCOMPARE(unlikeBlocks(shown(*m_view)), 0);
}

// A zoom change keeps the decoded neighbours, and a step in fit mode to a
// preloaded neighbour draws without a new decode.
void TestBrowsingZoom::zoomKeepsNeighboursPreloaded()
{
    for (int i = 1; i <= 3; ++i)
        QVERIFY(!writeImage(QStringLiteral("pdf-%1.ppm").arg(i), quarters({800, 600})).isEmpty());
    showFolder(2);
    shown(*m_view);
    m_view->waitForNeighbours();
    QCOMPARE(m_view->heldImages(), 3);
    QCOMPARE(m_view->scaledCopies(), 0);
    m_view->OnZoomFit();
    shown(*m_view);
    m_view->waitForNeighbours();
    QCOMPARE(m_view->heldImages(), 3);
    // Each has its smaller copy for the new zoom, made on the worker.
    QCOMPARE(m_view->scaledCopies(), 3);
    m_view->OnNextImage();
    m_view->viewport()->grab();
    // Preloaded: drawn by the first paint, smoothly, not loading.
    QVERIFY(!m_view->isLoading());
    QVERIFY(!m_view->isScaling());
    QCOMPARE(m_view->statusLine().left(5), QStringLiteral("3 / 3"));

    // At the natural size the copies go.
    m_view->OnZoomFit();
    shown(*m_view);
    QCOMPARE(m_view->scaledCopies(), 0);
    QCOMPARE(m_view->heldImages(), 2);
}

void TestBrowsingZoom::whereTextFollowsTheBrowse()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({40, 30}, cardPixel)).isEmpty());
    QVERIFY(!writeImage("pdf-2.xyz", ppm({40, 30}, cardPixel)).isEmpty());
    QVERIFY(!writeImage("pdf-3.ppm", ppm({64, 16}, cardPixel)).isEmpty());
    QSignalSpy told(m_view.get(), &COrvaneView::statusLineChanged);
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QString()); // nothing shown yet

    showFolder(1);
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QStringLiteral("1 / 3  pdf-1.ppm  40 \u00d7 30  100%"));
    QCOMPARE(told.last().at(0).toString(), m_view->statusLine());
    QCOMPARE(m_view->accessibleDescription(), m_view->statusLine());
    m_view->OnNextImage(); // a name the image library does not know: no size
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QStringLiteral("2 / 3  pdf-2.xyz"));
    m_view->OnNextImage();
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QStringLiteral("3 / 3  pdf-3.ppm  64 \u00d7 16  100%"));
    m_view->OnNextImage(); // past the end: the last again
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QStringLiteral("3 / 3  pdf-3.ppm  64 \u00d7 16  100%"));
    m_view->OnZoomIn();
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QStringLiteral("3 / 3  pdf-3.ppm  64 \u00d7 16  150%"));
    const int changes = told.size();
    shown(*m_view); // a repaint alone tells nothing new
    QCOMPARE(told.size(), changes);

    m_document->OnNewDocument();
    m_view->OnInitialUpdate();
    shown(*m_view);
    QCOMPARE(m_view->statusLine(), QString());
}

QTEST_MAIN(TestBrowsingZoom)
#include "test_browsing_zoom.moc"
