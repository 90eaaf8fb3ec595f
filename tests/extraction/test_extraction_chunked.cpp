#include "engine/ExtractionJob.h"
#include "engine/PdfAccess.h"
#include "engine/StagedToolRun.h"
#include "engine/StagingFolder.h"
#include "engine/ToolChunks.h"
#include "engine/ToolMessages.h"
#include "extraction/EndNotice.h"
#include "extraction/ExtractionCommand.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"
#include "support/StandInTool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>

// Several copies of the tool over chunks of a long page range leave the
// folder exactly as one copy over the whole range does: the same names, in
// the same numbering, with the same bytes, and no staging folder after a
// finish, a failure or a kill.
using fixtures::PdfFixture;
using ToolChunks::PageRange;

namespace {
using Folder = QMap<QString, QByteArray>;

Folder contentsOf(const QString& folder)
{
    Folder contents;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        contents.insert(name, fixtures::readFile(QDir(folder).filePath(name)));
    return contents;
}

QString realTool()
{
    return QDir(fixtures::ExtractionFixture::toolDirectory()).filePath("pdfimages");
}

// Thirteen pages, page p holding p % 3 pictures of every kind the tool
// writes (.ppm, .pgm, .pbm), page 13 one more.
PdfFixture longPdf()
{
    PdfFixture pdf(13);
    const PdfFixture::ColorSpace spaces[] = {
        PdfFixture::ColorSpace::Rgb8, PdfFixture::ColorSpace::Gray8, PdfFixture::ColorSpace::Gray1};
    int n = 0;
    for (int page = 1; page <= 13; ++page) {
        for (int i = 0; i < page % 3 + (page == 13 ? 1 : 0); ++i, ++n)
            pdf.addImage(page,
                         fixtures::picture(fixtures::Variant::Weave, QSize(20 + n, 12 + i),
                                           uint32_t(100 + n)),
                         spaces[n % 3],
                         n % 2 ? PdfFixture::Encoding::Flate : PdfFixture::Encoding::Raw);
    }
    return pdf;
}

QStringList options(bool pageNames)
{
    return pageNames ? QStringList{"-p"} : QStringList{};
}

// Runs the chunks to their end; the run's outcome.
ChildProcess::Outcome runChunks(StagedToolRun& run)
{
    QSignalSpy ended(&run, &ToolRun::ended);
    if (!run.start())
        return {};
    if (!run.hasEnded() && !ended.wait(60000))
        return {};
    return run.outcome();
}

bool stagingLeft(const QString& folder)
{
    return !QDir(folder)
                .entryList({QString::fromLatin1(StagingFolder::kPrefix) + "*"},
                           QDir::AllEntries | QDir::Hidden)
                .isEmpty();
}

// A stand-in tool that writes one picture per chunk, named by its first
// page, and then does `then` when the chunk starts at `page`.
QByteArray chunkTool(int page, const QByteArray& then)
{
    return "first=$2\n"
           "for argument; do root=$argument; done\n"
           "printf \"P5\\n1 1\\n255\\n\\\\$(printf '%03o' \"$first\")\" > \"$root-000.pgm\"\n"
           "if [ \"$first\" = " +
           QByteArray::number(page) + " ]; then " + then + "; fi\n";
}

StagedToolRun::Arguments standInArguments()
{
    return [](const PageRange& pages, const QString& root) {
        return QStringList{"-f",       QString::number(pages.first),
                           "-l",       QString::number(pages.last),
                           "/any.pdf", root};
    };
}
} // namespace

class TestExtractionChunked : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void cleanup() { m_fixture.expectSameDirectory(); }

    void plan_data();
    void plan();
    void names_data();
    void names();
    void pageCount_data();
    void pageCount();
    void chunksEqualOneRun_data();
    void chunksEqualOneRun();
    void failedChunkEndsTheRun_data();
    void failedChunkEndsTheRun();
    void chunkNotStartedIsTold();
    void killLeavesNoStaging();
    void programKilledLeavesNothing();
    void stagedFilesCountAsWritten();
    void commandSharesLongRanges();

private:
    fixtures::ExtractionFixture m_fixture;
    QWidget m_owner;
};

