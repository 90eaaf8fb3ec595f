/*
 * Drives the whole application shell as a user would, with key presses, toolbar and menu actions,
 * and checks captions, document state, status texts, files and settings. Most tests start an
 * application through ShellFixture, take its main frame, make it the active window when keys are
 * to be pressed, and then act. A ModalPrompts::Script on the stack supplies answers and records
 * each prompt, so that no dialog blocks the run. It is not handed to anyone, and it has to be
 * alive before the first prompt can come up, which may be during start-up. Settings and the
 * scratch folder are renewed before each row.
 */
#include "ShellTestSupport.h"
#include "app/CMainFrame.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "platform/ModalPrompts.h"
#include "platform/RecentFileList.h"
#include "platform/StatusBar.h"
#include "res/ResourceIds.h"
#include "res/UiText.h"

#include <QAccessible>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <new>
#include <stdexcept>

namespace {
// The caption a fresh start shows. It stays until a document is created, opened or saved, so other
// tests use it as proof that none of this happened.
const QString kStartCaption = QStringLiteral("Pdf图片提取");

// A file that cannot be opened yields a marker instead of an empty array, so it is not confused
// with an empty file and the failed comparison names the cause.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces earlier contents, and reports success only when the whole array was accepted. The file
// is closed on return, so the application can open it at once.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Shortcuts are delivered to the active window, and activation is asynchronous, so a test that
// presses keys waits here first. False means the window did not become active in time.
bool activate(CMainFrame* frame)
{
    frame->activateWindow();
    return QTest::qWaitForWindowActive(frame);
}

// Presses the keys as the user would; the frame must be the active window.
void press(CMainFrame* frame, const QKeySequence& keys)
{
    QTest::keySequence(frame, keys);
}

// Searches the full shortcut list of each action, since one action may hold several key sequences.
// Returns null when no accelerator has the keys, which the caller has to check.
QAction* acceleratorFor(CMainFrame* frame, const QKeySequence& keys)
{
    for (QAction* action : frame->accelerators()) {
        if (action->shortcuts().contains(keys))
            return action;
    }
    return nullptr;
}

// A command target that fails the way a handler can.
class ThrowingTarget : public CommandTarget
{
public:
    explicit ThrowingTarget(bool outOfMemory) : m_outOfMemory(outOfMemory) {}
    // Ignores the command id and leaves by exception on every call, so no return value is ever
    // produced.
    bool OnCommand(int) override
    {
        if (m_outOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("handler failed");
    }

private:
    bool m_outOfMemory;
};
} // namespace

class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void commandLine_data();
    void commandLine();
    void captionSequence();
    void startupShowsNoScrollBars();
    void startupFailsForUnreadableFile_data();
    void startupFailsForUnreadableFile();
    void saveLeavesAFileWithContentsUntouched_data();
    void saveLeavesAFileWithContentsUntouched();
    void commandsReachTheirHandlers_data();
    void commandsReachTheirHandlers();
    void unroutedAcceleratorsDoNothing_data();
    void unroutedAcceleratorsDoNothing();
    void statusPaneFollowsToolbarButtons_data();
    void statusPaneFollowsToolbarButtons();
    void statusPaneFollowsMenuItems();
    void lockKeyPanesShowOnlyWhileOn();
    void toolbarButtonsAndIcon();
    void settingsReadAtStartAndWrittenAtExit_data();
    void settingsReadAtStartAndWrittenAtExit();
    void closingAsksNothing_data();
    void closingAsksNothing();
    void exceptionFromHandlerIsReported_data();
    void exceptionFromHandlerIsReported();

private:
    ShellFixture m_fixture;
    // Holds the scratch folder of the current row; replacing it in init() deletes the previous
    // folder with its files.
    std::unique_ptr<QTemporaryDir> m_files;
};

// Qt Test runs this before every data row, so a recent file list or a saved document from one row
// cannot influence the next.
void TestShell::init()
{
    m_fixture.resetSettings();
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
}

void TestShell::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fileName");
    using Kind = ShellCommand::Kind;
    QTest::newRow("nothing") << QStringList{} << int(Kind::FileNew) << QString();
    QTest::newRow("one path") << QStringList{"a b.pdf"} << int(Kind::FileOpen) << "a b.pdf";
    QTest::newRow("help") << QStringList{"--help"} << int(Kind::Help) << QString();
    QTest::newRow("version") << QStringList{"--version"} << int(Kind::Version) << QString();
    // More than one path and an unknown switch are both errors, and in both cases the file name
    // has to stay empty.
    QTest::newRow("two paths") << QStringList{"a", "b"} << int(Kind::Error) << QString();
    QTest::newRow("unknown switch") << QStringList{"--dde"} << int(Kind::Error) << QString();
}

