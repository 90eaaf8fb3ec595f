#include "engine/OutputFolder.h"
#include "engine/OutputNames.h"
#include "engine/StagingFolder.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using fixtures::ExtractionFixture;
using fixtures::ExtractionRun;

// What the command asks about the folder chosen before the tool runs, with
// the real pdfimages: a folder that does not exist, one that holds an
// earlier run's pictures, one another live run writes into, and a folder
// whose names are links out of it.
class TestExtractionFolders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void nothingAskedForAnEmptyFolder();
    void earlierPictures_data();
    void earlierPictures();
    void subfolderNameTaken();
    void folderNameForPdf_data();
    void folderNameForPdf();
    void folderNameOfLongPdf();
    void missingFolder_data();
    void missingFolder();
    void anotherLiveRun_data();
    void anotherLiveRun();
    void linksAreNotWrittenThrough();

private:
    static const QStringList kPngFiles;
    static const QString kEarlierQuestion;
    fixtures::ExtractionFixture m_fixture;
    QWidget m_owner;
};

const QStringList TestExtractionFolders::kPngFiles{"pdf-000.png", "pdf-001.png", "pdf-002.png",
                                                   "pdf-003.png"};
const QString TestExtractionFolders::kEarlierQuestion =
    QString::fromUtf8("这个文件夹中已有 2 个 pdf- 图片，提取会覆盖它们。");

void TestExtractionFolders::nothingAskedForAnEmptyFolder()
{
    ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    // Files that are not the tool's or the view's ask nothing either.
    QVERIFY(fixtures::writeFile(QDir(run.folder()).filePath("notes.txt"), "kept"));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    QVERIFY(run.run());
    QVERIFY(run.script().choices.isEmpty());
    QCOMPARE(run.finishedFolder(), run.folder());
    QCOMPARE(fixtures::entryNames(run.folder()), QStringList{"notes.txt"} + kPngFiles);
}

void TestExtractionFolders::earlierPictures_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<bool>("intoSubfolder");
    QTest::newRow("into a new subfolder") << int(ExtractionRun::kIntoNewSubfolder) << true << true;
    QTest::newRow("overwrite") << int(ExtractionRun::kOverwrite) << true << false;
    QTest::newRow("cancel") << int(ExtractionRun::kCancel) << false << false;
    // Esc and the close box answer with the escape button.
    QTest::newRow("escape") << -1 << false << false;
}

void TestExtractionFolders::earlierPictures()
{
    QFETCH(int, answer);
    QFETCH(bool, ran);
    QFETCH(bool, intoSubfolder);

    ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes(), QStringLiteral("report.pdf")));
    const QDir folder(run.folder());
    // An earlier run of another PDF: one name this run writes, one it does not.
    const QByteArray earlier = fixtures::solidPpm({3, 2}, qRgb(1, 2, 3));
    QVERIFY(fixtures::writeFile(folder.filePath("pdf-000.png"), earlier));
    QVERIFY(fixtures::writeFile(folder.filePath("pdf-007.ppm"), earlier));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    if (answer >= 0)
        run.script().choiceAnswers.push_back(answer);

    QCOMPARE(run.run(), ran);

    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.choices.size(), 1);
    const ModalPrompts::Choice& asked = script.choices[0];
    QCOMPARE(asked.text, kEarlierQuestion);
    QCOMPARE(asked.buttons, (QStringList{QString::fromUtf8("放到新的子文件夹"),
                                         QString::fromUtf8("覆盖"), QString::fromUtf8("取消")}));
    QCOMPARE(asked.defaultButton, int(ExtractionRun::kIntoNewSubfolder));
    QCOMPARE(asked.escapeButton, int(ExtractionRun::kCancel));

    if (!ran) {
        // Cancelled before the tool: nothing made, nothing told.
        QVERIFY(script.messages.isEmpty());
        QCOMPARE(fixtures::entryNames(run.folder()), (QStringList{"pdf-000.png", "pdf-007.ppm"}));
        QCOMPARE(fixtures::readFile(folder.filePath("pdf-000.png")), earlier);
        return;
    }
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, ExtractionFixture::kDone);
    if (intoSubfolder) {
        const QString subfolder = folder.filePath("report");
        QCOMPARE(run.finishedFolder(), subfolder);
        QCOMPARE(fixtures::entryNames(subfolder), kPngFiles);
        QCOMPARE(fixtures::entryNames(run.folder()),
                 (QStringList{"pdf-000.png", "pdf-007.ppm", "report"}));
        QCOMPARE(fixtures::readFile(folder.filePath("pdf-000.png")), earlier);
    } else {
        QCOMPARE(run.finishedFolder(), run.folder());
        // Overwriting, the pass converts every tool file of the folder, as
        // it always has.
        QCOMPARE(fixtures::entryNames(run.folder()), kPngFiles + QStringList{"pdf-007.png"});
        QVERIFY(fixtures::readFile(folder.filePath("pdf-000.png")) != earlier);
    }
}

