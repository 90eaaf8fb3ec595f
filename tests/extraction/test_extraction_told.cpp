#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "engine/ToolLaunch.h"
#include "extraction/ExtractionCommand.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/FileSizeLimit.h"
#include "support/ImageFixtures.h"
#include "support/NetpbmFixture.h"
#include "support/Pictures.h"
#include "support/PromptScript.h"
#include "support/StandInTool.h"
#include "uikit/ModalPrompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

// Every way a run can fail is told, with what stays: saves that fail in the
// conversion, the output folder gone, a PDF locked with a password, a cancel
// that cut a file off, and pages that held no picture. The stand-in tools
// are shell scripts; "$6" is the image root.
using fixtures::NetpbmFixture;

namespace {
constexpr int kToolFiles = 3;
const QString kPassword = QStringLiteral("s3cret pass");

enum class Obstacle
{
    ResultNameIsFolder, // a folder holds the result's name of two files
    FolderRemoved,      // the output folder goes as the conversion after the tool starts
    FileSizeLimit,      // no result fits, as on a full disk, from the start of the run
};

QString converting(int converted, int total)
{
    return QString::fromUtf8("正在转换图片……已转换 %1 / %2 个文件。").arg(converted).arg(total);
}

QString conversionFailed(int count, const QString& label)
{
    return QString::fromUtf8(
               "图片提取失败：有 %1 个图片没能转换为 %2，pdfimages 写出的文件保留在文件夹中。")
        .arg(count)
        .arg(label);
}

// The tool's files already in place elsewhere, copied in by the stand-in.
QByteArray copyingTool(const QString& source, const QByteArray& then = QByteArray())
{
    return "cp '" + QFile::encodeName(source) + "'/* \"$(dirname \"$6\")\"\n" + then;
}

// The PDF locked with a user password, by qpdf.
bool lockPdf(const QString& plain, const QString& locked)
{
    return fixtures::PdfFixture::lock(plain, locked, kPassword);
}
} // namespace

Q_DECLARE_METATYPE(Obstacle)

using namespace fixtures;

class TestExtractionTold : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void cleanup() { m_fixture.expectSameDirectory(); }

    void failedConversionIsTold_data();
    void failedConversionIsTold();
    void folderGoneWhileToolRuns_data();
    void folderGoneWhileToolRuns();
    void lockedPdfAsksForPassword_data();
    void lockedPdfAsksForPassword();
    void passwordIsNoArgument();
    void passwordInNoProcessArguments();
    void passwordRetryReadsTheSamePdf();
    void cancelRemovesCutOffFileOfThisRun();
    void noImagesOnPagesSearched_data();
    void noImagesOnPagesSearched();

private:
    ExtractionFixture m_fixture;
    QWidget m_owner;
};

void TestExtractionTold::failedConversionIsTold_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("extension");
    const struct
    {
        int radio;
        const char* label;
        const char* extension;
    } types[] = {{ids::IDC_RADIO_PNG, "png", ".png"},
                 {ids::IDC_RADIO_BMP, "bmp", ".bmp"},
                 {ids::IDC_RADIO_JPG, "jpg", ".jpeg"}};
    for (const auto& type : types) {
        QTest::addRow("result name is a folder, %s", type.label)
            << Obstacle::ResultNameIsFolder << type.radio << type.label << type.extension;
        QTest::addRow("folder removed, %s", type.label)
            << Obstacle::FolderRemoved << type.radio << type.label << type.extension;
        QTest::addRow("no room for the results, %s", type.label)
            << Obstacle::FileSizeLimit << type.radio << type.label << type.extension;
    }
}

