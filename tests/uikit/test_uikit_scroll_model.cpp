#include "uikit/ScrollModel.h"

#include <QtTest>

namespace {
const QSize kClient(200, 150);
const QSize kBars(17, 17); // vertical bar's width, horizontal bar's height

ScrollModel afterInitialUpdate()
{
    ScrollModel model;
    model.setViewport(kClient, kBars);
    model.setScrollSizes(QSize(100, 100));
    return model;
}

// A draw sees the client area as the last one left it, so showing the bars
// takes a second draw before the sizes match the client again.
void drawUntilSettled(ScrollModel& model, QSize image)
{
    for (int draw = 0; draw < 4; ++draw) {
        const ScrollModel before = model;
        model.fitToImage(image);
        if (model == before)
            return;
    }
    QFAIL("the scroll state keeps changing from one draw to the next");
}
} // namespace

class TestScrollModel : public QObject
{
    Q_OBJECT
private slots:
    void defaultPageAndLine_data();
    void defaultPageAndLine();
    void imageSetsTheBars_data();
    void imageSetsTheBars();
    void fittingImageComesBackIntoView();
    void steppedImageKeepsPositionWhereItCan_data();
    void steppedImageKeepsPositionWhereItCan();
    void hiddenBarsForAFittedPicture();
    void positionStaysWithinRange();
};

void TestScrollModel::defaultPageAndLine_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("horizontalMax");
    QTest::addColumn<bool>("vertical");

    QTest::newRow("roomy client") << kClient << false << 0 << false;
    QTest::newRow("narrower than 100") << QSize(80, 150) << true << 20 << false;
    // The horizontal bar takes 17 rows, leaving 83 for a total of 100.
    QTest::newRow("narrow and short") << QSize(80, 110) << true << 37 << true;
}

void TestScrollModel::defaultPageAndLine()
{
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(int, horizontalMax);
    QFETCH(bool, vertical);

    ScrollModel model;
    model.setViewport(client, kBars);
    model.setScrollSizes(QSize(100, 100));
    QCOMPARE(model.totalSize(), QSize(100, 100));
    QCOMPARE(model.pageSize(), QSize(10, 10));
    QCOMPARE(model.lineSize(), QSize(1, 1));
    QCOMPARE(model.bar(ScrollModel::Horizontal).visible, horizontal);
    QCOMPARE(model.bar(ScrollModel::Horizontal).maxPosition(), horizontalMax);
    QCOMPARE(model.bar(ScrollModel::Vertical).visible, vertical);
    QCOMPARE(model.position(), QPoint(0, 0));
}

void TestScrollModel::imageSetsTheBars_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("bars");
    QTest::addColumn<int>("horizontalMax");
    QTest::addColumn<int>("verticalMax");

    // With both bars the client is 183 x 133; a bar's range ends at the
    // image's extent, one past its last pixel.
    QTest::newRow("narrow") << QSize(150, 100) << false << 0 << 0;
    QTest::newRow("exactly the client") << QSize(200, 150) << false << 0 << 0;
    QTest::newRow("wide") << QSize(400, 50) << true << 218 << 0;
    QTest::newRow("wide and tall") << QSize(400, 300) << true << 218 << 168;
    QTest::newRow("tall only") << QSize(100, 300) << true << 0 << 168;
    QTest::newRow("one column too wide") << QSize(201, 10) << true << 19 << 0;
}

void TestScrollModel::imageSetsTheBars()
{
    QFETCH(QSize, image);
    QFETCH(bool, bars);
    QFETCH(int, horizontalMax);
    QFETCH(int, verticalMax);

    ScrollModel model = afterInitialUpdate();
    drawUntilSettled(model, image);

    const ScrollModel::Bar& horizontal = model.bar(ScrollModel::Horizontal);
    const ScrollModel::Bar& vertical = model.bar(ScrollModel::Vertical);
    QCOMPARE(horizontal.visible, bars);
    QCOMPARE(vertical.visible, bars);
    if (!bars) {
        QCOMPARE(model.totalSize(), QSize(100, 100));
        return;
    }
    const QSize client = kClient - kBars;
    QCOMPARE(model.clientSize(), client);
    QCOMPARE(model.totalSize(), image);
    QCOMPARE(model.pageSize(), client);
    QCOMPARE(model.lineSize(), QSize(client.width() / 10, client.height() / 10));
    QCOMPARE(horizontal.maximum, image.width());
    QCOMPARE(vertical.maximum, image.height());
    QCOMPARE(horizontal.maxPosition(), horizontalMax);
    QCOMPARE(vertical.maxPosition(), verticalMax);
}

