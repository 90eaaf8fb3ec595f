/*
 * Drives the extraction command over several PDFs and checks both what the user was asked and what
 * ended on disk. A test writes its PDFs into a fresh temporary folder, loads a PromptScript with
 * the answers, and then starts the run, so the answers have to be in place first. Afterwards the
 * same script holds the prompts, progress texts and messages that came up, and these are compared
 * with exact Chinese wording. The output folder is read back by entry names, which shows the PDFs
 * that were begun and those that ended well.
 */
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "browsing/FolderExtraction.h"
#include "extraction/ExtractionCommand.h"
#include "extraction/ExtractionProgressDialog.h"
#include "res/ResourceIds.h"
#include "settings/Settings.h"
#include "support/ExtractionFixture.h"
#include "support/ImageFixtures.h"
#include "support/PromptScript.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Several PDFs at once from the window, with the real pdfimages: one folder
// prompt and one type dialog, a subfolder each, the password of a locked
// PDF asked for once, Cancel after the PDF in hand, and one summary.
using fixtures::ExtractionFixture;

namespace {
const QString kPassword = QStringLiteral("batch pass");
// Starts with a PDF header, so it is taken as a PDF and fails during extraction, unlike the GIF
// bytes in nothingToExtract. Its catalog points to an object 9 that the bytes don't hold.
const QByteArray kDamaged = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\nnot a PDF\n";

// The first line of the closing message, with numbers filled in by position: summary(2, 8) names 2
// PDFs and 8 pictures. Tests that expect a failure or a cancel add a further line to it.
QString summary(int done, int pictures)
{
    return QString::fromUtf8("已提取 %1 个 PDF 文件，共写出 %2 个图片。").arg(done).arg(pictures);
}
} // namespace

// Qt Test runs the slots in the order declared here, with init() before and cleanup() after each
// data row, so no row sees the files of another.
class TestExtractionBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, which would have no tool to run.
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void init();
    void cleanup() { m_fixture.expectSameDirectory(); }
    void threePdfsOneLockedOneDamaged();
    void lockedPdfPassedOver_data();
    void lockedPdfPassedOver();
    void cancelStopsAfterThePdfInHand();
    void subfoldersAreAlwaysNew();
    void folderOfPdfs_data();
    void folderOfPdfs();
    void severalChosenInThePrompt();
    void onePdfRunsAsAlways();
    void nothingToExtract();

private:
    QString plainPdf(const QString& name);
    QString lockedPdf(const QString& name);
    QString damagedPdf(const QString& name);
    QStringList pictureNames() const;
    // A subfolder of a PDF that ended well: its pictures and the marker
    // that lets a command-line run over the same folder pass it over.
    QStringList doneNames() const;
    // The answers of the folder prompt and the type dialog (PNG).
    void answerFolderAndType(fixtures::PromptScript& script);
    // Gives the folder the caller should show next, or nullopt when nothing was extracted.
    std::optional<QString> runMany(const QStringList& inputs);

    ExtractionFixture m_fixture;
    // Owner widget for the dialogs. It can be a plain member because QTEST_MAIN builds the
    // application object before the test object.
    QWidget m_owner;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;
};

void TestExtractionBatch::init()
{
    // The new folder is made before the assignment deletes the old one with its contents, so two
    // rows in succession can't share a path.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_out = m_dir->filePath("out");
    QVERIFY(QDir().mkpath(m_out));
}

QString TestExtractionBatch::plainPdf(const QString& name)
{
    const QString path = m_dir->filePath(name);
    // The parent is created first, so a name may carry folders, as "pdfs/sub/deep.pdf" does.
    // Failure comes back as an empty string, because QVERIFY can't be used in a function that
    // returns a value.
    if (!QDir().mkpath(QFileInfo(path).path()) || !m_fixture.pdf().writeTo(path))
        return {};
    return path;
}

