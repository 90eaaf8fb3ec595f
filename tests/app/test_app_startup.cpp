/*
 * The command line is first tested on its own, by parsing argument lists into a ShellCommand
 * without an application. The other tests start the application through AppFixture and look at the
 * window, at the error message or at the list of recent files. The settings test works on both
 * sides of a run: it writes values with QSettings beforehand and reads them back the same way
 * after the window has closed and the settings were saved.
 */
#include "app/CMainFrame.h"
#include "browsing/COrvaneView.h"
#include "res/BuildInfo.h"
#include "support/AppFixture.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"
#include "uikit/ModalPrompts.h"
#include "uikit/RecentFileList.h"

#include <QScrollBar>
#include <QSettings>
#include <QtTest>
#include <sys/stat.h>

// The command line, the start-up window and the settings kept between runs.
class TestAppStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void commandLine_data();
    void commandLine();
    void startupShowsNoScrollBars();
    void startupFailsForUnreadableFile_data();
    void startupFailsForUnreadableFile();
    void settingsReadAtStartAndWrittenAtExit_data();
    void settingsReadAtStartAndWrittenAtExit();

private:
    fixtures::AppFixture m_fixture;
    std::unique_ptr<QTemporaryDir> m_files;
};

// Runs for each data row as well, so a pipe or a settings entry made by one row is gone before the
// next.
void TestAppStartup::init()
{
    m_fixture.resetSettings();
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
}

void TestAppStartup::commandLine_data()
{
    // The kind travels as an int, which QtTest can store in a column and print on failure without
    // the enum being registered.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fileName");
    using Kind = ShellCommand::Kind;
    QTest::newRow("nothing") << QStringList{} << int(Kind::FileNew) << QString();
    QTest::newRow("one path") << QStringList{"a b.pdf"} << int(Kind::FileOpen) << "a b.pdf";
    QTest::newRow("help") << QStringList{"--help"} << int(Kind::Help) << QString();
    QTest::newRow("version") << QStringList{"--version"} << int(Kind::Version) << QString();
    // More than one path asks for an extraction and not for a document, so fileName stays empty
    // and the paths are expected in fileNames.
    QTest::newRow("two paths") << QStringList{"a", "b"} << int(Kind::Extract) << QString();
    QTest::newRow("unknown switch") << QStringList{"--dde"} << int(Kind::Error) << QString();
}

void TestAppStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QString, fileName);
    // parse() takes the list as main() gets it, with the program's name in front. For {"orvane",
    // "a b.pdf"} the file name is "a b.pdf": the first entry doesn't count as a path, and the
    // blank does not split the second.
    const ShellCommand command = ShellCommand::parse(QStringList{"orvane"} + arguments);
    QCOMPARE(int(command.kind), kind);
    QCOMPARE(command.fileName, fileName);
    // The list is filled for an extraction only: {"a", "b"} comes back whole, while a single path
    // appears in fileName and leaves the list empty.
    QCOMPARE(command.fileNames,
             kind == int(ShellCommand::Kind::Extract) ? arguments : QStringList());
    // ORVANE_VERSION has to be a string literal, since it is joined to the texts on both sides of
    // it when the file is compiled.
    if (command.kind == ShellCommand::Kind::Version)
        QCOMPARE(command.text, QStringLiteral("Orvane " ORVANE_VERSION "\n"));
    if (command.kind == ShellCommand::Kind::Help)
        QVERIFY(command.text.contains("--version"));
}

// The start-up document's initial update comes before the window has its
// size; the bars must still fit the client area it is shown with.
void TestAppStartup::startupShowsNoScrollBars()
{
    auto app = fixtures::AppFixture::startActive();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    COrvaneView* view = frame->view();
    // Makes sure the window has been laid out. In a view without a real size, hidden scroll bars
    // would say nothing.
    QVERIFY(view->viewport()->width() > 100 && view->viewport()->height() > 100);
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QVERIFY(!view->verticalScrollBar()->isVisible());
}

