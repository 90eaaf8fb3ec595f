/*
 * Sends New, Open, Save and the ways of closing to a running main window, then checks the caption,
 * the prompts and the bytes on disk. The paths that the file prompts answer with are queued in a
 * PromptScript before the key is pressed, and the script records the requests that came. Saving a
 * new document creates an empty file, while saving over a file with contents must leave them
 * alone, so the tests compare what the file holds and not just that it exists.
 */
#include "app/CMainFrame.h"
#include "browsing/COrvaneDoc.h"
#include "res/ResourceIds.h"
#include "support/AppFixture.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"
#include "uikit/ModalPrompts.h"

#include <QtTest>

// New, Open, Save and closing: the captions they give and the files they
// leave alone.
class TestAppDocuments : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void captionSequence();
    void saveLeavesAFileWithContentsUntouched_data();
    void saveLeavesAFileWithContentsUntouched();
    void closingAsksNothing_data();
    void closingAsksNothing();

private:
    fixtures::AppFixture m_fixture;
    std::unique_ptr<QTemporaryDir> m_files;
};

void TestAppDocuments::init()
{
    m_fixture.resetSettings();
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
}

void TestAppDocuments::captionSequence()
{
    const QString opened = m_files->filePath("report.pdf");
    QVERIFY(fixtures::writeFile(opened, "%PDF-1.4"));
    const QString saved = m_files->filePath("kept.orv");

    fixtures::PromptScript script;
    // One answer of each kind is enough, as the sequence opens once and saves once.
    script.openFileAnswers = {opened};
    script.saveFileAnswers = {saved};
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QCOMPARE(frame->windowTitle(), fixtures::AppFixture::startCaption());

    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+N"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled - Orvane"));

    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+O"));
    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(script.openFileRequests[0].title, QStringLiteral("Open"));
    QCOMPARE(script.openFileRequests[0].filter, QStringLiteral("All Files (*.*)"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("report.pdf - Orvane"));
    QCOMPARE(fixtures::readFile(opened), QByteArray("%PDF-1.4"));

    // This New drops the path of the opened file. Without it the save below would have a name
    // already and ask for none.
    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+N"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled - Orvane"));

    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+S"));
    QCOMPARE(script.saveFileRequests.size(), 1);
    QCOMPARE(script.saveFileRequests[0].title, QStringLiteral("Save As"));
    QCOMPARE(script.saveFileRequests[0].initialName, QStringLiteral("Untitled"));
    QCOMPARE(script.saveFileRequests[0].filter, QStringLiteral("All Files (*.*)"));
    // Checked before the size, because QFileInfo gives a size of 0 for a missing file as well.
    QVERIFY(QFile::exists(saved));
    QCOMPARE(QFileInfo(saved).size(), 0);
    QCOMPARE(frame->windowTitle(), QStringLiteral("kept.orv - Orvane"));
    QVERIFY(script.messages.isEmpty());
}

void TestAppDocuments::saveLeavesAFileWithContentsUntouched_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("named on the command line") << "command line";
    QTest::newRow("opened with Ctrl+O") << "open";
    QTest::newRow("saved once before") << "save";
}

void TestAppDocuments::saveLeavesAFileWithContentsUntouched()
{
    QFETCH(QString, how);
    // The three rows reach the same state by different ways: a document bound to this path, and a
    // file there that has contents.
    const QString path = m_files->filePath("mine.pdf");
    // A PDF named on the command line is extracted, not opened as the
    // document; any other file is the document, as ever.
    const QByteArray contents(how == "command line" ? "the user's own notes, no PDF"
                                                    : "%PDF-1.7 the user's own bytes");
    QVERIFY(fixtures::writeFile(path, contents));

    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::startActive(how == "command line" ? QStringList{path}
                                                                       : QStringList{});
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    if (how == "open") {
        script.openFileAnswers = {path};
        fixtures::AppFixture::press(frame, QKeySequence("Ctrl+O"));
    } else if (how == "save") {
        // The first save writes the empty file; the user then fills it.
        QVERIFY(QFile::remove(path));
        script.saveFileAnswers = {path};
        fixtures::AppFixture::press(frame, QKeySequence("Ctrl+S"));
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(fixtures::writeFile(path, contents));
    }
    // This is 1 in the "save" row, whose first save asked for a name, and 0 in the other two.
    // Comparing with it lets one check serve all three rows.
    const int promptsBefore = script.saveFileRequests.size();
    // The document must hold the path before the save is tried, or the save would ask for a name
    // and test something else.
    QCOMPARE(app->mainFrame()->document()->pathName(), QFileInfo(path).absoluteFilePath());

    fixtures::AppFixture::press(frame, QKeySequence("Ctrl+S"));
    QCOMPARE(script.saveFileRequests.size(), promptsBefore);
    QCOMPARE(fixtures::readFile(path), contents);
    QVERIFY(script.messages.isEmpty());
}

void TestAppDocuments::closingAsksNothing_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("byMenu");
    // Three beginnings times two ways of closing give six rows. Apart from "nothing", the text is
    // also the key sequence to press.
    for (const char* before : {"nothing", "Ctrl+S", "Ctrl+O"}) {
        QTest::addRow("%s, close box", before) << before << false;
        QTest::addRow("%s, exit item", before) << before << true;
    }
}

void TestAppDocuments::closingAsksNothing()
{
    QFETCH(QString, before);
    QFETCH(bool, byMenu);
    const QString path = m_files->filePath("doc.orv");
    QVERIFY(fixtures::writeFile(path, "keep"));
    fixtures::PromptScript script;
    // Both answers are queued whatever the row; one that no prompt asks for has no effect on the
    // checks.
    script.openFileAnswers = {path};
    script.saveFileAnswers = {m_files->filePath("saved.orv")};
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    if (before != "nothing")
        fixtures::AppFixture::press(frame, QKeySequence(before));
    // Taken after the first key, since Ctrl+S on the unnamed document asks for a name: 1 in those
    // rows, 0 in the others. A prompt caused by closing would raise it.
    const int promptsBefore = script.saveFileRequests.size();

    // close() returns false when the window refuses to close, so its result is checked. trigger()
    // returns nothing, and for the menu item the visibility check below has to tell.
    if (byMenu)
        fixtures::AppFixture::menuAction(frame, ids::ID_APP_EXIT)->trigger();
    else
        QVERIFY(frame->close());

    QVERIFY(!frame->isVisible());
    QCOMPARE(script.saveFileRequests.size(), promptsBefore);
    QCOMPARE(script.dialogsRun, 0);
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(fixtures::readFile(path), QByteArray("keep"));
}

// Supplies main(). The moc output is included after it because a class with Q_OBJECT defined in a
// .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestAppDocuments)
#include "test_app_documents.moc"
