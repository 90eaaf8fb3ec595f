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
    void fittingImageKeepsScrollState();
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

void TestScrollModel::fittingImageKeepsScrollState()
{
    ScrollModel model = afterInitialUpdate();
    drawUntilSettled(model, QSize(400, 300));
    model.scrollTo(ScrollModel::Horizontal, 120);
    model.scrollTo(ScrollModel::Vertical, 40);
    const ScrollModel scrolled = model;

    model.fitToImage(QSize(50, 40));
    QVERIFY(model == scrolled);
    QCOMPARE(model.position(), QPoint(120, 40));

    // The same wide image again changes nothing either.
    model.fitToImage(QSize(400, 300));
    QVERIFY(model == scrolled);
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
#include "test_scroll_model.moc"
