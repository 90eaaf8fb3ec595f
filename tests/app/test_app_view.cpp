/*
 * Runs the main window through key presses, menu actions and a mouse click, then checks what the
 * document, the view, the status label, the clipboard, the thumbnail strip and the stored settings
 * say afterwards. Before a test, init resets the settings and writes three small picture files;
 * startOn then starts an application on a folder and settles it. Picture positions count from 1,
 * with 0 for a folder opened with nothing shown, while strip rows count from 0, so position 2 is
 * row 1. Tests of remembered state close the frame, call saveProfileSettings, and then read
 * QSettings directly or start a second application.
 */
#include "app/CMainFrame.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "browsing/ThumbnailModel.h"
#include "browsing/ThumbnailStrip.h"
#include "res/ResourceIds.h"
#include "support/AppFixture.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "support/PromptScript.h"
#include "support/WidgetProbes.h"
#include "uikit/StatusBar.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QToolBar>
#include <QtTest>

using namespace fixtures;

namespace {
// Finds the label by its object name and dereferences it unchecked, so it needs a frame whose
// message bar already holds statusLinePane.
QString statusLabel(CMainFrame* frame)
{
    return frame->messageBar()->findChild<QLabel*>(QStringLiteral("statusLinePane"))->text();
}

// Gives neighbouring pixels different colours by wrapping each channel at 256: at x = 40, y = 60
// red is 280 % 256 = 24, green is 300 % 256 = 44 and blue is 100.
QRgb stripes(int x, int y)
{
    return qRgb((x * 7) % 256, (y * 5) % 256, (x + y) % 256);
}
} // namespace

// The view menu, its keys, the status bar's account of the browse, the
// clipboard, full screen and the thumbnail strip in the main window.
class TestAppView : public QObject
{
    Q_OBJECT
private slots:
    // QtTest recognises this slot by its name and runs it before each test function, so no test
    // sees the settings or files of the one before.
    void init();

    // Qt calls these slots itself, in the order they are declared; a new test needs only a private
    // slot here and its definition.
    void viewMenuHoldsTheCommands();
    void keysZoomTheShownPicture();
    void statusBarSaysWhereTheBrowseStands();
    void copyPutsTheShownPictureOnTheClipboard();
    void copyPathPutsTheShownFileOnTheClipboard();
    void fullScreenAndBack();
    void zoomAndStripAreRemembered();
    void defaultsWriteNothing();
    void stripOfAThousandsStrongFolder();
    void stripAndStatusFollowTheFolder();
    void browseFolderAgain();

private:
    // Starts an application and browses `folder` at the 1-based `index`; 0 opens the folder
    // without showing a picture. The caller owns the result and must check it for null.
    std::unique_ptr<COrvaneApp> startOn(const QString& folder, int index);

