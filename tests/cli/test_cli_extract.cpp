/*
 * Runs the built program's `extract` command as a child process and checks its files, exit codes
 * and JSON lines, partly against what the window's command writes in this process from the same
 * PDF. Option parsing is checked alone, by calling ExtractArguments::parse without a process. The
 * process tests go the same way: start() launches the program, the test waits for it to finish,
 * then contentsOf() reads a result folder into a map that can be compared whole. They share the
 * sample PDF held by m_fixture, which initTestCase() must have set up, and each writes into a
 * temporary folder of its own.
 */
#include "cli/ExtractArguments.h"
#include "engine/BatchExtraction.h"
#include "engine/StagingFolder.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"
#include "support/ExtractionRun.h"
#include "support/ImageFixtures.h"
#include "support/PdfFixture.h"
#include "support/Pictures.h"
#include "support/StandInTool.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using fixtures::ExtractionFixture;

// `orvane extract`: the extraction without a window, run as a user or a
// job runner would, with no display.
class TestCliExtract : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // When this fails, Qt Test runs none of the test functions, so they can count on the
        // sample PDF and the tool being there.
        QVERIFY2(m_fixture.setUpCase(), "the build links pdfimages beside the test");
    }
    void argumentsParsed_data();
    void argumentsParsed();
    void sameFilesAsTheWindow_data();
    void sameFilesAsTheWindow();
    void sameFoldersAsTheWindowsBatch();
    void exitStatusAndJson();
    void resumedAfterAKill();

private:
    // The program with no display of any kind; `program` is a copy
    // elsewhere when given.
    static QProcess* start(const QStringList& arguments, const QString& program = {});
    static QMap<QString, QByteArray> contentsOf(const QString& folder);

    ExtractionFixture m_fixture;
    // A widget needs a QApplication to exist first. QTEST_MAIN makes the application before the
    // test object, so a widget can be a plain member here.
    QWidget m_owner;
};

// Returns as soon as the launch is asked for; the caller owns the process and has to wait for it.
// Callers put it in a unique_ptr, whose deletion also kills a child still running after a failed
// check.
QProcess* TestCliExtract::start(const QStringList& arguments, const QString& program)
{
    auto* process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit these from the desktop or test runner, and a run that
    // quietly needs a window system would pass here and fail in a job runner.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    process->setProcessEnvironment(environment);
    // `extract` is put in front here, so callers pass only what follows it.
    process->start(program.isEmpty() ? QStringLiteral(ORVANE_PROGRAM) : program,
                   QStringList{"extract"} + arguments);
    return process;
}

// Maps each entry's name to its bytes, without going into subfolders. Hidden entries count too, so
// a stray file left behind makes a comparison fail. The map is sorted by name, so keys() of two
// folders can be compared directly.
QMap<QString, QByteArray> TestCliExtract::contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        contents.insert(name, fixtures::readFile(QDir(folder).filePath(name)));
    return contents;
}

