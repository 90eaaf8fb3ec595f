/*
 * The tests start the application through AppFixture, trigger menu actions or send drag events to
 * the main window, and then read what came of it. A PromptScript stands in for the user: it holds
 * queued answers for the prompts and actions for the dialogs, and records what was asked, so it is
 * created before the application or the command that needs it. Where a prompt may come only after
 * the call that causes it has returned, the tests wait with QTRY_COMPARE. A restart is played by
 * destroying one application and starting another over the same settings. The PDFs are little more
 * than a header line, since the runs stop at the folder prompt or the type dialog.
 */
#include "app/CMainFrame.h"
#include "browsing/COrvaneDoc.h"
#include "engine/ExtractionOptions.h"
#include "extraction/CDlgtype.h"
#include "extraction/ExtractionOptionsDialog.h"
#include "res/ResourceIds.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "support/AppFixture.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"
#include "uikit/DesktopServices.h"
#include "uikit/StatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

// The commands around the extraction from the real main window: the options
// dialog and its choices across a restart, the folders the prompts start
// in, the image folder shown in the file manager, and PDFs that come from
// outside: named on the command line or dropped onto the window.
class TestAppOptions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menuItemsAfterExtraction();
    void optionsSurviveARestart();
    void promptsStartWhereTheLastRunWent();
    void typeDialogStartsAtTheLastType();
    void openFolderOnlyWithAFolder();
    void pdfOnTheCommandLineGoesToTheFolderPrompt();
    void otherFileOnTheCommandLineIsTheDocument();
    void droppedPdfGoesToTheFolderPrompt();
    void droppedOtherFileIsRefused_data();
    void droppedOtherFileIsRefused();
    void droppedSeveralMakeOneBatch_data();
    void droppedSeveralMakeOneBatch();

private:
    // One fixture serves the whole class, so settings would leak from test to test if init() did
    // not reset them.
    fixtures::AppFixture m_fixture;
    // Replaced in init(). Assigning the new directory deletes the former one with all its files,
    // so no path may be kept from one test to the next.
    std::unique_ptr<QTemporaryDir> m_files;
    // The URLs passed to the desktop opener, in order of the calls.
    QList<QUrl> m_opened;
};