    fixtures::AppFixture m_fixture;
    // Held by pointer so that init can put a new folder in its place; destroying the old
    // QTemporaryDir deletes its files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// A QVERIFY that fails in here makes QtTest skip the test function, so the tests can count on all
// three files being there.
void TestAppView::init()
{
    // Tests such as viewMenuHoldsTheCommands and defaultsWriteNothing expect default settings,
    // which zoomAndStripAreRemembered would otherwise have changed.
    m_fixture.resetSettings();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Large enough that the view needs a scroll bar at 100%, which keysZoomTheShownPicture depends
    // on. The three sizes differ, so the status text also tells the pictures apart.
    QVERIFY(writeFile(m_folder->filePath("pdf-1.ppm"), ppm({1500, 1000}, stripes)));
    // cardPixel gives the colour at a position, so the clipboard test can compute the expected
    // value of each pixel again.
    QVERIFY(writeFile(m_folder->filePath("pdf-2.ppm"), ppm({300, 200}, cardPixel)));
    QVERIFY(writeFile(m_folder->filePath("pdf-3.ppm"), solidPpm({20, 10}, qRgb(9, 99, 199))));
}

// Reports failure by returning null, because QVERIFY expands to a plain `return;` and cannot be
// used in a function that returns a value.
std::unique_ptr<COrvaneApp> TestAppView::startOn(const QString& folder, int index)
{
    auto app = fixtures::AppFixture::startActive();
    if (!app)
        return nullptr;
    COrvaneDoc* document = app->mainFrame()->document();
    document->browse(folder, index);
    // The browse is settled here so that a test can check the view or press keys straight away.
    AppFixture::settle(app->mainFrame());
    return app;
}

// Compares the menus with fixed lists, so adding, renaming or moving a command in the view menu
// means changing the lists here too.
void TestAppView::viewMenuHoldsTheCommands()
{
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QStringList titles;
    for (QAction* popup : frame->menuBar()->actions())
        titles.append(popup->text());
    // Checked before the menu is taken by position: a mismatch leaves the test here, so index 1
    // below is known to be 查看.
    QCOMPARE(titles, (QStringList{"抓图动作", "查看", "帮助(&H)"}));

    QMenu* view = frame->menuBar()->actions()[1]->menu();
    QStringList items;
    for (QAction* item : view->actions())
        items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    // Separators become "-", so the grouping of the commands is checked along with their order.
    QCOMPARE(items, (QStringList{"上一张", "下一张", "第一张图片", "最后一张图片", "-", "适合窗口",
                                 "实际大小", "放大", "缩小", "平滑放大", "-", "全屏", "-",
                                 "缩略图栏", "-", "复制图片", "复制文件路径"}));
    // `keys` is the text QKeySequence::listToString gives in portable form, with shortcuts joined
    // by "; ". The order counts: "Ctrl+Ins; Ctrl+C" would not match the copy command.
    const struct
    {
        int id;
        const char* keys;
        bool toggle;
    } expected[] = {
        {ids::ID_FIRST_IMAGE, "Ctrl+Home", false},
        {ids::ID_LAST_IMAGE, "Ctrl+End", false},
        {ids::ID_VIEW_FIT, "F", true},
        {ids::ID_VIEW_NATURAL, "Ctrl+0", false},
        {ids::ID_VIEW_ZOOM_IN, "Ctrl+=; Ctrl++", false},
        {ids::ID_VIEW_ZOOM_OUT, "Ctrl+-", false},
        {ids::ID_VIEW_SMOOTH_ZOOM, "", true},
        {ids::ID_VIEW_FULL_SCREEN, "F11", true},
        {ids::ID_VIEW_THUMBNAILS, "", true},
        {ids::ID_EDIT_COPY, "Ctrl+C; Ctrl+Ins", false},
        {ids::ID_COPY_PATH, "Ctrl+Shift+C", false},
    };
    for (const auto& command : expected) {
        QAction* action = fixtures::AppFixture::menuAction(frame, command.id);
        QVERIFY(action);
        // Finding the action somewhere in the menus is not enough; the popup that holds it must be
        // the view menu itself.
        QCOMPARE(fixtures::AppFixture::popupHolding(frame, action), view);
        QCOMPARE(QKeySequence::listToString(action->shortcuts(), QKeySequence::PortableText),
                 QString::fromLatin1(command.keys));
        QCOMPARE(action->isCheckable(), command.toggle);
        if (command.toggle)
            QVERIFY(!action->isChecked()); // all off by default
        // The toolbar keeps its four buttons.
        QVERIFY(!fixtures::AppFixture::toolbarAction(frame, command.id));
    }
    // Separators are toolbar actions as well, so they are left out of the count.
    int buttons = 0;
    for (QAction* action : frame->toolBar()->actions())
        buttons += action->isSeparator() ? 0 : 1;
    QCOMPARE(buttons, 4);
    // 上一张 and 下一张 are the toolbar's own commands, keys and all.
    for (const auto& [id, keys] : {std::pair{ids::ID_PREV_IMAGE, "PgUp; Backspace"},
                                   std::pair{ids::ID_NEXT_IMAGE, "PgDown; Space"}}) {
        QAction* action = fixtures::AppFixture::menuAction(frame, id);
        QVERIFY(action);
        QCOMPARE(fixtures::AppFixture::popupHolding(frame, action), view);
        // Compares pointers: menu and toolbar must share one QAction, so that its state and
        // shortcuts cannot differ between the two.
        QCOMPARE(action, fixtures::AppFixture::toolbarAction(frame, id));
        QCOMPARE(QKeySequence::listToString(action->shortcuts(), QKeySequence::PortableText),
                 QString::fromLatin1(keys));
    }
}

// Follows the zoom through fit, natural size and fixed factors. The mode and factor are read from
// the zoom model, while the status text is read only after settling.
void TestAppView::keysZoomTheShownPicture()
{
    auto app = startOn(m_folder->path(), 1);
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    COrvaneView* view = frame->view();
    // The premise of the test: at 100% the 1500 pixel wide picture does not fit, so the bar going
    // away below shows that fitting worked.
    QVERIFY(view->horizontalScrollBar()->isVisible());
    QAction* fit = frame->action(ids::ID_VIEW_FIT);

    fixtures::AppFixture::press(frame, QKeySequence("F"));
    AppFixture::settle(frame);
    QCOMPARE(view->zoom().mode(), ZoomModel::Mode::Fit);
    QVERIFY(fit->isChecked());
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    // The picture is wider than the view, so fitting must shrink it and the percentage cannot stay
    // at 100.
    QVERIFY(!view->statusLine().endsWith(QStringLiteral("  100%")));

    fixtures::AppFixture::press(frame, QKeySequence("F"));
    AppFixture::settle(frame);
    QCOMPARE(view->zoom().mode(), ZoomModel::Mode::Natural);
    QVERIFY(!fit->isChecked());

    // Zooming in goes from 1 to 1.5 to 2. The three steps out below go back through 1.5 and 1 to
    // 2/3, which the status line rounds to 67%.
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+="));
    QCOMPARE(view->zoom().fixedFactor(), 1.5);
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl++"));
    QCOMPARE(view->zoom().fixedFactor(), 2.0);
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+-"));
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+-"));
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+-"));
    QCOMPARE(view->zoom().fixedFactor(), 2.0 / 3);
    AppFixture::settle(frame);
    QVERIFY(view->statusLine().endsWith(QStringLiteral("  67%")));
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+0"));
    AppFixture::settle(frame);
    QCOMPARE(view->zoom().mode(), ZoomModel::Mode::Natural);
    // The whole line is compared: position and count, file name, size in pixels, and zoom.
    QCOMPARE(statusLabel(frame), QStringLiteral("1 / 3  pdf-1.ppm  1500 \u00d7 1000  100%"));

    // The mode stays with the next picture.
    fixtures::AppFixture::press(frame, QKeySequence("F"));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageDown));
    AppFixture::settle(frame);
    QCOMPARE(view->zoom().mode(), ZoomModel::Mode::Fit);
    // Makes sure the page key did move on; otherwise the mode check would only look at the same
    // picture again.
    QCOMPARE(frame->document()->imageIndex(), 2);
}

