/*
 * Drives the extraction through its real modal dialogs, from the view's handler or from an
 * ExtractionCommand of the test's own. Each test lists one step per expected dialog and hands the
 * list to a ModalDriver before it starts the command, because that call returns only when the last
 * dialog is closed. The steps run while the command is still under way, so they can look at the
 * state of the windows in the middle of a run. Afterwards the driver's problems and its count of
 * answered steps are checked first, then the files and the document.
 */
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "extraction/CDlgtype.h"
#include "extraction/ExtractionCommand.h"
#include "extraction/ExtractionProgressDialog.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ModalDriver.h"
#include "support/PdfFixture.h"
#include "support/StandInTool.h"
#include "support/WidgetProbes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The command from the view's handler with no PromptScript: the real file
// dialogs, the real type dialog and the real message box come up modally
// and are answered from a timer, as a user would answer them.
class TestExtractionDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void cleanup() { m_fixture.expectSameDirectory(); }
    void answersEveryRealPrompt_data();
    void answersEveryRealPrompt();
    void cancelInRealProgressDialog();
    void severalPdfsInRealPrompt();

private:
    fixtures::ExtractionFixture m_fixture;
};

// Besides supplying the expected text, an empty message selects the outcome of a run given up: no
// step for a message box, and a document that keeps its earlier folder.
void TestExtractionDialogs::answersEveryRealPrompt_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("escapeType");
    QTest::addColumn<QString>("message"); // empty: no message box expected
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("expectedFiles");
    QTest::newRow("extraction") << false << false << fixtures::ExtractionFixture::kDone
                                << int(QMessageBox::NoIcon)
                                << QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png"};
    QTest::newRow("damaged PDF") << true << false
                                 << QString::fromUtf8("图片提取失败：pdfimages 退出码 1。")
                                 << int(QMessageBox::Warning) << QStringList();
    QTest::newRow("Esc in the type dialog")
        << false << true << QString() << int(QMessageBox::NoIcon) << QStringList();
}

void TestExtractionDialogs::answersEveryRealPrompt()
{
    QFETCH(bool, damaged);
    QFETCH(bool, escapeType);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(QStringList, expectedFiles);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdfPath = dir.filePath("real dialogs.pdf");
    if (damaged) {
        // The file object ends with this block, which closes it and writes out its buffer before
        // the command hands the path to the tool.
        QFile file(pdfPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\nbroken\n");
    } else {
        fixtures::PdfFixture pdf(4);
        // Pages 1 to 4 get pictures 5 to 8 pixels wide, with red values from 60 to 240. Only three
        // files are expected, so the picture on page 4 must be left out.
        for (int page = 1; page <= 4; ++page) {
            QImage picture(4 + page, 3, QImage::Format_RGB32);
            picture.fill(qRgb(page * 60, 10, 200));
            pdf.addImage(page, picture, fixtures::PdfFixture::ColorSpace::Rgb8);
        }
        QVERIFY(pdf.writeTo(pdfPath));
    }
    const QString folder = dir.filePath("chosen folder");
    QVERIFY(QDir().mkpath(folder));

    COrvaneDoc document;
    // Gives the document a known state, so that both outcomes can be told apart later: folder and
    // index 3 unchanged after Esc, or the chosen folder at index 1.
    document.browse(QStringLiteral("/earlier"), 3);
    COrvaneView view(&document);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Starts as false so that the check below also fails if the message box is never inspected.
    // The result is carried out in a variable because a failing QVERIFY inside the lambda would
    // leave only the lambda.
    bool messageSeenBeforeStateChanged = false;
    QList<fixtures::ModalDriver::Step> steps{
        [&](QWidget* modal) { return fixtures::ModalDriver::openPdf(modal, pdfPath); },
        [&](QWidget* modal) { return fixtures::ModalDriver::chooseFolder(modal, folder); },
        [&](QWidget* modal) {
            if (!escapeType)
                return fixtures::ModalDriver::chooseType(modal, ids::IDC_RADIO_PNG);
            // Without this check the Esc could close some other dialog and the row would pass for
            // the wrong reason.
            if (!qobject_cast<CDlgtype*>(modal))
                return false;
            QTest::keyClick(modal, Qt::Key_Escape);
            return true;
        },
        [&](QWidget* modal) {
            return fixtures::ModalDriver::acceptMessage(
                modal, message, QMessageBox::Icon(icon), [&](QMessageBox& box) {
                    // While the box is open the document must still be at index 3 and the cursors
                    // back to normal. This fixes the order: first the busy state ends, then the
                    // user is told, and only then does the document move to the new folder.
                    messageSeenBeforeStateChanged = document.imageIndex() == 3 &&
                                                    QGuiApplication::overrideCursor() == nullptr &&
                                                    view.cursor().shape() == Qt::ArrowCursor &&
                                                    box.parentWidget() == &view;
                });
        },
    };
    // Must come before the driver gets the list. The Esc row then has 3 steps and the others 4,
    // which is what answered() is compared with.
    if (message.isEmpty())
        steps.removeLast();
    fixtures::ModalDriver driver(steps);

    view.OnExtractImages();

    QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join("; ")));
    QCOMPARE(driver.answered(), steps.size());
    // QDir::Hidden brings hidden files into the list, so a leftover whose name begins with a dot
    // would fail the comparison too.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expectedFiles);
    if (message.isEmpty()) {
        QCOMPARE(document.imageFolder(), QStringLiteral("/earlier"));
        QCOMPARE(document.imageIndex(), 3);
    } else {
        // The row with the damaged PDF comes through here as well: the document moves to the
        // chosen folder even though the tool failed and wrote nothing.
        QVERIFY(messageSeenBeforeStateChanged);
        QCOMPARE(document.imageFolder(), folder);
        QCOMPARE(document.imageIndex(), 1);
    }
}