namespace {
// The caller owns the returned object. The paths are turned into file URLs, which is the form in
// which file managers hand over dragged files, so a plain path or a text would not exercise the
// same code.
QMimeData* urlsOf(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Drags the files over the window and drops them, as the window system
// would; whether the window took the drag.
bool dragAndDrop(CMainFrame* frame, const QStringList& paths)
{
    // The two events only keep a pointer to the data, so it is owned here and has to outlive both
    // of them.
    const std::unique_ptr<QMimeData> data(urlsOf(paths));
    const QPoint centre = frame->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // sendEvent() returns after the window has handled the event, so the answer is already known.
    // A refused drag ends here: a window system sends no drop after it. False can therefore mean a
    // refusal at either stage.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(centre, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    return drop.isAccepted();
}
} // namespace

// QtTest calls this before each test function, and again for each row of a test with data, so rows
// do not see each other's files or settings.
void TestAppOptions::init()
{
    m_fixture.resetSettings();
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    m_opened.clear();
    // Records the URL and reports success, so that the tests can check which folder would be shown
    // without starting a file manager.
    DesktopServices::setUrlOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
}

// Runs after a failed test too. The opener from init() captures this object, so it is taken out
// again and cannot be called between tests or after the last one.
void TestAppOptions::cleanup()
{
    DesktopServices::setUrlOpener({});
}

// Places are counted from the extraction item, so items may be added above it without harm. With
// extraction at index n, the options follow at n + 1, browsing at n + 2, the submenu at n + 3 and
// the image folder at n + 4.
void TestAppOptions::menuItemsAfterExtraction()
{
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QAction* extract = fixtures::AppFixture::menuAction(frame, ids::ID_EXTRACT_IMAGES_MENU);
    QAction* options = fixtures::AppFixture::menuAction(frame, ids::ID_EXTRACTION_OPTIONS);
    QAction* folder = fixtures::AppFixture::menuAction(frame, ids::ID_OPEN_IMAGE_FOLDER);
    QAction* browse = fixtures::AppFixture::menuAction(frame, ids::ID_BROWSE_FOLDER);
    QVERIFY(extract && options && folder && browse);
    QMenu* popup = fixtures::AppFixture::popupHolding(frame, options);
    QCOMPARE(popup, fixtures::AppFixture::popupHolding(frame, extract));
    QCOMPARE(popup->title(), QString::fromUtf8("抓图动作"));
    const QList<QAction*> items = popup->actions();
    const qsizetype at = items.indexOf(extract);
    // value() gives a null pointer beyond the end of the list, so a menu that is too short fails
    // the comparison instead of being read out of range.
    QCOMPARE(items.value(at + 1), options);
    // Browsing a folder again, with the folders browsed lately under it.
    QCOMPARE(items.value(at + 2), browse);
    QVERIFY(items.value(at + 3) && items.value(at + 3)->menu());
    QCOMPARE(items.value(at + 3)->text(), QString::fromUtf8("最近浏览的文件夹"));
    QCOMPARE(items.value(at + 4), folder);
    QCOMPARE(options->text(), QString::fromUtf8("提取选项…"));
    QCOMPARE(browse->text(), QString::fromUtf8("浏览文件夹…"));
    QCOMPARE(folder->text(), QString::fromUtf8("打开图片文件夹"));
    // Neither is on the toolbar.
    QVERIFY(!fixtures::AppFixture::toolbarAction(frame, ids::ID_EXTRACTION_OPTIONS));
    QVERIFY(!fixtures::AppFixture::toolbarAction(frame, ids::ID_OPEN_IMAGE_FOLDER));
}

// The first run changes the options and accepts them, the second opens the dialog again and only
// looks. The inner block destroys the first application and its script before the second run
// begins, so what is shown then can't come from objects still in memory.
void TestAppOptions::optionsSurviveARestart()
{
    {
        fixtures::PromptScript script;
        script.dialogActions.push_back([](QDialog& dialog) {
            auto& options = dynamic_cast<ExtractionOptionsDialog&>(dialog);
            qobject_cast<QRadioButton*>(options.control(ids::IDC_PAGES_RANGE))->click();
            // The last page goes in before the first. With 9 in place, a first page of 4 makes a
            // proper range at once, whereas 4 set first could lie above the last page for a
            // moment.
            qobject_cast<QSpinBox*>(options.control(ids::IDC_LAST_PAGE))->setValue(9);
            qobject_cast<QSpinBox*>(options.control(ids::IDC_FIRST_PAGE))->setValue(4);
            // click() toggles a box, it does not set it. The five boxes end up ticked because they
            // start clear after init() has reset the settings; a changed default would turn one of
            // them off here.
            for (const int id : {ids::IDC_KEEP_JPEG, ids::IDC_PAGE_NAMES, ids::IDC_SKIP_DUPLICATES,
                                 ids::IDC_SKIP_SMALL, ids::IDC_AS_ON_PAGE})
                qobject_cast<QCheckBox*>(options.control(id))->click();
            qobject_cast<QSpinBox*>(options.control(ids::IDC_JPEG_QUALITY))->setValue(88);
            qobject_cast<QSpinBox*>(options.control(ids::IDC_SMALL_SIZE))->setValue(32);
            qobject_cast<QPushButton*>(options.control(ids::IDOK))->click();
        });
        auto app = fixtures::AppFixture::start();
        QVERIFY(app);
        fixtures::AppFixture::menuAction(app->mainFrame(), ids::ID_EXTRACTION_OPTIONS)->trigger();
        QCOMPARE(script.dialogsRun, 1);
        // The exit is played by hand: the window closes, then the settings are written. Both
        // happen inside the block, while the application still exists.
        app->mainFrame()->close();
        app->saveProfileSettings();
    }
    // Filled in field by field with the numbers entered above: pages 4 to 9, quality 88, small
    // size 32. Fields not named keep their defaults, so the comparison also notices an option that
    // changed unasked.
    ExtractionOptions expected;
    expected.pages = ExtractionOptions::Pages::Range;
    expected.firstPage = 4;
    expected.lastPage = 9;
    expected.keepJpeg = expected.pageNames = expected.skipDuplicates = expected.skipSmall = true;
    expected.asOnPage = true;
    expected.jpegQuality = 88;
    expected.smallSize = 32;

    fixtures::PromptScript script;
    ExtractionOptions shown;
    // The options are copied out while the dialog is open, and then it is rejected, so this run
    // accepts no new choices.
    script.dialogActions.push_back([&shown](QDialog& dialog) {
        shown = dynamic_cast<ExtractionOptionsDialog&>(dialog).options();
        dialog.reject();
    });
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    fixtures::AppFixture::menuAction(app->mainFrame(), ids::ID_EXTRACTION_OPTIONS)->trigger();
    // One, not two: this script is a new object and has counted only the second run.
    QCOMPARE(script.dialogsRun, 1);
    QVERIFY(shown == expected);
    // The stored values are read once more without the dialog, which tells a fault in storing from
    // one in filling the controls.
    QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
    QVERIFY(Settings(settings).extractionOptions() == expected);
}

// Three extractions in a row. The first has no history, so both prompts start at an empty path.
// The second, after a restart, starts in "papers" for the PDF and in "pictures" for the images.
// The third finds "pictures" deleted and gets an empty start again.
void TestAppOptions::promptsStartWhereTheLastRunWent()
{
    const QString pdf = m_files->filePath("papers/report.pdf");
    const QString out = m_files->filePath("pictures");
    QVERIFY(QDir().mkpath(QFileInfo(pdf).path()) && QDir().mkpath(out));
    QVERIFY(fixtures::writeFile(pdf, "%PDF-1.4\n"));

    fixtures::PromptScript script;
    // Both runs end at the type dialog, which the script cancels.
    script.openFileAnswers = {pdf, pdf};
    script.folderAnswers = {out, out};
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    QAction* extract =
        fixtures::AppFixture::menuAction(app->mainFrame(), ids::ID_EXTRACT_IMAGES_MENU);
    extract->trigger();
    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(script.openFileRequests[0].directory, QString());
    QCOMPARE(script.folderStarts, QStringList{QString()});
    app->mainFrame()->close();
    // Needed before the next start: a plain assignment would create the new application while the
    // old one is still alive, and that would be no restart. Settings are not saved explicitly
    // here, so the folders have to be stored by the time the application is gone.
    app.reset();

    // A restart in between: the folders are in the settings.
    app = fixtures::AppFixture::start();
    QVERIFY(app);
    fixtures::AppFixture::menuAction(app->mainFrame(), ids::ID_EXTRACT_IMAGES_MENU)->trigger();
    QCOMPARE(script.openFileRequests.size(), 2);
    QCOMPARE(script.openFileRequests[1].directory, QFileInfo(pdf).absolutePath());
    // The PDF prompt starts in the folder that held the PDF, but the folder prompt starts in the
    // chosen folder itself, not in its parent.
    QCOMPARE(script.folderStarts.value(1), out);
    QCOMPARE(script.dialogsRun, 2);

    // A remembered folder since removed starts the prompt nowhere special.
    QVERIFY(QDir(out).removeRecursively());
    // Only the PDF prompt gets another answer. The folder answers are used up, so that prompt is
    // cancelled, but its start folder is recorded all the same.
    script.openFileAnswers = {pdf};
    fixtures::AppFixture::menuAction(app->mainFrame(), ids::ID_EXTRACT_IMAGES_MENU)->trigger();
    QCOMPARE(script.folderStarts.value(2), QString());
}

// The type dialog opens at the type chosen last time, across a restart;
// the first time at jpg.
void TestAppOptions::typeDialogStartsAtTheLastType()
{
    const QString pdf = m_files->filePath("report.pdf");
    const QString out = m_files->filePath("pictures");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(fixtures::writeFile(pdf, "%PDF-1.4\n"));
    // Tries the ids one after another from IDC_RADIO_JPG to IDC_RADIO_PBM, so the ids of the type
    // buttons have to be consecutive. Gives 0 if the dialog is not a CDlgtype or none of its
    // buttons is checked.
    const auto checkedType = [](QDialog& shown) {
        auto* dialog = qobject_cast<CDlgtype*>(&shown);
        for (int id = ids::IDC_RADIO_JPG; dialog && id <= ids::IDC_RADIO_PBM; ++id) {
            if (qobject_cast<QRadioButton*>(dialog->control(id))->isChecked())
                return id;
        }
        return 0;
    };

    fixtures::PromptScript script;
    script.openFileAnswers = {pdf, pdf};
    script.folderAnswers = {out, out};
    int openedAt = 0;
    // The starting type is read before the click on png changes it. The action then presses OK,
    // because it is an accepted type that has to be remembered.
    script.dialogActions.push_back([&](QDialog& shown) {
        openedAt = checkedType(shown);
        auto* dialog = qobject_cast<CDlgtype*>(&shown);
        // In a lambda a failed QVERIFY marks the test as failed but leaves only the lambda, so the
        // checks after trigger() still run.
        QVERIFY(dialog);
        qobject_cast<QRadioButton*>(dialog->control(ids::IDC_RADIO_PNG))->click();
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(ids::IDOK)), Qt::LeftButton);
    });
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    fixtures::AppFixture::menuAction(app->mainFrame(), ids::ID_EXTRACT_IMAGES_MENU)->trigger();
    QCOMPARE(openedAt, int(ids::IDC_RADIO_JPG));
    app->mainFrame()->close();
    app.reset();
    {
        // The type is stored by its name and not by the id of its button, so renumbering the ids
        // doesn't change what an older setting means.
        QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
        QCOMPARE(settings.value(Settings::Keys::kLastType).toString(), QStringLiteral("png"));
    }

    app = fixtures::AppFixture::start();
    QVERIFY(app);
    script.dialogActions.push_back([&](QDialog& shown) {
        openedAt = checkedType(shown);
        shown.reject();
    });
    fixtures::AppFixture::menuAction(app->mainFrame(), ids::ID_EXTRACT_IMAGES_MENU)->trigger();
    // The script outlives the restart, so its count covers both applications: one dialog accepted
    // with png, one rejected.
    QCOMPARE(script.dialogsRun, 2);
    QCOMPARE(openedAt, int(ids::IDC_RADIO_PNG));
}

