#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"

#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

using namespace fixtures;

namespace {
// What the window holds after the scroll steps' own repaints, which draw
// only the strips they uncover; grabbing the widget would draw it whole.
QImage onScreen(COrvaneView& view)
{
    QCoreApplication::processEvents();
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, 0));
    const QSize size = view.viewport()->size();
    return view.screen()
        ->grabWindow(view.window()->winId(), at.x(), at.y(), size.width(), size.height())
        .toImage();
}

// The black pixels of a 1-bit picture whose rows all differ.
bool pbmBlack(int x, int y)
{
    return (x + 3 * y) % 7 == 0 || y % 11 == 0;
}
} // namespace

// The scroll bars: when they show, their ranges, and what moves them.
class TestBrowsingScrolling : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void scrollBarsFollowImage_data();
    void scrollBarsFollowImage();
    void nextImageAfterScrolledWideOne_data();
    void nextImageAfterScrolledWideOne();
    void wheelScrollsWhileBarsShow_data();
    void wheelScrollsWhileBarsShow();
    void wheelDoesNothingWithoutBars();
    void keysScrollWhileBarsShow_data();
    void keysScrollWhileBarsShow();
    void keysDoNothingWithoutBars_data();
    void keysDoNothingWithoutBars();
    void newDocumentResetsIndexAndScroll();
    void scrolledImageRowByRow_data();
    void scrolledImageRowByRow();
};

void TestBrowsingScrolling::scrollBarsFollowImage_data()
{
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<bool>("bars");

    QTest::newRow("narrow") << QSize(60, 40) << false;
    QTest::newRow("wide") << QSize(400, 60) << true;
    QTest::newRow("wide and tall") << QSize(400, 300) << true;
    QTest::newRow("tall only") << QSize(120, 300) << true;
}

void TestBrowsingScrolling::scrollBarsFollowImage()
{
    QFETCH(QSize, imageSize);
    QFETCH(bool, bars);

    QVERIFY(!writeImage("pdf-1.ppm", ppm(imageSize, cardPixel)).isEmpty());
    showFolder(1);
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
        QCOMPARE(m_view->scrollModel().totalSize(), QSize(100, 100));
    }

    const QPoint scrolled(horizontal->value(), vertical->value());
    const QList<QPoint> probes = {{0, 0},
                                  {client.width() - 1, 0},
                                  {0, client.height() - 1},
                                  {client.width() - 2, client.height() - 2},
                                  {client.width() - 1, client.height() - 1},
                                  {client.width() / 2, client.height() / 2}};
    for (const QPoint& probe : probes) {
        const QPoint at = probe + scrolled;
        const bool inImage = at.x() < imageSize.width() && at.y() < imageSize.height();
        QCOMPARE(image.pixel(probe), inImage ? cardPixel(at.x(), at.y()) : background(*m_view));
    }
}

void TestBrowsingScrolling::nextImageAfterScrolledWideOne_data()
{
    QTest::addColumn<QSize>("second");
    QTest::addColumn<QPoint>("scrolled"); // on the wide picture
    QTest::addColumn<QPoint>("expected"); // on the second
    // A small one is drawn at the origin, not off to the left, under the
    // bars the wide one left.
    QTest::newRow("narrow") << QSize(60, 40) << QPoint(100, 20) << QPoint(0, 0);
    // A tall narrow one comes back to its left edge across and keeps the
    // position down.
    QTest::newRow("tall") << QSize(50, 700) << QPoint(150, 25) << QPoint(0, 25);
}