void TestShell::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QString, fileName);
    // The parser expects the program name as the first entry, as in a process's own argument list,
    // so the test puts one in front.
    const ShellCommand command = ShellCommand::parse(QStringList{"orvane"} + arguments);
    QCOMPARE(int(command.kind), kind);
    QCOMPARE(command.fileName, fileName);
    if (command.kind == ShellCommand::Kind::Version)
        QCOMPARE(command.text, QStringLiteral("Orvane 1.5\n"));
    if (command.kind == ShellCommand::Kind::Help)
        QVERIFY(command.text.contains("--version"));
}

// The start-up document's initial update comes before the window has its
// size; the bars must still fit the client area it is shown with.
void TestShell::startupShowsNoScrollBars()
{
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QVERIFY(activate(frame));
    COrvaneView* view = frame->view();
    // Guards the two checks below: a view with a total size of 100 x 100 rightly shows bars when
    // its client area is smaller, so the test would prove nothing in a tiny window.
    QVERIFY(view->viewport()->width() > 100 && view->viewport()->height() > 100);
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QVERIFY(!view->verticalScrollBar()->isVisible());
}

void TestShell::captionSequence()
{
    const QString opened = m_files->filePath("report.pdf");
    QVERIFY(writeFile(opened, "%PDF-1.4"));
    const QString saved = m_files->filePath("kept.orv");

    // One answer is queued for each kind of file prompt. The steps below walk one frame through
    // start, new, open, new and save, and each caption depends on the step before it.
    ModalPrompts::Script script;
    script.openFileAnswers = {opened};
    script.saveFileAnswers = {saved};
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QVERIFY(activate(frame));
    QCOMPARE(frame->windowTitle(), kStartCaption);

    press(frame, QKeySequence("Ctrl+N"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled - Orvane"));

    press(frame, QKeySequence("Ctrl+O"));
    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(script.openFileRequests[0].title, QStringLiteral("Open"));
    QCOMPARE(script.openFileRequests[0].filter, QStringLiteral("All Files (*.*)"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("report.pdf - Orvane"));
    // Opening must leave the file on disk as it was.
    QCOMPARE(readAll(opened), QByteArray("%PDF-1.4"));

    press(frame, QKeySequence("Ctrl+N"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled - Orvane"));

    // The new document has no path yet, so Ctrl+S has to ask for one and offers "Untitled" as the
    // name.
    press(frame, QKeySequence("Ctrl+S"));
    QCOMPARE(script.saveFileRequests.size(), 1);
    QCOMPARE(script.saveFileRequests[0].title, QStringLiteral("Save As"));
    QCOMPARE(script.saveFileRequests[0].initialName, QStringLiteral("Untitled"));
    QCOMPARE(script.saveFileRequests[0].filter, QStringLiteral("All Files (*.*)"));
    QVERIFY(QFile::exists(saved));
    // Saving a document without a path creates an empty file; the document writes no contents of
    // its own.
    QCOMPARE(QFileInfo(saved).size(), 0);
    QCOMPARE(frame->windowTitle(), QStringLiteral("kept.orv - Orvane"));
    QVERIFY(script.messages.isEmpty());
}

void TestShell::startupFailsForUnreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.pdf";
    // filePath(".") is the scratch folder itself: a path that exists but cannot be opened as a
    // document.
    QTest::newRow("folder") << ".";
}

void TestShell::startupFailsForUnreadableFile()
{
    QFETCH(QString, name);
    ModalPrompts::Script script;
    // A failed open makes start() return null, so there is no frame to inspect; the one message in
    // the script is the only trace.
    auto app = ShellFixture::start({m_files->filePath(name)});
    QVERIFY(!app);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, QStringLiteral("Failed to open document."));
    QCOMPARE(script.messages[0].caption, ShellFixture::appName());
}

void TestShell::saveLeavesAFileWithContentsUntouched_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("named on the command line") << "command line";
    QTest::newRow("opened with Ctrl+O") << "open";
    QTest::newRow("saved once before") << "save";
}

// Each row gives the document a path in a different way, then saves again. An existing path must
// neither prompt nor overwrite, although the first save of an unnamed document writes an empty
// file.
void TestShell::saveLeavesAFileWithContentsUntouched()
{
    QFETCH(QString, how);
    const QString path = m_files->filePath("mine.pdf");
    const QByteArray contents("%PDF-1.7 the user's own bytes");
    QVERIFY(writeFile(path, contents));

    ModalPrompts::Script script;
    auto app = ShellFixture::start(how == "command line" ? QStringList{path} : QStringList{});
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QVERIFY(activate(frame));
    if (how == "open") {
        script.openFileAnswers = {path};
        press(frame, QKeySequence("Ctrl+O"));
    } else if (how == "save") {
        // The first save writes the empty file; the user then fills it.
        QVERIFY(QFile::remove(path));
        // The file was removed first, so this save creates it and the size of 0 comes from the
        // save, not from earlier contents.
        script.saveFileAnswers = {path};
        press(frame, QKeySequence("Ctrl+S"));
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(writeFile(path, contents));
    }
    // The "save" row has already used one prompt and the others none, so the check below compares
    // with this count instead of 0.
    const int promptsBefore = script.saveFileRequests.size();
    // Confirms that the document really took the path; otherwise the second save could pass or
    // fail for another reason.
    QCOMPARE(app->mainFrame()->document()->pathName(), QFileInfo(path).absoluteFilePath());

    press(frame, QKeySequence("Ctrl+S"));
    QCOMPARE(script.saveFileRequests.size(), promptsBefore);
    QCOMPARE(readAll(path), contents);
    QVERIFY(script.messages.isEmpty());
}

void TestShell::commandsReachTheirHandlers_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("source"); // toolbar, menu or the keys to press
    // Extraction has one id for the toolbar and another for the menu, and both have to reach the
    // same handler.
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

void TestShell::commandsReachTheirHandlers()
{
    QFETCH(int, id);
    QFETCH(QString, source);
    // No answers are queued. The extract and open rows therefore only record their file prompt,
    // and the document has to stay as it was.
    ModalPrompts::Script script;
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QVERIFY(activate(frame));
    COrvaneDoc* document = frame->document();
    document->m_strImageFolder = m_files->path();
    // Starting from 2 gives each outcome its own number: next makes 3, previous 1, new 0, and a
    // command that leaves the index alone keeps 2.
    document->m_nImageIndex = 2;

    if (source == "toolbar") {
        QVERIFY(frame->toolbarAction(id));
        frame->toolbarAction(id)->trigger();
    } else if (source == "menu") {
        QVERIFY(frame->menuAction(id));
        frame->menuAction(id)->trigger();
    } else {
        press(frame, QKeySequence(source));
    }

    const int expectedIndex = id == ids::ID_NEXT_IMAGE   ? 3
                              : id == ids::ID_PREV_IMAGE ? 1
                              : id == ids::ID_FILE_NEW   ? 0
                                                         : 2;
    QCOMPARE(document->m_nImageIndex, expectedIndex);
    // The folder survives every command, Ctrl+N included, which resets only the index.
    QCOMPARE(document->m_strImageFolder, m_files->path());
    QCOMPARE(script.dialogsRun, id == ids::ID_APP_ABOUT ? 1 : 0);
    QCOMPARE(script.saveFileRequests.size(), id == ids::ID_FILE_SAVE ? 1 : 0);
    const bool extracts = id == ids::ID_EXTRACT_IMAGES || id == ids::ID_EXTRACT_IMAGES_MENU;
    // The conditional operator binds more loosely than ||, so this reads as (extracts or open) ? 1
    // : 0.
    QCOMPARE(script.openFileRequests.size(), extracts || id == ids::ID_FILE_OPEN ? 1 : 0);
    if (extracts)
        QVERIFY(script.openFileRequests[0].filter.contains("*.pdf"));
    if (id == ids::ID_FILE_OPEN)
        QCOMPARE(script.openFileRequests[0].filter, QStringLiteral("All Files (*.*)"));
    // Only Ctrl+N changes the caption. Open and save were asked for a name but got no answer, so
    // the start caption remains.
    QCOMPARE(frame->windowTitle(),
             id == ids::ID_FILE_NEW ? QStringLiteral("Untitled - Orvane") : kStartCaption);
    QCOMPARE(frame->isVisible(), id != ids::ID_APP_EXIT);
}

void TestShell::unroutedAcceleratorsDoNothing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("id");
    QTest::newRow("Ctrl+Z") << "Ctrl+Z" << int(ids::ID_EDIT_UNDO);
    QTest::newRow("Alt+Backspace") << "Alt+Backspace" << int(ids::ID_EDIT_UNDO);
    QTest::newRow("Ctrl+X") << "Ctrl+X" << int(ids::ID_EDIT_CUT);
    QTest::newRow("Shift+Delete") << "Shift+Del" << int(ids::ID_EDIT_CUT);
    QTest::newRow("Ctrl+C") << "Ctrl+C" << int(ids::ID_EDIT_COPY);
    QTest::newRow("Ctrl+Insert") << "Ctrl+Ins" << int(ids::ID_EDIT_COPY);
    QTest::newRow("Ctrl+V") << "Ctrl+V" << int(ids::ID_EDIT_PASTE);
    QTest::newRow("Shift+Insert") << "Shift+Ins" << int(ids::ID_EDIT_PASTE);
    QTest::newRow("F6") << "F6" << int(ids::ID_NEXT_PANE);
    QTest::newRow("Shift+F6") << "Shift+F6" << int(ids::ID_PREV_PANE);
}

// Shows that these keys are bound but have no handler. Index, caption, visibility and the script
// are checked together, so a command that gained an effect would be noticed.
void TestShell::unroutedAcceleratorsDoNothing()
{
    QFETCH(QString, keys);
    QFETCH(int, id);
    ModalPrompts::Script script;
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QVERIFY(activate(frame));
    frame->document()->m_nImageIndex = 2;
    // The action is looked up first so that a spy can watch it; a missing binding fails here
    // rather than passing as "nothing happened".
    QAction* accelerator = acceleratorFor(frame, QKeySequence(keys));
    QVERIFY(accelerator);
    QSignalSpy triggered(accelerator, &QAction::triggered);

    press(frame, QKeySequence(keys));

    // One trigger proves that the key press arrived. Without it, an inactive window would let all
    // the checks below pass.
    QCOMPARE(triggered.size(), 1);
    // Routing the id directly returns false, which means that no target in the chain claims the
    // command.
    QVERIFY(!frame->routeCommand(id));
    QCOMPARE(frame->document()->m_nImageIndex, 2);
    QCOMPARE(frame->windowTitle(), kStartCaption);
    QVERIFY(frame->isVisible());
    QCOMPARE(script.dialogsRun, 0);
    QVERIFY(script.openFileRequests.isEmpty());
    QVERIFY(script.saveFileRequests.isEmpty());
    QVERIFY(script.messages.isEmpty());
}

void TestShell::statusPaneFollowsToolbarButtons_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("extract") << int(ids::ID_EXTRACT_IMAGES) << "从Pdf文件提取图片";
    QTest::newRow("previous") << int(ids::ID_PREV_IMAGE) << "上一pdf图片";
    QTest::newRow("next") << int(ids::ID_NEXT_IMAGE) << "下一pdf图片";
    QTest::newRow("about") << int(ids::ID_APP_ABOUT) << "显示程序信息、版本号和版权";
}