// With no folder browsed the item is disabled, and triggering a disabled action does nothing, so
// the opener is not called. Once the document has a folder, the same action passes on that
// folder's URL.
void TestAppOptions::openFolderOnlyWithAFolder()
{
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QAction* open = fixtures::AppFixture::menuAction(frame, ids::ID_OPEN_IMAGE_FOLDER);
    QVERIFY(open);
    QVERIFY(!open->isEnabled());
    open->trigger();
    QVERIFY(m_opened.isEmpty());

    // The blanks, the ampersand and the Chinese characters show that the path survives being
    // turned into a URL and back; a command line put together from text could break on them.
    const QString folder = m_files->filePath("with blanks & 图片");
    QVERIFY(QDir().mkpath(folder));
    // Gives the document an image folder directly, with no extraction and no prompts. The current
    // image index is handed back as it is.
    frame->document()->browse(folder, frame->document()->imageIndex());
    // The menu asks again as it opens.
    emit fixtures::AppFixture::popupHolding(frame, open)->aboutToShow();
    QVERIFY(open->isEnabled());
    open->trigger();
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    QCOMPARE(m_opened[0].toLocalFile(), folder);
    QCOMPARE(frame->document()->imageFolder(), folder);
}

// The file is recognised by its "%PDF-" start and becomes the input of an extraction. It is
// started twice: the first run has no folder answer and is cancelled at the folder prompt, the
// second gets one and reaches the type dialog.
void TestAppOptions::pdfOnTheCommandLineGoesToTheFolderPrompt()
{
    const QString pdf = m_files->filePath("given.pdf");
    QVERIFY(fixtures::writeFile(pdf, "%PDF-1.5\n% a PDF from the file manager\n"));
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::start({pdf});
    QVERIFY(app);
    // The window first, then the prompts.
    QVERIFY(app->mainFrame()->isVisible());
    QCOMPARE(app->mainFrame()->windowTitle(), fixtures::AppFixture::startCaption());
    // Keeps the event loop going until the prompt has come or the time is up, so the prompt may
    // follow after start() has returned.
    QTRY_COMPARE(script.folderTitles.size(), 1);
    QVERIFY(script.openFileRequests.isEmpty());
    QCOMPARE(script.dialogsRun, 0); // the folder prompt was cancelled
    // Not the document: nothing opened, nothing in the recent files.
    QCOMPARE(app->mainFrame()->document()->pathName(), QString());
    QVERIFY(app->recentFiles().entries().isEmpty());
    QCOMPARE(fixtures::readFile(pdf), QByteArray("%PDF-1.5\n% a PDF from the file manager\n"));

    // Given a folder, the run goes on to the type dialog.
    const QString out = m_files->filePath("out");
    QVERIFY(QDir().mkpath(out));
    script.folderAnswers = {out};
    // The first application is still alive and both share the script, so the counts add up: two
    // folder prompts in all, but one dialog, since the cancelled run showed none.
    auto second = fixtures::AppFixture::start({pdf});
    QVERIFY(second);
    QTRY_COMPARE(script.dialogsRun, 1);
    QCOMPARE(script.folderTitles.size(), 2);
    QVERIFY(script.openFileRequests.isEmpty());
}