// The label stands before the lock panes and follows every step, zoom
// and draw; a screen reader hears the same.
void TestAppView::statusBarSaysWhereTheBrowseStands()
{
    // Started without a folder, so that the label can first be seen empty and hidden.
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    auto* where = frame->messageBar()->findChild<QLabel*>(QStringLiteral("statusLinePane"));
    QVERIFY(where);
    auto* caps = frame->messageBar()->findChild<QLabel*>(QStringLiteral("capsLockPane"));
    QVERIFY(caps);
    AppFixture::settle(frame);
    QCOMPARE(where->text(), QString());
    QVERIFY(where->isHidden());

    frame->document()->browse(m_folder->path(), 2);
    AppFixture::settle(frame);
    QCOMPARE(where->text(), QStringLiteral("2 / 3  pdf-2.ppm  300 \u00d7 200  100%"));
    QVERIFY(where->isVisible());
    QCOMPARE(fixtures::accessibleName(where).value(), where->text());
    // The right edge must lie strictly left of the caps lock pane, so the two may not overlap by
    // even one pixel.
    QVERIFY(where->geometry().right() < caps->geometry().left());

    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageDown));
    AppFixture::settle(frame);
    QCOMPARE(where->text(), QStringLiteral("3 / 3  pdf-3.ppm  20 \u00d7 10  100%"));
    // Two steps with no settling between them must both count: from position 3 through 2 to 1.
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageUp));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageUp));
    AppFixture::settle(frame);
    QCOMPARE(where->text(), QStringLiteral("1 / 3  pdf-1.ppm  1500 \u00d7 1000  100%"));
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+-"));
    AppFixture::settle(frame);
    QCOMPARE(where->text(), QStringLiteral("1 / 3  pdf-1.ppm  1500 \u00d7 1000  67%"));
    QCOMPARE(fixtures::accessibleName(where).value(), where->text());

    // A new document shows nothing, and the label goes.
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+N"));
    AppFixture::settle(frame);
    QCOMPARE(where->text(), QString());
}