void TestCliExtract::argumentsParsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("parsed");
    // For a good command line this is the full text argumentsParsed() rebuilds from the result, in
    // that function's fixed word order and not in the order of the arguments.
    QTest::addColumn<QString>("summary"); // of what was parsed, or the error's start
    using P = ExtractArguments::Parsed;
    // Pins the defaults: PNG, pages 1 to 3, and 0 jobs when `--jobs` is not given.
    QTest::newRow("the least") << QStringList{"a.pdf", "-o", "out"} << int(P::Run)
                               << "png 1-3 in=a.pdf out=out jobs=0";
    // Mixes both ways of giving a value, as the next argument and after `=`, and puts options
    // before and after the two inputs, so the position of an option must not matter.
    QTest::newRow("every option")
        << QStringList{"--type",          "jpg",
                       "--pages",         "2-9",
                       "--keep-jpeg",     "--jpeg-quality=80",
                       "--page-names",    "--skip-repeated",
                       "--skip-smaller",  "20",
                       "--jobs",          "3",
                       "--recursive",     "--json",
                       "--quiet",         "--skip-done",
                       "--password-file", "pw",
                       "a.pdf",           "dir",
                       "--output=out",    "--as-on-page"}
        << int(P::Run)
        << "jpg 2-9 keep q80 names repeated small20 page recursive json quiet done pw "
           "in=a.pdf,dir out=out jobs=3";
    QTest::newRow("all pages") << QStringList{"--pages", "all", "a.pdf", "-o", "o"} << int(P::Run)
                               << "png all in=a.pdf out=o jobs=0";
    // After `--` a word that starts with a dash is an input, no longer an option.
    QTest::newRow("a PDF named like an option") << QStringList{"-o", "o", "--", "-x.pdf"}
                                                << int(P::Run) << "png 1-3 in=-x.pdf out=o jobs=0";
    // There is no `-o` here, yet the result is Help and not the error of the "no output" row:
    // asking for help goes before the check for what is missing.
    QTest::newRow("help") << QStringList{"a.pdf", "--help"} << int(P::Help) << "";
    QTest::newRow("no output") << QStringList{"a.pdf"} << int(P::Error) << "没有给出输出文件夹";
    QTest::newRow("no input") << QStringList{"-o", "o"} << int(P::Error) << "没有给出 PDF";
    QTest::newRow("unknown type") << QStringList{"--type", "gif", "a", "-o", "o"} << int(P::Error)
                                  << "没有这种类型";
    QTest::newRow("pages backwards")
        << QStringList{"--pages", "5-2", "a", "-o", "o"} << int(P::Error) << "页的范围不对";
    QTest::newRow("quality out of range")
        << QStringList{"--jpeg-quality", "0", "a", "-o", "o"} << int(P::Error) << "JPEG 质量";
    // The option stands last, so there is no next argument to take as its value.
    QTest::newRow("value missing")
        << QStringList{"a", "-o", "o", "--jobs"} << int(P::Error) << "--jobs 需要一个值";
    QTest::newRow("a flag with a value")
        << QStringList{"--json=yes", "a", "-o", "o"} << int(P::Error) << "--json 不带值";
    // A password never rides in argv.
    QTest::newRow("no password option")
        << QStringList{"--password", "x", "a", "-o", "o"} << int(P::Error) << "没有这个选项";
}

// Flattens the parsed result into one line of words. A row thus states the whole result: an option
// that is wrongly on adds a word, one that is lost drops a word, and either fails the comparison.
void TestCliExtract::argumentsParsed()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, parsed);
    QFETCH(QString, summary);
    const ExtractArguments got = ExtractArguments::parse(arguments);
    QCOMPARE(int(got.parsed), parsed);
    // Only the start of the message is compared, so it may go on with details such as the
    // offending word.
    if (got.parsed == ExtractArguments::Parsed::Error) {
        QVERIFY2(got.error.startsWith(summary), qPrintable(got.error));
        return;
    }
    if (got.parsed == ExtractArguments::Parsed::Help)
        return;
    const ExtractionOptions& o = got.options;
    QStringList words{OutputTypes::name(got.type)};
    words << (o.pages == ExtractionOptions::Pages::All
                  ? QStringLiteral("all")
                  : QStringLiteral("%1-%2").arg(o.searchedFirstPage()).arg(o.searchedLastPage()));
    if (o.keepJpeg)
        words << "keep";
    // The quality is written only when it differs from the library's default, which is why rows
    // without `--jpeg-quality` have no `q` word.
    if (o.jpegQuality != ExtractionOptions::kLibraryQuality)
        words << QStringLiteral("q%1").arg(o.jpegQuality);
    if (o.pageNames)
        words << "names";
    if (o.skipDuplicates)
        words << "repeated";
    if (o.skipSmall)
        words << QStringLiteral("small%1").arg(o.smallSize);
    if (o.asOnPage)
        words << "page";
    // Each flag is paired with its word so that the order in the summary stays fixed; the rows of
    // argumentsParsed_data() rely on it.
    for (const auto& [flag, word] : {std::pair{got.recursive, "recursive"},
                                     {got.json, "json"},
                                     {got.quiet, "quiet"},
                                     {got.skipDone, "done"}})
        if (flag)
            words << word;
    if (!got.passwordFile.isEmpty())
        words << got.passwordFile;
    words << "in=" + got.inputs.join(',') << "out=" + got.outputFolder
          << QStringLiteral("jobs=%1").arg(got.jobs);
    QCOMPARE(words.join(' '), summary);
}