// The next picture keeps the scroll position only where it can be
// scrolled there.
void TestBrowsingScrolling::nextImageAfterScrolledWideOne()
{
    QFETCH(QSize, second);
    QFETCH(QPoint, scrolled);
    QFETCH(QPoint, expected);
    const auto other = [](int x, int y) { return qRgb(x * 4, y % 256, y / 256 * 60); };
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, cardPixel)).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", ppm(second, other)).isEmpty());
    showFolder(1);
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    horizontal->setValue(scrolled.x());
    vertical->setValue(scrolled.y());
    const int horizontalMax = horizontal->maximum();
    const int verticalMax = vertical->maximum();
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(scrolled.x(), scrolled.y()));

    m_view->OnNextImage();
    QImage image = shown(*m_view);
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), expected);
    QCOMPARE(image.pixel(0, 0), other(expected.x(), expected.y()));
    const int right = second.width() - 1;
    QCOMPARE(image.pixel(right, 0), other(right, expected.y()));
    QCOMPARE(image.pixel(second.width(), 0), background(*m_view));

    if (second.height() > kViewSize.height()) {
        // Its bottom row can be scrolled into view, with the one pixel past
        // it the bars allow.
        vertical->setValue(vertical->maximum());
        image = shown(*m_view);
        const int client = m_view->viewport()->height();
        QCOMPARE(vertical->value() + client - 1, second.height());
        QCOMPARE(image.pixel(0, client - 2), other(0, second.height() - 1));
        QCOMPARE(image.pixel(0, client - 1), background(*m_view));
        return;
    }
    QVERIFY(horizontal->isVisible());
    QVERIFY(vertical->isVisible());
    QCOMPARE(horizontal->maximum(), horizontalMax);
    QCOMPARE(vertical->maximum(), verticalMax);

    // A resize leaves the bars as they are.
    m_view->resize(kViewSize + QSize(60, 40));
    image = shown(*m_view);
    QVERIFY(horizontal->isVisible());
    QCOMPARE(horizontal->maximum(), horizontalMax);
    QCOMPARE(image.pixel(0, 0), other(0, 0));

    // Back on the wide picture the position is its own again to choose.
    m_view->OnPrevImage();
    horizontal->setValue(30);
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(30, 0));

    // An initial update (New or Open) brings the view back to its origin.
    m_view->OnNextImage();
    m_view->OnInitialUpdate();
    image = shown(*m_view);
    QVERIFY(!horizontal->isVisible());
    QVERIFY(!vertical->isVisible());
    QCOMPARE(image.pixel(0, 0), other(0, 0));
    QCOMPARE(m_document->imageIndex(), 2);
}

// The wheel moves a bar by the desktop's lines a notch (a line being the
// bars' line step), at most a page; Shift turns it across. Over a bar it
// does what it does over the picture.
void TestBrowsingScrolling::wheelScrollsWhileBarsShow_data()
{
    QTest::addColumn<QString>("target"); // "viewport", "horizontal bar" or "vertical bar"
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("lines"); // lines from (20, 20), before the page bound

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("down") << "viewport" << QPoint(0, -120) << none << QPoint(0, 1);
    QTest::newRow("up") << "viewport" << QPoint(0, 120) << none << QPoint(0, -1);
    QTest::newRow("two notches down") << "viewport" << QPoint(0, -240) << none << QPoint(0, 2);
    QTest::newRow("shift, down") << "viewport" << QPoint(0, -120) << shift << QPoint(1, 0);
    QTest::newRow("shift, up") << "viewport" << QPoint(0, 120) << shift << QPoint(-1, 0);
    QTest::newRow("tilted right") << "viewport" << QPoint(-120, 0) << none << QPoint(1, 0);
    QTest::newRow("over the vertical bar")
        << "vertical bar" << QPoint(0, -120) << none << QPoint(0, 1);
    QTest::newRow("over the horizontal bar, shift")
        << "horizontal bar" << QPoint(0, -120) << shift << QPoint(1, 0);
    // Half a notch twice makes one.
    QTest::newRow("half notches") << "viewport" << QPoint(0, -60) << none << QPoint(0, 1);
}

