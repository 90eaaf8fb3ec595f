/*
 * Checks the planning of a batch, with tables of inputs and expected results: BatchPlan::collect
 * turns files and folders into a list of PDFs, BatchPlan::plan gives each PDF a subfolder name,
 * and BatchExtraction::millisecondsLeft estimates the time that remains. Nothing is extracted, so
 * the files made here hold only a few bytes and just their names and places matter. Tests that
 * need a disk build a temporary folder anew for each row.
 */
#include "engine/BatchExtraction.h"
#include "engine/BatchPlan.h"
#include "support/ImageFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Which PDFs a batch takes, and the subfolder each one's pictures go into.
class TestEngineBatchPlan : public QObject
{
    Q_OBJECT
private slots:
    void subfolderNames_data();
    void subfolderNames();
    void newSubfoldersOnly_data();
    void newSubfoldersOnly();
    void pdfsCollected_data();
    void pdfsCollected();
    void timeLeft_data();
    void timeLeft();
};

void TestEngineBatchPlan::subfolderNames_data()
{
    QTest::addColumn<QStringList>("pdfs");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one PDF") << QStringList{"/a/报告.pdf"}
                             << QStringList{QString::fromUtf8("报告")};
    // The suffix is cut whatever its case, so `报告.PDF` clashes with the other two and gets the
    // next number.
    QTest::newRow("the same name from other folders")
        << QStringList{"/a/报告.pdf", "/b/报告.pdf", "/c/报告.PDF"}
        << QStringList{QString::fromUtf8("报告"), QString::fromUtf8("报告 (2)"),
                       QString::fromUtf8("报告 (3)")};
    // "x (2).pdf" is a name of its own: the second "x" takes the next free.
    QTest::newRow("a PDF named like a numbered one")
        << QStringList{"/a/x (2).pdf", "/a/x.pdf", "/b/x.pdf"}
        << QStringList{"x (2)", "x", "x (3)"};
    // Names no folder should have are made valid, and never merged.
    QTest::newRow("hidden and empty names")
        << QStringList{"/a/.hidden.pdf", "/a/hidden.pdf", "/a/.pdf"}
        << QStringList{"hidden", "hidden (2)", "pdf"};
    // Only the last suffix is cut, which leaves `pdf-1.2`. That reads like a picture's name, so an
    // underscore goes in front.
    QTest::newRow("named like a picture")
        << QStringList{"/a/pdf-1.2.pdf"} << QStringList{"_pdf-1.2"};
    // Names that differ only in case count as different, and neither gets a number.
    QTest::newRow("case differs") << QStringList{"/a/Scan.pdf", "/a/scan.pdf"}
                                  << QStringList{"Scan", "scan"};
}

// Without an output folder the names are compared only with each other. The plan must keep the
// order of the PDFs, as entry i is checked against PDF i.
void TestEngineBatchPlan::subfolderNames()
{
    QFETCH(QStringList, pdfs);
    QFETCH(QStringList, expected);
    const QList<BatchPlan::Entry> plan = BatchPlan::plan(pdfs);
    QStringList names;
    for (int i = 0; i < plan.size(); ++i) {
        QCOMPARE(plan[i].pdfPath, pdfs[i]);
        names << plan[i].folderName;
    }
    QCOMPARE(names, expected);
}

void TestEngineBatchPlan::newSubfoldersOnly_data()
{
    QTest::addColumn<QStringList>("pdfs");
    QTest::addColumn<QStringList>("existing"); // in the output folder; "x/" a folder
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing there")
        << QStringList{"/a/x.pdf", "/b/x.pdf"} << QStringList{} << QStringList{"x", "x (2)"};
    QTest::newRow("an earlier run's folder") << QStringList{"/a/x.pdf", "/b/x.pdf"}
                                             << QStringList{"x/"} << QStringList{"x (2)", "x (3)"};
    QTest::newRow("a file of the name, and the next")
        << QStringList{"/a/x.pdf"} << QStringList{"x", "x (2)/"} << QStringList{"x (3)"};
    // `x` is taken on disk, so the first PDF gets `x (2)`. That is the second PDF's own name, now
    // taken, so it is numbered in its turn: `x (2) (2)`.
    QTest::newRow("a PDF named like the next free")
        << QStringList{"/a/x.pdf", "/a/x (2).pdf"} << QStringList{"x/"}
        << QStringList{"x (2)", "x (2) (2)"};
    // QFileInfo::exists() follows links and says no for this one, yet the name is in use and must
    // be passed over.
    QTest::newRow("a dangling link")
        << QStringList{"/a/y.pdf"} << QStringList{"y@"} << QStringList{"y (2)"};
}