void TestExtractionChunked::plan_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("bounds"); // first and last of each chunk
    QTest::newRow("first three") << 1 << 3 << 60 << 2 << QList<int>{};
    QTest::newRow("seven pages") << 1 << 0 << 7 << 2 << QList<int>{};
    QTest::newRow("one core") << 1 << 0 << 60 << 1 << QList<int>{};
    QTest::newRow("count unknown") << 1 << 0 << 0 << 2 << QList<int>{};
    QTest::newRow("first past the end") << 9 << 0 << 8 << 2 << QList<int>{};
    QTest::newRow("eight pages") << 1 << 0 << 8 << 2 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("thirteen, two copies")
        << 1 << 0 << 13 << 2 << QList<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    QTest::newRow("sixty, two copies")
        << 1 << 0 << 60 << 2 << QList<int>{1, 10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 60};
    // The last page past the end is the document's.
    QTest::newRow("5 to 99 of 20")
        << 5 << 99 << 20 << 4
        << QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    QTest::newRow("10 to 17 of 20")
        << 10 << 17 << 20 << 2 << QList<int>{10, 11, 12, 13, 14, 15, 16, 17};
}

void TestExtractionChunked::plan()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, pageCount);
    QFETCH(int, copies);
    QFETCH(QList<int>, bounds);
    QList<int> got;
    for (const PageRange& chunk : ToolChunks::plan(first, last, pageCount, copies))
        got << chunk.first << chunk.last;
    QCOMPARE(got, bounds);
}

void TestExtractionChunked::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pageNames");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("plain") << "pdf-000.ppm" << false << 7 << 0 << "pdf-007.ppm";
    QTest::newRow("past 999") << "pdf-998.pbm" << false << 5 << 998 << "pdf-1003.pbm";
    QTest::newRow("four digits") << "pdf-1003.jpg" << false << 1 << 1003 << "pdf-1004.jpg";
    QTest::newRow("page names") << "pdf-012-003.pgm" << true << 40 << 3 << "pdf-012-043.pgm";
    QTest::newRow("page name read plainly")
        << "pdf-012-003.pgm" << false << 40 << -1 << "pdf-012-003.pgm";
    QTest::newRow("other form") << "pdf-abc.ppm" << false << 3 << -1 << "pdf-abc.ppm";
    QTest::newRow("other root") << "img-000.ppm" << false << 3 << -1 << "img-000.ppm";
}

void TestExtractionChunked::names()
{
    QFETCH(QString, name);
    QFETCH(bool, pageNames);
    QFETCH(int, offset);
    QFETCH(int, number);
    QFETCH(QString, renamed);
    QCOMPARE(ToolChunks::imageNumber(name, pageNames), number);
    QCOMPARE(ToolChunks::renumbered(name, pageNames, offset), renamed);
}

void TestExtractionChunked::pageCount_data()
{
    QTest::addColumn<QString>("form"); // "pdf", "spoofed" or "no pdf"
    QTest::addColumn<QString>("lockedWith");
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("count"); // 0: no count
    QTest::newRow("plain") << "pdf" << QString() << QString() << 30;
    // A title that holds a line a tool prints for the count, and keywords
    // long enough to push the real count out of the first 64 KiB it says.
    QTest::newRow("title with a count") << "spoofed" << QString() << QString() << 30;
    QTest::newRow("locked, right password") << "pdf"
                                            << "secret"
                                            << "secret" << 30;
    QTest::newRow("locked, no password") << "pdf"
                                         << "secret" << QString() << 0;
    QTest::newRow("locked, wrong password") << "pdf"
                                            << "secret"
                                            << "guess" << 0;
    const QString longPassword = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
    QTest::newRow("locked, 40 characters") << "pdf" << longPassword << longPassword << 30;
    QTest::newRow("no PDF") << "no pdf" << QString() << QString() << 0;
}

