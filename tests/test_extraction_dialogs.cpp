/*
 * Runs the view's extraction command against real dialogs and checks what it leaves on disk and in
 * the document. Each row writes a PDF, queues one step per expected prompt, starts a polling
 * driver and then calls the view's handler, which blocks until the last prompt is gone. The driver
 * has to exist before that call, because its timer fires inside the event loops of the modal
 * dialogs. Its tally afterwards shows whether the prompts came in the expected order and number.
 */
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "extraction/CDlgtype.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/PdfFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

// The command from the view's handler with no Script: the real file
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
    // Qt Test calls this after each data row, a failed one included, so the restore does not
    // depend on a row reaching its end.
    void cleanup() { m_fixture.restoreDirectory(); }
    void answersEveryRealPrompt_data();
    void answersEveryRealPrompt();

private:
    ExtractionFixture m_fixture;
};

namespace {
// Answers the modal widgets that come up, one step each, in order. A step
// gets the widget and returns false when it is not the one it expects.
class ModalDriver : public QObject
{
public:
    using Step = std::function<bool(QWidget*)>;

    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        // Connecting to a member pointer needs no slot declaration, so the class does without
        // Q_OBJECT.
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(20);
    }

    int answered() const { return m_answered; }
    QStringList problems() const { return m_problems; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal == m_lastAnswered) {
            // An answered prompt that stays open did not take its answer.
            if (m_sinceAnswer.hasExpired(5000))
                giveUp(modal, "stayed open after its answer:");
            return;
        }
        // The bounds test precedes the index, so a prompt after the last step is reported instead
        // of reading past the list. Once m_failed is set, later prompts are closed without being
        // offered to a step.
        if (m_failed || m_answered >= m_steps.size() || !m_steps[m_answered](modal)) {
            giveUp(modal, "unexpected");
            return;
        }
        m_lastAnswered = modal;
        ++m_answered;
        m_sinceAnswer.start();
    }

    // Closing the prompt lets the command go on, so the test ends and fails
    // instead of hanging.
    void giveUp(QWidget* modal, const char* why)
    {
        m_failed = true;
        // The number is the count of prompts answered so far: an unexpected second prompt reads
        // "step 1: unexpected", followed by its class and title.
        m_problems << QStringLiteral("step %1: %2 %3 \"%4\"")
                          .arg(m_answered)
                          .arg(QString::fromLatin1(why),
                               QString::fromLatin1(modal->metaObject()->className()),
                               modal->windowTitle());
        modal->close();
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_sinceAnswer;
    // A QPointer turns null when its widget is destroyed, so a later prompt at the same address is
    // not mistaken for the answered one.
    QPointer<QWidget> m_lastAnswered;
    int m_answered = 0;
    bool m_failed = false;
    QStringList m_problems;
};

// Mode and title together tell the PDF prompt from the folder prompt. A mismatch returns false
// before anything is typed, and the driver then reports the dialog.
bool typeIntoFileDialog(QWidget* modal, QFileDialog::FileMode mode, const QString& title,
                        const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || dialog->fileMode() != mode || dialog->windowTitle() != title)
        return false;
    // This is the object name Qt gives the name field of its own widget-based file dialog; Return
    // in that field accepts the dialog.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
    return true;
}
} // namespace

void TestExtractionDialogs::answersEveryRealPrompt_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("escapeType");
    QTest::addColumn<QString>("message"); // empty: no message box expected
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("expectedFiles");
    QTest::newRow("extraction") << false << false << QString::fromUtf8("图片提取完成。")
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
        QFile file(pdfPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\nbroken\n");
    } else {
        // Four pages get one picture each, 5 to 8 pixels wide, while the "extraction" row expects
        // three files.
        PdfFixture pdf(4);
        for (int page = 1; page <= 4; ++page) {
            QImage picture(4 + page, 3, QImage::Format_RGB32);
            picture.fill(qRgb(page * 60, 10, 200));
            pdf.addImage(page, picture, PdfFixture::ColorSpace::Rgb8);
        }
        QVERIFY(pdf.writeTo(pdfPath));
    }
    const QString folder = dir.filePath("chosen folder");
    QVERIFY(QDir().mkpath(folder));

    COrvaneDoc document;
    // These values differ from every result the command can leave here, so an untouched document
    // can be told from an updated one.
    document.m_strImageFolder = QStringLiteral("/earlier");
    document.m_nImageIndex = 3;
    COrvaneView view(&document);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    bool messageSeenBeforeStateChanged = false;
    QList<ModalDriver::Step> steps{
        [&](QWidget* modal) {
            return typeIntoFileDialog(modal, QFileDialog::ExistingFile, "Open", pdfPath);
        },
        [&](QWidget* modal) {
            return typeIntoFileDialog(modal, QFileDialog::Directory,
                                      QString::fromUtf8("选择图片保存目录："), folder);
        },
        [&](QWidget* modal) {
            auto* type = qobject_cast<CDlgtype*>(modal);
            if (!type)
                return false;
            if (escapeType) {
                QTest::keyClick(type, Qt::Key_Escape);
                return true;
            }
            qobject_cast<QRadioButton*>(type->control(ids::IDC_RADIO_PNG))->click();
            QTest::mouseClick(qobject_cast<QPushButton*>(type->control(ids::IDOK)), Qt::LeftButton);
            return true;
        },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->text() != message || box->windowTitle() != QString::fromUtf8("信息") ||
                box->icon() != icon)
                return false;
            // Recorded while the box is still open: the index must still be 3, the override cursor
            // gone and the view the parent. After the command returns, this moment can no longer
            // be observed.
            messageSeenBeforeStateChanged = document.m_nImageIndex == 3 &&
                                            QGuiApplication::overrideCursor() == nullptr &&
                                            box->parentWidget() == &view;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return true;
        },
    };
    // Without the fourth step, a message box after Esc counts as an unexpected prompt and fails
    // the row.
    if (message.isEmpty())
        steps.removeLast();
    ModalDriver driver(steps);

    view.OnExtractImages();

    QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join("; ")));
    QCOMPARE(driver.answered(), steps.size());
    // Hidden files are listed too, so a leftover of that kind fails the comparison; the damaged
    // and Esc rows need an empty folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expectedFiles);
    if (message.isEmpty()) {
        QCOMPARE(document.m_strImageFolder, QStringLiteral("/earlier"));
        QCOMPARE(document.m_nImageIndex, 3);
    } else {
        // The damaged row comes here as well: a failed extraction also ends with the new folder
        // and index 1.
        QVERIFY(messageSeenBeforeStateChanged);
        QCOMPARE(document.m_strImageFolder, folder);
        QCOMPARE(document.m_nImageIndex, 1);
    }
}

QTEST_MAIN(TestExtractionDialogs)
#include "test_extraction_dialogs.moc"
