/*
 * Checks how the extraction command ends when it does not go smoothly. The cases fall into two
 * groups by what run() returns: after a cancelled prompt or a tool that cannot start it is false
 * and the folder stays untouched, while a tool that started and then failed still gives true, so
 * that whatever it wrote is shown. Failures of the tool are produced with shell scripts placed
 * where the command looks for it, or with unusable PDFs given to the real one. As in a normal run,
 * the answers are queued before run() is called.
 */
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"
#include "support/ScopedSearchPath.h"
#include "support/StandInTool.h"
#include "uikit/ModalPrompts.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The type dialog's finish in a case that ends before the dialog opens.
constexpr int kNotAsked = -1;
} // namespace

// The extraction command when the user cancels a prompt, when the tool
// cannot start and when it fails: what is reported, and whether the run
// finishes so that its folder is shown.
class TestExtractionFailures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void cleanup() { m_fixture.expectSameDirectory(); }
    void cancelledPromptEndsQuietly_data();
    void cancelledPromptEndsQuietly();
    void toolThatCannotStart_data();
    void toolThatCannotStart();
    void toolFailureIsReported_data();
    void toolFailureIsReported();

private:
    void verifyUntouched(fixtures::ExtractionRun& run);

    fixtures::ExtractionFixture m_fixture;
    QWidget m_owner;
};

// Shared end check for runs that must leave no trace; call it only after run(). A failing QCOMPARE
// returns from this helper alone, so the caller goes on to its next check, though the case is
// already marked as failed.
void TestExtractionFailures::verifyUntouched(fixtures::ExtractionRun& run)
{
    QCOMPARE(run.finishedFolder(), QString());
    QCOMPARE(QDir::currentPath(), m_fixture.startDirectory());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(fixtures::entryNames(run.folder()), QStringList());
}

void TestExtractionFailures::cancelledPromptEndsQuietly_data()
{
    QTest::addColumn<bool>("pdfChosen");
    QTest::addColumn<int>("folderAnswer"); // 0 cancelled, 1 an item without a path, 2 the folder
    QTest::addColumn<int>("typeFinish");   // kNotAsked, kCloseBox or the button's id
    QTest::addColumn<int>("foldersAsked");
    QTest::addColumn<int>("dialogsRun");
    constexpr int kCloseBox = fixtures::ExtractionFixture::kCloseBox;
    // The two counts show where the chain of prompts stopped. Without a PDF the folder is never
    // asked for (0, 0), without a folder the type dialog does not open (1, 0), and a dismissed
    // type dialog gives 1, 1.
    QTest::newRow("open file") << false << 2 << kNotAsked << 0 << 0;
    QTest::newRow("folder") << true << 0 << kNotAsked << 1 << 0;
    QTest::newRow("folder without a path") << true << 1 << kNotAsked << 1 << 0;
    QTest::newRow("type, Cancel") << true << 2 << int(ids::IDCANCEL) << 1 << 1;
    QTest::newRow("type, close box") << true << 2 << kCloseBox << 1 << 1;
}

void TestExtractionFailures::cancelledPromptEndsQuietly()
{
    QFETCH(bool, pdfChosen);
    QFETCH(int, folderAnswer);
    QFETCH(int, typeFinish);
    QFETCH(int, foldersAsked);
    QFETCH(int, dialogsRun);

    fixtures::ExtractionRun run(&m_owner, fixtures::ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    fixtures::PromptScript& script = run.script();
    // The explicit optional is needed because QString and std::nullopt have no common type for the
    // conditional operator.
    script.openFileAnswers.push_back(pdfChosen ? std::optional<QString>(run.pdfPath())
                                               : std::nullopt);
    // Indexed by folderAnswer. Entry 1 is an answer that holds an empty path, unlike the missing
    // answer in entry 0; the run must end quietly for both.
    const std::optional<QString> folderAnswers[] = {std::nullopt, QString(), run.folder()};
    script.folderAnswers.push_back(folderAnswers[folderAnswer]);
    if (typeFinish != kNotAsked)
        script.dialogActions.push_back(fixtures::ExtractionFixture::finishType(typeFinish));

    QVERIFY(!run.run());
    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(script.folderTitles.size(), foldersAsked);
    QCOMPARE(script.dialogsRun, dialogsRun);
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(run.output(), std::string());
    verifyUntouched(run);
    // These two entries are what prepare() creates by default, so nothing was added beside them.
    QCOMPARE(fixtures::entryNames(run.path()), (QStringList{"out", "sample.pdf"}));
}

void TestExtractionFailures::toolThatCannotStart_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<std::string>("line");
    // The number in the line tells the causes apart: 2 when no tool is found, 13 when the one
    // beside the program may not be executed. The row that has such a file only on PATH expects 2,
    // as if it were not there.
    QTest::newRow("missing") << false << false << std::string("CreateProcess failed (2).\n");
    // A file that cannot run is no tool on PATH; beside the program it is
    // still the one started.
    QTest::newRow("not executable on PATH")
        << false << true << std::string("CreateProcess failed (2).\n");
    QTest::newRow("not executable") << true << true << std::string("CreateProcess failed (13).\n");
}

