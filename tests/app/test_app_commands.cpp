/*
 * Sends commands from the toolbar, the menus and the keyboard and checks what they leave behind:
 * the document's index and folder, the caption, the window's visibility and the prompts asked for.
 * A PromptScript records the dialogs, file prompts and messages. Two signals split the path of a
 * command: triggered on the action tells that the input arrived, commandHandled on the frame that
 * a handler was reached. The last test builds its rows from CommandTable, so a command added there
 * is tested without a change here, while the other tests list their rows by hand.
 */
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "browsing/COrvaneDoc.h"
#include "res/ResourceIds.h"
#include "support/AppFixture.h"
#include "support/PromptScript.h"
#include "uikit/DesktopServices.h"
#include "uikit/ModalPrompts.h"

#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>
#include <new>
#include <stdexcept>

namespace {
// Looks through the actions added to the frame itself and returns the first that has the keys, or
// null. It asks shortcuts() because an action can have several key sequences and shortcut() gives
// just the primary one.
QAction* acceleratorFor(CMainFrame* frame, const QKeySequence& keys)
{
    for (QAction* action : frame->actions()) {
        if (action->shortcuts().contains(keys))
            return action;
    }
    return nullptr;
}
} // namespace

// How the main window routes commands from its toolbar, menus and keys.
class TestAppCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void commandsReachTheirHandlers_data();
    void commandsReachTheirHandlers();
    void unroutedAcceleratorsDoNothing_data();
    void unroutedAcceleratorsDoNothing();
    void exceptionFromHandlerIsReported_data();
    void exceptionFromHandlerIsReported();
    void everyWayToACommandReachesItsHandler_data();
    void everyWayToACommandReachesItsHandler();

private:
    fixtures::AppFixture m_fixture;
    std::unique_ptr<QTemporaryDir> m_files;
};

void TestAppCommands::init()
{
    m_fixture.resetSettings();
    // Replacing the old QTemporaryDir deletes its folder and contents, so a row starts with an
    // empty folder. If the check below fails, QtTest skips the test function.
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
}

void TestAppCommands::commandsReachTheirHandlers_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("source"); // toolbar, menu or the keys to press
    QTest::newRow("extract, toolbar") << int(ids::ID_EXTRACT_IMAGES) << "toolbar";
    QTest::newRow("extract, menu") << int(ids::ID_EXTRACT_IMAGES_MENU) << "menu";
    QTest::newRow("next, toolbar") << int(ids::ID_NEXT_IMAGE) << "toolbar";
    QTest::newRow("previous, toolbar") << int(ids::ID_PREV_IMAGE) << "toolbar";
    QTest::newRow("about, toolbar") << int(ids::ID_APP_ABOUT) << "toolbar";
    QTest::newRow("about, menu") << int(ids::ID_APP_ABOUT) << "menu";
    QTest::newRow("new, Ctrl+N") << int(ids::ID_FILE_NEW) << "Ctrl+N";
    QTest::newRow("open, Ctrl+O") << int(ids::ID_FILE_OPEN) << "Ctrl+O";
    QTest::newRow("save, Ctrl+S") << int(ids::ID_FILE_SAVE) << "Ctrl+S";
    QTest::newRow("exit, menu") << int(ids::ID_APP_EXIT) << "menu";
}