void TestEngineBatchPlan::newSubfoldersOnly()
{
    QFETCH(QStringList, pdfs);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QDir folder(out.path());
    // The last character tells what to make: `/` a folder, `@` a link to a target that does not
    // exist, anything else a file.
    for (const QString& name : existing) {
        if (name.endsWith('/'))
            QVERIFY(folder.mkdir(name.chopped(1)));
        else if (name.endsWith('@'))
            QVERIFY(QFile::link(folder.filePath("nowhere"), folder.filePath(name.chopped(1))));
        else
            QVERIFY(fixtures::writeFile(folder.filePath(name), "x"));
    }
    QStringList names;
    for (const BatchPlan::Entry& entry : BatchPlan::plan(pdfs, out.path()))
        names << entry.folderName;
    QCOMPARE(names, expected);
}

// The estimate is the mean time of the PDFs that ended, times those still to come: 10000 ms for 2
// of 5 is 5000 each, so 15000 for the other 3. With none ended there is no mean, and with more
// ended than planned the rest would be negative, so neither gives a value.
void TestEngineBatchPlan::timeLeft_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("ended");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("expected"); // -1: not known
    QTest::newRow("none ended yet") << qint64(5000) << 0 << 3 << qint64(-1);
    QTest::newRow("one of three") << qint64(4000) << 1 << 3 << qint64(8000);
    QTest::newRow("two of five") << qint64(10000) << 2 << 5 << qint64(15000);
    QTest::newRow("all ended") << qint64(9000) << 3 << 3 << qint64(0);
    QTest::newRow("more ended than planned") << qint64(9000) << 4 << 3 << qint64(-1);
}

void TestEngineBatchPlan::timeLeft()
{
    QFETCH(qint64, elapsed);
    QFETCH(int, ended);
    QFETCH(int, total);
    QFETCH(qint64, expected);
    const std::optional<qint64> left = BatchExtraction::millisecondsLeft(elapsed, ended, total);
    QCOMPARE(left.value_or(-1), expected);
}

void TestEngineBatchPlan::pdfsCollected_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected"); // relative to the tree
    QTest::addColumn<int>("problems");
    // A file named outright is taken whatever its suffix, and a repeat is dropped with the first
    // place kept.
    QTest::newRow("files as given, each once") << QStringList{"b.pdf", "notes.txt", "b.pdf"}
                                               << false << QStringList{"b.pdf", "notes.txt"} << 0;
    // From a folder only names ending in `.pdf` are taken, in either case, so `notes.txt` stays
    // out here.
    QTest::newRow("a folder, its PDFs in order")
        << QStringList{"."} << false << QStringList{"A.PDF", "b.pdf"} << 0;
    QTest::newRow("recursive") << QStringList{"."} << true
                               << QStringList{"A.PDF", "b.pdf", "sub/c.pdf", "sub/deeper/d.pdf"}
                               << 0;
    // The same file reached by name and through its folder is listed once.
    QTest::newRow("a file and its folder")
        << QStringList{"sub/c.pdf", "sub"} << false << QStringList{"sub/c.pdf"} << 0;
    // The missing file and the folder without PDFs are one problem each, and neither stops `b.pdf`
    // from being taken.
    QTest::newRow("nothing there")
        << QStringList{"missing.pdf", "empty", "b.pdf"} << false << QStringList{"b.pdf"} << 2;
}

void TestEngineBatchPlan::pdfsCollected()
{
    QFETCH(QStringList, inputs);
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);
    QFETCH(int, problems);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QDir root(tree.path());
    QVERIFY(root.mkpath("sub/deeper") && root.mkpath("empty") && root.mkpath(".hidden"));
    for (const char* name : {"A.PDF", "b.pdf", "notes.txt", "sub/c.pdf", "sub/deeper/d.pdf"})
        QVERIFY(fixtures::writeFile(root.filePath(name), "%PDF-1.4\n"));
    // The two hidden PDFs appear in no row's expected list: they show that neither a hidden file
    // nor a hidden folder is searched, even with `recursive`.
    QVERIFY(fixtures::writeFile(root.filePath(".hidden/e.pdf"), "%PDF-1.4\n"));
    QVERIFY(fixtures::writeFile(root.filePath(".f.pdf"), "%PDF-1.4\n"));

    // The tree's path differs on each run, so inputs are made absolute here and the results
    // relative again before they are compared.
    QStringList absolute;
    for (const QString& input : inputs)
        absolute << root.filePath(input);
    const BatchPlan::Pdfs pdfs = BatchPlan::collect(absolute, recursive);
    QStringList found;
    for (const QString& path : pdfs.paths)
        found << root.relativeFilePath(path);
    QCOMPARE(found, expected);
    QCOMPARE(pdfs.problems.size(), problems);
}

QTEST_MAIN(TestEngineBatchPlan)
#include "test_engine_batch_plan.moc"