void TestExtractionTold::failedConversionIsTold()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(int, radio);
    QFETCH(QString, label);
    QFETCH(QString, extension);

    QTemporaryDir source;
    QTemporaryDir programDir;
    QVERIFY(source.isValid() && programDir.isValid());
    // Files the tool has finished may be converted while it still writes,
    // so an obstacle that comes once the tool has ended meets a lone file:
    // the tool's last file always waits for it.
    const int toolFileCount = obstacle == Obstacle::FolderRemoved ? 1 : kToolFiles;
    QStringList toolFiles;
    for (int i = 0; i < toolFileCount; ++i) {
        toolFiles << QString::asprintf("pdf-%03d.ppm", i);
        QVERIFY(NetpbmFixture::write(source.filePath(toolFiles.last()), NetpbmFixture::Kind::Colour,
                                     40, 30, uint32_t(i)));
    }
    // The tool takes no part in the file-size limit, which is the
    // program's own.
    QVERIFY(fixtures::writeStandInTool(
        programDir.path(), "ulimit -f \"$(ulimit -H -f)\"\n" + copyingTool(source.path()), true));
    ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(radio);

    int failures = toolFileCount;
    QStringList left = toolFiles;
    if (obstacle == Obstacle::ResultNameIsFolder) {
        for (const QString& title : {QStringLiteral("pdf-000"), QStringLiteral("pdf-001")})
            QVERIFY(QDir(run.folder()).mkdir(title + extension));
        failures = 2;
        left = QStringList{"pdf-000" + extension, "pdf-000.ppm", "pdf-001" + extension,
                           "pdf-001.ppm", "pdf-002" + extension};
    }
    std::optional<fixtures::FileSizeLimit> limit;
    if (obstacle == Obstacle::FileSizeLimit)
        limit.emplace(rlim_t(64));
    run.script().progressAction = [&](QDialog&) {
        if (obstacle == Obstacle::FolderRemoved &&
            run.script().progressTexts.last() == converting(0, toolFileCount))
            QDir(run.folder()).removeRecursively();
    };

    QVERIFY(run.run());
    const bool limited = limit && limit->isSet();
    limit.reset();
    if (obstacle == Obstacle::FileSizeLimit)
        QVERIFY2(limited, "the file-size limit could not be set");
    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, conversionFailed(failures, label));
    QCOMPARE(script.messages[0].caption, ExtractionFixture::kCaption);
    QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::Warning);
    if (obstacle == Obstacle::FolderRemoved) {
        QVERIFY(!QFileInfo::exists(run.folder()));
        return;
    }
    // Every tool file that was not converted stays as the tool wrote it.
    QCOMPARE(fixtures::entryNames(run.folder()), left);
    for (const QString& name : left) {
        if (name.endsWith(".ppm"))
            QCOMPARE(fixtures::readFile(QDir(run.folder()).filePath(name)),
                     fixtures::readFile(source.filePath(name)));
    }
}

// What becomes of the output folder once the tool has written its file.
// What becomes of the output folder ("$OUT" in the stand-in) once the tool
// has written its file.
void TestExtractionTold::folderGoneWhileToolRuns_data()
{
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QString>("told"); // %1: the output folder
    const QString gone = QString::fromUtf8("图片提取失败：输出文件夹已不存在。");
    QTest::newRow("removed") << QByteArray("rm -rf \"$OUT\"") << gone;
    QTest::newRow("moved away") << QByteArray("mv \"$OUT\" \"$OUT.moved\"") << gone;
    // Another folder took its name: the run never writes there.
    QTest::newRow("another folder in its place")
        << QByteArray("mv \"$OUT\" \"$OUT.moved\" && mkdir \"$OUT\"") << gone;
    QTest::newRow("a file in its place")
        << QByteArray("mv \"$OUT\" \"$OUT.moved\" && touch \"$OUT\"") << gone;
}

void TestExtractionTold::folderGoneWhileToolRuns()
{
    QFETCH(QByteArray, then);
    QFETCH(QString, told);
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    QVERIFY(fixtures::writeStandInTool(
        programDir.path(),
        "OUT='" + QFile::encodeName(run.folder()) +
            "'\n"
            "printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n" +
            then + "\nsleep 1\nprintf 'P1\\n2 1\\n0 1\\n' > \"$6-001.pbm\"\n",
        true));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);

    QVERIFY(!run.run());
    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, told.arg(run.folder()));
    QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::Warning);
    QCOMPARE(run.finishedFolder(), QString());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Nothing of the run's reached a folder that took the name, and nothing
    // stays where the folder went but what had moved in.
    const QFileInfo atPath(run.folder());
    if (atPath.isDir())
        QCOMPARE(fixtures::entryNames(run.folder()), QStringList());
    if (QFileInfo(run.folder() + ".moved").isDir())
        QVERIFY(!QDir(run.folder() + ".moved")
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .join(' ')
                     .contains(".orvane-staging-"));
}

