#include "engine/ExtractionJob.h"
#include "engine/ToolFiles.h"
#include "extraction/ExtractionCommand.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"
#include "support/StandInTool.h"
#include "system/ChildProcess.h"
#include "uikit/ModalPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Files the tool could not write, and files of earlier runs that look like
// them: only this run's failures are reported, and such files stay as they
// are. With the real pdfimages too, in a folder it may not write to.
class TestExtractionUnwritten : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void cleanup() { m_fixture.expectSameDirectory(); }
    void earlierFilesAreNotThisRunsFailures_data();
    void earlierFilesAreNotThisRunsFailures();
    void realToolInReadOnlyFolder();
    void toolThatEndedBeforeTheJobListened();

private:
    fixtures::ExtractionFixture m_fixture;
    QWidget m_owner;
};

void TestExtractionUnwritten::earlierFilesAreNotThisRunsFailures_data()
{
    QTest::addColumn<QByteArray>("earlier"); // pdf-001.ppm from an earlier run
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expectedFiles");

    const QByteArray sound = fixtures::solidPpm(QSize(3, 2), qRgb(9, 99, 199));
    const QByteArray cutOff = sound.chopped(4);
    const QByteArray writesOne("printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n");
    // The tool could not replace it: what is there is not this PDF's image.
    QTest::newRow("earlier file the tool could not rewrite")
        << sound << writesOne + "echo \"I/O Error: Couldn't open image file '$6-001.ppm'\" >&2\n"
        << QString::fromUtf8("图片提取失败：pdfimages 有 1 个图片文件没能完整写出。")
        << QStringList{"pdf-000.png", "pdf-001.ppm"};
    // Cut off, but not by this run; it fails the reader's checks and stays.
    QTest::newRow("earlier file cut off")
        << cutOff << writesOne << fixtures::ExtractionFixture::kDone
        << QStringList{"pdf-000.png", "pdf-001.ppm"};
    QTest::newRow("earlier file cut off, rewritten whole")
        << cutOff << writesOne + "printf 'P1\\n1 1\\n1\\n' > \"$6-001.ppm\"\n"
        << fixtures::ExtractionFixture::kDone << QStringList{"pdf-000.png", "pdf-001.png"};
}

void TestExtractionUnwritten::earlierFilesAreNotThisRunsFailures()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, script);
    QFETCH(QString, text);
    QFETCH(QStringList, expectedFiles);

    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    QVERIFY(fixtures::writeStandInTool(programDir.path(), script, true));
    fixtures::ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    const QString earlierPath = QDir(run.folder()).filePath("pdf-001.ppm");
    QVERIFY(fixtures::writeFile(earlierPath, earlier));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    run.script().choiceAnswers.push_back(fixtures::ExtractionRun::kOverwrite);

    QVERIFY(run.run());
    const fixtures::PromptScript& prompts = run.script();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, text);
    QCOMPARE(fixtures::entryNames(run.folder()), expectedFiles);
    if (expectedFiles.contains("pdf-001.ppm"))
        QCOMPARE(fixtures::readFile(earlierPath), earlier);
}

void TestExtractionUnwritten::realToolInReadOnlyFolder()
{
    fixtures::ExtractionRun run(&m_owner, fixtures::ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    QTemporaryDir programDir;
    if (::geteuid() == 0) {
        // Permissions do not stop root: the real tool runs as nobody, who
        // may read the PDF but not write into the folder.
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        QVERIFY2(!setpriv.isEmpty(), "setpriv (util-linux) runs the tool as another user");
        const QString tool =
            QFileInfo(QDir(fixtures::ExtractionFixture::toolDirectory()).filePath("pdfimages"))
                .canonicalFilePath();
        QVERIFY(fixtures::writeStandInTool(programDir.path(),
                                           "exec '" + QFile::encodeName(setpriv) +
                                               "' --reuid=65534 --regid=65534 --clear-groups '" +
                                               QFile::encodeName(tool) + "' \"$@\"\n",
                                           true));
        run.command().setToolDirectory(programDir.path());
        QVERIFY(QFile::setPermissions(run.path(), QFile::permissions(run.path()) |
                                                      QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(run.pdfPath(),
                                      QFile::permissions(run.pdfPath()) | QFile::ReadOther));
    }
    const QFile::Permissions writable = QFile::permissions(run.folder());
    QVERIFY(QFile::setPermissions(run.folder(), QFile::ReadOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    const bool finished = run.run();
    QFile::setPermissions(run.folder(), writable);
    QVERIFY(finished);
    const fixtures::PromptScript& prompts = run.script();
    QCOMPARE(prompts.messages.size(), 1);
    // Pages 1 to 3 hold four images; the tool could write none of them.
    QCOMPARE(prompts.messages[0].text,
             QString::fromUtf8("图片提取失败：pdfimages 有 4 个图片文件没能完整写出。"));
    QCOMPARE(prompts.messages[0].caption, fixtures::ExtractionFixture::kCaption);
    QCOMPARE(prompts.messages[0].icon, ModalPrompts::Icon::Warning);
    QCOMPARE(run.finishedFolder(), run.folder());
    QCOMPARE(fixtures::entryNames(run.folder()), QStringList());
}

// The tool may say what it could not write, and even end, before the job
// listens to it: what it said counts all the same.
void TestExtractionUnwritten::toolThatEndedBeforeTheJobListened()
{
    QTemporaryDir programDir;
    QTemporaryDir folder;
    QVERIFY(programDir.isValid() && folder.isValid());
    QVERIFY(fixtures::writeStandInTool(
        programDir.path(),
        "printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n"
        "echo \"I/O Error: Couldn't open image file '$6-001.ppm'\" >&2\n",
        true));
    const ToolFiles::FolderState before = ToolFiles::in(folder.path());
    ChildProcess tool;
    QVERIFY(tool.start(
        QDir(programDir.path()).filePath("pdfimages"),
        fixtures::ExtractionFixture::toolArguments(programDir.filePath("any.pdf"), folder.path())));
    tool.waitForEnd();

    ExtractionJob job(tool, OutputType::Png, folder.path(), before);
    QSignalSpy finished(&job, &ExtractionJob::finished);
    job.start();
    QVERIFY(job.isFinished() || finished.wait(10000));
    QCOMPARE(job.outcome().tool.notWritten, QStringList{"pdf-001.ppm"});
    QCOMPARE(fixtures::entryNames(folder.path()), QStringList{"pdf-000.png"});
}

QTEST_MAIN(TestExtractionUnwritten)
#include "test_extraction_unwritten.moc"