void TestBrowsingScrolling::wheelScrollsWhileBarsShow()
{
    QFETCH(QString, target);
    QFETCH(QPoint, delta);
    QFETCH(int, modifiers);
    QFETCH(QPoint, lines);

    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, cardPixel)).isEmpty());
    showFolder(1);
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    QVERIFY(horizontal->isVisible() && vertical->isVisible());
    horizontal->setValue(20);
    vertical->setValue(20);
    QWidget* widget = target == "viewport"       ? m_view->viewport()
                      : target == "vertical bar" ? static_cast<QWidget*>(vertical)
                                                 : static_cast<QWidget*>(horizontal);

    const int turns = std::abs(delta.x() + delta.y()) < 120 ? 2 : 1;
    for (int turn = 0; turn < turns; ++turn) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }

    const int perNotch = QApplication::wheelScrollLines();
    const QSize line = m_view->scrollModel().lineSize();
    const auto moved = [perNotch](int lineCount, int step, int page) {
        return std::clamp(lineCount * perNotch * step, -page, page);
    };
    const QPoint expected(std::clamp(20 + moved(lines.x(), line.width(), horizontal->pageStep()), 0,
                                     horizontal->maximum()),
                          std::clamp(20 + moved(lines.y(), line.height(), vertical->pageStep()), 0,
                                     vertical->maximum()));
    QVERIFY(expected != QPoint(20, 20));
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), expected);
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(expected.x(), expected.y()));
}

// A picture that fits after start-up has no bars, and the wheel moves
// nothing; Page Down is the main window's (the next picture), not the
// view's.
void TestBrowsingScrolling::wheelDoesNothingWithoutBars()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({60, 40}, cardPixel)).isEmpty());
    showFolder(1);
    shown(*m_view);
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    const ScrollModel before = m_view->scrollModel();
    for (const QPoint delta : {QPoint(0, -120), QPoint(-120, 0), QPoint(0, 120)}) {
        const QPointF at(30, 20);
        QWheelEvent wheel(at, m_view->viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->viewport(), &wheel);
    }
    QTest::keyClick(m_view->viewport(), Qt::Key_PageDown);
    QVERIFY(m_view->scrollModel() == before);
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(0, 0));
}

namespace {
// Gives the view the keyboard as the user's Tab or click would; the keys
// then go to the widget with the focus.
bool focusView(COrvaneView& view)
{
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view))
        return false;
    view.setFocus(Qt::TabFocusReason);
    return QApplication::focusWidget() == &view;
}

void pressKeys(const QList<int>& keys, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}
} // namespace

// From the position (10, 10) of a 400 x 300 image, in line steps (a tenth
// of the client area) or to the ends.
void TestBrowsingScrolling::keysScrollWhileBarsShow_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("lines"); // line steps from (10, 10)
    QTest::addColumn<QString>("end");  // "", "start" or "end" for Home / End
    const int none = Qt::NoModifier;
    QTest::newRow("Right") << QList<int>{Qt::Key_Right} << none << QPoint(1, 0) << "";
    QTest::newRow("Right twice") << QList<int>{Qt::Key_Right, Qt::Key_Right} << none << QPoint(2, 0)
                                 << "";
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << none << QPoint(0, 1) << "";
    QTest::newRow("Down, Right") << QList<int>{Qt::Key_Down, Qt::Key_Right} << none << QPoint(1, 1)
                                 << "";
    QTest::newRow("keypad Down") << QList<int>{Qt::Key_Down} << int(Qt::KeypadModifier)
                                 << QPoint(0, 1) << "";
    // A line is more than 10 pixels, so these stop at the origin.
    QTest::newRow("Left") << QList<int>{Qt::Key_Left} << none << QPoint(-1, 0) << "";
    QTest::newRow("Up") << QList<int>{Qt::Key_Up} << none << QPoint(0, -1) << "";
    QTest::newRow("End") << QList<int>{Qt::Key_End} << none << QPoint() << "end";
    QTest::newRow("End, Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << none << QPoint()
                               << "start";
    QTest::newRow("End, Right") << QList<int>{Qt::Key_End, Qt::Key_Right} << none << QPoint()
                                << "end";
    // Keys with Ctrl, Shift or Alt are not the view's.
    QTest::newRow("Ctrl+Right") << QList<int>{Qt::Key_Right} << int(Qt::ControlModifier) << QPoint()
                                << "";
    QTest::newRow("Shift+End") << QList<int>{Qt::Key_End} << int(Qt::ShiftModifier) << QPoint()
                               << "";
}

