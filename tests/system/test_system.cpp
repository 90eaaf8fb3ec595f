#include "support/ImageFixtures.h"
#include "support/ScopedSearchPath.h"
#include "support/StandInTool.h"
#include "system/ChildProcess.h"
#include "system/FileFinder.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

class TestSystem : public QObject
{
    Q_OBJECT
private slots:
    void wildcardMatches_data();
    void wildcardMatches();
    void titleOf_data();
    void titleOf();
    void listingIsNaturalAndCaseInsensitive();
    void childKeepsBeginningOfStandardError_data();
    void childKeepsBeginningOfStandardError();
    void toolLookup_data();
    void toolLookup();
    void childStartKeepsTheReason_data();
    void childStartKeepsTheReason();
    void removeKeepsTheReason();
};

void TestSystem::wildcardMatches_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("tool file") << "pdf-000.ppm"
                               << "pdf-*.p*" << true;
    QTest::newRow("upper case") << "PDF-001.PPM"
                                << "pdf-*.p*" << true;
    QTest::newRow("png result") << "pdf-001.png"
                                << "pdf-*.p*" << true;
    // The p inside "jpeg" doesn't help: the pattern wants a p directly after a dot.
    QTest::newRow("jpeg result") << "pdf-001.jpeg"
                                 << "pdf-*.p*" << false;
    QTest::newRow("no dash") << "pdf000.ppm"
                             << "pdf-*.p*" << false;
    // The pattern has to fit from the first character on, not just somewhere in the name.
    QTest::newRow("prefix elsewhere") << "xpdf-000.ppm"
                                      << "pdf-*.p*" << false;
    QTest::newRow("temporary save") << ".orvane-save-abc123"
                                    << "pdf-*.*" << false;
    QTest::newRow("any extension") << "pdf-001.jpeg"
                                   << "pdf-*.*" << true;
    // The dot in "*.*" stands for itself, so a name without one doesn't match, unlike in Windows
    // file searches.
    QTest::newRow("no extension") << "pdf-001"
                                  << "pdf-*.*" << false;
}

void TestSystem::wildcardMatches()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(FileFinder::matches(name, pattern), matches);
}

void TestSystem::titleOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("one dot") << "pdf-003.pbm"
                             << "pdf-003";
    // Only the part after the last dot is cut off; a name without a dot stays whole.
    QTest::newRow("two dots") << "pdf-003.x.pbm"
                              << "pdf-003.x";
    QTest::newRow("no dot") << "pdf-003"
                            << "pdf-003";
}

void TestSystem::titleOf()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(FileFinder::titleOf(name), title);
}

void TestSystem::listingIsNaturalAndCaseInsensitive()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Created out of order and in mixed case. Two must be left out: other.ppm for its prefix and
    // pdf-1.jpeg for its extension.
    const QStringList names{"pdf-10.ppm",  "pdf-2.ppm", "PDF-3.PBM", "pdf-1000.pgm",
                            "pdf-999.pgm", "other.ppm", "pdf-1.jpeg"};
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Folders that fit the pattern are listed too, in their place among the files, and marked by
    // isFolder.
    QVERIFY(QDir(dir.path()).mkdir("pdf-5.pdir"));

    QStringList listed;
    for (const FoundFile& entry : FileFinder::find(dir.path(), "pdf-*.p*")) {
        listed << entry.name;
        QCOMPARE(entry.path, QDir(dir.path()).absoluteFilePath(entry.name));
        QCOMPARE(entry.isFolder, entry.name == "pdf-5.pdir");
    }
    // Numbers count by value, so 2, 3, 5, 10, 999, 1000. By characters alone pdf-10 and pdf-1000
    // would come before pdf-2, and the upper-case name before them all.
    QCOMPARE(listed, (QStringList{"pdf-2.ppm", "PDF-3.PBM", "pdf-5.pdir", "pdf-10.ppm",
                                  "pdf-999.pgm", "pdf-1000.pgm"}));
    // An empty folder name finds nothing, rather than standing for the current directory.
    QVERIFY(FileFinder::find(QString(), "pdf-*.*").isEmpty());
}

void TestSystem::childKeepsBeginningOfStandardError_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<int>("exitCode");
    // "out" goes to standard output and must not turn up in the kept text. The exit code 4 shows
    // that a failing program is still reported as Exited.
    QTest::newRow("a few lines") << "echo out; echo err 1 >&2; echo err 2 >&2; exit 4"
                                 << QByteArray("err 1\nerr 2\n") << 4;
    // Far more than a pipe holds: the program is not held up, and what
    // follows the first 64 KiB is dropped.
    QTest::newRow("a megabyte") << "head -c 1048576 /dev/zero | tr '\\0' x >&2; echo last >&2"
                                << QByteArray(ChildProcess::kErrorCapture, 'x') << 0;
    // With a standard input left open, "cat" would wait for data and the row would time out.
    QTest::newRow("nothing") << "cat" << QByteArray() << 0;
}

void TestSystem::childKeepsBeginningOfStandardError()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, kept);
    QFETCH(int, exitCode);

    ChildProcess child;
    // The spy is set up before the start, so that even a child that ends very quickly can't slip
    // past it.
    QSignalSpy ended(&child, &ChildProcess::ended);
    QVERIFY(child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}));
    // Standard input is the null device: "cat" ends at once.
    QVERIFY(ended.wait(20000));
    QVERIFY(child.hasEnded());
    // The outcome tells an ordinary end from other kinds; the exit code is compared only after
    // that is settled.
    QCOMPARE(child.outcome().kind, ChildProcess::Outcome::Exited);
    QCOMPARE(child.outcome().exitCode, exitCode);
    QCOMPARE(child.standardError(), kept);
}