void TestCliExtract::sameFilesAsTheWindow_data()
{
    // Both columns must name the same type: the radio button drives the window's dialog, the name
    // goes to `--type`.
    QTest::addColumn<int>("radioId");
    QTest::addColumn<QString>("type");
    QTest::newRow("png") << int(ids::IDC_RADIO_PNG) << "png";
    QTest::newRow("jpg") << int(ids::IDC_RADIO_JPG) << "jpg";
    QTest::newRow("tool's own") << int(ids::IDC_RADIO_PBM) << "pbm";
}

// The same PDF and options give the same files, byte for byte, from the
// window's command and from the command line.
void TestCliExtract::sameFilesAsTheWindow()
{
    QFETCH(int, radioId);
    QFETCH(QString, type);
    // The window's side, run in this process. The answers to its prompts are given before run(),
    // since nobody is there to answer them while it runs.
    fixtures::ExtractionRun run(&m_owner, ExtractionFixture::toolDirectory());
    QVERIFY(run.prepare(m_fixture.pdf().bytes()));
    run.answerPdfAndFolder();
    run.answerType(radioId);
    QVERIFY(run.run());

    const QString out = QDir(run.path()).filePath("cli");
    std::unique_ptr<QProcess> cli(start({"--type", type, "--quiet", run.pdfPath(), "-o", out}));
    // False when the program could not be started as well as when it takes over a minute, so both
    // end the test here.
    QVERIFY(cli->waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(cli->exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli->exitCode(), 0);
    // The command line gives even a single PDF a subfolder, here `sample`, while the window's run
    // for one PDF writes straight into its folder.
    QMap<QString, QByteArray> fromCli = contentsOf(QDir(out).filePath("sample"));
    // Removing the marker also proves it was there: remove() returns how many entries went. It has
    // to go because the window's run for one PDF leaves none, and the names below must match
    // exactly.
    QVERIFY(fromCli.remove(QString::fromLatin1(BatchExtraction::kDoneMarker)) == 1);
    const QMap<QString, QByteArray> fromWindow = contentsOf(run.folder());
    // Two empty folders would compare equal and prove nothing.
    QVERIFY(!fromWindow.isEmpty());
    // Names come first because QCOMPARE can print them; the comparison of the bytes below only
    // says yes or no.
    QCOMPARE(fromCli.keys(), fromWindow.keys());
    QVERIFY(fromCli == fromWindow);
}

// Several PDFs from the window and from the command line: the same
// subfolders, and in each the same files byte for byte, but for the
// marker, which names where it was written.
void TestCliExtract::sameFoldersAsTheWindowsBatch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList pdfs;
    // `a.pdf` and `sub/a.pdf` share a base name, so one of them has to become `a (2)` on both
    // sides.
    for (const char* name : {"a.pdf", "b.pdf", "sub/a.pdf"}) {
        pdfs << dir.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(QFileInfo(pdfs.last()).path()));
        QVERIFY(m_fixture.pdf().writeTo(pdfs.last()));
    }
    const QString windowOut = dir.filePath("window");
    {
        // The script stands in for the person at the window: it picks a folder that does not exist
        // yet, agrees to make it and chooses JPG. The block ends its life before the command
        // line's turn.
        fixtures::PromptScript script;
        script.folderAnswers.push_back(windowOut);
        script.choiceAnswers.push_back(0); // make the folder
        script.dialogActions.push_back(ExtractionFixture::chooseType(ids::IDC_RADIO_JPG));
        ExtractionCommand command(&m_owner);
        command.setToolDirectory(ExtractionFixture::toolDirectory());
        QVERIFY(command.runMany(pdfs));
    }
    const QString cliOut = dir.filePath("cli");
    std::unique_ptr<QProcess> cli(
        start(QStringList{"--type", "jpg", "--quiet", "-o", cliOut} + pdfs));
    QVERIFY(cli->waitForFinished(60000));
    QCOMPARE(cli->exitCode(), 0);

    const QStringList subfolders{"a", "a (2)", "b"};
    // entryList() sorts by name, so the expected list has to be in that order as well.
    QCOMPARE(QDir(windowOut).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), subfolders);
    QCOMPARE(QDir(cliOut).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), subfolders);
    for (const QString& subfolder : subfolders) {
        QMap<QString, QByteArray> fromWindow = contentsOf(QDir(windowOut).filePath(subfolder));
        QMap<QString, QByteArray> fromCli = contentsOf(QDir(cliOut).filePath(subfolder));
        QCOMPARE(fromWindow.remove(QString::fromLatin1(BatchExtraction::kDoneMarker)), 1);
        QCOMPARE(fromCli.remove(QString::fromLatin1(BatchExtraction::kDoneMarker)), 1);
        // One file for each picture on the first pages, which also rules out two equally empty
        // folders.
        QCOMPARE(fromWindow.size(), int(m_fixture.firstPages().size()));
        QCOMPARE(fromCli.keys(), fromWindow.keys());
        QVERIFY(fromCli == fromWindow);
    }
}

