#include "app/CMainFrame.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "res/ResourceIds.h"
#include "support/AppFixture.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "support/WidgetProbes.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

using namespace fixtures;

namespace {
QString viewName(CMainFrame* frame)
{
    return fixtures::accessibleName(frame->view()).value();
}
} // namespace

// Browsing and scrolling in the main window with the keyboard alone.
class TestAppKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void viewHasTheKeyboard();
    void browseKeysStepAsToolbarButtons_data();
    void browseKeysStepAsToolbarButtons();
    void arrowsAndEndsScrollTheShownImage();
    void firstAndLastPicture_data();
    void firstAndLastPicture();

private:
    // Starts the program, active, on the test's folder at the index.
    std::unique_ptr<COrvaneApp> startOn(int index);

    fixtures::AppFixture m_fixture;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestAppKeys::init()
{
    m_fixture.resetSettings();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("pdf-%1.ppm").arg(i);
        QVERIFY(writeFile(m_folder->filePath(name), solidPpm({20, 20}, qRgb(40 * i, 0, 0))));
    }
}

std::unique_ptr<COrvaneApp> TestAppKeys::startOn(int index)
{
    auto app = fixtures::AppFixture::startActive();
    if (!app)
        return nullptr;
    COrvaneDoc* document = app->mainFrame()->document();
    document->browse(m_folder->path(), index);
    AppFixture::settle(app->mainFrame());
    return app;
}

// Without a mouse the view has to have the keyboard from the start.
void TestAppKeys::viewHasTheKeyboard()
{
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QCOMPARE(QApplication::focusWidget(), frame->view());
    QVERIFY(frame->view()->focusPolicy() & Qt::TabFocus);
    QVERIFY(frame->view()->focusPolicy() & Qt::ClickFocus);
}

void TestAppKeys::browseKeysStepAsToolbarButtons_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("id"); // the toolbar button's command
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("expectedIndex"); // after the repaint
    for (const char* keys : {"PgDown", "Space"}) {
        QTest::addRow("%s from 1", keys) << keys << int(ids::ID_NEXT_IMAGE) << 1 << 2;
        QTest::addRow("%s on the last", keys) << keys << int(ids::ID_NEXT_IMAGE) << 4 << 4;
        QTest::addRow("%s with nothing shown", keys) << keys << int(ids::ID_NEXT_IMAGE) << 0 << 1;
    }
    for (const char* keys : {"PgUp", "Backspace"}) {
        QTest::addRow("%s from 3", keys) << keys << int(ids::ID_PREV_IMAGE) << 3 << 2;
        QTest::addRow("%s on the first", keys) << keys << int(ids::ID_PREV_IMAGE) << 1 << 1;
        QTest::addRow("%s with nothing shown", keys) << keys << int(ids::ID_PREV_IMAGE) << 0 << 0;
    }
}

// The key and the toolbar button run the same command through the same
// action, and leave the same index, image and name behind.
void TestAppKeys::browseKeysStepAsToolbarButtons()
{
    QFETCH(QString, keys);
    QFETCH(int, id);
    QFETCH(int, startIndex);
    QFETCH(int, expectedIndex);

    struct Outcome
    {
        int index;
        QString name;
        QList<int> handled;
    };
    const auto run = [&](bool byKey) -> std::optional<Outcome> {
        auto app = startOn(startIndex);
        if (!app)
            return std::nullopt;
        CMainFrame* frame = app->mainFrame();
        QSignalSpy triggered(frame->action(id), &QAction::triggered);
        QSignalSpy handled(frame, &CMainFrame::commandHandled);
        if (byKey)
            fixtures::AppFixture::press(frame, QKeySequence(keys));
        else
            QTest::mouseClick(frame->toolBar()->widgetForAction(frame->action(id)), Qt::LeftButton);
        AppFixture::settle(frame);
        if (triggered.size() != 1)
            return std::nullopt;
        Outcome outcome{frame->document()->imageIndex(), viewName(frame), {}};
        for (const QList<QVariant>& signal : handled)
            outcome.handled << signal[0].toInt();
        return outcome;
    };

    const std::optional<Outcome> byButton = run(false);
    const std::optional<Outcome> byKey = run(true);
    QVERIFY(byButton);
    QVERIFY(byKey);
    QCOMPARE(byKey->index, expectedIndex);
    QCOMPARE(byKey->index, byButton->index);
    QCOMPARE(byKey->name, byButton->name);
    QCOMPARE(byKey->name,
             expectedIndex == 0 ? QString() : QStringLiteral("pdf-%1.ppm").arg(expectedIndex));
    QCOMPARE(byKey->handled, QList<int>{id});
    QCOMPARE(byKey->handled, byButton->handled);
}

