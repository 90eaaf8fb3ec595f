/*
 * Runs ExtractionCommand on generated PDFs in temporary folders and checks what it leaves behind:
 * files in the chosen folder, message boxes, text on the output stream and the document's folder
 * and index. initTestCase builds a shared five-page PDF and keeps the pictures of its first pages
 * for comparison; a test writes a PDF out, queues prompt answers, sets the tool directory and
 * calls run. A cancelled prompt or a tool that cannot start makes run return false and leaves the
 * document as it was. Once the tool has started, run returns true and the document is updated,
 * even if the tool then fails. The current directory belongs to the whole process and a completed
 * run changes it, so it is set back around each test.
 */
#include "browsing/COrvaneDoc.h"
#include "extraction/CDlgtype.h"
#include "extraction/ExtractionCommand.h"
#include "platform/ModalPrompts.h"
#include "support/PdfFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sstream>

// The whole command with the real pdfimages, which the build links beside
// this test. The prompts are answered by a Script; the type dialog is the
// real one, clicked.
class TestExtractionCommand : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these three by name: initTestCase runs once before the tests, init and cleanup
    // run around each data row. A slot ending in _data fills the table for the slot of the same
    // name without the suffix.
    void initTestCase();
    void init();
    void cleanup();
    void extractsPagesOneToThree_data();
    void extractsPagesOneToThree();
    void pathsReachTheToolWhole_data();
    void pathsReachTheToolWhole();
    void documentShorterThanThreePages();
    void cancelledPromptEndsQuietly_data();
    void cancelledPromptEndsQuietly();
    void toolThatCannotStart_data();
    void toolThatCannotStart();
    void toolFailureIsReported_data();
    void toolFailureIsReported();
    void noImagesOnPagesOneToThree_data();
    void noImagesOnPagesOneToThree();

private:
    // Keeps the picture as it was drawn, before the PDF reduces it to its colour space; both are
    // needed to work out the pixels that should come back.
    struct Sample
    {
        QImage picture;
        PdfFixture::ColorSpace colorSpace;
    };

    static QImage picture(int width, int height, int seed);
    static std::function<void(QDialog&)> chooseType(int radioId);
    static std::function<void(QDialog&)> finishType(int buttonId);
    static QStringList folderEntries(const QString& folder);
    void givePdfAndFolder(ModalPrompts::Script& script, const QString& pdf, const QString& folder);
    void verifyUntouched(const COrvaneDoc& document);

    QString m_startDirectory;
    QString m_toolDirectory;
    // Pages 1 to 3 hold these; pages 4 and 5 hold two more.
    QList<Sample> m_firstPages;
    // Filled once in initTestCase and only read afterwards, so the rows can share it. The two
    // pages past the third hold images that must not turn up in the output.
    PdfFixture m_pdf{5};
    // A widget needs an existing QApplication; QTEST_MAIN creates that before it constructs this
    // object.
    QWidget m_owner;
};

namespace {
// Put into the document before a run. Both values differ from what a completed run leaves, the
// chosen folder and index 1, so a changed field and an untouched one can be told apart.
const QString kEarlierFolder = QStringLiteral("/earlier/folder");
const int kEarlierIndex = 4;
const QString kDone = QString::fromUtf8("图片提取完成。");
const QString kCaption = QString::fromUtf8("信息");
} // namespace

// Computes each pixel from its position and the seed, so the same arguments give the same picture
// in any run. With seed 1, pixel (2, 3) gets red 82 + 13 = 95, green 201 + 1 = 202 and blue 30 +
// 29 = 59.
QImage TestExtractionCommand::picture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 41 + seed * 13) % 256, (y * 67 + seed) % 256,
                                (x * y * 5 + seed * 29) % 256));
    }
    return image;
}

std::function<void(QDialog&)> TestExtractionCommand::chooseType(int radioId)
{
    // The lambda runs later, while the command shows its dialog, so the id is captured by value.
    return [radioId](QDialog& dialog) {
        // The cast to a reference throws std::bad_cast if the command shows some other dialog, so
        // the wrong one cannot be clicked through unnoticed.
        auto& type = dynamic_cast<CDlgtype&>(dialog);
        auto* radio = qobject_cast<QRadioButton*>(type.control(radioId));
        QVERIFY(radio);
        radio->click();
        QTest::mouseClick(qobject_cast<QPushButton*>(type.control(1)), Qt::LeftButton);
    };
}