QString TestExtractionBatch::lockedPdf(const QString& name)
{
    // Locking works from one file to another, so an open copy is written first. Its prefix keeps
    // it from clashing with a plain PDF of the same name.
    const QString plain = plainPdf(QStringLiteral("plain-for-") + QFileInfo(name).fileName());
    const QString path = m_dir->filePath(name);
    // The steps depend on their order: the open copy is removed after the lock succeeded, and a
    // failure of any step gives an empty path.
    if (plain.isEmpty() || !fixtures::PdfFixture::lock(plain, path, kPassword) ||
        !QFile::remove(plain))
        return {};
    return path;
}

QString TestExtractionBatch::damagedPdf(const QString& name)
{
    const QString path = m_dir->filePath(name);
    return fixtures::writeFile(path, kDamaged) ? path : QString();
}

QStringList TestExtractionBatch::pictureNames() const
{
    QStringList names;
    // The number is padded to three digits and starts at zero, so the fifth picture would be
    // pdf-004.png.
    for (int i = 0; i < m_fixture.firstPages().size(); ++i)
        names << QStringLiteral("pdf-%1.png").arg(i, 3, 10, QLatin1Char('0'));
    return names;
}

QStringList TestExtractionBatch::doneNames() const
{
    // The lists are compared element by element, so the marker has to stand where the folder
    // listing puts it, ahead of the pdf- names.
    return QStringList{".orvane-done"} + pictureNames();
}

void TestExtractionBatch::answerFolderAndType(fixtures::PromptScript& script)
{
    script.folderAnswers.push_back(m_out);
    script.dialogActions.push_back(ExtractionFixture::chooseType(ids::IDC_RADIO_PNG));
}

std::optional<QString> TestExtractionBatch::runMany(const QStringList& inputs)
{
    // The command is built here, after the caller's script, and gets the tool's folder before it
    // runs.
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(ExtractionFixture::toolDirectory());
    return command.runMany(inputs);
}

void TestExtractionBatch::threePdfsOneLockedOneDamaged()
{
    // The damaged PDF goes first on purpose: its empty subfolder comes first in the run, and the
    // window has to go past it to the plain one.
    const QString damaged = damagedPdf("damaged.pdf");
    const QString plain = plainPdf("plain.pdf");
    const QString locked = lockedPdf("locked.pdf");
    QVERIFY(!damaged.isEmpty() && !plain.isEmpty() && !locked.isEmpty());
    fixtures::PromptScript script;
    answerFolderAndType(script);
    // One answer is enough, since a locked PDF that opens at the first try must not ask again.
    script.passwordAnswers.push_back(kPassword);

    // Through the window's browsing state (the tool beside the test, where
    // the program looks first): it starts at the first subfolder that holds
    // pictures, the damaged PDF's having none.
    COrvaneDoc document;
    COrvaneView view(&document);
    FolderExtraction extraction(document, &m_owner);
    QSettings store(m_dir->filePath("settings.ini"), QSettings::IniFormat);
    Settings settings(store);
    extraction.setSettings(&settings);
    extraction.runMany({damaged, plain, locked});

    // One folder prompt, one type dialog, one password prompt naming the PDF.
    QCOMPARE(script.folderTitles.size(), 1);
    QCOMPARE(script.dialogsRun, 1);
    QCOMPARE(script.passwordLabels,
             QStringList{QString::fromUtf8("locked.pdf 有密码保护。请输入打开它的密码：")});
    QCOMPARE(script.progressDialogsRun, 1);
    // The count is the place in the list handed over, failures included, so the locked PDF is 3 of
    // 3 although the first one failed. The texts go on after the line break, hence the match on
    // their beginning.
    for (const QString& begun : {QString::fromUtf8("正在提取第 1 / 3 个 PDF 文件：damaged.pdf\n"),
                                 QString::fromUtf8("正在提取第 3 / 3 个 PDF 文件：locked.pdf\n")})
        QVERIFY2(std::any_of(script.progressTexts.cbegin(), script.progressTexts.cend(),
                             [&begun](const QString& text) { return text.startsWith(begun); }),
                 qPrintable(script.progressTexts.join(" | ")));

    const QDir out(m_out);
    QCOMPARE(fixtures::entryNames(m_out), (QStringList{"damaged", "locked", "plain"}));
    QCOMPARE(fixtures::entryNames(out.filePath("plain")), doneNames());
    QCOMPARE(fixtures::entryNames(out.filePath("locked")), doneNames());
    // The subfolder of a failed PDF exists but stays empty, without the marker, so it can't pass
    // for a finished one.
    QCOMPARE(fixtures::entryNames(out.filePath("damaged")), QStringList());

    QCOMPARE(script.messages.size(), 1);
    const ModalPrompts::ShownMessage& told = script.messages[0];
    // Two PDFs ended well, and both hold the fixture's pictures.
    const int pictures = 2 * int(pictureNames().size());
    QCOMPARE(told.text,
             summary(2, pictures) + QString::fromUtf8("\n1 个 PDF 文件提取失败，原因见详细信息。"));
    QCOMPARE(told.icon, ModalPrompts::Icon::Warning);
    // The failure, with its reason, in the lines the user can copy.
    QVERIFY2(told.details.startsWith(QDir::toNativeSeparators(damaged) + QString::fromUtf8("：")),
             qPrintable(told.details));
    // Longer than the path and its one colon, so some reason must follow. The native separators
    // don't change the length of the path.
    QVERIFY(told.details.size() > damaged.size() + 1);
    // One failure makes one line, with no line break after it.
    QVERIFY(!told.details.contains('\n'));

    QCOMPARE(document.imageFolder(), out.filePath("plain"));
}