// The page count comes from the PDF's page tree, whatever its text says.
void TestExtractionChunked::pageCount()
{
    QFETCH(QString, form);
    QFETCH(QString, lockedWith);
    QFETCH(QString, given);
    QFETCH(int, count);
    QTemporaryDir dir;
    fixtures::PdfFixture pdf(30);
    pdf.addImage(1, fixtures::picture(fixtures::Variant::Card, QSize(8, 8), 1),
                 fixtures::PdfFixture::ColorSpace::Rgb8);
    if (form == "spoofed")
        pdf.setInfo("x\nPages: 9\n", QByteArray(70000, 'k'));
    const QString path = dir.filePath("doc.pdf");
    if (form == "no pdf")
        QVERIFY(fixtures::writeFile(path, "%PDF-1.4\nnothing else\n"));
    else
        QVERIFY(pdf.writeTo(path));
    QString opened = path;
    if (!lockedWith.isEmpty()) {
        opened = dir.filePath("locked.pdf");
        QVERIFY2(fixtures::PdfFixture::lock(path, opened, lockedWith), "qpdf locks the PDF");
    }
    const Expected<int> pages =
        PdfAccess::count(opened, given.isEmpty() ? std::nullopt : std::optional<QString>(given));
    if (count == 0) {
        QVERIFY(!pages);
        QVERIFY(!pages.failure().reason.isEmpty());
    } else {
        QVERIFY2(pages, qPrintable(pages ? QString() : pages.failure().text()));
        QCOMPARE(*pages, count);
    }
}

void TestExtractionChunked::chunksEqualOneRun_data()
{
    QTest::addColumn<bool>("pageNames");
    QTest::addColumn<int>("copies");
    QTest::newRow("two copies") << false << 2;
    QTest::newRow("page names") << true << 2;
    QTest::newRow("four copies") << false << 4;
}