// The clipboard holds the shown picture at its own size, whatever the zoom.
void TestAppView::copyPutsTheShownPictureOnTheClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared by the tests in this program; without clearing it, an image left
    // from before would spoil the check that nothing was copied.
    clipboard->clear();
    // Position 0 opens the folder with no picture shown, which is the state the first Ctrl+C is
    // tried in.
    auto app = startOn(m_folder->path(), 0);
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    // Nothing shown: nothing copied.
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+C"));
    QVERIFY(clipboard->image().isNull());

    frame->document()->showPosition(2);
    AppFixture::settle(frame);
    // Fit mode is switched on before copying, so a copy taken from the view's scaled drawing
    // rather than from the picture could show up in the size or the pixels.
    fixtures::AppFixture::press(frame, QKeySequence("F"));
    AppFixture::settle(frame);
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+C"));
    const QImage copied = clipboard->image();
    QCOMPARE(copied.size(), QSize(300, 200));
    // PPM stores its samples uncompressed, so each pixel must equal the colour it was written with
    // and no tolerance is needed.
    for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
            if (copied.pixel(x, y) != cardPixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 differs").arg(x).arg(y)));

    // Ctrl+Ins too, for the next picture.
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageDown));
    AppFixture::settle(frame);
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+Ins"));
    const QImage solid = clipboard->image();
    QCOMPARE(solid.size(), QSize(20, 10));
    // The last pixel of the 20 x 10 picture: the corner is x = 19, y = 9.
    QCOMPARE(solid.pixel(19, 9), qRgb(9, 99, 199));
}

// The shown picture's full path, by the key and by the menu.
void TestAppView::copyPathPutsTheShownFileOnTheClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text rather than an empty clipboard, so that both overwriting it and clearing it
    // would be noticed.
    clipboard->setText(QStringLiteral("before"));
    auto app = startOn(m_folder->path(), 0);
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    // Nothing shown: the clipboard keeps what it held.
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+Shift+C"));
    QCOMPARE(clipboard->text(), QStringLiteral("before"));

    frame->document()->showPosition(2);
    AppFixture::settle(frame);
    // Kept as a string of its own, since shownEntry speaks of another file after the next page
    // key.
    const QString shown = frame->document()->shownEntry()->path;
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+Shift+C"));
    QCOMPARE(clipboard->text(), QFileInfo(shown).absoluteFilePath());
    QVERIFY(QFileInfo(clipboard->text()).isAbsolute());

    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageDown));
    AppFixture::settle(frame);
    fixtures::AppFixture::menuAction(frame, ids::ID_COPY_PATH)->trigger();
    QCOMPARE(clipboard->text(),
             QFileInfo(frame->document()->shownEntry()->path).absoluteFilePath());
    // Shows that the picture really changed. Had the page key done nothing, the comparison above
    // would pass with the old path still on the clipboard.
    QVERIFY(clipboard->text() != QFileInfo(shown).absoluteFilePath());
}

// Goes into full screen with F11 and out again with both F11 and Esc, checking that the menu's
// tick follows each time.
void TestAppView::fullScreenAndBack()
{
    auto app = startOn(m_folder->path(), 1);
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QAction* fullScreen = frame->action(ids::ID_VIEW_FULL_SCREEN);
    QVERIFY(!frame->isFullScreen());

    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_F11));
    // The window system may apply a change of window state later, so the state is polled until it
    // holds or the wait times out.
    QVERIFY(QTest::qWaitFor([frame] { return frame->isFullScreen(); }));
    QVERIFY(fullScreen->isChecked());
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_F11));
    QVERIFY(QTest::qWaitFor([frame] { return !frame->isFullScreen(); }));
    QVERIFY(!fullScreen->isChecked());

    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_F11));
    QVERIFY(QTest::qWaitFor([frame] { return frame->isFullScreen(); }));
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Escape));
    QVERIFY(QTest::qWaitFor([frame] { return !frame->isFullScreen(); }));
    QVERIFY(!fullScreen->isChecked());
    // Esc out of full screen does nothing else.
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_Escape));
    // The second Esc comes with the window already back to normal: it must neither close the
    // window nor change the picture.
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->document()->imageIndex(), 1);
}