void TestExtractionTold::lockedPdfAsksForPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<bool>("extracted");
    const std::optional<QString> cancel;
    QTest::newRow("right password")
        << kPassword << QList<std::optional<QString>>{kPassword} << true;
    QTest::newRow("wrong, then right")
        << kPassword << QList<std::optional<QString>>{QStringLiteral("wrong"), kPassword} << true;
    QTest::newRow("cancelled") << kPassword << QList<std::optional<QString>>{cancel} << false;
    QTest::newRow("wrong, then cancelled")
        << kPassword << QList<std::optional<QString>>{QStringLiteral("wrong"), cancel} << false;
    // Longer than the 32 bytes the tool takes of a password given to it.
    const QString longPassword = QStringLiteral("0123456789abcdefghij0123456789ABCDEFGHIJ");
    QTest::newRow("40 characters")
        << longPassword << QList<std::optional<QString>>{longPassword} << true;
    const QString wide = QString::fromUtf8("密码-ä-long-enough-to-pass-32-bytes");
    QTest::newRow("outside ASCII") << wide << QList<std::optional<QString>>{wide} << true;
}

void TestExtractionTold::lockedPdfAsksForPassword()
{
    QFETCH(QString, password);
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(bool, extracted);

    QTemporaryDir plainDir;
    QVERIFY(plainDir.isValid());
    const QString plain = plainDir.filePath("plain.pdf");
    QVERIFY(m_fixture.pdf().writeTo(plain));
    ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(QByteArray()));
    QVERIFY(QFile::remove(run.pdfPath()));
    QVERIFY2(fixtures::PdfFixture::lock(plain, run.pdfPath(), password),
             "qpdf (installed by scripts/deps.sh) locks the PDF");
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    fixtures::PromptScript& script = run.script();
    for (const std::optional<QString>& answer : answers)
        script.passwordAnswers.push_back(answer);

    QCOMPARE(run.run(), extracted);
    // The tool's copy of the opened PDF is gone with the run.
    QCOMPARE(QDir(ToolLaunch::copiesParent())
                 .entryList({QStringLiteral(".orvane-staging-*")}, QDir::Dirs | QDir::Hidden),
             QStringList());
    QCOMPARE(script.passwordLabels.size(), answers.size());
    QCOMPARE(script.passwordLabels.first(),
             QString::fromUtf8("这个 PDF 文件有密码保护。请输入打开它的密码："));
    if (answers.size() > 1)
        QCOMPARE(script.passwordLabels[1],
                 QString::fromUtf8("密码不正确。请重新输入打开这个 PDF 文件的密码："));
    QCOMPARE(script.messages.size(), 1);
    if (extracted) {
        QCOMPARE(script.messages[0].text, ExtractionFixture::kDone);
        QCOMPARE(fixtures::entryNames(run.folder()),
                 (QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}));
    } else {
        QCOMPARE(script.messages[0].text,
                 QString::fromUtf8("图片提取失败：PDF 文件有密码保护，没有提取任何图片。"));
        QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::Warning);
        QCOMPARE(fixtures::entryNames(run.folder()), QStringList());
    }
}

// Another local user reads every process's arguments: the password is in
// none of the tool's.
void TestExtractionTold::passwordIsNoArgument()
{
    const QString password = QStringLiteral("-f 9 $(touch x); 'quoted' \"more\"");
    const QStringList arguments = fixtures::ExtractionFixture::toolArguments(
        "/a/b.pdf", "/out", std::optional<QString>(password));
    QCOMPARE(arguments,
             (QStringList{"-f", "1", "-l", "3", "/a/b.pdf", QDir("/out").filePath("pdf")}));
}