// Ends the type dialog without accepting it: button id 0 means closing the window itself, another
// value names the button to click.
std::function<void(QDialog&)> TestExtractionCommand::finishType(int buttonId)
{
    return [buttonId](QDialog& dialog) {
        auto& type = dynamic_cast<CDlgtype&>(dialog);
        // A type is selected first, so the dialog is abandoned with a choice already made and that
        // choice must have no effect.
        qobject_cast<QRadioButton*>(type.control(1006))->click();
        if (buttonId == 0)
            dialog.close();
        else
            QTest::mouseClick(qobject_cast<QPushButton*>(type.control(buttonId)), Qt::LeftButton);
    };
}

// Lists files, subfolders and hidden entries sorted by name, so an exact comparison also catches
// leftovers and does not depend on directory order.
QStringList TestExtractionCommand::folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Queues one answer each for the PDF prompt and the folder prompt. The type dialog is queued
// separately through dialogActions, because its answer varies between tests.
void TestExtractionCommand::givePdfAndFolder(ModalPrompts::Script& script, const QString& pdf,
                                             const QString& folder)
{
    script.openFileAnswers.push_back(pdf);
    script.folderAnswers.push_back(folder);
}

// Holds only for a document seeded with the kEarlier values, and only while the current directory
// is still the one init set. It also requires that no wait cursor is left behind. A failing
// QCOMPARE returns from this helper, not from the calling test, but still marks the test as
// failed.
void TestExtractionCommand::verifyUntouched(const COrvaneDoc& document)
{
    QCOMPARE(document.m_strImageFolder, kEarlierFolder);
    QCOMPARE(document.m_nImageIndex, kEarlierIndex);
    QCOMPARE(QDir::currentPath(), m_startDirectory);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestExtractionCommand::initTestCase()
{
    // Redirects Qt's standard locations to test folders, so a run does not touch the user's own
    // settings or data.
    QStandardPaths::setTestModeEnabled(true);
    // Has to be read before the first command runs, because a completed run moves the current
    // directory.
    m_startDirectory = QDir::currentPath();
    m_toolDirectory = QCoreApplication::applicationDirPath();
    QVERIFY2(QFileInfo(QDir(m_toolDirectory).filePath("pdfimages")).isExecutable(),
             "the build links pdfimages beside the test");

    // The order is the order of the tool's numbering: entry 0 is expected as pdf-000, entry 3 as
    // pdf-003. The four sizes differ, so swapped images are noticed even where only sizes are
    // compared.
    m_firstPages = {
        {picture(9, 4, 1), PdfFixture::ColorSpace::Gray1},
        {picture(8, 5, 2), PdfFixture::ColorSpace::Gray8},
        {picture(7, 6, 3), PdfFixture::ColorSpace::Rgb8},
        {picture(6, 7, 4), PdfFixture::ColorSpace::Rgb8},
    };
    m_pdf.addImage(1, m_firstPages[0].picture, m_firstPages[0].colorSpace);
    m_pdf.addImage(2, m_firstPages[1].picture, m_firstPages[1].colorSpace,
                   PdfFixture::Encoding::Flate);
    // Page 3 holds two images, so three pages give four files and the numbering must follow
    // images, not pages.
    m_pdf.addImage(3, m_firstPages[2].picture, m_firstPages[2].colorSpace);
    m_pdf.addImage(3, m_firstPages[3].picture, m_firstPages[3].colorSpace,
                   PdfFixture::Encoding::Flate);
    m_pdf.addImage(4, picture(5, 3, 5), PdfFixture::ColorSpace::Gray8);
    m_pdf.addImage(5, picture(4, 2, 6), PdfFixture::ColorSpace::Rgb8, PdfFixture::Encoding::Flate);
}

void TestExtractionCommand::init()
{
    QDir::setCurrent(m_startDirectory);
}

void TestExtractionCommand::cleanup()
{
    // The command leaves the output folder current; it is about to go.
    QDir::setCurrent(m_startDirectory);
}

// The radio ids select the output type in the real dialog. Four files are expected per row; the
// images of pages 4 and 5 would add pdf-004 and pdf-005 if the page limit were lost. JPEG changes
// pixel values, hence the lossless column.
void TestExtractionCommand::extractsPagesOneToThree_data()
{
    QTest::addColumn<int>("radioId");
    QTest::addColumn<QStringList>("expectedFiles");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("png") << 1006
                         << QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}
                         << true;
    QTest::newRow("bmp") << 1002
                         << QStringList{"pdf-000.bmp", "pdf-001.bmp", "pdf-002.bmp", "pdf-003.bmp"}
                         << true;
    QTest::newRow("jpg") << 1000
                         << QStringList{"pdf-000.jpeg", "pdf-001.jpeg", "pdf-002.jpeg",
                                        "pdf-003.jpeg"}
                         << false;
    // The tool's own files: a bitmap for 1-bit grey, pixmaps for the rest.
    QTest::newRow("pbm") << 1007
                         << QStringList{"pdf-000.pbm", "pdf-001.ppm", "pdf-002.ppm", "pdf-003.ppm"}
                         << true;
}