// A picture that fits keeps the bars an earlier one left, but not a
// position that would draw it outside the client area.
void TestScrollModel::fittingImageComesBackIntoView()
{
    ScrollModel model = afterInitialUpdate();
    drawUntilSettled(model, QSize(400, 300));
    model.scrollTo(ScrollModel::Horizontal, 120);
    model.scrollTo(ScrollModel::Vertical, 40);
    const ScrollModel scrolled = model;

    // The same wide image again changes nothing.
    model.fitToImage(QSize(400, 300));
    QVERIFY(model == scrolled);

    model.fitToImage(QSize(50, 40));
    QCOMPARE(model.position(), QPoint(0, 0));
    QCOMPARE(model.totalSize(), scrolled.totalSize());
    QVERIFY(model.bar(ScrollModel::Horizontal).visible);
    QVERIFY(model.bar(ScrollModel::Vertical).visible);
    QCOMPARE(model.bar(ScrollModel::Horizontal).maxPosition(),
             scrolled.bar(ScrollModel::Horizontal).maxPosition());

    // Not scrolled, a fitting picture leaves everything as it was.
    const ScrollModel atOrigin = model;
    model.fitToImage(QSize(50, 40));
    QVERIFY(model == atOrigin);
}

// After a 400 x 300 picture scrolled to (120, 40) in a 200 x 150 client,
// the next picture keeps each coordinate where it can be scrolled to, and
// is clamped into its own range otherwise.
void TestScrollModel::steppedImageKeepsPositionWhereItCan_data()
{
    QTest::addColumn<QSize>("next");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("verticalMax");

    // Client 183 x 133 beside the bars.
    QTest::newRow("small") << QSize(50, 40) << QPoint(0, 0) << 0;
    QTest::newRow("tall and narrow") << QSize(60, 900) << QPoint(0, 40) << 900 - 133 + 1;
    QTest::newRow("wide and low") << QSize(900, 60) << QPoint(120, 0) << 0;
    // The recompute of the sizes clamps to total - client before the range
    // grows by one.
    QTest::newRow("a little wider") << QSize(250, 300) << QPoint(250 - 183, 40) << 300 - 133 + 1;
    QTest::newRow("larger") << QSize(800, 600) << QPoint(120, 40) << 600 - 133 + 1;
}

void TestScrollModel::steppedImageKeepsPositionWhereItCan()
{
    QFETCH(QSize, next);
    QFETCH(QPoint, position);
    QFETCH(int, verticalMax);

    ScrollModel model = afterInitialUpdate();
    drawUntilSettled(model, QSize(400, 300));
    model.scrollTo(ScrollModel::Horizontal, 120);
    model.scrollTo(ScrollModel::Vertical, 40);

    drawUntilSettled(model, next);
    QCOMPARE(model.position(), position);
    const QSize client = model.clientSize();
    // Some of the picture shows.
    QVERIFY(position.x() < next.width() && position.y() < next.height());
    if (next.height() > client.height()) {
        // The bottom can be reached: one row past the last.
        QCOMPARE(model.bar(ScrollModel::Vertical).maxPosition(), verticalMax);
        model.scrollTo(ScrollModel::Vertical, 1 << 20);
        QCOMPARE(model.position().y() + client.height() - 1, next.height());
    }
}

void TestScrollModel::hiddenBarsForAFittedPicture()
{
    ScrollModel model = afterInitialUpdate();
    drawUntilSettled(model, QSize(400, 300));
    model.scrollTo(ScrollModel::Horizontal, 50);
    model.hideBars();
    QVERIFY(!model.bar(ScrollModel::Horizontal).visible);
    QVERIFY(!model.bar(ScrollModel::Vertical).visible);
    QCOMPARE(model.position(), QPoint(0, 0));
    QCOMPARE(model.clientSize(), kClient);
    // Back at the natural size, the next draw sets the bars again.
    drawUntilSettled(model, QSize(400, 300));
    QVERIFY(model.bar(ScrollModel::Horizontal).visible);
    QCOMPARE(model.position(), QPoint(0, 0));
}

void TestScrollModel::positionStaysWithinRange()
{
    ScrollModel model = afterInitialUpdate();
    drawUntilSettled(model, QSize(400, 300));
    model.scrollTo(ScrollModel::Horizontal, 10000);
    model.scrollTo(ScrollModel::Vertical, -5);
    QCOMPARE(model.position(), QPoint(218, 0));

    // A new total clamps what no longer fits: the recompute of the sizes
    // clamps to total - client before the range grows by one.
    drawUntilSettled(model, QSize(300, 300));
    QCOMPARE(model.bar(ScrollModel::Horizontal).maxPosition(), 118);
    QCOMPARE(model.position().x(), 117);
}

QTEST_APPLESS_MAIN(TestScrollModel)
#include "test_uikit_scroll_model.moc"