void TestExtractionBatch::lockedPdfPassedOver_data()
{
    QTest::addColumn<QStringList>("answers"); // empty string: Cancel
    QTest::addColumn<QStringList>("labels");
    const QString first = QString::fromUtf8("locked.pdf 有密码保护。请输入打开它的密码：");
    const QString again = QString::fromUtf8("密码不正确。请重新输入打开 locked.pdf 的密码：");
    QTest::newRow("cancelled") << QStringList{QString()} << QStringList{first};
    QTest::newRow("wrong, then cancelled")
        << QStringList{"wrong", QString()} << QStringList{first, again};
    QTest::newRow("wrong, then right")
        << QStringList{"wrong", kPassword} << QStringList{first, again};
}

void TestExtractionBatch::lockedPdfPassedOver()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, labels);
    // The locked PDF comes first, so the folder returned tells the outcomes apart: "locked" if it
    // was opened, "plain" if it was passed over.
    const QString locked = lockedPdf("locked.pdf");
    const QString plain = plainPdf("plain.pdf");
    QVERIFY(!locked.isEmpty() && !plain.isEmpty());
    fixtures::PromptScript script;
    answerFolderAndType(script);
    // Null, not merely empty, stands for Cancel and becomes nullopt; an empty but non-null string
    // would be passed on as a typed password.
    for (const QString& answer : answers)
        script.passwordAnswers.push_back(answer.isNull() ? std::nullopt
                                                         : std::optional<QString>(answer));

    const std::optional<QString> shown = runMany({locked, plain});

    QCOMPARE(script.passwordLabels, labels);
    // The rows end either with Cancel or with the right password, so the last answer alone decides
    // the outcome.
    const bool opened = !answers.last().isNull();
    const QDir out(m_out);
    QCOMPARE(fixtures::entryNames(out.filePath("plain")), doneNames());
    QCOMPARE(fixtures::entryNames(out.filePath("locked")), opened ? doneNames() : QStringList());
    QCOMPARE(shown, std::optional<QString>(out.filePath(opened ? "locked" : "plain")));
    QCOMPARE(script.messages.size(), 1);
    const ModalPrompts::ShownMessage& told = script.messages[0];
    if (opened) {
        QCOMPARE(told.text, summary(2, 2 * int(pictureNames().size())));
        QCOMPARE(told.icon, ModalPrompts::Icon::Information);
        QCOMPARE(told.details, QString());
    } else {
        // Compared by its beginning, because a passed-over PDF is also reported below the summary;
        // the details then have to match in full.
        QVERIFY(told.text.startsWith(summary(1, int(pictureNames().size()))));
        QCOMPARE(told.details, QDir::toNativeSeparators(locked) +
                                   QString::fromUtf8("：PDF 已加密，密码不对或没有给出"));
    }
}

