/*
 * Starts the application and checks what its two bars show. The message pane is driven by enter
 * and leave events sent to a toolbar button and by the active item of a popup menu, the lock key
 * panes by setLockKeys, and the toolbar is compared with a table of expected buttons. Each test
 * function holds the application in a local variable, so it is gone when the function returns,
 * also when a failed check returns early. A function with a _data twin runs once per row of it.
 */
#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "support/AppFixture.h"
#include "support/WidgetProbes.h"
#include "uikit/StatusBar.h"

#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// The toolbar and the status bar: buttons, icons and the pane texts.
Q_DECLARE_METATYPE(LockKeyState)

class TestAppBars : public QObject
{
    Q_OBJECT
private slots:
    // QtTest finds this slot by its name and runs it before each test function and each data row,
    // so that settings left by one start do not reach the next.
    void init();

    void statusPaneFollowsToolbarButtons_data();
    void statusPaneFollowsToolbarButtons();
    void statusPaneFollowsMenuItems();
    void lockKeyPanesShowOnlyWhileOn_data();
    void lockKeyPanesShowOnlyWhileOn();
    void toolbarButtonsAndIcon();

private:
    fixtures::AppFixture m_fixture;
};

void TestAppBars::init()
{
    m_fixture.resetSettings();
}

void TestAppBars::statusPaneFollowsToolbarButtons_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    // A row's values must match the declared columns in order and type, hence the cast to int.
    // String literals are stored as a QString decoded from UTF-8.
    QTest::newRow("extract") << int(ids::ID_EXTRACT_IMAGES) << "从Pdf文件提取图片";
    QTest::newRow("previous") << int(ids::ID_PREV_IMAGE) << "上一pdf图片";
    QTest::newRow("next") << int(ids::ID_NEXT_IMAGE) << "下一pdf图片";
    QTest::newRow("about") << int(ids::ID_APP_ABOUT) << "显示程序信息、版本号和版权";
}

void TestAppBars::statusPaneFollowsToolbarButtons()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    StatusBar* bar = frame->messageBar();
    // Checked before the hover, so that the same text after the leave is known to be a return to
    // the idle state.
    QCOMPARE(bar->messageText(), QStringLiteral("就绪"));

    // The events must go to the widget that the toolbar made for the action, as the action itself
    // gets no mouse events.
    QWidget* button =
        frame->toolBar()->widgetForAction(fixtures::AppFixture::toolbarAction(frame, id));
    QVERIFY(button);
    // The three points are relative to the widget, to its window and to the screen. sendEvent
    // delivers at once, so the pane can be read on the next line and the real pointer need not
    // move.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    QCOMPARE(bar->messageText(), text);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QCOMPARE(bar->messageText(), QStringLiteral("就绪"));

    // A floating toolbar is a window of its own; its buttons still talk to
    // the main window's status bar.
    frame->toolBar()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Turning the toolbar into a window also hides it. The button still gets events sent to it
    // directly, and the enter event can be sent again because sendEvent does not take ownership.
    QVERIFY(frame->toolBar()->isWindow());
    QApplication::sendEvent(button, &enter);
    QCOMPARE(bar->messageText(), text);
}