void TestBrowsingScrolling::keysScrollWhileBarsShow()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, modifiers);
    QFETCH(QPoint, lines);
    QFETCH(QString, end);

    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, cardPixel)).isEmpty());
    showFolder(1);
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    QVERIFY(horizontal->isVisible() && vertical->isVisible());
    horizontal->setValue(10);
    vertical->setValue(10);
    QVERIFY(focusView(*m_view));

    pressKeys(keys, Qt::KeyboardModifiers(modifiers));

    // The bars' line step is the scroll model's, a tenth of the client area.
    const QSize line = m_view->scrollModel().lineSize();
    QCOMPARE(QSize(horizontal->singleStep(), vertical->singleStep()), line);
    QVERIFY(line.width() > 10 && line.height() > 10);
    const QPoint maximum(horizontal->maximum(), vertical->maximum());
    QPoint expected;
    if (end == "start")
        expected = QPoint(0, 0);
    else if (end == "end")
        expected = maximum;
    else
        expected = QPoint(std::clamp(10 + lines.x() * line.width(), 0, maximum.x()),
                          std::clamp(10 + lines.y() * line.height(), 0, maximum.y()));
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), expected);
    QCOMPARE(m_view->scrollModel().position(), expected);
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(expected.x(), expected.y()));
}

void TestBrowsingScrolling::keysDoNothingWithoutBars_data()
{
    QTest::addColumn<int>("key");
    for (const int key :
         {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
        QTest::addRow("%s", qPrintable(QKeySequence(key).toString())) << key;
}

// A narrow image after start-up: the bars hide, and no key scrolls.
void TestBrowsingScrolling::keysDoNothingWithoutBars()
{
    QFETCH(int, key);
    QVERIFY(!writeImage("pdf-1.ppm", ppm({60, 40}, cardPixel)).isEmpty());
    showFolder(1);
    shown(*m_view);
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    QVERIFY(focusView(*m_view));
    const ScrollModel before = m_view->scrollModel();

    pressKeys({key, key});

    QVERIFY(m_view->scrollModel() == before);
    QCOMPARE(m_view->scrollModel().position(), QPoint(0, 0));
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(0, 0));
}

void TestBrowsingScrolling::newDocumentResetsIndexAndScroll()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, cardPixel)).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", ppm({400, 300}, cardPixel)).isEmpty());
    showFolder(2);
    shown(*m_view);
    m_view->horizontalScrollBar()->setValue(50);
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(50, 0));

    QVERIFY(m_document->OnNewDocument());
    m_view->OnInitialUpdate();
    QCOMPARE(m_document->imageIndex(), 0);
    QCOMPARE(m_document->imageFolder(), m_folder->path());
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    QCOMPARE(m_view->scrollModel().position(), QPoint(0, 0));

    m_view->OnPrevImage();
    QCOMPARE(m_document->imageIndex(), 0);
    m_view->OnNextImage();
    QCOMPARE(shown(*m_view).pixel(0, 0), cardPixel(0, 0));
}

void TestBrowsingScrolling::scrolledImageRowByRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::function<QRgb(int, int)>>("colour");

    const QSize size(403, 301);
    QTest::newRow("24-bit") << "pdf-1.ppm" << ppm(size, cardPixel)
                            << std::function<QRgb(int, int)>(cardPixel);
    QTest::newRow("1-bit") << "pdf-1.pbm" << pbm(size, pbmBlack)
                           << std::function<QRgb(int, int)>([](int x, int y) {
                                  return pbmBlack(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                              });
}

// Every pixel of the client area, after whole repaints and after scroll
// steps that repaint only the uncovered strip.
void TestBrowsingScrolling::scrolledImageRowByRow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(std::function<QRgb(int, int)>, colour);

    QVERIFY(!writeImage(name, data).isEmpty());
    showFolder(1);
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    QVERIFY(vertical->isVisible());
    const QRgb blank = background(*m_view);
    const QSize imageSize(403, 301);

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
    QCOMPARE(check(onScreen(*m_view), "on screen"), QString());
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
    QCOMPARE(QPoint(horizontal->value(), vertical->value()),
             QPoint(horizontal->maximum(), vertical->maximum()));
    QCOMPARE(check(shown(*m_view), "whole at the end"), QString());
}

QTEST_MAIN(TestBrowsingScrolling)
#include "test_browsing_scrolling.moc"