void TestExtractionBatch::cancelStopsAfterThePdfInHand()
{
    const QStringList pdfs{plainPdf("a.pdf"), plainPdf("b.pdf"), plainPdf("c.pdf")};
    fixtures::PromptScript script;
    answerFolderAndType(script);
    bool clicked = false;
    // The action can be called more than once during a run, so the flag limits it to a single
    // press of Cancel, made while a.pdf is in hand.
    script.progressAction = [&clicked](QDialog& dialog) {
        if (clicked)
            return;
        clicked = true;
        qobject_cast<ExtractionProgressDialog*>(&dialog)->cancelButton()->click();
    };

    const std::optional<QString> shown = runMany(pdfs);

    QVERIFY(clicked);
    QVERIFY(script.progressTexts.contains(QString::fromUtf8("当前的 PDF 文件提取完后停止……")));
    // The PDF in hand ends whole; the others are not begun.
    QCOMPARE(fixtures::entryNames(m_out), QStringList{"a"});
    QCOMPARE(fixtures::entryNames(QDir(m_out).filePath("a")), doneNames());
    QCOMPARE(shown, std::optional<QString>(QDir(m_out).filePath("a")));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text,
             summary(1, int(pictureNames().size())) +
                 QString::fromUtf8("\n已取消，还有 2 个 PDF 文件没有提取。"));
    // PDFs that were not begun are counted in the message but are not failures, so they have no
    // line in the details.
    QCOMPARE(script.messages[0].details, QString());
}