void TestAppCommands::commandsReachTheirHandlers()
{
    QFETCH(int, id);
    QFETCH(QString, source);
    // Declared before the application, so it is in place during the start and, as locals are
    // destroyed in reverse order, outlives the window.
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    COrvaneDoc* document = frame->document();
    // Starting at 2 keeps the outcomes apart: next gives 3, previous 1, New 0, and the other
    // commands leave 2.
    document->browse(m_files->path(), 2);

    // trigger() does nothing on a disabled action, so these rows also need the command to be
    // enabled.
    if (source == "toolbar") {
        QVERIFY(fixtures::AppFixture::toolbarAction(frame, id));
        fixtures::AppFixture::toolbarAction(frame, id)->trigger();
    } else if (source == "menu") {
        QVERIFY(fixtures::AppFixture::menuAction(frame, id));
        fixtures::AppFixture::menuAction(frame, id)->trigger();
    } else {
        fixtures::AppFixture::press(frame, QKeySequence(source));
    }

    const int expectedIndex = id == ids::ID_NEXT_IMAGE   ? 3
                              : id == ids::ID_PREV_IMAGE ? 1
                              : id == ids::ID_FILE_NEW   ? 0
                                                         : 2;
    QCOMPARE(document->imageIndex(), expectedIndex);
    // The folder stays in each row, even for New, which resets the index alone.
    QCOMPARE(document->imageFolder(), m_files->path());
    // The counts are compared with 0 as well as 1, so a command that runs another one's handler
    // fails here too.
    QCOMPARE(script.dialogsRun, id == ids::ID_APP_ABOUT ? 1 : 0);
    QCOMPARE(script.saveFileRequests.size(), id == ids::ID_FILE_SAVE ? 1 : 0);
    const bool extracts = id == ids::ID_EXTRACT_IMAGES || id == ids::ID_EXTRACT_IMAGES_MENU;
    // || binds tighter than ?:, so this reads (extracts || open) ? 1 : 0. Both kinds ask for a
    // file to open, and the filter tells them apart below.
    QCOMPARE(script.openFileRequests.size(), extracts || id == ids::ID_FILE_OPEN ? 1 : 0);
    if (extracts)
        QVERIFY(script.openFileRequests[0].filter.contains("*.pdf"));
    if (id == ids::ID_FILE_OPEN)
        QCOMPARE(script.openFileRequests[0].filter, QStringLiteral("All Files (*.*)"));
    // No answers are queued in the script, so Open and Save are expected to leave the caption as
    // it was at the start.
    QCOMPARE(frame->windowTitle(), id == ids::ID_FILE_NEW ? QStringLiteral("Untitled - Orvane")
                                                          : fixtures::AppFixture::startCaption());
    QCOMPARE(frame->isVisible(), id != ids::ID_APP_EXIT);
}

void TestAppCommands::unroutedAcceleratorsDoNothing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("id");
    QTest::newRow("Ctrl+Z") << "Ctrl+Z" << int(ids::ID_EDIT_UNDO);
    QTest::newRow("Alt+Backspace") << "Alt+Backspace" << int(ids::ID_EDIT_UNDO);
    QTest::newRow("Ctrl+X") << "Ctrl+X" << int(ids::ID_EDIT_CUT);
    QTest::newRow("Shift+Delete") << "Shift+Del" << int(ids::ID_EDIT_CUT);
    QTest::newRow("Ctrl+V") << "Ctrl+V" << int(ids::ID_EDIT_PASTE);
    QTest::newRow("Shift+Insert") << "Shift+Ins" << int(ids::ID_EDIT_PASTE);
    QTest::newRow("F6") << "F6" << int(ids::ID_NEXT_PANE);
    QTest::newRow("Shift+F6") << "Shift+F6" << int(ids::ID_PREV_PANE);
}

void TestAppCommands::unroutedAcceleratorsDoNothing()
{
    QFETCH(QString, keys);
    QFETCH(int, id);
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    // A position other than 0 makes an unwanted reset or step visible in the index check below.
    frame->document()->showPosition(2);
    QAction* accelerator = acceleratorFor(frame, QKeySequence(keys));
    QVERIFY(accelerator);
    QSignalSpy triggered(accelerator, &QAction::triggered);

    fixtures::AppFixture::press(frame, QKeySequence(keys));

    // Shows that the key did reach its action. Without this, a key press that got lost would pass
    // the test as well.
    QCOMPARE(triggered.size(), 1);
    // The key press gives no result to look at, so the id is also routed directly. The checks that
    // follow therefore cover both attempts.
    QVERIFY(!frame->routeCommand(id));
    QCOMPARE(frame->document()->imageIndex(), 2);
    QCOMPARE(frame->windowTitle(), fixtures::AppFixture::startCaption());
    QVERIFY(frame->isVisible());
    QCOMPARE(script.dialogsRun, 0);
    QVERIFY(script.openFileRequests.isEmpty());
    QVERIFY(script.saveFileRequests.isEmpty());
    QVERIFY(script.messages.isEmpty());
}