void TestExtractionDialogs::cancelInRealProgressDialog()
{
    // A stand-in tool that writes one file and would then run for a minute.
    QTemporaryDir programDir;
    QTemporaryDir dir;
    QVERIFY(programDir.isValid() && dir.isValid());
    // The tool's sixth argument is the path its file names start with, so "$6-000.pbm" lands in
    // the chosen folder. With exec the sleep takes over the shell's own process; as a child it
    // could go on after the shell was ended.
    QVERIFY(fixtures::writeStandInTool(programDir.path(),
                                       "printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n"
                                       "exec sleep 60\n",
                                       true));
    const QString pdfPath = dir.filePath("long run.pdf");
    QVERIFY(m_fixture.pdf().writeTo(pdfPath));
    const QString folder = dir.filePath("chosen folder");
    QVERIFY(QDir().mkpath(folder));

    // A main window's stand-in that counts its repaints and the clicks it gets.
    QWidget window;
    const fixtures::EventCounter events(&window);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ExtractionCommand command(&window);
    command.setToolDirectory(programDir.path());

    const QString oneFileWritten = fixtures::ExtractionFixture::toolRunning(1);
    bool inputBlocked = false;
    bool repainted = false;
    bool cursorsRight = false;
    const QList<fixtures::ModalDriver::Step> steps{
        [&](QWidget* modal) { return fixtures::ModalDriver::openPdf(modal, pdfPath); },
        [&](QWidget* modal) { return fixtures::ModalDriver::chooseFolder(modal, folder); },
        [&](QWidget* modal) {
            return fixtures::ModalDriver::chooseType(modal, ids::IDC_RADIO_PNG);
        },
        [&](QWidget* modal) {
            auto* progress = qobject_cast<ExtractionProgressDialog*>(modal);
            // Turns the dialog down until its text tells of one written file. Cancelling earlier
            // could leave the folder empty and make the counts in the final message differ.
            if (!progress || progress->text() != oneFileWritten)
                return false;
            // A click on the window does not reach it while the run goes on...
            const int presses = events.presses();
            // The click goes to the QWindow and so takes the way of a system mouse event, on which
            // Qt applies modal blocking. An event sent straight to the widget would not test that.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
            inputBlocked = events.presses() == presses;
            // ...but it repaints.
            const int paints = events.paints();
            // update() only schedules a repaint. qWaitFor lets events be processed until the count
            // rises, for at most 5 seconds.
            window.update();
            repainted = QTest::qWaitFor([&] { return events.paints() > paints; }, 5000);
            cursorsRight = window.cursor().shape() == Qt::WaitCursor &&
                           progress->cursor().shape() == Qt::ArrowCursor;
            QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
            return true;
        },
        [&](QWidget* modal) {
            return fixtures::ModalDriver::acceptMessage(
                modal, fixtures::ExtractionFixture::cancelled(0, 1), QMessageBox::NoIcon);
        },
    };
    fixtures::ModalDriver driver(steps);

    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> finished = command.run();

    QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join("; ")));
    QCOMPARE(driver.answered(), steps.size());
    // The tool would sleep for 60 seconds, so a run that ends within 30 was ended by the cancel
    // and did not wait for the tool.
    QVERIFY(timer.elapsed() < 30000);
    // A cancelled run still returns its folder, because the file written before the cancel is
    // there to be shown.
    QCOMPARE(finished, std::optional<QString>(folder));
    QVERIFY(repainted);
    QVERIFY(cursorsRight);
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(inputBlocked);
    // The same click reaches the window once the run is over.
    const int presses = events.presses();
    // Proves that the earlier click was held back by the modal dialog and did not simply miss the
    // window.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(events.presses(), presses + 1);
    // PNG was chosen, yet the file keeps its .pbm form: after the cancel nothing more is
    // converted.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"pdf-000.pbm"});
}

