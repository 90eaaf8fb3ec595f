/*
 * Checks the zoom arithmetic on plain sizes and points, without a window. The model is in one of
 * three modes, Natural, Fit or Fixed, and most tests put it in one through inMode() and then ask
 * for the factor, size or origin it gives for a picture and a view. Stepping and toggling change
 * the mode as well as the factor, so those tests check both. A factor of 1.0 counts as Natural,
 * whether it is reached by a step or read from a setting.
 */
#include "uikit/ZoomModel.h"

#include <QtTest>

// Lets Mode be the type of a test column, since addColumn() and QFETCH rely on Qt's meta-type
// system.
Q_DECLARE_METATYPE(ZoomModel::Mode)

namespace {
// Goes through the public calls only. The factor matters for Fixed alone; a new model is already
// Natural, and one toggle from there gives Fit.
ZoomModel inMode(ZoomModel::Mode mode, double factor = 1.0)
{
    ZoomModel zoom;
    if (mode == ZoomModel::Mode::Fit)
        zoom.toggleFit();
    else if (mode == ZoomModel::Mode::Fixed)
        zoom.setFixed(factor);
    return zoom;
}
} // namespace

// The size and place a picture is drawn at, and the zoom's steps.
class TestZoomModel : public QObject
{
    Q_OBJECT
private slots:
    void drawnSizeAndPlace_data();
    void drawnSizeAndPlace();
    void stepsInAndOut_data();
    void stepsInAndOut();
    void scrollKeepsThePointUnderTheCursor_data();
    void scrollKeepsThePointUnderTheCursor();
    void fitToggles();
    void settingRoundTrips_data();
    void settingRoundTrips();
};

// Sizes in device pixels: a view of `view` pixels at `ratio` device pixels
// a pixel is `view * ratio` device pixels, and a picture at 100 % takes one
// device pixel a picture pixel.
void TestZoomModel::drawnSizeAndPlace_data()
{
    QTest::addColumn<ZoomModel::Mode>("mode");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<int>("percent");

    using M = ZoomModel::Mode;
    // Each case runs at both ratios. Fit results follow the device size, while natural and fixed
    // sizes stay the same, as they depend on the picture alone.
    for (int ratio : {1, 2}) {
        const QByteArray at = QByteArray(" x") + QByteArray::number(ratio);
        // Fit: scaled down to the view keeping its shape, centred.
        QTest::newRow("fit, larger both ways" + at)
            << M::Fit << 1.0 << QSize(4000, 3000) << QSize(800, 600) << ratio
            << QSize(800, 600) * ratio << QPoint(0, 0) << 20 * ratio;
        // The width decides: 800 / 6000 is 0.133, so the height is 200 and the 400 rows left put
        // the origin at 200. The percentage is rounded, 13.3 to 13 and, at ratio 2, 26.7 to 27.
        QTest::newRow("fit, wide" + at)
            << M::Fit << 1.0 << QSize(6000, 1500) << QSize(800, 600) << ratio
            << QSize(800 * ratio, 200 * ratio) << QPoint(0, 200 * ratio) << (ratio == 1 ? 13 : 27);
        // The height decides: 600 / 3000 is 0.2, so the width is 120 and the origin is at (800 -
        // 120) / 2 = 340.
        QTest::newRow("fit, tall" + at)
            << M::Fit << 1.0 << QSize(600, 3000) << QSize(800, 600) << ratio
            << QSize(120 * ratio, 600 * ratio) << QPoint(340 * ratio, 0) << 20 * ratio;
        // Never past 100 %: a small picture stays as it is, centred.
        QTest::newRow("fit, smaller" + at)
            << M::Fit << 1.0 << QSize(100, 50) << QSize(800, 600) << ratio << QSize(100, 50)
            << QPoint((800 * ratio - 100) / 2, (600 * ratio - 50) / 2) << 100;
        // The picture grows with the ratio here, so that it matches the device size and stays at
        // 100 %.
        QTest::newRow("fit, exactly the view" + at)
            << M::Fit << 1.0 << QSize(800, 600) * ratio << QSize(800, 600) << ratio
            << QSize(800, 600) * ratio << QPoint(0, 0) << 100;
        // A line of one pixel keeps at least one.
        QTest::newRow("fit, a thin line" + at)
            << M::Fit << 1.0 << QSize(100000, 1) << QSize(800, 600) << ratio
            << QSize(800 * ratio, 1) << QPoint(0, (600 * ratio - 1) / 2) << 1 * ratio;
        // Natural and fixed zooms start at the origin.
        QTest::newRow("natural" + at) << M::Natural << 1.0 << QSize(4000, 3000) << QSize(800, 600)
                                      << ratio << QSize(4000, 3000) << QPoint(0, 0) << 100;
        QTest::newRow("fixed half" + at) << M::Fixed << 0.5 << QSize(4000, 3000) << QSize(800, 600)
                                         << ratio << QSize(2000, 1500) << QPoint(0, 0) << 50;
        QTest::newRow("fixed twice" + at) << M::Fixed << 2.0 << QSize(30, 20) << QSize(800, 600)
                                          << ratio << QSize(60, 40) << QPoint(0, 0) << 200;
        // 100 / 3 gives 33 and 10 / 3 gives 3.
        QTest::newRow("fixed third, rounded" + at)
            << M::Fixed << 1.0 / 3 << QSize(100, 10) << QSize(800, 600) << ratio << QSize(33, 3)
            << QPoint(0, 0) << 33;
    }
}