void TestShell::statusPaneFollowsToolbarButtons()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    StatusBar* bar = frame->messageBar();
    QCOMPARE(bar->messageText(), QStringLiteral("就绪"));

    QWidget* button = frame->toolBar()->widgetForAction(frame->toolbarAction(id));
    QVERIFY(button);
    // The event is sent straight to the button, so the result does not depend on where the real
    // mouse pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    QCOMPARE(bar->messageText(), text);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QCOMPARE(bar->messageText(), QStringLiteral("就绪"));

    // A floating toolbar is a window of its own; its buttons still talk to
    // the main window's status bar.
    frame->toolBar()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QVERIFY(frame->toolBar()->isWindow());
    // Changing window flags hides the toolbar, but sendEvent still reaches a hidden widget, so it
    // need not be shown again.
    QApplication::sendEvent(button, &enter);
    QCOMPARE(bar->messageText(), text);
}

void TestShell::statusPaneFollowsMenuItems()
{
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QVERIFY(activate(frame));
    StatusBar* bar = frame->messageBar();
    QAction* extract = frame->menuAction(ids::ID_EXTRACT_IMAGES_MENU);
    QAction* exit = frame->menuAction(ids::ID_APP_EXIT);
    // The action's owners are searched for its menu. With no owner, value(0) gives null, the cast
    // keeps it null and the next check stops the test.
    auto* menu = qobject_cast<QMenu*>(extract->associatedObjects().value(0));
    QVERIFY(menu);

    menu->popup(frame->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The exit item goes first because it has a text. The extract item has none, so the empty pane
    // afterwards proves that the old text was cleared and not just left in place.
    menu->setActiveAction(exit);
    QCOMPARE(bar->messageText(), QStringLiteral("退出应用程序；提示保存文档"));
    menu->setActiveAction(extract);
    QCOMPARE(bar->messageText(), QString());
    // Hiding the menu, like leaving a toolbar button, brings the idle text back.
    menu->hide();
    QCOMPARE(bar->messageText(), QStringLiteral("就绪"));
}

void TestShell::lockKeyPanesShowOnlyWhileOn()
{
    auto app = ShellFixture::start();
    QVERIFY(app);
    StatusBar* bar = app->mainFrame()->messageBar();
    // Num Lock is not set here, so the empty NUM pane also pins that the field starts as off.
    LockKeyState state;
    state.capsLock = true;
    state.scrollLock = true;
    bar->setLockKeys(state);
    QCOMPARE(bar->capsPaneText(), QStringLiteral("CAP"));
    QCOMPARE(bar->numPaneText(), QString());
    QCOMPARE(bar->scrollPaneText(), QStringLiteral("SCRL"));
    // The fields are Caps, Num and Scroll Lock in that order. This second state is the reverse of
    // the first, so each pane has to change, and the two that were lit must go blank.
    bar->setLockKeys(LockKeyState{false, true, false});
    QCOMPARE(bar->capsPaneText(), QString());
    QCOMPARE(bar->numPaneText(), QStringLiteral("NUM"));
    QCOMPARE(bar->scrollPaneText(), QString());
}

void TestShell::toolbarButtonsAndIcon()
{
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QToolBar* toolbar = frame->toolBar();
    QVERIFY(toolbar->isMovable());
    QVERIFY(toolbar->isFloatable());
    QCOMPARE(toolbar->allowedAreas(), Qt::AllToolBarAreas);
    QCOMPARE(frame->toolBarArea(toolbar), Qt::TopToolBarArea);
    QCOMPARE(toolbar->iconSize(), QSize(29, 29));

    const QImage bitmap(":/res/toolbar.bmp");
    // 116 is 4 * 29: one strip with a 29 x 29 picture for each of the four buttons.
    QCOMPARE(bitmap.size(), QSize(116, 29));
    // An image without a colour table reports a count of 0, so the lower bound requires an indexed
    // bitmap.
    QVERIFY(bitmap.colorCount() > 0 && bitmap.colorCount() <= 16);

    struct Expected
    {
        int id;
        const char* toolTip;
        const char* accessibleName;
    };
    // The array order is the order on the toolbar. Three buttons have an empty tool tip, so their
    // description has to reach assistive tools through the accessible name.
    const Expected buttons[] = {
        {ids::ID_EXTRACT_IMAGES, "", "从Pdf文件提取图片"},
        {ids::ID_PREV_IMAGE, "", "上一pdf图片"},
        {ids::ID_NEXT_IMAGE, "", "下一pdf图片"},
        {ids::ID_APP_ABOUT, "关于", "关于"},
    };
    QList<QAction*> order;
    for (QAction* action : toolbar->actions()) {
        // Separators are actions too; leaving them out lets index i match the expected button i.
        if (!action->isSeparator())
            order << action;
    }
    QCOMPARE(order.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const Expected& expected = buttons[i];
        QAction* action = frame->toolbarAction(expected.id);
        QCOMPARE(order[i], action);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(36, 36));
        QVERIFY(button->autoRaise());
        QVERIFY(!action->icon().isNull());
        QCOMPARE(button->toolTip(), QString::fromUtf8(expected.toolTip));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf8(expected.accessibleName));
    }

    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    // The icon has to hold each of these sizes itself; on failure the message names the missing
    // width.
    for (const QSize& size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)})
        QVERIFY2(sizes.contains(size), qPrintable(QString::number(size.width())));
}