void TestExtractionBatch::subfoldersAreAlwaysNew()
{
    // Two PDFs of one name from two folders, into a folder that holds an
    // earlier run's "报告" and a file named like the second choice.
    const QString first = plainPdf(QString::fromUtf8("一/报告.pdf"));
    const QString second = plainPdf(QString::fromUtf8("二/报告.pdf"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QDir out(m_out);
    QVERIFY(QDir().mkpath(out.filePath(QString::fromUtf8("报告"))));
    QVERIFY(fixtures::writeFile(out.filePath(QString::fromUtf8("报告/pdf-000.png")), "earlier"));
    // A file blocks a name just as a folder does. With the plain name and "(2)" both taken, the
    // first PDF gets "(3)" and the second "(4)".
    QVERIFY(fixtures::writeFile(out.filePath(QString::fromUtf8("报告 (2)")), "a file"));
    fixtures::PromptScript script;
    answerFolderAndType(script);

    runMany({first, second});

    // A taken name is resolved without asking the user.
    QVERIFY(script.choices.isEmpty());
    QCOMPARE(fixtures::readFile(out.filePath(QString::fromUtf8("报告/pdf-000.png"))),
             QByteArray("earlier"));
    QCOMPARE(fixtures::entryNames(out.filePath(QString::fromUtf8("报告 (3)"))), doneNames());
    QCOMPARE(fixtures::entryNames(out.filePath(QString::fromUtf8("报告 (4)"))), doneNames());
}

void TestExtractionBatch::folderOfPdfs_data()
{
    // The answer is the index of the button pressed: 0 takes subfolders, 1 stays on this level, 2
    // cancels.
    QTest::addColumn<int>("answer"); // -1: nothing asked
    QTest::addColumn<QStringList>("subfolders");
    // The PDF from pdfs/sub lands directly in the output folder as "deep"; its own folder is not
    // repeated there.
    QTest::newRow("with subfolders") << 0 << QStringList{"a", "b", "deep"};
    QTest::newRow("without") << 1 << QStringList{"a", "b"};
    QTest::newRow("cancelled") << 2 << QStringList{};
}

void TestExtractionBatch::folderOfPdfs()
{
    QFETCH(int, answer);
    QFETCH(QStringList, subfolders);
    const QString folder = m_dir->filePath("pdfs");
    // The upper-case suffix of b.PDF has to be found like the lower-case one.
    QVERIFY(!plainPdf("pdfs/a.pdf").isEmpty() && !plainPdf("pdfs/b.PDF").isEmpty() &&
            !plainPdf("pdfs/sub/deep.pdf").isEmpty());
    QVERIFY(fixtures::writeFile(m_dir->filePath("pdfs/notes.txt"), "not taken"));
    fixtures::PromptScript script;
    answerFolderAndType(script);
    script.choiceAnswers.push_back(answer);

    runMany({folder});

    QCOMPARE(script.choices.size(), 1);
    QCOMPARE(script.choices[0].buttons,
             (QStringList{QString::fromUtf8("包括子文件夹"), QString::fromUtf8("只提取这一层"),
                          QString::fromUtf8("取消")}));
    QCOMPARE(script.choices[0].escapeButton, 2);
    QCOMPARE(fixtures::entryNames(m_out), subfolders);
    // Cancelling this question ends the run before the folder prompt, so the scripted folder and
    // type go unused.
    QCOMPARE(script.folderTitles.size(), subfolders.isEmpty() ? 0 : 1);
    for (const QString& subfolder : subfolders)
        QCOMPARE(fixtures::entryNames(QDir(m_out).filePath(subfolder)), doneNames());
}

void TestExtractionBatch::severalChosenInThePrompt()
{
    const QStringList pdfs{plainPdf("x.pdf"), plainPdf("y.pdf")};
    fixtures::PromptScript script;
    // One entry is the answer to one prompt, so both paths go in together as a list.
    script.openFilesAnswers.push_back(pdfs);
    answerFolderAndType(script);
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(ExtractionFixture::toolDirectory());

    QCOMPARE(command.run(), std::optional<QString>(QDir(m_out).filePath("x")));

    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(fixtures::entryNames(m_out), (QStringList{"x", "y"}));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, summary(2, 2 * int(pictureNames().size())));
}

void TestExtractionBatch::onePdfRunsAsAlways()
{
    const QString pdf = plainPdf("only.pdf");
    fixtures::PromptScript script;
    answerFolderAndType(script);

    // A single PDF gives back the chosen folder itself, not a subfolder of it.
    QCOMPARE(runMany({pdf}), std::optional<QString>(m_out));

    // Straight into the folder, told as a run of one PDF is.
    QCOMPARE(fixtures::entryNames(m_out), pictureNames());
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, ExtractionFixture::kDone);
}

void TestExtractionBatch::nothingToExtract()
{
    // The name ends in .pdf but the content is a GIF signature, so the suffix alone must not be
    // enough.
    QVERIFY(fixtures::writeFile(m_dir->filePath("notes.pdf"), "GIF89a"));
    QVERIFY(QDir().mkpath(m_dir->filePath("empty")));
    // No answers are loaded, since the run has to end before the folder prompt and the type
    // dialog.
    fixtures::PromptScript script;

    QCOMPARE(runMany({m_dir->filePath("notes.pdf"), m_dir->filePath("empty")}), std::nullopt);

    QVERIFY(script.folderTitles.isEmpty());
    QCOMPARE(script.dialogsRun, 0);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, QString::fromUtf8("没有找到要提取的 PDF 文件。"));
    // One line for each of the two inputs: the file that is no PDF and the folder that holds none.
    QCOMPARE(script.messages[0].details.split('\n').size(), 2);
    QVERIFY(script.messages[0].details.contains(QString::fromUtf8("不是 PDF 文件")));
}

QTEST_MAIN(TestExtractionBatch)
#include "test_extraction_batch.moc"