// A subfolder of the PDF's name that is there already, even as a link, is
// never written into: the next free name is taken.
void TestExtractionFolders::subfolderNameTaken()
{
    ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes(), QStringLiteral("report.PDF")));
    const QDir folder(run.folder());
    QVERIFY(fixtures::writeFile(folder.filePath("pdf-000.png"), "earlier"));
    QVERIFY(folder.mkdir("report"));
    QVERIFY(QFile::link(run.path(), folder.filePath("report (2)")));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    run.script().choiceAnswers.push_back(ExtractionRun::kIntoNewSubfolder);

    QVERIFY(run.run());
    QCOMPARE(run.finishedFolder(), folder.filePath("report (3)"));
    QCOMPARE(fixtures::entryNames(run.finishedFolder()), kPngFiles);
    QCOMPARE(fixtures::entryNames(folder.filePath("report")), QStringList());
}

void TestExtractionFolders::folderNameForPdf_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/in/报告.pdf" << QString::fromUtf8("报告");
    QTest::newRow("other suffix kept") << "/in/scan.PDF.bak"
                                       << "scan.PDF.bak";
    QTest::newRow("hidden") << "/in/..secret.pdf"
                            << "secret";
    QTest::newRow("nothing left") << "/in/.pdf"
                                  << "pdf";
    QTest::newRow("spaces") << "/in/  a b .pdf"
                            << "a b";
    // Named like a picture, it would be browsed as one.
    QTest::newRow("like a picture") << "/in/pdf-1.2.pdf"
                                    << "_pdf-1.2";
    QTest::newRow("like a folder") << "/in/pdf-2.pdf"
                                   << "pdf-2";
}

void TestExtractionFolders::folderNameForPdf()
{
    QFETCH(QString, pdf);
    QFETCH(QString, expected);
    QCOMPARE(OutputNames::folderNameFor(pdf), expected);
}

// Long names are cut to what a file system takes, with room for " (N)",
// never inside a character.
void TestExtractionFolders::folderNameOfLongPdf()
{
    const QString name = OutputNames::folderNameFor(QString(200, QChar(0x62A5)) + ".pdf");
    QVERIFY(QFile::encodeName(name).size() <= 255 - 8);
    QVERIFY(QFile::encodeName(name).size() > 240);
    QCOMPARE(name, QString(name.size(), QChar(0x62A5)));
}

void TestExtractionFolders::missingFolder_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("make it") << 0;
    QTest::newRow("cancel") << 1;
    QTest::newRow("escape") << -1;
}