// The real PDF prompt takes several files, typed as the file dialog wants
// them, quoted; the rest of the run asks once and tells once.
void TestExtractionDialogs::severalPdfsInRealPrompt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(m_fixture.pdf().writeTo(dir.filePath("one.pdf")));
    QVERIFY(m_fixture.pdf().writeTo(dir.filePath("two.pdf")));
    const QString folder = dir.filePath("chosen folder");
    QVERIFY(QDir().mkpath(folder));
    // Both paths are absolute and each has its own quotes, which is how the dialog separates
    // several names in one line.
    const QString typed =
        QStringLiteral("\"%1\" \"%2\"").arg(dir.filePath("one.pdf"), dir.filePath("two.pdf"));
    // Both files hold the same sample. With its four pictures on the first pages, the message has
    // to say 2 * 4 = 8.
    const int pictures = 2 * int(m_fixture.firstPages().size());

    COrvaneDoc document;
    COrvaneView view(&document);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    fixtures::ModalDriver driver({
        [&](QWidget* modal) { return fixtures::ModalDriver::openPdf(modal, typed); },
        [&](QWidget* modal) { return fixtures::ModalDriver::chooseFolder(modal, folder); },
        [&](QWidget* modal) {
            return fixtures::ModalDriver::chooseType(modal, ids::IDC_RADIO_PNG);
        },
        [&](QWidget* modal) {
            return fixtures::ModalDriver::acceptMessage(
                modal, QString::fromUtf8("已提取 2 个 PDF 文件，共写出 %1 个图片。").arg(pictures),
                QMessageBox::Information, [](QMessageBox&) {});
        },
    });

    view.OnExtractImages();

    QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join("; ")));
    // Two PDFs still mean four dialogs: one each for the files, the folder, the type and the
    // closing message.
    QCOMPARE(driver.answered(), 4);
    // Pictures from different PDFs would have the same names, such as pdf-000.png, so each PDF
    // gets a subfolder named after it. The document is then shown the folder of the first one.
    QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{"one", "two"}));
    QCOMPARE(document.imageFolder(), QDir(folder).filePath("one"));
}

QTEST_MAIN(TestExtractionDialogs)
#include "test_extraction_dialogs.moc"