void TestExtractionCommand::extractsPagesOneToThree()
{
    QFETCH(int, radioId);
    QFETCH(QStringList, expectedFiles);
    QFETCH(bool, lossless);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdfPath = dir.filePath("sample.pdf");
    QVERIFY(m_pdf.writeTo(pdfPath));
    const QString folder = dir.filePath("out");
    QVERIFY(QDir().mkpath(folder));

    ModalPrompts::Script script;
    givePdfAndFolder(script, pdfPath, folder);
    script.dialogActions.push_back(chooseType(radioId));
    COrvaneDoc document;
    // Seeded with old values so the checks after the run prove that both fields were really
    // written.
    document.m_strImageFolder = kEarlierFolder;
    document.m_nImageIndex = kEarlierIndex;
    std::ostringstream out;
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(m_toolDirectory);
    command.setStandardOutput(out);

    QVERIFY(command.run(document));

    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(script.openFileRequests[0].filter, QString::fromUtf8("pdf文件 (*.pdf)"));
    QCOMPARE(script.folderTitles, QStringList{QString::fromUtf8("选择图片保存目录：")});
    QCOMPARE(script.dialogsRun, 1);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, kDone);
    QCOMPARE(script.messages[0].caption, kCaption);
    QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::None);
    QCOMPARE(out.str(), std::string());
    QCOMPARE(document.m_strImageFolder, folder);
    QCOMPARE(document.m_nImageIndex, 1);
    // Compared as file locations, not as strings: the system may report the current path in
    // another spelling when the temporary directory is reached through a link.
    QCOMPARE(QFileInfo(QDir::currentPath()), QFileInfo(folder));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The exact list also fails if the tool's own pbm or ppm files stay beside the converted ones.
    QCOMPARE(folderEntries(folder), expectedFiles);
    for (int i = 0; i < expectedFiles.size(); ++i) {
        const QImage written(QDir(folder).filePath(expectedFiles[i]));
        QVERIFY2(!written.isNull(), qPrintable(expectedFiles[i]));
        // The 1-bit and 8-bit grey pages cannot give back the coloured originals, so the expected
        // picture is first put through the same reduction as the PDF's.
        const QImage expected =
            PdfFixture::asStored(m_firstPages[i].picture, m_firstPages[i].colorSpace);
        // Image equality includes the pixel format, so the file read back is converted to RGB32
        // first.
        if (lossless)
            QCOMPARE(written.convertToFormat(QImage::Format_RGB32), expected);
        else
            QCOMPARE(written.size(), expected.size());
    }
}

// Each row gives names that would be split, altered or expanded if the paths were joined into a
// command line without care. In the first row the folder name begins and ends with a blank.
void TestExtractionCommand::pathsReachTheToolWhole_data()
{
    QTest::addColumn<QString>("pdfName");
    QTest::addColumn<QString>("folderName");
    QTest::newRow("blanks") << "my papers/scan 1 .pdf"
                            << " out put ";
#ifndef Q_OS_WIN
    // Characters Windows allows in no file name.
    QTest::newRow("double quotes") << "\"quoted\" name.pdf"
                                   << "say \"cheese\"";
    // Without the C++ escapes the PDF is a\" b\.pdf and the folder is c\\" d\. They put one and
    // two backslashes before a quote, and a backslash at the very end, where it could swallow a
    // closing quote.
    QTest::newRow("backslash before a quote") << "a\\\" b\\.pdf"
                                              << "c\\\\\" d\\";
    QTest::newRow("outside ASCII")
        << QString::fromUtf8("图片 文件/扫描 ä.pdf") << QString::fromUtf8("输出 目录");
    // A shell would run, expand or redirect parts of these names; they have to arrive as plain
    // text.
    QTest::newRow("shell characters") << "$(touch x) `y` ;&|.pdf"
                                      << "* ? > 'z'";
#endif
}