// The content decides and not the name: without the leading percent sign the file is opened as the
// document and enters the recent files, which a real PDF does not.
void TestAppOptions::otherFileOnTheCommandLineIsTheDocument()
{
    // Named like a PDF, but not one inside.
    const QString file = m_files->filePath("notes.pdf");
    QVERIFY(fixtures::writeFile(file, "PDF-1.4 is not how a PDF begins"));
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::start({file});
    QVERIFY(app);
    QCOMPARE(app->mainFrame()->document()->pathName(), QFileInfo(file).absoluteFilePath());
    // Prompts can come late from the event loop, so a check straight after the start would prove
    // nothing. The wait gives an unwanted prompt time to show itself. Longer waits only slow the
    // test down.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QVERIFY(script.folderTitles.isEmpty());
    QVERIFY(script.openFileRequests.isEmpty());
    QCOMPARE(app->recentFiles().entries(), QStringList{QFileInfo(file).absoluteFilePath()});
}

void TestAppOptions::droppedPdfGoesToTheFolderPrompt()
{
    const QString pdf = m_files->filePath("dropped file.pdf");
    QVERIFY(fixtures::writeFile(pdf, "%PDF-1.7\n"));
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    QVERIFY(app->mainFrame()->acceptDrops());
    QVERIFY(dragAndDrop(app->mainFrame(), {pdf}));
    // An accepted drop must not leave the text of a refusal in the message bar.
    QVERIFY(app->mainFrame()->messageBar()->messageText() !=
            QString::fromUtf8(uitext::kDropOnePdf));
    QTRY_COMPARE(script.folderTitles.size(), 1);
    QVERIFY(script.openFileRequests.isEmpty());
    QCOMPARE(app->mainFrame()->document()->pathName(), QString());
    // The PDF's folder is where the PDF prompt starts next time.
    QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
    QCOMPARE(settings.value(Settings::Keys::kLastPdfFolder).toString(),
             QFileInfo(pdf).absolutePath());
}