// Three PDFs, one damaged: the others are done, the damaged one is told,
// the exit status says some failed, and each has its JSON line.
void TestCliExtract::exitStatusAndJson()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("other"));
    QVERIFY(m_fixture.pdf().writeTo(dir.filePath("one.pdf")));
    QVERIFY(m_fixture.pdf().writeTo(dir.filePath("other/one.pdf")));
    // It has the header of a PDF but no objects, so it is taken as an input by name and fails only
    // when it is read.
    QVERIFY(fixtures::writeFile(dir.filePath("damaged.pdf"), "%PDF-1.4\nnot a PDF at all\n"));
    const QString out = dir.filePath("out");

    // `other` is given as a folder, so its `one.pdf` has to be found by the program. The name
    // `one` is taken by then, which makes its subfolder `one (2)`.
    std::unique_ptr<QProcess> cli(
        start({"--json", "--jobs", "2", dir.filePath("one.pdf"), dir.filePath("damaged.pdf"),
               dir.filePath("other"), "-o", out}));
    QVERIFY(cli->waitForFinished(60000));
    QCOMPARE(cli->exitCode(), 1);
    QMap<QString, QJsonObject> byPdf;
    // Each line is a JSON object of its own. The newline after the last one leaves an empty piece
    // at the end of the split, which is skipped.
    for (const QByteArray& line : cli->readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        QVERIFY2(document.isObject(), qPrintable(error.errorString()));
        // Keyed by parent folder and file name: the file name alone would merge the two `one.pdf`,
        // and with two jobs the order of the lines cannot be relied on.
        byPdf.insert(QFileInfo(document["pdf"].toString()).dir().dirName() + '/' +
                         QFileInfo(document["pdf"].toString()).fileName(),
                     document.object());
    }
    const QString top = QFileInfo(dir.path()).fileName();
    QCOMPARE(byPdf.size(), 3);
    const QJsonObject one = byPdf.value(top + "/one.pdf");
    QCOMPARE(one["status"].toString(), QStringLiteral("done"));
    QCOMPARE(one["folder"].toString(), QDir(out).filePath("one"));
    QCOMPARE(one["pictures"].toInt(), 4);
    QCOMPARE(byPdf.value("other/one.pdf")["folder"].toString(), QDir(out).filePath("one (2)"));
    const QJsonObject damaged = byPdf.value(top + "/damaged.pdf");
    QCOMPARE(damaged["status"].toString(), QStringLiteral("failed"));
    QVERIFY(!damaged["reason"].toString().isEmpty());
    QVERIFY(cli->readAllStandardError().contains("damaged.pdf"));
    // The marker stands for a finished folder, so a failed PDF must not have one.
    QVERIFY(
        !QFileInfo::exists(QDir(out).filePath(QString("damaged/") + BatchExtraction::kDoneMarker)));

    // The three exit codes: 2 for arguments that do not parse, 1 above for a batch in which some
    // failed, 0 below when all went well. The last run uses the same output folder, where `one`
    // already exists, and still succeeds.
    std::unique_ptr<QProcess> usage(start({"--type", "gif", "a.pdf", "-o", out}));
    QVERIFY(usage->waitForFinished(20000));
    QCOMPARE(usage->exitCode(), 2);
    std::unique_ptr<QProcess> good(start({"--quiet", dir.filePath("one.pdf"), "-o", out}));
    QVERIFY(good->waitForFinished(60000));
    QCOMPARE(good->exitCode(), 0);
}