void TestAppStartup::startupFailsForUnreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.pdf";
    // The name "." gives the temporary directory itself, which exists but can't be read as a file.
    QTest::newRow("folder") << ".";
    QTest::newRow("named pipe") << "pipe.pdf"; // made by the test; opening it would wait
}

// A failed start gives back no application and shows exactly one message, with the same text for
// all three causes. The script has to exist before start(), because the message comes up during
// that call.
void TestAppStartup::startupFailsForUnreadableFile()
{
    QFETCH(QString, name);
    // mkfifo() gives 0 on success. Nothing ever writes to this pipe, so an ordinary open for
    // reading would block and the test would hang rather than fail.
    if (name == "pipe.pdf")
        QCOMPARE(::mkfifo(QFile::encodeName(m_files->filePath(name)).constData(), 0600), 0);
    fixtures::PromptScript script;
    auto app = fixtures::AppFixture::start({m_files->filePath(name)});
    QVERIFY(!app);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, QStringLiteral("Failed to open document."));
    QCOMPARE(script.messages[0].caption, fixtures::AppFixture::appName());
}

void TestAppStartup::settingsReadAtStartAndWrittenAtExit_data()
{
    QTest::addColumn<int>("previewPages");
    // In this column 0 means that the setting is not written at all.
    QTest::newRow("preview pages set") << 2;
    QTest::newRow("preview pages absent") << 0;
}

void TestAppStartup::settingsReadAtStartAndWrittenAtExit()
{
    QFETCH(int, previewPages);
    {
        // The block ends the life of this QSettings object, which writes its values out before the
        // application starts and reads them.
        QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
        settings.beginGroup("Recent File List");
        // Entries File1 to File4 name the paths "1" to "4". None of these files exists, and they
        // still have to stay in the list: a start does not weed out missing files.
        for (int i = 1; i <= 4; ++i)
            settings.setValue(QStringLiteral("File%1").arg(i),
                              m_files->filePath(QString::number(i)));
        settings.endGroup();
        if (previewPages)
            settings.setValue("Settings/PreviewPages", previewPages);
    }
    // The settings live under the organisation and the application name.
    QVERIFY(
        QFileInfo(QDir(m_fixture.settingsFolder()).filePath(fixtures::AppFixture::organization()))
            .isDir());

    const QString opened = m_files->filePath("new.pdf");
    // The content does not begin like a PDF, so the file is opened as the document. With a PDF
    // header it would lead to the extraction prompts and never reach the recent files.
    QVERIFY(fixtures::writeFile(opened, "x"));
    auto app = fixtures::AppFixture::start({opened});
    QVERIFY(app);
    // The file named on the command line went first; the oldest fell off.
    QCOMPARE(app->recentFiles().entries(),
             (QStringList{opened, m_files->filePath("1"), m_files->filePath("2"),
                          m_files->filePath("3")}));
    app->mainFrame()->close();
    app->saveProfileSettings();

    QSettings settings(fixtures::AppFixture::organization(), fixtures::AppFixture::appName());
    settings.beginGroup("Recent File List");
    // Still four entries: the new file took File1, the former "1", "2" and "3" moved down to
    // File2, File3 and File4, and no File5 was written for "4".
    QCOMPARE(settings.childKeys().size(), 4);
    QCOMPARE(settings.value("File1").toString(), opened);
    QCOMPARE(settings.value("File4").toString(), m_files->filePath("3"));
    settings.endGroup();
    // A value that was set survives the run, and one that was absent stays absent; the exit must
    // not write a default in its place.
    QCOMPARE(settings.contains("Settings/PreviewPages"), previewPages != 0);
    if (previewPages)
        QCOMPARE(settings.value("Settings/PreviewPages").toInt(), previewPages);
}

QTEST_MAIN(TestAppStartup)
#include "test_app_startup.moc"