void TestExtractionCommand::pathsReachTheToolWhole()
{
    QFETCH(QString, pdfName);
    QFETCH(QString, folderName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdfPath = dir.filePath(pdfName);
    // A PDF name may contain a folder, as in "my papers/scan 1 .pdf", which must exist before the
    // file is written. For the other names this is the temporary directory itself and mkpath
    // simply succeeds.
    QVERIFY(QDir().mkpath(QFileInfo(pdfPath).path()));
    QVERIFY(m_pdf.writeTo(pdfPath));
    const QString folder = dir.filePath(folderName);
    QVERIFY(QDir().mkpath(folder));
    // Taken after the PDF and the output folder exist, so a later difference can come only from
    // the run.
    const QStringList before = folderEntries(dir.path());

    ModalPrompts::Script script;
    givePdfAndFolder(script, pdfPath, folder);
    script.dialogActions.push_back(chooseType(1006));
    COrvaneDoc document;
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(m_toolDirectory);

    QVERIFY(command.run(document));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, kDone);
    QCOMPARE(document.m_strImageFolder, folder);
    QCOMPARE(folderEntries(folder),
             (QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}));
    // Nothing was written next to the folder or the PDF.
    QCOMPARE(folderEntries(dir.path()), before);
}

// The range of pages 1 to 3 reaches past the end of a one-page PDF, which has to count as success.
// The output folder is the PDF's own, so the source must still be listed afterwards.
void TestExtractionCommand::documentShorterThanThreePages()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PdfFixture pdf(1);
    const QImage onlyImage = picture(5, 5, 7);
    pdf.addImage(1, onlyImage, PdfFixture::ColorSpace::Rgb8);
    QVERIFY(pdf.writeTo(dir.filePath("short.pdf")));

    ModalPrompts::Script script;
    givePdfAndFolder(script, dir.filePath("short.pdf"), dir.path());
    script.dialogActions.push_back(chooseType(1006));
    COrvaneDoc document;
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(m_toolDirectory);

    QVERIFY(command.run(document));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, kDone);
    QCOMPARE(folderEntries(dir.path()), (QStringList{"pdf-000.png", "short.pdf"}));
    // Needs no asStored step: 8-bit RGB holds each colour of an RGB32 picture exactly.
    QCOMPARE(QImage(dir.filePath("pdf-000.png")).convertToFormat(QImage::Format_RGB32), onlyImage);
}

// The prompts come in the order PDF, folder, type, and each row stops at one of them. The last two
// columns prove that nothing later was asked: "folder" expects one folder prompt and no dialog,
// "type, Cancel" expects one of each.
void TestExtractionCommand::cancelledPromptEndsQuietly_data()
{
    QTest::addColumn<bool>("pdfChosen");
    QTest::addColumn<int>("folderAnswer"); // 0 cancelled, 1 an item without a path, 2 the folder
    QTest::addColumn<int>("typeFinish");   // -1 not asked, 0 close box, else the button id
    QTest::addColumn<int>("foldersAsked");
    QTest::addColumn<int>("dialogsRun");
    QTest::newRow("open file") << false << 2 << -1 << 0 << 0;
    QTest::newRow("folder") << true << 0 << -1 << 1 << 0;
    QTest::newRow("folder without a path") << true << 1 << -1 << 1 << 0;
    QTest::newRow("type, Cancel") << true << 2 << 2 << 1 << 1;
    QTest::newRow("type, close box") << true << 2 << 0 << 1 << 1;
}