void TestAppOptions::droppedOtherFileIsRefused_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("not a PDF") << QStringList{"picture.pdf"};
    QTest::newRow("two files, no PDF") << QStringList{"picture.pdf", "picture.gif"};
}

void TestAppOptions::droppedOtherFileIsRefused()
{
    QFETCH(QStringList, names);
    QStringList paths;
    // All the files get the start of a GIF, whatever their names say, so "picture.pdf" is a PDF by
    // name alone and has to be refused for its content.
    for (const QString& name : names) {
        const QString path = m_files->filePath(name);
        QVERIFY(fixtures::writeFile(path, "GIF89a"));
        paths << path;
    }
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    // Noted before the drag, so that the refusal text found at the end is known to come from this
    // drop.
    const QString idle = app->mainFrame()->messageBar()->messageText();
    QVERIFY(idle != QString::fromUtf8(uitext::kDropOnePdf));
    QVERIFY(!dragAndDrop(app->mainFrame(), paths));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QVERIFY(script.folderTitles.isEmpty());
    QCOMPARE(script.dialogsRun, 0);
    // Refused, but not without a word.
    QCOMPARE(app->mainFrame()->messageBar()->messageText(), QString::fromUtf8(uitext::kDropOnePdf));
    QCOMPARE(app->mainFrame()->document()->imageFolder(), QString());
}

