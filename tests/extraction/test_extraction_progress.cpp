#include "extraction/ExtractionProgressDialog.h"
#include "res/ResourceIds.h"
#include "support/ConversionFixture.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"
#include "support/StandInTool.h"
#include "support/WidgetProbes.h"
#include "system/FileFinder.h"
#include "uikit/ModalPrompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// The run behind its progress dialog, answered by a PromptScript that acts on the
// dialog at chosen moments: what the dialog shows, Cancel while the tool
// runs and while the files are converted, and the window that stays alive
// meanwhile. The stand-in tools are shell scripts; "$6" is the image root.
namespace {
ExtractionProgressDialog& progressOf(QDialog& dialog)
{
    return dynamic_cast<ExtractionProgressDialog&>(dialog);
}

void clickCancel(QDialog& dialog)
{
    QTest::mouseClick(progressOf(dialog).cancelButton(), Qt::LeftButton);
}

// The tool's files already in place elsewhere, copied in by the stand-in.
QByteArray copyingTool(const QString& source, const QByteArray& then = QByteArray())
{
    return "cp '" + QFile::encodeName(source) + "'/* \"$(dirname \"$6\")\"\n" + then;
}

QString converting(int converted, int total)
{
    return QString::fromUtf8("正在转换图片……已转换 %1 / %2 个文件。").arg(converted).arg(total);
}

// A stand-in tool in a folder of its own.
bool writeStandIn(const QTemporaryDir& programDir, const QByteArray& body)
{
    return programDir.isValid() && fixtures::writeStandInTool(programDir.path(), body, true);
}
} // namespace

class TestExtractionProgress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
        m_owner.resize(200, 150);
        m_owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_owner));
    }
    void cleanup() { m_fixture.expectSameDirectory(); }

    void progressShowsWhatIsDone();
    void cancelWhileToolRuns();
    void cancelWhileConverting();
    void windowStaysAliveDuringRun();

private:
    void verifyCancelledRun(fixtures::ExtractionRun& run, int converted, int kept);

    fixtures::ExtractionFixture m_fixture;
    // Stands in for the main window, whose view would repaint.
    QWidget m_owner;
    fixtures::EventCounter m_ownerEvents{&m_owner};
};

void TestExtractionProgress::verifyCancelledRun(fixtures::ExtractionRun& run, int converted,
                                                int kept)
{
    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, fixtures::ExtractionFixture::cancelled(converted, kept));
    QCOMPARE(script.messages[0].caption, fixtures::ExtractionFixture::kCaption);
    QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::None);
    QCOMPARE(script.progressTexts.last(), QString::fromUtf8("正在取消……"));
    // The browsing state goes to the folder as after a finished run.
    QCOMPARE(run.finishedFolder(), run.folder());
    // The process's current directory is none of the run's business.
    QCOMPARE(QDir::currentPath(), m_fixture.startDirectory());
    QCOMPARE(m_owner.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestExtractionProgress::progressShowsWhatIsDone()
{
    // The real tool, three images on pages 1 to 3 and one on page 4.
    fixtures::ExtractionRun run(&m_owner, fixtures::ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    QVERIFY(run.run());
    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.progressDialogsRun, 1);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, fixtures::ExtractionFixture::kDone);
    // The tool's count may be seen at any number on the way; the last one
    // and the conversion's are all there.
    const QStringList& texts = script.progressTexts;
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.first(), fixtures::ExtractionFixture::toolRunning(0));
    const int conversionStart = int(texts.indexOf(converting(0, 4)));
    QVERIFY2(conversionStart > 0, qPrintable(texts.join('\n')));
    QCOMPARE(texts[conversionStart - 1], fixtures::ExtractionFixture::toolRunning(4));
    QCOMPARE(texts.last(), converting(4, 4));
    QCOMPARE(texts.size() - conversionStart, 5);
    QCOMPARE(fixtures::entryNames(run.folder()),
             (QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}));
}

void TestExtractionProgress::cancelWhileToolRuns()
{
    // One file written, then a tool that would run for a long time.
    QTemporaryDir source;
    QTemporaryDir programDir;
    QVERIFY(source.isValid());
    const QByteArray picture = fixtures::solidPpm(QSize(8, 6), qRgb(30, 60, 90));
    QVERIFY(fixtures::writeFile(source.filePath("pdf-000.ppm"), picture));
    QVERIFY(writeStandIn(programDir, copyingTool(source.path(), "exec sleep 60\n")));
    fixtures::ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    bool cursorsRight = false;
    run.script().progressAction = [&](QDialog& dialog) {
        if (progressOf(dialog).text() != fixtures::ExtractionFixture::toolRunning(1))
            return;
        // Busy over the window, but not over the dialog and its Cancel.
        cursorsRight = m_owner.cursor().shape() == Qt::WaitCursor &&
                       !dialog.testAttribute(Qt::WA_SetCursor) &&
                       QGuiApplication::overrideCursor() == nullptr;
        clickCancel(dialog);
    };

    QElapsedTimer timer;
    timer.start();
    QVERIFY(run.run());
    // The tool was ended, not waited for.
    QVERIFY(timer.elapsed() < 30000);
    QVERIFY(cursorsRight);
    verifyCancelledRun(run, 0, 1);
    // Nothing converted; the tool's file as it wrote it.
    QCOMPARE(fixtures::entryNames(run.folder()), QStringList{"pdf-000.ppm"});
    QCOMPARE(fixtures::readFile(QDir(run.folder()).filePath("pdf-000.ppm")), picture);
}