// While a locked PDF is extracted, no process on the machine shows the
// password in its arguments, and the tool reads a copy that is no longer
// locked, which goes with the run.
void TestExtractionTold::passwordInNoProcessArguments()
{
    const QString password = QStringLiteral("a secret no process shows");
    QTemporaryDir plainDir;
    QTemporaryDir programDir;
    QVERIFY(plainDir.isValid() && programDir.isValid());
    QVERIFY(m_fixture.pdf().writeTo(plainDir.filePath("plain.pdf")));
    const QString seen = programDir.filePath("seen");
    // The password in a file, so that the search's own arguments do not
    // hold it.
    const QString secret = programDir.filePath("secret");
    QVERIFY(fixtures::writeFile(secret, password.toUtf8()));
    // The stand-in refuses a PDF that is still locked, as the tool does;
    // given one that is not, it looks through every process's arguments.
    QVERIFY(fixtures::writeStandInTool(
        programDir.path(),
        "if grep -q -a /Encrypt \"$5\"; then\n"
        "  echo \"Command Line Error: Incorrect password\" >&2; exit 1\nfi\n"
        "for f in /proc/[0-9]*/cmdline; do tr '\\0' ' ' < \"$f\" 2>/dev/null; echo; done "
        "| grep -c -F -f '" +
            QFile::encodeName(secret) + "' > '" + QFile::encodeName(seen) +
            "'\n"
            "printf 'P1\\n2 1\\n0 1\\n' > \"$6-000.pbm\"\n",
        true));
    ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(QByteArray()));
    QVERIFY(QFile::remove(run.pdfPath()));
    QVERIFY(fixtures::PdfFixture::lock(plainDir.filePath("plain.pdf"), run.pdfPath(), password));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    run.script().passwordAnswers.push_back(password);

    QVERIFY(run.run());
    // Given the opened copy, the stand-in found the password in no
    // process's arguments.
    QCOMPARE(fixtures::readFile(seen), QByteArray("0\n"));
    QCOMPARE(run.script().passwordLabels.size(), 1);
    QCOMPARE(fixtures::entryNames(run.folder()), QStringList{"pdf-000.png"});
    QCOMPARE(QDir(ToolLaunch::copiesParent())
                 .entryList({QStringLiteral(".orvane-staging-*")}, QDir::Dirs | QDir::Hidden),
             QStringList());
}