void TestZoomModel::drawnSizeAndPlace()
{
    QFETCH(ZoomModel::Mode, mode);
    QFETCH(double, factor);
    QFETCH(QSize, picture);
    QFETCH(QSize, view);
    QFETCH(int, ratio);
    QFETCH(QSize, drawn);
    QFETCH(QPoint, origin);
    QFETCH(int, percent);

    const ZoomModel zoom = inMode(mode, factor);
    QCOMPARE(zoom.mode(), mode);
    // The model is given device pixels, so the view is multiplied by the ratio before any call.
    const QSize device = view * ratio;
    QCOMPARE(zoom.drawnSize(picture, device), drawn);
    QCOMPARE(zoom.origin(picture, device), origin);
    QCOMPARE(zoom.percent(picture, device), percent);
    QVERIFY(zoom.factor(picture, device) > 0);
    if (mode == ZoomModel::Mode::Fit) {
        QVERIFY(zoom.factor(picture, device) <= 1.0);
        QVERIFY(drawn.width() <= device.width() && drawn.height() <= device.height());
        // Centred: the room left is split evenly, give or take a pixel.
        QVERIFY(std::abs((device.width() - drawn.width()) - 2 * origin.x()) <= 1);
        // An odd remainder cannot be split evenly: the thin line leaves 599 rows, the origin is
        // 299, and 599 - 2 * 299 is 1.
        QVERIFY(std::abs((device.height() - drawn.height()) - 2 * origin.y()) <= 1);
    }
}

void TestZoomModel::stepsInAndOut_data()
{
    QTest::addColumn<ZoomModel::Mode>("mode");
    QTest::addColumn<bool>("in");
    QTest::addColumn<QList<double>>("factors"); // after each step, until none is left

    using M = ZoomModel::Mode;
    // The expected lists run to the last step in their direction, 8 going in and 1/16 going out,
    // because the test then checks that no further step exists.
    QTest::newRow("natural, in") << M::Natural << true
                                 << QList<double>{1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
    QTest::newRow("natural, out") << M::Natural << false
                                  << QList<double>{2.0 / 3, 0.5,   1.0 / 3,  0.25,
                                                   1.0 / 6, 0.125, 1.0 / 12, 1.0 / 16};
    // From a fitted 4000 x 3000 picture in 800 x 600 (20 %): the steps
    // around 20 %.
    QTest::newRow("fit, in") << M::Fit << true
                             << QList<double>{0.25, 1.0 / 3, 0.5, 2.0 / 3, 1.0, 1.5,
                                              2.0,  3.0,     4.0, 6.0,     8.0};
    // 20 % is not a step itself, so the first step out is the next one below it, 1/6, just as the
    // first step in is 0.25.
    QTest::newRow("fit, out") << M::Fit << false
                              << QList<double>{1.0 / 6, 0.125, 1.0 / 12, 1.0 / 16};
}

void TestZoomModel::stepsInAndOut()
{
    QFETCH(ZoomModel::Mode, mode);
    QFETCH(bool, in);
    QFETCH(QList<double>, factors);

    const QSize picture(4000, 3000);
    const QSize view(800, 600);
    // The Fit rows start from min(800 / 4000, 600 / 3000) = 0.2, which the model works out from
    // the sizes passed to each step.
    ZoomModel zoom = inMode(mode);
    for (double expected : factors) {
        QVERIFY(in ? zoom.zoomIn(picture, view) : zoom.zoomOut(picture, view));
        // Compared with a tolerance, since thirds and sixths have no exact double.
        QVERIFY(qFuzzyCompare(zoom.factor(picture, view), expected));
        // 100 % is the natural size, drawn as it always is.
        QCOMPARE(zoom.mode(), expected == 1.0 ? ZoomModel::Mode::Natural : ZoomModel::Mode::Fixed);
    }
    // Past the last step the call must return false and leave the model unchanged, mode included.
    const ZoomModel last = zoom;
    QVERIFY(!(in ? zoom.zoomIn(picture, view) : zoom.zoomOut(picture, view)));
    QVERIFY(zoom == last);
}

void TestZoomModel::scrollKeepsThePointUnderTheCursor_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("in at the origin") << QPoint(0, 0) << QPoint(0, 0) << 1.0 << 2.0 << QPoint(0, 0);
    // The expected position is (position + cursor) * after / before - cursor: (100 + 200) * 2 -
    // 200 = 400 across and (50 + 100) * 2 - 100 = 200 down. The next row is the same move
    // reversed.
    QTest::newRow("in, scrolled") << QPoint(100, 50) << QPoint(200, 100) << 1.0 << 2.0
                                  << QPoint(400, 200);
    QTest::newRow("out, scrolled")
        << QPoint(400, 200) << QPoint(200, 100) << 2.0 << 1.0 << QPoint(100, 50);
    // The cursor offset alone moves the view: 100 * 1.5 - 100 = 50 and 80 * 1.5 - 80 = 40.
    QTest::newRow("a step of 1.5")
        << QPoint(0, 0) << QPoint(100, 80) << 1.0 << 1.5 << QPoint(50, 40);
}