void TestExtractionFailures::toolThatCannotStart()
{
    QFETCH(bool, beside);
    QFETCH(bool, onPath);
    QFETCH(std::string, line);

    QTemporaryDir programDir;
    QTemporaryDir pathDir;
    QVERIFY(programDir.isValid() && pathDir.isValid());
    // The last argument decides whether the script may be executed. With false the file exists but
    // cannot be started, so its "exit 0" is never reached.
    if (beside)
        QVERIFY(fixtures::writeStandInTool(programDir.path(), "exit 0\n", false));
    if (onPath)
        QVERIFY(fixtures::writeStandInTool(pathDir.path(), "exit 0\n", false));
    // Limits the search to a directory the test controls. Otherwise a pdfimages installed on the
    // machine could be found and the command would succeed.
    fixtures::ScopedSearchPath path({pathDir.path()});
    fixtures::ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    QVERIFY(!run.run());
    // The type dialog has run by now: a tool that cannot start is noticed only after the prompts
    // are answered.
    QCOMPARE(run.script().dialogsRun, 1);
    // The failure is told twice in different forms: the technical line with its number goes to the
    // output, the advice to install the package to the user.
    QCOMPARE(run.output(), line);
    const QList<ModalPrompts::ShownMessage>& messages = run.script().messages;
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QString::fromUtf8("无法开始提取图片：找不到 pdfimages，"
                                                 "或者无法运行它。请安装 poppler-utils 软件包。"));
    QCOMPARE(messages[0].caption, fixtures::ExtractionFixture::kCaption);
    QCOMPARE(messages[0].icon, ModalPrompts::Icon::Warning);
    verifyUntouched(run);
}