// Makes two runs: the first changes three settings and saves them, the second must start with them
// and then puts the defaults back.
void TestAppView::zoomAndStripAreRemembered()
{
    {
        // The inner scope destroys the first application before the second is started, as a
        // restart would.
        auto app = startOn(m_folder->path(), 1);
        QVERIFY(app);
        CMainFrame* frame = app->mainFrame();
        QVERIFY(!frame->isThumbnailStripShown());
        fixtures::AppFixture::press(frame, QKeySequence("F"));
        frame->action(ids::ID_VIEW_THUMBNAILS)->trigger();
        QVERIFY(frame->isThumbnailStripShown());
        QVERIFY(frame->action(ids::ID_VIEW_THUMBNAILS)->isChecked());
        fixtures::AppFixture::menuAction(frame, ids::ID_VIEW_SMOOTH_ZOOM)->trigger();
        QVERIFY(frame->view()->smoothZoom());
        frame->close();
        app->saveProfileSettings();
    }
    {
        // Read through a QSettings object of its own, so the stored keys and values are checked
        // and not just what the application remembers.
        QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
        QCOMPARE(settings.value("View/Zoom").toString(), QStringLiteral("fit"));
        QCOMPARE(settings.value("View/ThumbnailStrip").toBool(), true);
        QCOMPARE(settings.value("View/SmoothZoom").toBool(), true);
    }
    // No folder is browsed in this run: zoom mode, strip and smoothing must come back from the
    // settings alone.
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QCOMPARE(frame->view()->zoom().mode(), ZoomModel::Mode::Fit);
    QVERIFY(frame->action(ids::ID_VIEW_FIT)->isChecked());
    QVERIFY(frame->isThumbnailStripShown());
    QVERIFY(frame->thumbnailStrip()->isVisible());
    QVERIFY(frame->view()->smoothZoom());

    // Back to the defaults, and the entries go.
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+0"));
    frame->action(ids::ID_VIEW_THUMBNAILS)->trigger();
    frame->action(ids::ID_VIEW_SMOOTH_ZOOM)->trigger();
    QVERIFY(!frame->view()->smoothZoom());
    QVERIFY(!frame->isThumbnailStripShown());
    frame->close();
    app->saveProfileSettings();
    QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
    // A default is stored as a missing key, not as a written value, so `contains` is the right
    // question here.
    QVERIFY(!settings.contains("View/Zoom"));
    QVERIFY(!settings.contains("View/ThumbnailStrip"));
    QVERIFY(!settings.contains("View/SmoothZoom"));
}

// Browses without touching an option, so saving must leave no View group at all. It relies on init
// having reset the settings.
void TestAppView::defaultsWriteNothing()
{
    auto app = startOn(m_folder->path(), 1);
    QVERIFY(app);
    QCOMPARE(app->mainFrame()->view()->zoom().mode(), ZoomModel::Mode::Natural);
    app->mainFrame()->close();
    app->saveProfileSettings();
    QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
    QVERIFY(!settings.childGroups().contains("View"));
}