void TestShell::settingsReadAtStartAndWrittenAtExit_data()
{
    QTest::addColumn<int>("previewPages");
    // 0 stands for "do not write the key", which makes one column enough for both cases.
    QTest::newRow("preview pages set") << 2;
    QTest::newRow("preview pages absent") << 0;
}

void TestShell::settingsReadAtStartAndWrittenAtExit()
{
    QFETCH(int, previewPages);
    {
        // The inner scope destroys this object before the application starts, which writes the
        // values out so that start-up can read them.
        QSettings settings(ShellFixture::organization(), ShellFixture::appName());
        settings.beginGroup("Recent File List");
        // The entries name files "1" to "4", which are never created, so the list has to keep
        // paths without a file behind them.
        for (int i = 1; i <= 4; ++i)
            settings.setValue(QStringLiteral("File%1").arg(i),
                              m_files->filePath(QString::number(i)));
        settings.endGroup();
        if (previewPages)
            settings.setValue("Settings/PreviewPages", previewPages);
    }
    // The settings live under the organisation and the application name.
    QVERIFY(
        QFileInfo(QDir(m_fixture.settingsFolder()).filePath(ShellFixture::organization())).isDir());

    const QString opened = m_files->filePath("new.pdf");
    QVERIFY(writeFile(opened, "x"));
    auto app = ShellFixture::start({opened});
    QVERIFY(app);
    // The file named on the command line went first; the oldest fell off.
    QCOMPARE(app->recentFiles().entries(),
             (QStringList{opened, m_files->filePath("1"), m_files->filePath("2"),
                          m_files->filePath("3")}));
    // The window is closed and the instance ended before the settings are read again, as in a
    // normal shutdown.
    app->mainFrame()->close();
    app->ExitInstance();

    QSettings settings(ShellFixture::organization(), ShellFixture::appName());
    settings.beginGroup("Recent File List");
    QCOMPARE(settings.childKeys().size(), 4);
    QCOMPARE(settings.value("File1").toString(), opened);
    // The new file took File1 and moved the others down by one, so "3" is now fourth and "4" is
    // gone.
    QCOMPARE(settings.value("File4").toString(), m_files->filePath("3"));
    settings.endGroup();
    // When the key was absent at the start it must stay absent; writing a default at exit would
    // fail the second row.
    QCOMPARE(settings.contains("Settings/PreviewPages"), previewPages != 0);
    if (previewPages)
        QCOMPARE(settings.value("Settings/PreviewPages").toInt(), previewPages);
}