// The scripts write to "$6-NNN", since the sixth argument is the path the file names start with.
// In the "file cut off" row the P6 header promises 4 * 4 * 3 = 48 bytes but only 3 follow, so that
// file counts as incomplete although the tool ends with 0. In the megabyte row the x characters
// form one unbroken line, and the error that matters comes after it: standard error has to be
// taken in to its end.
void TestExtractionFailures::toolFailureIsReported_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: the real tool
    QTest::addColumn<QByteArray>("pdfContent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expectedFiles");

    // The fixture is ready here because Qt Test runs initTestCase() before it calls a data
    // function.
    const QByteArray pdf = m_fixture.pdf().bytes();
    // poppler's pdfimages ends with 1 on a file it cannot read as PDF.
    QTest::newRow("damaged PDF") << QByteArray() << QByteArray("%PDF-1.4\nnot really a PDF\n")
                                 << QString::fromUtf8("图片提取失败：pdfimages 退出码 1。")
                                 << QStringList();
    // Keeps only the first 700 bytes. A PDF has its cross-reference table and trailer at the end,
    // so these are lost.
    QTest::newRow("truncated PDF")
        << QByteArray() << pdf.left(700) << QString::fromUtf8("图片提取失败：pdfimages 退出码 1。")
        << QStringList();
    // Its page range may not start past the last page.
    QTest::newRow("no pages") << QByteArray() << fixtures::PdfFixture(0).bytes()
                              << QString::fromUtf8("图片提取失败：pdfimages 退出码 99。")
                              << QStringList();
    // What a tool wrote before it failed is still converted. The stand-in
    // tools are shell scripts.
    QTest::newRow("exit status 3") << QByteArray("printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n"
                                                 "exit 3\n")
                                   << pdf << QString::fromUtf8("图片提取失败：pdfimages 退出码 3。")
                                   << QStringList{"pdf-000.png"};
    // $$ is the shell's own process id. A process ended by a signal has no exit code to report,
    // hence the different wording of the message.
    QTest::newRow("killed") << QByteArray("printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n"
                                          "kill -KILL $$\n")
                            << pdf << QString::fromUtf8("图片提取失败：pdfimages 异常终止。")
                            << QStringList{"pdf-000.png"};
    // pdfimages ends with 0 when it cannot write: on a full disk it leaves a
    // file shorter than its header says, in a folder it may not write to it
    // says so on standard error. Such files stay as they are; the others
    // are converted.
    QTest::newRow("file cut off") << QByteArray("printf 'P6\\n4 4\\n255\\nabc' > \"$6-000.ppm\"\n"
                                                "printf 'P1\\n2 1\\n0 1\\n' > \"$6-001.pbm\"\n")
                                  << pdf
                                  << QString::fromUtf8(
                                         "图片提取失败：pdfimages 有 1 个图片文件没能完整写出。")
                                  << QStringList{"pdf-000.ppm", "pdf-001.png"};
    // Two kinds of loss are added up: pdf-000.ppm has a header but none of its 48 bytes, and
    // pdf-001.ppm exists only as a complaint on standard error, which gives 1 + 1 = 2. The intact
    // pdf-002 is still converted.
    QTest::newRow("file not written, file cut off")
        << QByteArray("printf 'P6\\n4 4\\n255\\n' > \"$6-000.ppm\"\n"
                      "echo \"I/O Error: Couldn't open image file '$6-001.ppm'\" >&2\n"
                      "printf 'P1\\n2 1\\n0 1\\n' > \"$6-002.pbm\"\n")
        << pdf << QString::fromUtf8("图片提取失败：pdfimages 有 2 个图片文件没能完整写出。")
        << QStringList{"pdf-000.ppm", "pdf-002.png"};
    // A damaged PDF can make the tool say a great deal before that.
    QTest::newRow("file not written, after a megabyte of messages")
        << QByteArray("printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n"
                      "head -c 1048576 /dev/zero | tr '\\0' x >&2\n"
                      "printf '\\nSyntax Error: Bad block\\n' >&2\n"
                      "echo \"I/O Error: Couldn't open image file '$6-001.ppm'\" >&2\n")
        << pdf << QString::fromUtf8("图片提取失败：pdfimages 有 1 个图片文件没能完整写出。")
        << QStringList{"pdf-000.png"};
    // Messages on standard error are no failure in themselves. With exit code 0 and a complete
    // file the run counts as done.
    QTest::newRow("other messages only")
        << QByteArray("echo 'Syntax Error (12): Illegal character' >&2\n"
                      "printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n")
        << pdf << fixtures::ExtractionFixture::kDone << QStringList{"pdf-000.png"};
}

void TestExtractionFailures::toolFailureIsReported()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, pdfContent);
    QFETCH(QString, text);
    QFETCH(QStringList, expectedFiles);

    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    // The real tool serves the rows with an empty script. The temporary directory is created in
    // any case and outlives the run, so a script in it is still there when the command starts it.
    QString toolDirectory = fixtures::ExtractionFixture::toolDirectory();
    if (!script.isEmpty()) {
        QVERIFY(fixtures::writeStandInTool(programDir.path(), script, true));
        toolDirectory = programDir.path();
    }
    fixtures::ExtractionRun run(&m_owner, toolDirectory);
    QVERIFY(run.prepare(pdfContent));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    // True even though most rows describe a failure: the tool did start, so the run finishes and
    // its folder is shown along with the warning.
    QVERIFY(run.run());
    const fixtures::PromptScript& prompts = run.script();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, text);
    QCOMPARE(prompts.messages[0].caption, fixtures::ExtractionFixture::kCaption);
    // The icon follows from the text, since only the row that ends well expects kDone.
    QCOMPARE(prompts.messages[0].icon, text == fixtures::ExtractionFixture::kDone
                                           ? ModalPrompts::Icon::None
                                           : ModalPrompts::Icon::Warning);
    QCOMPARE(run.output(), std::string());
    QCOMPARE(run.finishedFolder(), run.folder());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Compares the complete listing, so it also shows that a converted picture's .pbm original is
    // gone, while an incomplete .ppm remains.
    QCOMPARE(fixtures::entryNames(run.folder()), expectedFiles);
}

QTEST_MAIN(TestExtractionFailures)
#include "test_extraction_failures.moc"