void TestAppKeys::firstAndLastPicture_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("expectedIndex");
    QTest::newRow("Ctrl+Home from 3") << "Ctrl+Home" << int(ids::ID_FIRST_IMAGE) << 3 << 1;
    QTest::newRow("Ctrl+End from 2") << "Ctrl+End" << int(ids::ID_LAST_IMAGE) << 2 << 4;
    QTest::newRow("Ctrl+End on the last") << "Ctrl+End" << int(ids::ID_LAST_IMAGE) << 4 << 4;
    QTest::newRow("Ctrl+End with nothing shown") << "Ctrl+End" << int(ids::ID_LAST_IMAGE) << 0 << 4;
}

// Ctrl+Home and Ctrl+End, and their menu items, show the folder's first
// and last picture; a step from the last goes on from there.
void TestAppKeys::firstAndLastPicture()
{
    QFETCH(QString, keys);
    QFETCH(int, id);
    QFETCH(int, startIndex);
    QFETCH(int, expectedIndex);
    for (const bool byKey : {true, false}) {
        auto app = startOn(startIndex);
        QVERIFY(app);
        CMainFrame* frame = app->mainFrame();
        QSignalSpy handled(frame, &CMainFrame::commandHandled);
        if (byKey)
            fixtures::AppFixture::press(frame, QKeySequence(keys));
        else
            fixtures::AppFixture::menuAction(frame, id)->trigger();
        AppFixture::settle(frame);
        QCOMPARE(handled.size(), 1);
        QCOMPARE(handled[0][0].toInt(), id);
        QCOMPARE(frame->document()->imageIndex(), expectedIndex);
        QCOMPARE(viewName(frame), QStringLiteral("pdf-%1.ppm").arg(expectedIndex));
        fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageUp));
        AppFixture::settle(frame);
        QCOMPARE(frame->document()->imageIndex(), std::max(1, expectedIndex - 1));
    }
}

// The keys reach the view through the main window as the user presses
// them; the browse keys still step while the bars show.
void TestAppKeys::arrowsAndEndsScrollTheShownImage()
{
    // Wider and taller than the main window, so that the bars show.
    QVERIFY(writeFile(m_folder->filePath("pdf-4.ppm"), ppm({1500, 1200}, cardPixel)));
    auto app = startOn(4);
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QScrollBar* horizontal = frame->view()->horizontalScrollBar();
    QScrollBar* vertical = frame->view()->verticalScrollBar();
    QVERIFY(horizontal->isVisible() && vertical->isVisible());
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), QPoint(0, 0));
    const QSize line(horizontal->singleStep(), vertical->singleStep());
    QVERIFY(line.width() > 1 && line.height() > 1);
    const auto position = [&] { return QPoint(horizontal->value(), vertical->value()); };

    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Right));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Down));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Down));
    QCOMPARE(position(), QPoint(line.width(), 2 * line.height()));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Left));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Up));
    QCOMPARE(position(), QPoint(0, line.height()));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_End));
    QCOMPARE(position(), QPoint(horizontal->maximum(), vertical->maximum()));
    QVERIFY(horizontal->maximum() > 0 && vertical->maximum() > 0);
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Home));
    QCOMPARE(position(), QPoint(0, 0));

    // Page Up is the previous image, not a page of scrolling; that image is
    // small, so the position the large one was scrolled to comes back to
    // the origin rather than leave it out of sight.
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_End));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageUp));
    AppFixture::settle(frame);
    QCOMPARE(frame->document()->imageIndex(), 3);
    QCOMPARE(viewName(frame), QStringLiteral("pdf-3.ppm"));
    QCOMPARE(position(), QPoint(0, 0));
}

QTEST_MAIN(TestAppKeys)
#include "test_app_keys.moc"