void TestShell::closingAsksNothing_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("byMenu");
    // Crosses three preceding actions with two ways of closing, which makes six rows.
    for (const char* before : {"nothing", "Ctrl+S", "Ctrl+O"}) {
        QTest::addRow("%s, close box", before) << before << false;
        QTest::addRow("%s, exit item", before) << before << true;
    }
}

// Closing must not prompt, whether the document is untouched, just saved or just opened, and must
// leave the opened file's bytes alone.
void TestShell::closingAsksNothing()
{
    QFETCH(QString, before);
    QFETCH(bool, byMenu);
    const QString path = m_files->filePath("doc.orv");
    QVERIFY(writeFile(path, "keep"));
    ModalPrompts::Script script;
    script.openFileAnswers = {path};
    script.saveFileAnswers = {m_files->filePath("saved.orv")};
    auto app = ShellFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QVERIFY(activate(frame));
    if (before != "nothing")
        press(frame, QKeySequence(before));
    // The Ctrl+S row has one save prompt behind it already, so only prompts raised by closing
    // count.
    const int promptsBefore = script.saveFileRequests.size();

    if (byMenu)
        frame->menuAction(ids::ID_APP_EXIT)->trigger();
    else
        QVERIFY(frame->close());

    QVERIFY(!frame->isVisible());
    QCOMPARE(script.saveFileRequests.size(), promptsBefore);
    QCOMPARE(script.dialogsRun, 0);
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(readAll(path), QByteArray("keep"));
}

void TestShell::exceptionFromHandlerIsReported_data()
{
    QTest::addColumn<bool>("outOfMemory");
    QTest::addColumn<QString>("text");
    QTest::newRow("out of memory") << true << "Out of memory.";
    QTest::newRow("other failure") << false << "Command failed.";
}

void TestShell::exceptionFromHandlerIsReported()
{
    QFETCH(bool, outOfMemory);
    QFETCH(QString, text);
    ModalPrompts::Script script;
    // Declared before the frame that keeps its address, so it is destroyed after it.
    ThrowingTarget application(outOfMemory);
    CMainFrame frame(&application);
    // The frame is built directly here and not by ShellFixture, so the test has to call OnCreate()
    // itself before routing commands.
    QVERIFY(frame.OnCreate());

    // The About command passes the view, the document and the frame, and
    // reaches the application, which throws.
    QVERIFY(frame.routeCommand(ids::ID_APP_ABOUT));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, text);
    QCOMPARE(script.messages[0].caption, ShellFixture::appName());
}

QTEST_MAIN(TestShell)
#include "test_shell.moc"