void TestAppOptions::droppedSeveralMakeOneBatch_data()
{
    QTest::addColumn<QStringList>("names"); // "x/" a folder holding a PDF
    QTest::addColumn<bool>("subfoldersAsked");
    QTest::newRow("two PDFs") << QStringList{"a.pdf", "b.pdf"} << false;
    QTest::newRow("a PDF and a picture") << QStringList{"a.pdf", "picture.gif"} << false;
    // The name ends like a PDF's, but the path is a folder, so a decision by name alone would go
    // wrong here.
    QTest::newRow("a folder") << QStringList{"folder.pdf/"} << false;
    // Both folders are created but only "tree" is dropped. Its subfolder is what brings up the
    // question about subfolders, which the row above must not ask.
    QTest::newRow("a folder with a subfolder") << QStringList{"tree/", "tree/sub/"} << true;
}

// One folder prompt and one type dialog for the whole drop; the PDF prompt
// is not shown.
void TestAppOptions::droppedSeveralMakeOneBatch()
{
    QFETCH(QStringList, names);
    QFETCH(bool, subfoldersAsked);
    // Takes just the top-level paths. The pattern "/." in the loop wants a slash with a character
    // after it: "tree/sub/" matches and stays out, while "tree/" ends at its slash and goes in.
    // cleanPath() then removes that last slash.
    QStringList dropped;
    for (const QString& name : names) {
        const QString path = m_files->filePath(name);
        if (name.endsWith('/')) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(fixtures::writeFile(QDir(path).filePath("in.pdf"), "%PDF-1.4\n"));
        } else {
            QVERIFY(fixtures::writeFile(path, name.endsWith(".pdf") ? "%PDF-1.4\n" : "GIF89a"));
        }
        // What lies inside a dropped folder is not dropped itself.
        if (!name.contains(QRegularExpression("/.")))
            dropped << QDir::cleanPath(path);
    }
    fixtures::PromptScript script;
    if (subfoldersAsked)
        script.choiceAnswers.push_back(0);
    // The folder "out" is not created by the test; the path is enough to get the run as far as the
    // type dialog.
    script.folderAnswers.push_back(m_files->filePath("out"));
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    QVERIFY(dragAndDrop(app->mainFrame(), dropped));
    QTRY_COMPARE(script.folderTitles.size(), 1);
    QTRY_COMPARE(script.dialogsRun, 1);
    // The answer was queued only for the row that expects the question. This count also catches a
    // question asked when there was nothing to ask.
    QCOMPARE(script.choices.size(), subfoldersAsked ? 1 : 0);
    QVERIFY(script.openFileRequests.isEmpty());
    QCOMPARE(app->mainFrame()->document()->pathName(), QString());
}

// The class with Q_OBJECT is defined in this source file, so the code generated for it has to be
// included below; without it the program does not link.
QTEST_MAIN(TestAppOptions)
#include "test_app_options.moc"