// Ten thousand pictures: the strip opens with the few thumbnails it shows
// decoded, the shown one selected, and a click steps the view. Closed, it
// decodes nothing.
void TestAppView::stripOfAThousandsStrongFolder()
{
    QTemporaryDir many;
    QVERIFY(many.isValid());
    // Encoded once, and the same bytes are written to every file; only the number of pictures
    // matters here.
    const QByteArray tiny = solidPpm({6, 4}, qRgb(120, 60, 30));
    constexpr int kPictures = 10000;
    // Numbers are padded to five digits, so 4 becomes pdf-00004.ppm and sorting by name agrees
    // with sorting by number.
    for (int i = 1; i <= kPictures; ++i)
        QVERIFY(
            writeFile(many.filePath(QStringLiteral("pdf-%1.ppm").arg(i, 5, 10, QChar('0'))), tiny));
    auto app = startOn(many.path(), 1);
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    ThumbnailStrip* strip = frame->thumbnailStrip();
    QVERIFY(strip);
    ThumbnailModel* model = strip->model();
    // Closed, the strip takes no part in browsing.
    fixtures::AppFixture::press(frame, QKeySequence(Qt::Key_PageDown));
    AppFixture::settle(frame);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->decodesMade(), 0);

    QAction* toggle = fixtures::AppFixture::menuAction(frame, ids::ID_VIEW_THUMBNAILS);
    QVERIFY(toggle);
    toggle->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(strip));
    QListView* list = strip->listView();
    // Painting makes the list ask the model for its visible cells, and those requests start the
    // decodes. The second paint further down asks again, so that late requests are counted as
    // well.
    list->viewport()->repaint();
    QVERIFY(QTest::qWaitFor([model] { return model->decodesMade() > 0; }, 20000));
    model->waitForDecodes();
    list->viewport()->repaint();
    model->waitForDecodes();
    QCOMPARE(model->rowCount(), kPictures);
    // Only what fits in the strip's width, not the folder.
    const int visible = list->viewport()->width() / list->gridSize().width() + 2;
    // The 2 in `visible` allows for cells cut off at either end, and 2 more are tolerated here.
    // With a viewport 1000 wide and cells of 100, visible is 12 and up to 14 decodes pass.
    QVERIFY2(model->decodesMade() <= visible + 2,
             qPrintable(QStringLiteral("%1 decodes").arg(model->decodesMade())));
    qInfo("%d thumbnails decoded for %d cells in view", model->decodesMade(), visible - 2);
    // The page key pressed while the strip was closed moved to position 2, which is row 1; the
    // strip must pick that up on opening.
    QCOMPARE(list->currentIndex().row(), 1);
    QVERIFY(!model->data(model->index(1), Qt::DecorationRole).value<QImage>().isNull());

    // A click on the fourth thumbnail shows the fourth picture.
    const QRect fourth = list->visualRect(model->index(3));
    // A click outside the viewport would reach no cell, so the test first makes sure that the
    // fourth one is on screen.
    QVERIFY(list->viewport()->rect().contains(fourth.center()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, fourth.center());
    AppFixture::settle(frame);
    QCOMPARE(frame->document()->imageIndex(), 4);
    QVERIFY(frame->view()->statusLine().startsWith(QStringLiteral("4 / 10000  pdf-00004.ppm")));
    QCOMPARE(list->currentIndex().row(), 3);

    // A jump far into the folder scrolls the strip there, and decodes only
    // what it then shows.
    // The click may have scrolled new cells in: their decodes count before.
    model->waitForDecodes();
    // decodesMade only counts upwards, so the decodes caused by the jump are the difference from
    // this value.
    const int before = model->decodesMade();
    frame->document()->showPosition(9000);
    AppFixture::settle(frame);
    list->viewport()->repaint();
    model->waitForDecodes();
    QCOMPARE(list->currentIndex().row(), 8999);
    QVERIFY2(model->decodesMade() - before <= visible + 2,
             qPrintable(QStringLiteral("%1 decodes").arg(model->decodesMade() - before)));
    // The upper limit alone would also hold if the strip had decoded nothing after the jump.
    QVERIFY(model->decodesMade() > before);
}

// Files added to and removed from the browsed folder reach the strip and
// the status bar with no command given; the strip decodes on the view's
// worker, within the same memory budget.
void TestAppView::stripAndStatusFollowTheFolder()
{
    auto app = startOn(m_folder->path(), 3);
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    frame->setThumbnailStripShown(true);
    ThumbnailModel* model = frame->thumbnailStrip()->model();
    QVERIFY(model->worker());
    // Compares pointers: strip and view must use the very same worker, as a second one would bring
    // a budget of its own.
    QCOMPARE(model->worker(), frame->view()->decodes());
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(statusLabel(frame), QStringLiteral("3 / 3  pdf-3.ppm  20 \u00d7 10  100%"));

    QVERIFY(writeFile(m_folder->filePath("pdf-4.ppm"), solidPpm({30, 15}, qRgb(90, 9, 9))));
    // No call tells the application about the new file, so the row count is polled for up to five
    // seconds before the label is read.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 4, 5000);
    AppFixture::settle(frame);
    // The new file sorts last: the shown picture keeps position 3 and only the count grows.
    QCOMPARE(statusLabel(frame), QStringLiteral("3 / 4  pdf-3.ppm  20 \u00d7 10  100%"));
    QCOMPARE(frame->thumbnailStrip()->listView()->currentIndex().row(), 2);

    // This removes the picture being shown. The one after it, pdf-4.ppm, moves up to position 3
    // and is shown in its place.
    QVERIFY(QFile::remove(m_folder->filePath("pdf-3.ppm")));
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, 5000);
    AppFixture::settle(frame);
    QCOMPARE(statusLabel(frame), QStringLiteral("3 / 3  pdf-4.ppm  30 \u00d7 15  100%"));
    QCOMPARE(model->data(model->index(2), Qt::DisplayRole).toString(), QStringLiteral("pdf-4.ppm"));
}

