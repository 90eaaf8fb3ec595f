/*
 * Runs the extraction command from its first prompt to the files on disk and compares the written
 * pictures with those put into the PDF. A test gives an ExtractionRun its PDF and target folder
 * through prepare(), queues the answers to the prompts, and only then calls run(), because the
 * prompts come up inside that call. The PromptScript records what was asked and shown, so the
 * checks afterwards cover the dialogue as well as the output. The shared fixture supplies the
 * sample PDF and its pictures; the test for a short document builds its own PDF.
 */
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "support/PromptScript.h"
#include "uikit/ModalPrompts.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QtTest>

// The whole command with the real pdfimages, which the build links beside
// this test: what it writes for each type. The prompts are answered by a
// PromptScript; the type dialog is the real one, clicked.
class TestExtractionCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    // Qt Test calls this after each data row, also after one that failed, so a row that leaves the
    // directory changed is caught at that row.
    void cleanup() { m_fixture.expectSameDirectory(); }
    void extractsPagesOneToThree_data();
    void extractsPagesOneToThree();
    void pathsReachTheToolWhole_data();
    void pathsReachTheToolWhole();
    void documentShorterThanThreePages();

private:
    fixtures::ExtractionFixture m_fixture;
    // A QWidget may be created only once the QApplication exists. QTEST_MAIN builds the
    // application before the test object, which makes a plain member possible.
    QWidget m_owner;
};

void TestExtractionCommand::extractsPagesOneToThree_data()
{
    QTest::addColumn<int>("radioId");
    QTest::addColumn<QStringList>("expectedFiles");
    QTest::addColumn<bool>("lossless");
    // The order of the file names matters: the test pairs entry i with picture i of firstPages().
    // The ids are cast to int because Qt Test checks the type of a streamed value against its
    // column.
    QTest::newRow("png") << int(ids::IDC_RADIO_PNG)
                         << QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}
                         << true;
    QTest::newRow("bmp") << int(ids::IDC_RADIO_BMP)
                         << QStringList{"pdf-000.bmp", "pdf-001.bmp", "pdf-002.bmp", "pdf-003.bmp"}
                         << true;
    // The bilevel picture is saved as PNG: as JPEG it would be blurred and
    // many times larger.
    QTest::newRow("jpg") << int(ids::IDC_RADIO_JPG)
                         << QStringList{"pdf-000.png", "pdf-001.jpeg", "pdf-002.jpeg",
                                        "pdf-003.jpeg"}
                         << false;
    // The tool's own files: a bitmap for 1-bit grey, pixmaps for the rest.
    QTest::newRow("pbm") << int(ids::IDC_RADIO_PBM)
                         << QStringList{"pdf-000.pbm", "pdf-001.ppm", "pdf-002.ppm", "pdf-003.ppm"}
                         << true;
}

void TestExtractionCommand::extractsPagesOneToThree()
{
    QFETCH(int, radioId);
    QFETCH(QStringList, expectedFiles);
    QFETCH(bool, lossless);

    fixtures::ExtractionRun run(&m_owner, fixtures::ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(radioId);

    QVERIFY(run.run());

    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(script.openFileRequests[0].filter, QString::fromUtf8("pdf文件 (*.pdf)"));
    QCOMPARE(script.folderTitles, QStringList{fixtures::ExtractionFixture::kFolderTitle});
    QCOMPARE(script.dialogsRun, 1);
    QCOMPARE(script.messages.size(), 1);
    // The sample has one bilevel picture, hence the count of 1 in the extra line of the JPEG row.
    QCOMPARE(script.messages[0].text,
             radioId == ids::IDC_RADIO_JPG
                 ? fixtures::ExtractionFixture::kDone +
                       QString::fromUtf8("\n1 个黑白图片保存为 PNG（JPEG 不适合黑白图片）。")
                 : fixtures::ExtractionFixture::kDone);
    QCOMPARE(script.messages[0].caption, fixtures::ExtractionFixture::kCaption);
    QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::None);
    QCOMPARE(run.output(), std::string());
    QCOMPARE(run.finishedFolder(), run.folder());
    // The process's current directory is none of the run's business.
    QCOMPARE(QDir::currentPath(), m_fixture.startDirectory());
    // An override cursor applies to the whole application until it is restored, so one left behind
    // would outlast the run.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    QCOMPARE(fixtures::entryNames(run.folder()), expectedFiles);
    for (int i = 0; i < expectedFiles.size(); ++i) {
        const QImage written(QDir(run.folder()).filePath(expectedFiles[i]));
        // QImage reports a file it cannot decode only by being null. Stopping here names the file
        // instead of failing later on a size of 0 x 0.
        QVERIFY2(!written.isNull(), qPrintable(expectedFiles[i]));
        const fixtures::ExtractionFixture::Sample& sample = m_fixture.firstPages()[i];
        const QImage expected = fixtures::PdfFixture::asStored(sample.picture, sample.colorSpace);
        // In the jpg row pdf-000.png is compared pixel by pixel, but pdf-001.jpeg only by size,
        // since JPEG alters pixel values. The conversion to RGB32 is needed because QImage
        // equality also compares formats, and a bilevel file loads in another one.
        if (lossless || expectedFiles[i].endsWith(".png"))
            QCOMPARE(written.convertToFormat(QImage::Format_RGB32), expected);
        else
            QCOMPARE(written.size(), expected.size());
    }
}