void TestExtractionProgress::cancelWhileConverting()
{
    constexpr int kFiles = 40;
    QTemporaryDir source;
    QTemporaryDir programDir;
    QVERIFY(source.isValid());
    QStringList toolFiles;
    for (int i = 0; i < kFiles; ++i) {
        toolFiles << QString::asprintf("pdf-%03d.ppm", i);
        QVERIFY(fixtures::NetpbmFixture::write(source.filePath(toolFiles.last()),
                                               fixtures::NetpbmFixture::Kind::Colour, 400, 300,
                                               uint32_t(i)));
    }
    const fixtures::ConversionFixture::Snapshot written =
        fixtures::ConversionFixture::snapshot(source.path());
    QVERIFY(writeStandIn(programDir, copyingTool(source.path())));
    fixtures::ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    int convertedAtCancel = -1;
    run.script().progressAction = [&](QDialog& dialog) {
        // The first count above none; workers may report out of order.
        const QString text = progressOf(dialog).text();
        if (convertedAtCancel >= 0 || !text.startsWith(converting(0, kFiles).left(6)) ||
            text == converting(0, kFiles))
            return;
        convertedAtCancel = int(QDir(run.folder()).entryList({"*.png"}, QDir::Files).size());
        clickCancel(dialog);
    };

    QVERIFY(run.run());
    QVERIFY(convertedAtCancel >= 1);

    // Every file is either converted whole (its result there, the tool file
    // gone) or untouched, with no temporary file; only what was under way
    // at Cancel may have been finished after it.
    const fixtures::ConversionFixture::Snapshot after =
        fixtures::ConversionFixture::snapshot(run.folder());
    int converted = 0;
    for (const QString& toolFile : std::as_const(toolFiles)) {
        const QString result = FileFinder::titleOf(toolFile) + ".png";
        if (after.contains(result)) {
            ++converted;
            QVERIFY2(!after.contains(toolFile), qPrintable(toolFile));
            QVERIFY(!QImage::fromData(after.value(result), "PNG").isNull());
        } else {
            QCOMPARE(after.value(toolFile), written.value(toolFile));
        }
    }
    QCOMPARE(after.size(), kFiles);
    const int workers = QThread::idealThreadCount();
    QVERIFY2(
        converted <= convertedAtCancel + 2 * workers,
        qPrintable(
            QStringLiteral("%1 converted, %2 at Cancel").arg(converted).arg(convertedAtCancel)));
    QVERIFY(converted < kFiles);
    // The message counts what was done and what stays.
    verifyCancelledRun(run, converted, kFiles - converted);
}

void TestExtractionProgress::windowStaysAliveDuringRun()
{
    // The tool writes a file, then another one later.
    QTemporaryDir source;
    QTemporaryDir programDir;
    QVERIFY(source.isValid());
    QVERIFY(fixtures::writeFile(source.filePath("pdf-000.ppm"),
                                fixtures::solidPpm(QSize(4, 4), qRgb(1, 2, 3))));
    QVERIFY(writeStandIn(programDir, copyingTool(source.path(), "sleep 1\n"
                                                                "cp \"$6-000.ppm\" \"$6-001.ppm\"\n"
                                                                "sleep 1\n")));
    fixtures::ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_JPG);
    int paintsAtFirstFile = -1;
    int paintsAtSecondFile = -1;
    run.script().progressAction = [&](QDialog& dialog) {
        const QString text = progressOf(dialog).text();
        if (text == fixtures::ExtractionFixture::toolRunning(1) && paintsAtFirstFile < 0) {
            paintsAtFirstFile = m_ownerEvents.paints();
            m_owner.update();
        } else if (text == fixtures::ExtractionFixture::toolRunning(2) && paintsAtSecondFile < 0) {
            paintsAtSecondFile = m_ownerEvents.paints();
        }
    };

    QVERIFY(run.run());
    QVERIFY(paintsAtFirstFile >= 0);
    QVERIFY2(paintsAtSecondFile > paintsAtFirstFile, "the window did not repaint during the run");
    QCOMPARE(run.script().messages.size(), 1);
    QCOMPARE(run.script().messages[0].text, fixtures::ExtractionFixture::kDone);
    QCOMPARE(fixtures::entryNames(run.folder()), (QStringList{"pdf-000.jpeg", "pdf-001.jpeg"}));
}

QTEST_MAIN(TestExtractionProgress)
#include "test_extraction_progress.moc"