// An earlier run's pictures seen again without extracting: Ctrl+Shift+O,
// then after a restart from the folders browsed lately.
void TestAppView::browseFolderAgain()
{
    // imageFolder is compared with absolute paths throughout, so the expected ones are made
    // absolute as well.
    const QString folder = QFileInfo(m_folder->path()).absoluteFilePath();
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(writeFile(QDir(other.path()).filePath("pdf-9.ppm"), solidPpm({4, 4}, qRgb(1, 2, 3))));
    // A folder without pictures that is browsed in the first run and deleted before the second.
    QTemporaryDir gone;
    QVERIFY(gone.isValid());
    {
        // Answers the folder prompts in the order pushed and records their titles and starting
        // folders. Declared before the application, so it outlives it.
        fixtures::PromptScript script;
        script.folderAnswers.push_back(gone.path());
        script.folderAnswers.push_back(folder + "/missing");
        script.folderAnswers.push_back(other.path());
        script.folderAnswers.push_back(folder);
        auto app = fixtures::AppFixture::startActive();
        QVERIFY(app);
        CMainFrame* frame = app->mainFrame();
        auto* where = frame->messageBar()->findChild<QLabel*>(QStringLiteral("statusLinePane"));
        QVERIFY(where);
        // One prompt for each answer: the empty folder, a path that does not exist, `other`, and
        // the test's own folder last.
        for (int i = 0; i < 4; ++i) {
            fixtures::AppFixture::press(frame, QKeySequence("Ctrl+Shift+O"));
            AppFixture::settle(frame);
            if (i == 1) {
                // A typed path that is no folder is told, and the browse stays.
                QCOMPARE(frame->messageBar()->messageText(),
                         QString::fromUtf8("不是文件夹：%1/missing").arg(folder));
                QCOMPARE(frame->document()->imageFolder(),
                         QFileInfo(gone.path()).absoluteFilePath());
            }
        }
        QCOMPARE(script.folderTitles, QStringList(4, QString::fromUtf8("浏览文件夹")));
        // The prompt starts at the folder browsed last.
        QCOMPARE(script.folderStarts.value(0), QString());
        // The fourth prompt starts in `other`, which the third answer opened.
        QCOMPARE(script.folderStarts.value(3), QFileInfo(other.path()).absoluteFilePath());
        QCOMPARE(frame->document()->imageFolder(), folder);
        QCOMPARE(where->text(), QStringLiteral("1 / 3  pdf-1.ppm  1500 \u00d7 1000  100%"));
        frame->close();
        app->saveProfileSettings();
    }
    // Done only after the first run has saved, so that its history can still name a folder the
    // second run will not find.
    QVERIFY(gone.remove());

    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    // Start-up still shows nothing.
    QCOMPARE(frame->document()->imageFolder(), QString());
    auto* recent = frame->findChild<QMenu*>(QStringLiteral("recentFolders"));
    QVERIFY(recent);
    // The signal is sent by hand so that the menu fills its list without being opened on screen.
    emit recent->aboutToShow();
    // Newest first; a folder that is gone is not offered.
    QStringList texts;
    for (const QAction* item : recent->actions())
        texts << item->text();
    // `folder` was browsed last and comes first, then `other`. The missing path was never opened
    // and `gone` has been deleted, so neither appears.
    QCOMPARE(texts,
             (QStringList{"&1 " + folder, "&2 " + QFileInfo(other.path()).absoluteFilePath()}));
    // The second entry is `other`; choosing it must open that folder at its first picture.
    recent->actions().at(1)->trigger();
    AppFixture::settle(frame);
    QCOMPARE(frame->document()->imageFolder(), QFileInfo(other.path()).absoluteFilePath());
    QCOMPARE(frame->document()->imageIndex(), 1);
}

// Supplies a main function that creates the QApplication these widgets need. The moc include after
// it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAppView)
#include "test_app_view.moc"