void TestExtractionCommand::cancelledPromptEndsQuietly()
{
    QFETCH(bool, pdfChosen);
    QFETCH(int, folderAnswer);
    QFETCH(int, typeFinish);
    QFETCH(int, foldersAsked);
    QFETCH(int, dialogsRun);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdfPath = dir.filePath("sample.pdf");
    QVERIFY(m_pdf.writeTo(pdfPath));
    const QString folder = dir.filePath("out");
    QVERIFY(QDir().mkpath(folder));

    ModalPrompts::Script script;
    script.openFileAnswers.push_back(pdfChosen ? std::optional<QString>(pdfPath) : std::nullopt);
    // Indexed by the folderAnswer column. An empty optional is a cancelled prompt, while an
    // optional holding a null string is a confirmed item that has no path; both must end the
    // command.
    const std::optional<QString> folderAnswers[] = {std::nullopt, QString(), folder};
    script.folderAnswers.push_back(folderAnswers[folderAnswer]);
    // No action is queued when the dialog should not appear.
    if (typeFinish >= 0)
        script.dialogActions.push_back(finishType(typeFinish));
    COrvaneDoc document;
    document.m_strImageFolder = kEarlierFolder;
    document.m_nImageIndex = kEarlierIndex;
    std::ostringstream out;
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(m_toolDirectory);
    command.setStandardOutput(out);

    QVERIFY(!command.run(document));
    QCOMPARE(script.openFileRequests.size(), 1);
    QCOMPARE(script.folderTitles.size(), foldersAsked);
    QCOMPARE(script.dialogsRun, dialogsRun);
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(out.str(), std::string());
    verifyUntouched(document);
    QCOMPARE(folderEntries(folder), QStringList());
    // The parent is checked too, since a stray file could land beside the output folder instead of
    // in it.
    QCOMPARE(folderEntries(dir.path()), (QStringList{"out", "sample.pdf"}));
}

// The number in the expected line tells the cases apart: 2 when the tool is missing, 13 when the
// file is there but may not be executed.
void TestExtractionCommand::toolThatCannotStart_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<std::string>("line");
    QTest::newRow("missing") << false << std::string("CreateProcess failed (2).\n");
#ifndef Q_OS_WIN
    // Left out on Windows, where files have no execute permission to withhold.
    QTest::newRow("not executable") << true << std::string("CreateProcess failed (13).\n");
#endif
}