// A folder typed into the folder prompt that names nothing.
void TestExtractionFolders::missingFolder()
{
    QFETCH(int, answer);
    ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    const QString missing = QDir(run.folder()).filePath(QString::fromUtf8("新的/图片"));
    run.script().openFileAnswers.push_back(run.pdfPath());
    run.script().folderAnswers.push_back(missing);
    run.answerType(ids::IDC_RADIO_PNG);
    if (answer >= 0)
        run.script().choiceAnswers.push_back(answer);

    QCOMPARE(run.run(), answer == 0);
    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.choices.size(), 1);
    QCOMPARE(script.choices[0].text,
             QString::fromUtf8("文件夹 %1 不存在，要新建吗？").arg(missing));
    QCOMPARE(script.choices[0].buttons,
             (QStringList{QString::fromUtf8("新建"), QString::fromUtf8("取消")}));
    if (answer != 0) {
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(script.messages.isEmpty());
        return;
    }
    QCOMPARE(run.finishedFolder(), missing);
    QCOMPARE(fixtures::entryNames(missing), kPngFiles);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, ExtractionFixture::kDone);
}

void TestExtractionFolders::anotherLiveRun_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("start anyway") << 0;
    QTest::newRow("cancel") << 1;
    QTest::newRow("escape") << -1;
}

// Another extraction, alive, holds its staging folder in the folder chosen.
void TestExtractionFolders::anotherLiveRun()
{
    QFETCH(int, answer);
    ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    Expected<std::shared_ptr<const OutputFolder>> folder = OutputFolder::open(run.folder());
    QVERIFY(folder);
    Expected<std::unique_ptr<StagingFolder>> held = StagingFolder::make(*folder);
    QVERIFY(held);
    const QString otherPath = (*held)->path();
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    if (answer >= 0)
        run.script().choiceAnswers.push_back(answer);

    QCOMPARE(run.run(), answer == 0);
    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.choices.size(), 1);
    QVERIFY(script.choices[0].text.startsWith(QString::fromUtf8("另一个提取正在写入这个文件夹")));
    QCOMPARE(script.choices[0].escapeButton, 1);
    QCOMPARE(script.choices[0].defaultButton, 1);
    // The other run's folder is its own, whatever the answer.
    QVERIFY(QFileInfo(otherPath).isDir());
    const QStringList other{QFileInfo(otherPath).fileName()};
    QCOMPARE(fixtures::entryNames(run.folder()), answer == 0 ? other + kPngFiles : other);
}

// The tool's names in the folder are links: one to a file of the user's
// outside the folder, one dangling. The run replaces the links with its
// pictures and leaves what they pointed at as it was.
void TestExtractionFolders::linksAreNotWrittenThrough()
{
    ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    const QDir outside(run.path());
    const QString victim = outside.filePath("victim.txt");
    QVERIFY(fixtures::writeFile(victim, "the user's own"));
    const QString dangling = outside.filePath("never-made.ppm");
    const QDir folder(run.folder());
    QVERIFY(QFile::link(victim, folder.filePath("pdf-000.pbm")));
    QVERIFY(QFile::link(victim, folder.filePath("pdf-001.ppm")));
    QVERIFY(QFile::link(dangling, folder.filePath("pdf-002.ppm")));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PBM);
    run.script().choiceAnswers.push_back(ExtractionRun::kOverwrite);

    QVERIFY(run.run());
    QCOMPARE(run.script().messages.size(), 1);
    QCOMPARE(run.script().messages[0].text, ExtractionFixture::kDone);
    QCOMPARE(fixtures::readFile(victim), QByteArray("the user's own"));
    QVERIFY(!QFileInfo::exists(dangling));
    QVERIFY(!QFileInfo(dangling).isSymLink());
    const QStringList written{"pdf-000.pbm", "pdf-001.ppm", "pdf-002.ppm", "pdf-003.ppm"};
    QCOMPARE(fixtures::entryNames(run.folder()), written);
    for (const QString& name : written) {
        const QFileInfo file(folder.filePath(name));
        QVERIFY2(!file.isSymLink() && file.isFile(), qPrintable(name));
        QVERIFY2(!QImage(file.filePath()).isNull(), qPrintable(name));
    }
}

QTEST_MAIN(TestExtractionFolders)
#include "test_extraction_folders.moc"