// A batch killed in the middle of its third PDF, then run again with
// --skip-done: the first two are not done twice, the third and fourth are
// done, nothing is lost and no staging folder stays.
void TestCliExtract::resumedAfterAKill()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkdir("in"));
    // The names sort in the order the batch is to take them, with the slow one third.
    for (const char* name : {"a.pdf", "b.pdf", "c-slow.pdf", "d.pdf"})
        QVERIFY(m_fixture.pdf().writeTo(root.filePath(QString("in/") + name)));
    // A copy of the program beside a tool that hangs on the third PDF.
    QVERIFY(root.mkdir("bin"));
    const QString program = root.filePath("bin/orvane");
    QVERIFY(QFile::copy(QStringLiteral(ORVANE_PROGRAM), program));
    const QString real = QDir(ExtractionFixture::toolDirectory()).filePath("pdfimages");
    // The script looks for `c-slow.pdf` anywhere in its arguments and sleeps for that one, far
    // longer than the test waits. For the other PDFs it hands the same arguments to the real tool.
    // `exec` replaces the shell in both cases, leaving no extra process between.
    QVERIFY(fixtures::writeStandInTool(root.filePath("bin"),
                                       "case \"$*\" in *c-slow.pdf*) exec sleep 60;; esac\nexec '" +
                                           QFile::encodeName(real) + "' \"$@\"\n",
                                       true));
    const QString out = root.filePath("out");
    // One job makes the order certain: once `c-slow` has begun, `a` and `b` are finished and `d`
    // has not started.
    const QStringList arguments{"--json", "--jobs", "1", root.filePath("in"), "-o", out};

    std::unique_ptr<QProcess> first(start(arguments, program));
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(QDir(out).filePath(QString("b/") + BatchExtraction::kDoneMarker)) &&
            QFileInfo(QDir(out).filePath("c-slow")).isDir(),
        30000);
    QTest::qWait(300);
    // SIGKILL cannot be caught, so the program gets no chance to tidy up and the second run meets
    // whatever the first left behind.
    QCOMPARE(::kill(pid_t(first->processId()), SIGKILL), 0);
    QVERIFY(first->waitForFinished(5000));
    // Makes a new QFileInfo on each call, as one kept from before the second run could answer from
    // its cache.
    const auto markerOf = [&out](const char* name) {
        return QFileInfo(QDir(out).filePath(QString(name) + "/" + BatchExtraction::kDoneMarker));
    };
    QVERIFY(!markerOf("c-slow").exists());
    QVERIFY(!markerOf("d").exists());
    // The marker's time and the files' bytes are noted before the second run, to show afterwards
    // that `a` was not written again.
    const QDateTime aDone = markerOf("a").lastModified();
    const QMap<QString, QByteArray> aFiles = contentsOf(QDir(out).filePath("a"));

    // Run again, with the real tool.
    QVERIFY(QFile::remove(root.filePath("bin/pdfimages")));
    // The program's path stays the same; only the tool beside it changes, so the third PDF can now
    // finish.
    QVERIFY(QFile::link(real, root.filePath("bin/pdfimages")));
    std::unique_ptr<QProcess> again(start(QStringList{"--skip-done"} + arguments, program));
    QVERIFY(again->waitForFinished(60000));
    QCOMPARE(again->exitCode(), 0);
    QStringList statuses;
    for (const QByteArray& line : again->readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            statuses << QFileInfo(QJsonDocument::fromJson(line)["folder"].toString()).fileName() +
                            "=" + QJsonDocument::fromJson(line)["status"].toString();
    }
    // The folder's name is used, not the PDF's, so this also shows that `c-slow` went into its old
    // subfolder and not into a new `c-slow (2)`.
    QCOMPARE(statuses, (QStringList{"a=skipped", "b=skipped", "c-slow=done", "d=done"}));
    QCOMPARE(markerOf("a").lastModified(), aDone);
    QCOMPARE(contentsOf(QDir(out).filePath("a")), aFiles);
    for (const char* name : {"a", "b", "c-slow", "d"}) {
        QMap<QString, QByteArray> files = contentsOf(QDir(out).filePath(name));
        files.remove(QString::fromLatin1(BatchExtraction::kDoneMarker));
        QCOMPARE(files.keys(),
                 (QStringList{"pdf-000.png", "pdf-001.png", "pdf-002.png", "pdf-003.png"}));
    }
    // Hidden entries and all levels are searched, so a staging folder is found wherever it lies
    // and even if its name starts with a dot.
    QDirIterator all(out, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        all.next();
        QVERIFY2(!all.fileName().startsWith(QLatin1String(StagingFolder::kPrefix)),
                 qPrintable(all.filePath()));
    }
}

QTEST_MAIN(TestCliExtract)
#include "test_cli_extract.moc"