void TestExtractionChunked::chunksEqualOneRun()
{
    QFETCH(bool, pageNames);
    QFETCH(int, copies);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath("long.pdf");
    QVERIFY(longPdf().writeTo(pdf));
    const QString one = dir.filePath("one");
    const QString chunked = dir.filePath("chunked");
    QVERIFY(QDir().mkpath(one) && QDir().mkpath(chunked));
    // An earlier file of a name the run writes is overwritten in both.
    for (const QString& folder : {one, chunked})
        QVERIFY(fixtures::writeFile(QDir(folder).filePath("pdf-003.ppm"), "earlier"));

    ChildProcess tool;
    QVERIFY(tool.start(realTool(), options(pageNames) + QStringList{pdf, one + "/pdf"}));
    QCOMPARE(tool.waitForEnd().exitCode, 0);

    const QList<PageRange> chunks = ToolChunks::plan(1, 0, 13, copies);
    QVERIFY(chunks.size() > 2);
    StagedToolRun run(
        realTool(),
        [&](const PageRange& pages, const QString& root) {
            return QStringList{"-f", QString::number(pages.first), "-l",
                               QString::number(pages.last)} +
                   options(pageNames) + QStringList{pdf, root};
        },
        chunked, chunks, pageNames, copies);
    const ChildProcess::Outcome outcome = runChunks(run);
    QCOMPARE(outcome.kind, ChildProcess::Outcome::Exited);
    QCOMPARE(outcome.exitCode, 0);

    const Folder expected = contentsOf(one);
    const Folder got = contentsOf(chunked);
    // Fourteen pictures; the earlier pdf-003.ppm stays beside -p names.
    QCOMPARE(expected.size(), 14 + (pageNames ? 1 : 0));
    QCOMPARE(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(got.value(it.key()) == it.value(), qPrintable(it.key()));
    QVERIFY(!stagingLeft(chunked));
    QCOMPARE(run.standardError(), QByteArray());
}

void TestExtractionChunked::failedChunkEndsTheRun_data()
{
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<int>("kind");
    QTest::newRow("exits 3") << QByteArray("echo 'Syntax Error: broken' >&2; exit 3")
                             << int(ChildProcess::Outcome::Exited);
    QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << int(ChildProcess::Outcome::Crashed);
}

// The third of four chunks fails after writing its picture: the first
// three chunks' pictures move in, numbered as one copy would, with what the
// failing one said; the fourth's are dropped.
void TestExtractionChunked::failedChunkEndsTheRun()
{
    QFETCH(QByteArray, failure);
    QFETCH(int, kind);
    QTemporaryDir programDir;
    QTemporaryDir folder;
    QVERIFY(programDir.isValid() && folder.isValid());
    QVERIFY(fixtures::writeStandInTool(programDir.path(), chunkTool(5, failure), true));
    StagedToolRun run(QDir(programDir.path()).filePath("pdfimages"), standInArguments(),
                      folder.path(), {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, false, 2);
    QList<QByteArray> said;
    connect(&run, &ToolRun::errorLine, this, [&said](const QByteArray& line) { said << line; });
    const ChildProcess::Outcome outcome = runChunks(run);
    QCOMPARE(int(outcome.kind), kind);
    if (outcome.kind == ChildProcess::Outcome::Exited)
        QCOMPARE(outcome.exitCode, 3);
    const Folder got = contentsOf(folder.path());
    // No staging folder either: the listing holds hidden entries too.
    QCOMPARE(got.keys(), (QStringList{"pdf-000.pgm", "pdf-001.pgm", "pdf-002.pgm"}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(got.value(QString::asprintf("pdf-%03d.pgm", i)).right(1),
                 QByteArray(1, char(1 + 2 * i)));
    QCOMPARE(said, outcome.kind == ChildProcess::Outcome::Exited
                       ? QList<QByteArray>{"Syntax Error: broken"}
                       : QList<QByteArray>{});
}

// A copy of the tool that the system refuses to start ends the run where
// it stands, and the user reads that it did not start, not that it crashed.
void TestExtractionChunked::chunkNotStartedIsTold()
{
    QTemporaryDir programDir;
    QTemporaryDir folder;
    QVERIFY(programDir.isValid() && folder.isValid());
    // Two copies at a time. Chunk 1 waits until chunk 3 runs, then takes the
    // tool's permission to run away; chunk 3 ends only after that, so chunk
    // 4, started once one of them ends, cannot be.
    QVERIFY(fixtures::writeStandInTool(
        programDir.path(),
        chunkTool(5, "touch \"$0.third\"; i=0; while [ -x \"$0\" ] && [ $i -lt 600 ]; "
                     "do sleep 0.05; i=$((i+1)); done") +
            "if [ \"$first\" = 1 ]; then i=0; while [ ! -e \"$0.third\" ] && [ $i -lt 600 ]; "
            "do sleep 0.05; i=$((i+1)); done; chmod a-x \"$0\"; fi\n",
        true));
    StagedToolRun run(QDir(programDir.path()).filePath("pdfimages"), standInArguments(),
                      folder.path(), {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, false, 2);
    const ChildProcess::Outcome outcome = runChunks(run);
    QCOMPARE(outcome.kind, ChildProcess::Outcome::FailedToStart);
    QCOMPARE(outcome.error, EACCES);
    QCOMPARE(contentsOf(folder.path()).keys(),
             (QStringList{"pdf-000.pgm", "pdf-001.pgm", "pdf-002.pgm"}));

    ExtractionOutcome told;
    told.tool.process = outcome;
    told.tool.written = QStringList{"pdf-000.pgm", "pdf-001.pgm", "pdf-002.pgm"};
    const EndNotice::Notice notice = EndNotice::of(told, OutputType::Png, ExtractionOptions());
    QCOMPARE(notice.text, QString::fromUtf8("图片提取失败：有一个 pdfimages 没能启动（%1）。")
                              .arg(QString::fromLocal8Bit(std::strerror(EACCES))));
    QCOMPARE(notice.icon, ModalPrompts::Icon::Warning);
}

void TestExtractionChunked::killLeavesNoStaging()
{
    QTemporaryDir programDir;
    QTemporaryDir folder;
    QVERIFY(programDir.isValid() && folder.isValid());
    // Chunk 1 ends at once; chunks 2 and 3 write their picture and wait.
    QVERIFY(fixtures::writeStandInTool(programDir.path(),
                                       chunkTool(1, "exit 0") + "exec sleep 60\n", true));
    StagedToolRun run(QDir(programDir.path()).filePath("pdfimages"), standInArguments(),
                      folder.path(), {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, false, 2);
    QSignalSpy ended(&run, &ToolRun::ended);
    QVERIFY(run.start());
    // Until chunk 1 has moved in and chunks 2 and 3 have written theirs.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath("pdf-000.pgm")), 20000);
    const QString staging = QDir(folder.path())
                                .entryList({QString::fromLatin1(StagingFolder::kPrefix) + "*"},
                                           QDir::Dirs | QDir::Hidden)
                                .value(0);
    QVERIFY(!staging.isEmpty());
    for (const char* chunk : {"1", "2"})
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(QDir(folder.filePath(staging)).filePath(chunk) + "/pdf-000.pgm"),
            20000);
    run.kill();
    QVERIFY(ended.wait(20000));
    QCOMPARE(run.outcome().kind, ChildProcess::Outcome::Crashed);
    // What the chunk whose turn it was wrote stays, as one copy killed there
    // would leave it; the chunk after it leaves nothing.
    QCOMPARE(contentsOf(folder.path()).keys(), (QStringList{"pdf-000.pgm", "pdf-001.pgm"}));
    QVERIFY(!stagingLeft(folder.path()));
}

// The program killed mid-run (SIGKILL, nothing of it runs after): its tool
// copies die with it at once, and its staging folder goes with the next
// run into the folder, which asks nothing about it.
void TestExtractionChunked::programKilledLeavesNothing()
{
    QTemporaryDir work;
    QTemporaryDir programDir;
    QVERIFY(work.isValid() && programDir.isValid());
    const QString pdf = work.filePath("long.pdf");
    QVERIFY(fixtures::writeFile(pdf, longPdf().bytes()));
    const QString folder = work.filePath("out");
    QVERIFY(QDir().mkdir(folder));
    const QString pids = work.filePath("pids");
    QVERIFY(fixtures::writeStandInTool(
        programDir.path(), "echo $$ >> '" + QFile::encodeName(pids) + "'\nexec sleep 60\n", true));

    QProcess program;
    program.start(QStringLiteral(EXTRACTION_PROBE), {pdf, folder, programDir.path()});
    QVERIFY(program.waitForStarted());
    QList<pid_t> tools;
    QTRY_VERIFY_WITH_TIMEOUT((tools =
                                  [&pids] {
                                      QList<pid_t> read;
                                      for (const QByteArray& line :
                                           fixtures::readFile(pids).split('\n'))
                                          if (line.toInt() > 0)
                                              read << pid_t(line.toInt());
                                      return read;
                                  }())
                                     .size() == 2,
                             20000);
    QVERIFY(stagingLeft(folder));
    QCOMPARE(::kill(pid_t(program.processId()), SIGKILL), 0);
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);

    const auto gone = [](pid_t pid) {
        // Dead, or a zombie its new parent has not reaped yet.
        if (::kill(pid, 0) != 0)
            return errno == ESRCH;
        const QByteArray stat = fixtures::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && stat.mid(close + 2, 1) == "Z";
    };
    QElapsedTimer sinceKill;
    sinceKill.start();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(tools.begin(), tools.end(), gone), 1000);
    QVERIFY(sinceKill.elapsed() <= 1000);
    QVERIFY(stagingLeft(folder));

    fixtures::ExtractionRun next(nullptr, fixtures::ExtractionFixture::toolDirectory());
    QVERIFY(next.prepare(longPdf().bytes()));
    next.script().openFileAnswers.push_back(pdf);
    next.script().folderAnswers.push_back(folder);
    next.answerType(ids::IDC_RADIO_PNG);
    QVERIFY(next.run());
    QVERIFY(next.script().choices.isEmpty());
    QVERIFY(!stagingLeft(folder));
    QVERIFY(!contentsOf(folder).isEmpty());
}

// While a chunk waits for the one before it, its files count in the
// job's progress as written, though they are not in the output folder yet.
void TestExtractionChunked::stagedFilesCountAsWritten()
{
    QTemporaryDir programDir;
    QTemporaryDir folder;
    QVERIFY(programDir.isValid() && folder.isValid());
    const QString go = programDir.filePath("go");
    // Chunk 1 waits for "go" after its picture; chunk 2 ends after its own.
    QVERIFY(fixtures::writeStandInTool(
        programDir.path(),
        chunkTool(1, "i=0; while [ ! -e '" + QFile::encodeName(go) +
                         "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done"),
        true));
    StagedToolRun run(QDir(programDir.path()).filePath("pdfimages"), standInArguments(),
                      folder.path(), {{1, 2}, {3, 4}}, false, 2);
    QVERIFY(run.start());
    ExtractionJob job(run, OutputType::Png, folder.path(), {});
    QSignalSpy finished(&job, &ExtractionJob::finished);
    job.start();
    QTRY_COMPARE_WITH_TIMEOUT(job.filesWritten(), 2, 20000);
    QVERIFY(contentsOf(folder.path()).keys().filter("pdf-").isEmpty());
    QVERIFY(fixtures::writeFile(go, ""));
    QVERIFY(job.isFinished() || finished.wait(30000));
    QCOMPARE(job.outcome().tool.written, (QStringList{"pdf-000.pgm", "pdf-001.pgm"}));
    QCOMPARE(job.outcome().conversion.converted, 2);
    QCOMPARE(contentsOf(folder.path()).keys(), (QStringList{"pdf-000.png", "pdf-001.png"}));
}

// A run over all pages of a long PDF goes through several copies of the
// tool, and gives the pictures one copy gives.
void TestExtractionChunked::commandSharesLongRanges()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("one core: one copy of the tool searches every page");
    QTemporaryDir programDir;
    QTemporaryDir dir;
    QVERIFY(programDir.isValid() && dir.isValid());
    const QString log = dir.filePath("runs.log");
    QVERIFY(fixtures::writeStandInTool(programDir.path(),
                                       "echo \"$2 $4\" >> '" + QFile::encodeName(log) +
                                           "'\nexec '" + QFile::encodeName(realTool()) +
                                           "' \"$@\"\n",
                                       true));
    const PdfFixture pdf = longPdf();
    const QString one = dir.filePath("one");
    QVERIFY(QDir().mkpath(one) && pdf.writeTo(dir.filePath("long.pdf")));
    ChildProcess tool;
    QVERIFY(tool.start(realTool(), {dir.filePath("long.pdf"), one + "/pdf"}));
    QCOMPARE(tool.waitForEnd().exitCode, 0);

    fixtures::ExtractionRun run(&m_owner, programDir.path());
    QVERIFY(run.prepare(pdf.bytes()));
    ExtractionOptions all;
    all.pages = ExtractionOptions::Pages::All;
    run.command().setOptions(all);
    run.answerPdfAndFolder();
    run.answerType(ids::IDC_RADIO_PNG);
    QVERIFY(run.run());

    // The copies write their lines in whatever order they start.
    QList<QByteArray> runs = fixtures::readFile(log).trimmed().split('\n');
    std::sort(runs.begin(), runs.end(), [](const QByteArray& a, const QByteArray& b) {
        return a.split(' ').value(0).toInt() < b.split(' ').value(0).toInt();
    });
    QList<QByteArray> planned;
    for (const PageRange& chunk : ToolChunks::plan(1, 0, 13, QThread::idealThreadCount()))
        planned << QByteArray::number(chunk.first) + ' ' + QByteArray::number(chunk.last);
    QVERIFY(planned.size() > 2);
    QCOMPARE(runs, planned);
    const QStringList toolFiles = QDir(one).entryList(QDir::Files, QDir::Name);
    QStringList expected;
    for (const QString& name : toolFiles)
        expected << QFileInfo(name).completeBaseName() + ".png";
    QCOMPARE(fixtures::entryNames(run.folder()), expected);
    for (const QString& name : toolFiles) {
        const QImage got(QDir(run.folder()).filePath(QFileInfo(name).completeBaseName() + ".png"));
        const QImage want(QDir(one).filePath(name));
        QVERIFY2(!want.isNull() && got.convertToFormat(QImage::Format_RGB32) ==
                                       want.convertToFormat(QImage::Format_RGB32),
                 qPrintable(name));
    }
    QCOMPARE(run.script().messages.size(), 1);
    QCOMPARE(run.script().messages[0].text, QString::fromUtf8("图片提取完成。\n已搜索全部页。"));
}

QTEST_MAIN(TestExtractionChunked)
#include "test_extraction_chunked.moc"