namespace {
// What a folder of the tool lookup holds under the name pdfimages.
enum class Held
{
    // The path may be free, hold a script that can run, hold the same script without the execute
    // bit, or be a folder of that name.
    Nothing,
    Tool,
    NotExecutable,
    Folder
};
} // namespace

// This specialises a Qt template and so has to stand outside the unnamed namespace that holds the
// enum, and before the first use in a table.
Q_DECLARE_METATYPE(Held)

void TestSystem::toolLookup_data()
{
    QTest::addColumn<Held>("beside");
    QTest::addColumn<Held>("firstOnPath");
    QTest::addColumn<Held>("secondOnPath");
    QTest::addColumn<QString>("found"); // "beside", "first" or "second" folder
    QTest::newRow("beside only") << Held::Tool << Held::Nothing << Held::Nothing << "beside";
    QTest::newRow("beside wins over PATH") << Held::Tool << Held::Tool << Held::Tool << "beside";
    QTest::newRow("PATH when none beside") << Held::Nothing << Held::Tool << Held::Tool << "first";
    QTest::newRow("later PATH entry") << Held::Nothing << Held::Nothing << Held::Tool << "second";
    QTest::newRow("not executable beside, PATH has it")
        << Held::NotExecutable << Held::Nothing << Held::Tool << "second";
    // Folders normally carry the execute bit as well, so a lookup that tested this bit alone would
    // stop at the first one.
    QTest::newRow("folders named pdfimages are no tools")
        << Held::Folder << Held::Folder << Held::Tool << "second";
    QTest::newRow("not executable on PATH")
        << Held::Nothing << Held::NotExecutable << Held::Tool << "second";
    // Nowhere: the path beside the program, so that its start fails with
    // "no such file" or, for a file that cannot run, "permission denied".
    QTest::newRow("nowhere") << Held::Nothing << Held::Nothing << Held::Nothing << "beside";
    QTest::newRow("not executable beside, nowhere else")
        << Held::NotExecutable << Held::NotExecutable << Held::Folder << "beside";
}

void TestSystem::toolLookup()
{
    QFETCH(Held, beside);
    QFETCH(Held, firstOnPath);
    QFETCH(Held, secondOnPath);
    QFETCH(QString, found);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QHash<QString, Held> held{
        {"beside", beside}, {"first", firstOnPath}, {"second", secondOnPath}};
    // All three folders are made in every row, even for Nothing, so that an empty folder is tested
    // and not a missing one. The hash's order doesn't matter, as each folder is filled on its own.
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const QString folder = root.filePath(it.key());
        QVERIFY(QDir().mkpath(folder));
        if (it.value() == Held::Tool || it.value() == Held::NotExecutable)
            QVERIFY(fixtures::writeStandInTool(folder, "exit 0\n", it.value() == Held::Tool));
        if (it.value() == Held::Folder)
            QVERIFY(QDir(folder).mkdir("pdfimages"));
    }
    // PATH now holds just these two folders, in this order, so a pdfimages installed on the
    // machine can't be found. It must stay in scope until the lookup is done.
    fixtures::ScopedSearchPath path({root.filePath("first"), root.filePath("second")});

    // The path is compared as text, which also works for the rows where nothing lies there that
    // could be run.
    QCOMPARE(Paths::findTool(root.filePath("beside"), "pdfimages"),
             QDir(root.filePath(found)).filePath("pdfimages"));
}

void TestSystem::childStartKeepsTheReason_data()
{
    QTest::addColumn<QString>("held"); // what the program's path holds
    QTest::addColumn<int>("error");
    QTest::newRow("nothing") << "nothing" << ENOENT;
    QTest::newRow("a file that cannot run") << "file" << EACCES;
    // The system refuses to execute a folder with the same error as a file that lacks the execute
    // bit.
    QTest::newRow("a folder") << "folder" << EACCES;
}

// The system's reason travels with the failure, for the told line and the
// log.
void TestSystem::childStartKeepsTheReason()
{
    QFETCH(QString, held);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString program = dir.filePath("tool");
    // writeStandInTool has a fixed file name, so the script is renamed to the path under test. It
    // is written without the execute bit.
    if (held == "file")
        QVERIFY(fixtures::writeStandInTool(dir.path(), "exit 0\n", false) &&
                QFile::rename(dir.filePath("pdfimages"), program));
    if (held == "folder")
        QVERIFY(QDir().mkdir(program));
    ChildProcess child;
    const Expected<void> started = child.start(program, {});
    // The failure comes back from start itself, so this test needs no signal and no event loop.
    QVERIFY(!started);
    QCOMPARE(started.failure().error, error);
    // The text must name the program as well, since an error number alone doesn't say which file
    // was meant.
    QVERIFY2(started.failure().text().contains(program), qPrintable(started.failure().text()));
}

void TestSystem::removeKeepsTheReason()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pdf-000.ppm");
    QVERIFY(fixtures::writeFile(file, "P5\n1 1\n255\n\x01"));
    // The first removal shows that the path and the call are right, so the failure of the second
    // can only come from the file being gone.
    QVERIFY(Paths::removeFile(file));
    QVERIFY(!QFileInfo::exists(file));
    const Expected<void> again = Paths::removeFile(file);
    QVERIFY(!again);
    QCOMPARE(again.failure().error, ENOENT);
}

QTEST_MAIN(TestSystem)
#include "test_system.moc"