void TestZoomModel::scrollKeepsThePointUnderTheCursor()
{
    QFETCH(QPoint, position);
    QFETCH(QPoint, cursor);
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(QPoint, expected);

    const QPoint moved = ZoomModel::scrollAround(position, cursor, before, after);
    // Position plus cursor is a point in the scaled picture, and dividing by the factor gives the
    // picture point: 600 / 2 and 300 / 1 are both 300. QPoint division rounds to whole pixels, and
    // the rows are chosen to divide exactly.
    QCOMPARE(moved, expected);
    // The picture point under the cursor is the same before and after.
    QCOMPARE((moved + cursor) / after, (position + cursor) / before);
}

void TestZoomModel::fitToggles()
{
    ZoomModel zoom;
    QCOMPARE(zoom.mode(), ZoomModel::Mode::Natural);
    zoom.toggleFit();
    QCOMPARE(zoom.mode(), ZoomModel::Mode::Fit);
    zoom.toggleFit();
    QCOMPARE(zoom.mode(), ZoomModel::Mode::Natural);

    // From a zoom, F fits; F again gives the natural size.
    zoom.setFixed(3.0);
    // Fitting drops the fixed factor: the second toggle does not go back to 3.0, and fixedFactor()
    // is 1.0 again.
    zoom.toggleFit();
    QCOMPARE(zoom.mode(), ZoomModel::Mode::Fit);
    zoom.toggleFit();
    QCOMPARE(zoom.mode(), ZoomModel::Mode::Natural);
    QCOMPARE(zoom.fixedFactor(), 1.0);
}

void TestZoomModel::settingRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ZoomModel::Mode>("mode");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("written");

    using M = ZoomModel::Mode;
    // Natural is written as an empty string, so reading an absent setting and writing it back
    // changes nothing.
    QTest::newRow("absent") << QString() << M::Natural << 1.0 << QString();
    QTest::newRow("fit") << "fit" << M::Fit << 1.0 << "fit";
    QTest::newRow("half") << "0.5" << M::Fixed << 0.5 << "0.5";
    // Read as Natural rather than Fixed at 1.0, so it is written back as an empty string and not
    // as "1".
    QTest::newRow("one is natural") << "1" << M::Natural << 1.0 << QString();
    // Out of range or not a number: kept within the steps, or natural.
    QTest::newRow("too large") << "1000" << M::Fixed << ZoomModel::kMaxFactor << "8";
    // A negative number is not raised to the smallest step but falls back to Natural, unlike 1000,
    // which is cut to the largest factor, 8.
    QTest::newRow("negative") << "-2" << M::Natural << 1.0 << QString();
    QTest::newRow("garbage") << "huge" << M::Natural << 1.0 << QString();
}

void TestZoomModel::settingRoundTrips()
{
    QFETCH(QString, text);
    QFETCH(ZoomModel::Mode, mode);
    QFETCH(double, factor);
    QFETCH(QString, written);

    const ZoomModel zoom = ZoomModel::fromSetting(text);
    QCOMPARE(zoom.mode(), mode);
    QCOMPARE(zoom.fixedFactor(), factor);
    QCOMPARE(zoom.toSetting(), written);
    // What is written must read back as an equal model, also where the first text was corrected:
    // "1000" becomes "8", and "8" stays Fixed at 8.
    QVERIFY(ZoomModel::fromSetting(zoom.toSetting()) == zoom);
}

// No application object is needed, as the tests create no widgets and run no event loop.
QTEST_APPLESS_MAIN(TestZoomModel)
#include "test_uikit_zoom_model.moc"