void TestAppBars::statusPaneFollowsMenuItems()
{
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    StatusBar* bar = frame->messageBar();
    QAction* extract = fixtures::AppFixture::menuAction(frame, ids::ID_EXTRACT_IMAGES_MENU);
    QAction* exit = fixtures::AppFixture::menuAction(frame, ids::ID_APP_EXIT);
    QMenu* menu = fixtures::AppFixture::popupHolding(frame, extract);
    QVERIFY(menu);

    // popup() returns at once, unlike exec(), which would block here until the menu closed.
    menu->popup(frame->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(exit);
    QCOMPARE(bar->messageText(), QStringLiteral("退出应用程序；提示保存文档"));
    menu->setActiveAction(extract);
    // This item is expected to blank the pane, although the toolbar's ID_EXTRACT_IMAGES button has
    // a text. Exit goes first so that there is a text to be replaced.
    QCOMPARE(bar->messageText(), QString());
    menu->hide();
    QCOMPARE(bar->messageText(), QStringLiteral("就绪"));
}

void TestAppBars::lockKeyPanesShowOnlyWhileOn_data()
{
    QTest::addColumn<LockKeyState>("before");
    QTest::addColumn<LockKeyState>("after");
    // The flags are Caps, Num and Scroll in that order: {true, false, true} shows CAP and SCRL.
    // This row flips the three of them at once.
    QTest::newRow("Caps and Scroll on, then only Num")
        << LockKeyState{true, false, true} << LockKeyState{false, true, false};
    QTest::newRow("all on, then all off")
        << LockKeyState{true, true, true} << LockKeyState{false, false, false};
    QTest::newRow("all off, then Caps on")
        << LockKeyState{false, false, false} << LockKeyState{true, false, false};
}

// What the panes show and what a screen reader hears of them, before and
// after a lock key changes.
void TestAppBars::lockKeyPanesShowOnlyWhileOn()
{
    QFETCH(LockKeyState, before);
    QFETCH(LockKeyState, after);
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    StatusBar* bar = app->mainFrame()->messageBar();
    struct Pane
    {
        const char* objectName;
        const char* text;
        // A pointer to member lets one loop serve the three panes: for capsLockPane,
        // state.*pane.on reads state.capsLock.
        bool LockKeyState::*on;
    };
    const Pane panes[] = {
        {"capsLockPane", "CAP", &LockKeyState::capsLock},
        {"numLockPane", "NUM", &LockKeyState::numLock},
        {"scrollLockPane", "SCRL", &LockKeyState::scrollLock},
    };
    // A failed QVERIFY or QCOMPARE returns from the lambda alone. The failure is recorded, and the
    // test function goes on after the call.
    const auto check = [&](const LockKeyState& state) {
        for (const Pane& pane : panes) {
            auto* label = bar->findChild<QLabel*>(QString::fromLatin1(pane.objectName));
            QVERIFY(label);
            const QString expected = state.*pane.on ? QString::fromLatin1(pane.text) : QString();
            QCOMPARE(label->text(), expected);
            // A missing name is a failure, while an empty one is right for a pane that is off, so
            // the optional is checked before its value.
            const std::optional<QString> name = fixtures::accessibleName(label);
            QVERIFY(name);
            QCOMPARE(*name, expected);
        }
        QCOMPARE(bar->capsPaneText(), state.capsLock ? QStringLiteral("CAP") : QString());
        QCOMPARE(bar->numPaneText(), state.numLock ? QStringLiteral("NUM") : QString());
        QCOMPARE(bar->scrollPaneText(), state.scrollLock ? QStringLiteral("SCRL") : QString());
    };

    bar->setLockKeys(before);
    check(before);
    bar->setLockKeys(after);
    check(after);
}

void TestAppBars::toolbarButtonsAndIcon()
{
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QToolBar* toolbar = frame->toolBar();
    QVERIFY(toolbar->isMovable());
    QVERIFY(toolbar->isFloatable());
    QCOMPARE(toolbar->allowedAreas(), Qt::AllToolBarAreas);
    QCOMPARE(frame->toolBarArea(toolbar), Qt::TopToolBarArea);
    QCOMPARE(toolbar->iconSize(), QSize(29, 29));

    const QImage bitmap(":/res/toolbar.bmp");
    // 116 is 4 * 29: the icon width checked above times the four buttons listed below.
    QCOMPARE(bitmap.size(), QSize(116, 29));
    // colorCount() is 0 for an image without a colour table, so the lower bound demands a palette.
    QVERIFY(bitmap.colorCount() > 0 && bitmap.colorCount() <= 16);

    struct Expected
    {
        int id;
        const char* toolTip;
        const char* accessibleName;
    };
    const Expected buttons[] = {
        {ids::ID_EXTRACT_IMAGES, "提取图片", "提取图片"},
        {ids::ID_PREV_IMAGE, "上一张", "上一张"},
        {ids::ID_NEXT_IMAGE, "下一张", "下一张"},
        {ids::ID_APP_ABOUT, "关于", "关于"},
    };
    QList<QAction*> order;
    // Separators are actions of the toolbar too and would shift the positions compared below.
    for (QAction* action : toolbar->actions()) {
        if (!action->isSeparator())
            order << action;
    }
    QCOMPARE(order.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Expected& expected = buttons[i];
        QAction* action = fixtures::AppFixture::toolbarAction(frame, expected.id);
        // Compares pointers, so the button must be the very action found by id, at this position.
        QCOMPARE(order[i], action);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(36, 36));
        QVERIFY(button->autoRaise());
        QVERIFY(!action->icon().isNull());
        QCOMPARE(button->toolTip(), QString::fromUtf8(expected.toolTip));
        const std::optional<QString> name = fixtures::accessibleName(button);
        QVERIFY(name);
        QCOMPARE(*name, QString::fromUtf8(expected.accessibleName));
    }

    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (const QSize& size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)})
        QVERIFY2(sizes.contains(size), qPrintable(QString::number(size.width())));
}

QTEST_MAIN(TestAppBars)
#include "test_app_bars.moc"