void TestExtractionCommand::pathsReachTheToolWhole_data()
{
    QTest::addColumn<QString>("pdfName");
    QTest::addColumn<QString>("folderName");
    // The folder name begins and ends with a blank, so trimming it anywhere on the way would name
    // a different folder. The slash puts the PDF into a subfolder.
    QTest::newRow("blanks") << "my papers/scan 1 .pdf"
                            << " out put ";
    // Characters some systems allow in no file name.
    QTest::newRow("double quotes") << "\"quoted\" name.pdf"
                                   << "say \"cheese\"";
    // Without the C++ escapes the names are a\" b\.pdf and c\\" d\, so backslashes stand both
    // right before a quote and away from one.
    QTest::newRow("backslash before a quote") << "a\\\" b\\.pdf"
                                              << "c\\\\\" d\\";
    QTest::newRow("outside ASCII")
        << QString::fromUtf8("图片 文件/扫描 ä.pdf") << QString::fromUtf8("输出 目录");
    // A shell given these names unquoted would run the touch and y commands, split the line at ; &
    // and |, and expand * and ?.
    QTest::newRow("shell characters") << "$(touch x) `y` ;&|.pdf"
                                      << "* ? > 'z'";
}

void TestExtractionCommand::pathsReachTheToolWhole()
{
    QFETCH(QString, pdfName);
    QFETCH(QString, folderName);

    fixtures::ExtractionRun run(&m_owner, fixtures::ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes(), pdfName, folderName));
    // Taken after prepare(), so the PDF and the target folder are already in the list and a
    // difference at the end can come only from the run.
    const QStringList before = fixtures::entryNames(run.path());
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    QVERIFY(run.run());
    QCOMPARE(run.script().messages.size(), 1);
    QCOMPARE(run.script().messages[0].text, fixtures::ExtractionFixture::kDone);
    QCOMPARE(run.finishedFolder(), run.folder());
    QCOMPARE(fixtures::entryNames(run.folder()),
             (QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}));
    // Nothing was written next to the folder or the PDF.
    QCOMPARE(fixtures::entryNames(run.path()), before);
}

void TestExtractionCommand::documentShorterThanThreePages()
{
    fixtures::PdfFixture pdf(1);
    const QImage onlyImage = fixtures::picture(fixtures::Variant::Weave, QSize(5, 5), 7);
    pdf.addImage(1, onlyImage, fixtures::PdfFixture::ColorSpace::Rgb8);
    fixtures::ExtractionRun run(&m_owner, fixtures::ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(pdf.bytes(), "short.pdf", QString()));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    QVERIFY(run.run());
    QCOMPARE(run.script().messages.size(), 1);
    QCOMPARE(run.script().messages[0].text, fixtures::ExtractionFixture::kDone);
    QCOMPARE(fixtures::entryNames(run.path()), (QStringList{"pdf-000.png", "short.pdf"}));
    QCOMPARE(QImage(QDir(run.path()).filePath("pdf-000.png")).convertToFormat(QImage::Format_RGB32),
             onlyImage);
}

QTEST_MAIN(TestExtractionCommand)
#include "test_extraction_command.moc"