void TestExtractionCommand::toolThatCannotStart()
{
    QFETCH(bool, present);
    QFETCH(std::string, line);

    QTemporaryDir dir;
    QTemporaryDir programDir;
    QVERIFY(dir.isValid() && programDir.isValid());
    if (present) {
        QFile tool(programDir.filePath("pdfimages"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // This script would succeed if it ran, so a failure can only come from the withheld
        // permission.
        tool.write("#!/bin/sh\nexit 0\n");
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString pdfPath = dir.filePath("sample.pdf");
    QVERIFY(m_pdf.writeTo(pdfPath));
    const QString folder = dir.filePath("out");
    QVERIFY(QDir().mkpath(folder));

    ModalPrompts::Script script;
    givePdfAndFolder(script, pdfPath, folder);
    script.dialogActions.push_back(chooseType(1006));
    COrvaneDoc document;
    document.m_strImageFolder = kEarlierFolder;
    document.m_nImageIndex = kEarlierIndex;
    std::ostringstream out;
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(programDir.path());
    command.setStandardOutput(out);

    // Unlike a failure of a running tool, a failed start makes run return false and is reported on
    // the output stream, with no message box. The one dialog run shows that the prompts had all
    // been answered by then.
    QVERIFY(!command.run(document));
    QCOMPARE(script.dialogsRun, 1);
    QCOMPARE(out.str(), line);
    QVERIFY(script.messages.isEmpty());
    verifyUntouched(document);
    QCOMPARE(folderEntries(folder), QStringList());
}

// In these rows the tool starts and then ends badly, and the message gives its exit code or says
// that it ended abnormally.
void TestExtractionCommand::toolFailureIsReported_data()
{
    QTest::addColumn<QString>("script"); // empty: the real tool
    QTest::addColumn<QByteArray>("pdfContent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expectedFiles");

    // poppler's pdfimages ends with 1 on a file it cannot read as PDF.
    QTest::newRow("damaged PDF") << QString() << QByteArray("%PDF-1.4\nnot really a PDF\n")
                                 << QString::fromUtf8("图片提取失败：pdfimages 退出码 1。")
                                 << QStringList();
    // Cuts off the end of the shared PDF, where the pointer to the cross-reference table belongs.
    // The row is a truncation only while the fixture is longer than 700 bytes. The PDF is already
    // filled here, because initTestCase runs before the data functions.
    QTest::newRow("truncated PDF")
        << QString() << m_pdf.bytes().left(700)
        << QString::fromUtf8("图片提取失败：pdfimages 退出码 1。") << QStringList();
    // Its page range may not start past the last page.
    QTest::newRow("no pages") << QString() << PdfFixture(0).bytes()
                              << QString::fromUtf8("图片提取失败：pdfimages 退出码 99。")
                              << QStringList();
#ifndef Q_OS_WIN
    // What a tool wrote before it failed is still converted. The stand-in
    // tools are shell scripts.
    QTest::newRow("exit status 3")
        << "printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\nexit 3\n"
        << m_pdf.bytes() << QString::fromUtf8("图片提取失败：pdfimages 退出码 3。")
        << QStringList{"pdf-000.png"};
    // The shell kills itself, so there is no exit code to report and the text must differ from the
    // other rows. The 2 by 1 bitmap it wrote first must still end up as pdf-000.png.
    QTest::newRow("killed") << "printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\nkill -KILL $$\n"
                            << m_pdf.bytes()
                            << QString::fromUtf8("图片提取失败：pdfimages 异常终止。")
                            << QStringList{"pdf-000.png"};
#endif
}

void TestExtractionCommand::toolFailureIsReported()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, pdfContent);
    QFETCH(QString, text);
    QFETCH(QStringList, expectedFiles);

    QTemporaryDir dir;
    QTemporaryDir programDir;
    QVERIFY(dir.isValid() && programDir.isValid());
    QString toolDirectory = m_toolDirectory;
    if (!script.isEmpty()) {
        QFile tool(programDir.filePath("pdfimages"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n" + script.toUtf8());
        // Closing flushes the buffered script to disk before the command tries to execute it.
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        toolDirectory = programDir.path();
    }
    QFile pdf(dir.filePath("sample.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write(pdfContent);
    // Closed before the run for the same reason: the tool reads the file from another process.
    pdf.close();
    const QString folder = dir.filePath("out");
    QVERIFY(QDir().mkpath(folder));

    ModalPrompts::Script prompts;
    givePdfAndFolder(prompts, pdf.fileName(), folder);
    prompts.dialogActions.push_back(chooseType(1006));
    COrvaneDoc document;
    std::ostringstream out;
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(toolDirectory);
    command.setStandardOutput(out);

    // True here means that the tool was started, not that it succeeded; the failure shows in the
    // warning box alone.
    QVERIFY(command.run(document));
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, text);
    QCOMPARE(prompts.messages[0].caption, kCaption);
    QCOMPARE(prompts.messages[0].icon, ModalPrompts::Icon::Warning);
    QCOMPARE(out.str(), std::string());
    // The document moves to the new folder despite the failure, because that folder may hold files
    // converted from what the tool wrote.
    QCOMPARE(document.m_strImageFolder, folder);
    QCOMPARE(document.m_nImageIndex, 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(folderEntries(folder), expectedFiles);
}

// Finding nothing to extract is not an error. The PDF has five pages in both rows, so the page
// range is valid, unlike that of the PDF without pages in the failure rows.
void TestExtractionCommand::noImagesOnPagesOneToThree_data()
{
    QTest::addColumn<QList<int>>("imagePages");
    QTest::newRow("images on pages 4 and 5") << QList<int>{4, 5, 5};
    QTest::newRow("no images at all") << QList<int>{};
}

void TestExtractionCommand::noImagesOnPagesOneToThree()
{
    QFETCH(QList<int>, imagePages);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PdfFixture pdf(5);
    // The page number doubles as the seed. A page listed twice gets two images, so {4, 5, 5} makes
    // three, none of them in the extracted range.
    for (int page : imagePages)
        pdf.addImage(page, picture(6, 6, page), PdfFixture::ColorSpace::Gray8);
    const QString pdfPath = dir.filePath("late.pdf");
    QVERIFY(pdf.writeTo(pdfPath));
    const QString folder = dir.filePath("out");
    QVERIFY(QDir().mkpath(folder));

    ModalPrompts::Script script;
    givePdfAndFolder(script, pdfPath, folder);
    script.dialogActions.push_back(chooseType(1006));
    COrvaneDoc document;
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(m_toolDirectory);

    QVERIFY(command.run(document));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, kDone);
    QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::None);
    // The document still takes the chosen folder and index 1, although the folder stays empty.
    QCOMPARE(document.m_strImageFolder, folder);
    QCOMPARE(document.m_nImageIndex, 1);
    QCOMPARE(folderEntries(folder), QStringList());
}

// Supplies main and the application object. The moc file has to be included below because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestExtractionCommand)
#include "test_extraction_command.moc"