void TestAppCommands::exceptionFromHandlerIsReported_data()
{
    QTest::addColumn<bool>("outOfMemory");
    QTest::addColumn<QString>("text");
    QTest::newRow("out of memory") << true << "Out of memory.";
    QTest::newRow("other failure") << false << "Command failed.";
}

void TestAppCommands::exceptionFromHandlerIsReported()
{
    QFETCH(bool, outOfMemory);
    QFETCH(QString, text);
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    // The About box fails while it is shown, inside the application's handler.
    script.dialogActions.push_back([outOfMemory](QDialog&) {
        // Both types derive from std::exception, so the rows check that running out of memory gets
        // its own message and does not fall under the general one.
        if (outOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("handler failed");
    });

    // The exception must not come out of this call, and the command still counts as routed
    // although its handler failed.
    QVERIFY(frame->routeCommand(ids::ID_APP_ABOUT));
    QCOMPARE(script.dialogsRun, 1);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, text);
    QCOMPARE(script.messages[0].caption, fixtures::AppFixture::appName());
    QVERIFY(frame->isVisible());
}

// Every way the table gives a command (its menu item, its toolbar button,
// each of its keys) goes through the widgets the user would use and ends in
// the command's handler, or in nothing for a command without one.
void TestAppCommands::everyWayToACommandReachesItsHandler_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("way"); // "menu", "toolbar" or the keys
    // One row per way: a command with a menu text, a toolbar image and two shortcuts gives four.
    for (const CommandTable::Command& command : CommandTable::commands()) {
        if (command.menuText)
            QTest::addRow("%d, menu", command.id) << command.id << "menu";
        if (command.toolbarImage != CommandTable::Command::kNoImage)
            QTest::addRow("%d, toolbar", command.id) << command.id << "toolbar";
        for (const QKeySequence& keys : command.shortcuts()) {
            // PortableText keeps the key names untranslated, so the row names do not change with
            // the language.
            const QString text = keys.toString(QKeySequence::PortableText);
            QTest::addRow("%d, %s", command.id, qPrintable(text)) << command.id << text;
        }
    }
}

void TestAppCommands::everyWayToACommandReachesItsHandler()
{
    QFETCH(int, id);
    QFETCH(QString, way);
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QAction* action = frame->action(id);
    QVERIFY(action);
    QSignalSpy triggered(action, &QAction::triggered);
    QSignalSpy handled(frame, &CMainFrame::commandHandled);
    // A command that waits for something gets it first: the image folder
    // command a folder, which goes to an opener that only records it.
    struct OpenerGuard
    {
        // The opener is set for the whole process and refers to the local list below. A destructor
        // takes it back also when a failed check returns early.
        ~OpenerGuard() { DesktopServices::setUrlOpener({}); }
    } guard;
    QList<QUrl> opened;
    DesktopServices::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // A command with a condition must start disabled, which shows that the condition is at work.
    // Browsing with the current index changes the folder alone, and the refresh applies the new
    // state before the input is sent.
    if (CommandTable::find(id)->enabledWhen) {
        QVERIFY(!action->isEnabled());
        frame->document()->browse(QDir::tempPath(), frame->document()->imageIndex());
        frame->refreshCommandStates();
        QVERIFY(action->isEnabled());
    }

    if (way == "menu") {
        QMenu* menu = fixtures::AppFixture::popupHolding(frame, action);
        QVERIFY(menu);
        menu->popup(frame->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Return triggers the menu's current item, so the item is made current first, in a popup
        // that is already on screen.
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    } else if (way == "toolbar") {
        QWidget* button = frame->toolBar()->widgetForAction(action);
        QVERIFY(button);
        // Without a position the click goes to the centre of the button.
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        fixtures::AppFixture::press(frame, QKeySequence(way));
    }

    // Holds for a command without a handler too: its action fires once, and commandHandled below
    // stays at 0.
    QCOMPARE(triggered.size(), 1);
    const bool hasHandler = CommandTable::find(id)->isHandled();
    QCOMPARE(handled.size(), hasHandler ? 1 : 0);
    if (hasHandler)
        QCOMPARE(handled[0][0].toInt(), id);
    QCOMPARE(opened.size(), id == ids::ID_OPEN_IMAGE_FOLDER ? 1 : 0);
}

QTEST_MAIN(TestAppCommands)
#include "test_app_commands.moc"