// A PDF named by a relative path, refused for its password, is read again
// from the same file when the password comes: not from a file of that name
// in the output folder.
void TestExtractionTold::passwordRetryReadsTheSamePdf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath("pw")) && QDir().mkpath(dir.filePath("out")));
    QVERIFY(m_fixture.pdf().writeTo(dir.filePath("plain.pdf")));
    QVERIFY(lockPdf(dir.filePath("plain.pdf"), dir.filePath("pw/aes_u.pdf")));
    // A decoy of the same name, with other pictures, where the pictures go.
    fixtures::PdfFixture decoy(1);
    decoy.addImage(1, fixtures::picture(fixtures::Variant::Card, QSize(5, 5), 9),
                   fixtures::PdfFixture::ColorSpace::Rgb8);
    QVERIFY(decoy.writeTo(dir.filePath("out/aes_u.pdf")));

    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.filePath("pw")));
    fixtures::PromptScript script;
    script.folderAnswers.push_back(dir.filePath("out"));
    script.dialogActions.push_back(ExtractionFixture::chooseType(ids::IDC_RADIO_PNG));
    script.passwordAnswers.push_back(QStringLiteral("wrong"));
    script.passwordAnswers.push_back(kPassword);
    ExtractionCommand command(&m_owner);
    command.setToolDirectory(ExtractionFixture::toolDirectory());
    const std::optional<QString> finished = command.run(QStringLiteral("aes_u.pdf"));
    QDir::setCurrent(started);

    QVERIFY(finished);
    QCOMPARE(script.passwordLabels.size(), 2);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, ExtractionFixture::kDone);
    QCOMPARE(
        fixtures::entryNames(dir.filePath("out")),
        (QStringList{"aes_u.pdf", "pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}));
}

// A file the tool has finished is converted while it writes the next, and
// a cancel keeps what is converted, as a cancel in the pass after the tool
// does. The stand-in writes a complete file and one a full disk cut off,
// waits for the first one's result, and is stopped while it writes a third.
void TestExtractionTold::cancelRemovesCutOffFileOfThisRun()
{
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    const QByteArray complete = fixtures::solidPpm(QSize(8, 6), qRgb(30, 60, 90));
    const QByteArray cutOff = "P6\n40 30\n255\n" + QByteArray(100, '\x55');
    QTemporaryDir source;
    QVERIFY(source.isValid());
    QVERIFY(fixtures::writeFile(source.filePath("pdf-000.ppm"), complete));
    QVERIFY(fixtures::writeFile(source.filePath("pdf-001.ppm"), cutOff));
    QVERIFY(fixtures::writeFile(source.filePath("cut-off"), cutOff));
    ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    const QByteArray resultPath = QFile::encodeName(QDir(run.folder()).filePath("pdf-000.png"));
    const QByteArray waitForResult = "i=0\nwhile [ ! -e '" + resultPath +
                                     "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                     "[ -e '" +
                                     resultPath + "' ] && echo converted-while-running >&2\ncp '" +
                                     QFile::encodeName(source.filePath("cut-off")) +
                                     "' \"$6-002.ppm\"\nexec sleep 60\n";
    QVERIFY(fixtures::writeStandInTool(programDir.path(),
                                       "cp '" + QFile::encodeName(source.filePath("pdf-000.ppm")) +
                                           "' '" +
                                           QFile::encodeName(source.filePath("pdf-001.ppm")) +
                                           "' \"$(dirname \"$6\")\"\n" + waitForResult,
                                       true));
    // Named like the tool's files and cut off too, but there before the run.
    const QString earlier = QDir(run.folder()).filePath("pdf-009.ppm");
    QVERIFY(fixtures::writeFile(earlier, cutOff));
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    run.script().choiceAnswers.push_back(fixtures::ExtractionRun::kOverwrite);
    run.script().progressAction = [&run](QDialog& dialog) {
        if (run.script().progressTexts.last() == ExtractionFixture::toolRunning(3))
            dialog.reject();
    };

    QElapsedTimer timer;
    timer.start();
    QVERIFY(run.run());
    // The first file's result came while the tool ran, not after its wait.
    QVERIFY(timer.elapsed() < 20000);
    const fixtures::PromptScript& script = run.script();
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text, ExtractionFixture::cancelled(1, 0));
    QCOMPARE(fixtures::entryNames(run.folder()), (QStringList{"pdf-000.png", "pdf-009.ppm"}));
    QCOMPARE(fixtures::readFile(earlier), cutOff);
    const QImage result(QDir(run.folder()).filePath("pdf-000.png"));
    QCOMPARE(result.size(), QSize(8, 6));
    QCOMPARE(result.pixel(7, 5), qRgb(30, 60, 90));
}

void TestExtractionTold::noImagesOnPagesSearched_data()
{
    QTest::addColumn<QList<int>>("imagePages");
    QTest::newRow("images on pages 4 and 5") << QList<int>{4, 5, 5};
    QTest::newRow("no images at all") << QList<int>{};
}

// The end message says which pages held nothing, and the view says so
// where the pictures would be.
void TestExtractionTold::noImagesOnPagesSearched()
{
    QFETCH(QList<int>, imagePages);
    PdfFixture laterPages(5);
    for (int page : imagePages)
        laterPages.addImage(
            page, fixtures::picture(fixtures::Variant::Weave, QSize(9, 7), uint32_t(page)),
            page == 4 ? PdfFixture::ColorSpace::Rgb8 : PdfFixture::ColorSpace::Gray8);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdfPath = dir.filePath("later.pdf");
    QVERIFY(laterPages.writeTo(pdfPath));
    const QString folder = dir.filePath("out");
    QVERIFY(QDir().mkpath(folder));

    COrvaneDoc document;
    COrvaneView view(&document);
    view.resize(240, 180);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    document.OnNewDocument();
    view.OnInitialUpdate();
    const QImage blank = view.viewport()->grab().toImage();

    fixtures::PromptScript script;
    script.openFileAnswers.push_back(pdfPath);
    script.folderAnswers.push_back(folder);
    script.dialogActions.push_back(ExtractionFixture::chooseType(ids::IDC_RADIO_PNG));
    view.OnExtractImages();

    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages[0].text,
             ExtractionFixture::kDoneLine + QString::fromUtf8("\n第 1 至 3 页中没有找到图片。"));
    QCOMPARE(script.messages[0].icon, ModalPrompts::Icon::None);
    QCOMPARE(document.imageFolder(), folder);
    QCOMPARE(fixtures::entryNames(folder), QStringList());
    // The view says so where the pictures would be.
    QCoreApplication::processEvents();
    QVERIFY(view.viewport()->grab().toImage() != blank);
}

QTEST_MAIN(TestExtractionTold)
#include "test_extraction_told.moc"
