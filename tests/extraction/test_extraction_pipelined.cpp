#include "engine/ExtractionJob.h"
#include "engine/FinishedToolFiles.h"
#include "engine/OutputTypeInfo.h"
#include "engine/ToolFiles.h"
#include "extraction/ExtractionCommand.h"
#include "support/ExtractionFixture.h"
#include "support/ImageFixtures.h"
#include "support/NetpbmFixture.h"
#include "support/StandInTool.h"
#include "system/ChildProcess.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// The tool's files are converted as the tool finishes them, while it goes
// on writing the next: the folder, the counts and the failures come out as
// when the whole pass follows the tool. A stand-in tool copies prepared
// files one at a time and, in the pipelined run, waits for the first one's
// result before it writes its last file, which only a conversion while it
// runs can give it.
namespace {
using Kind = fixtures::NetpbmFixture::Kind;

struct Outcome
{
    ExtractionOutcome result;
    // Every entry of the folder and its bytes.
    QMap<QString, QByteArray> folder;
    QByteArray toolMessages;
};

QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : fixtures::entryNames(folder))
        contents.insert(name, fixtures::readFile(QDir(folder).filePath(name)));
    return contents;
}

QStringList namesOf(const QList<ConversionPass::FileOutcome>& outcomes)
{
    QStringList names;
    for (const ConversionPass::FileOutcome& outcome : outcomes)
        names << outcome.name;
    names.sort();
    return names;
}

// The tool's files, in the order it writes them, and a cut-off one among
// them, which is never converted.
struct Written
{
    const char* suffix; // after the image root
    Kind kind;
    bool cutOff;
};

const Written kWritten[] = {
    {"-000.ppm", Kind::Colour, false}, {"-001.pgm", Kind::Grey, false},
    {"-002.pbm", Kind::Bitmap, false}, {"-003.ppm", Kind::Colour, true},
    {"-004.pgm", Kind::Grey, false},   {"-005.ppm", Kind::Colour, false},
};

// A stand-in tool that copies the files from `source` one after another;
// with `awaitFirstResult`, it writes the last one only once the first one's
// result is there, or after ten seconds, and says which.
QByteArray toolScript(const QString& source, bool awaitFirstResult, const QString& firstResult)
{
    QByteArray script = "for argument; do root=$argument; done\n";
    const int count = int(std::size(kWritten));
    for (int i = 0; i < count; ++i) {
        if (i == count - 1 && awaitFirstResult) {
            script += "i=0\nwhile [ ! -e \"" + firstResult.toLocal8Bit() +
                      "\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                      "if [ -e \"" +
                      firstResult.toLocal8Bit() +
                      "\" ]; then echo converted-while-running >&2; fi\n";
        }
        script += "cp '" + QDir(source).filePath(QString::number(i)).toLocal8Bit() + "' \"$root" +
                  kWritten[i].suffix + "\"\n";
    }
    return script;
}

bool prepareSources(const QString& source)
{
    for (int i = 0; i < int(std::size(kWritten)); ++i) {
        QByteArray file =
            fixtures::NetpbmFixture::encode(kWritten[i].kind, 40 + i, 30, uint32_t(i + 1));
        if (kWritten[i].cutOff)
            file.chop(7);
        if (!fixtures::writeFile(QDir(source).filePath(QString::number(i)), file))
            return false;
    }
    return true;
}
} // namespace

class TestExtractionPipelined : public QObject
{
    Q_OBJECT
private slots:
    void finishedFiles_data();
    void finishedFiles();
    void pipelinedPassEqualsTheSequentialOne_data();
    void pipelinedPassEqualsTheSequentialOne();

private:
    Outcome run(OutputType type, bool pipelined, const QStringList& earlierFiles);
};

// `earlierFiles` are tool files of an earlier run already in the folder.
Outcome TestExtractionPipelined::run(OutputType type, bool pipelined,
                                     const QStringList& earlierFiles)
{
    Outcome outcome;
    QTemporaryDir programDir;
    QTemporaryDir folder;
    if (!programDir.isValid() || !folder.isValid() || !prepareSources(programDir.path()))
        return outcome;
    for (const QString& name : earlierFiles) {
        if (!fixtures::NetpbmFixture::write(folder.filePath(name), Kind::Grey, 17, 13, 99))
            return outcome;
    }
    const QString extension = QString::fromLatin1(OutputTypes::info(type)->extension);
    const QString firstResult = folder.filePath("pdf-000" + extension);
    if (!fixtures::writeStandInTool(programDir.path(),
                                    toolScript(programDir.path(), pipelined, firstResult), true))
        return outcome;

    const ToolFiles::FolderState before = ToolFiles::in(folder.path());
    ChildProcess tool;
    if (!tool.start(QDir(programDir.path()).filePath("pdfimages"),
                    fixtures::ExtractionFixture::toolArguments(programDir.filePath("any.pdf"),
                                                               folder.path())))
        return outcome;
    // The whole pass after the tool: the job starts once the tool has ended.
    if (!pipelined)
        tool.waitForEnd();
    ExtractionJob job(tool, type, folder.path(), before);
    QSignalSpy finished(&job, &ExtractionJob::finished);
    job.start();
    if (!job.isFinished() && !finished.wait(30000))
        return outcome;
    outcome.result = job.outcome();
    outcome.folder = contentsOf(folder.path());
    outcome.toolMessages = tool.standardError();
    return outcome;
}

// Which files go to the conversion while the tool runs. Names in `files`
// are this run's tool files in the order written ("!" after a name: cut
// off), `earlier` the folder's tool files before the run ("/" after a
// name: a folder), `passedOver` those taken already or reported unwritten.
void TestExtractionPipelined::finishedFiles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("passedOver");
    QTest::addColumn<QStringList>("ready");
    QTest::addColumn<QStringList>("results");
    const int png = int(OutputType::Png);
    QTest::newRow("all but the last")
        << png << QStringList{"pdf-000.ppm", "pdf-001.pgm", "pdf-002.ppm"} << QStringList()
        << QStringList() << QStringList{"pdf-000.ppm", "pdf-001.pgm"}
        << QStringList{"pdf-000.png", "pdf-001.png"};
    QTest::newRow("one file") << png << QStringList{"pdf-000.ppm"} << QStringList() << QStringList()
                              << QStringList() << QStringList();
    QTest::newRow("cut off") << png << QStringList{"pdf-000.ppm!", "pdf-001.ppm", "pdf-002.ppm"}
                             << QStringList() << QStringList() << QStringList{"pdf-001.ppm"}
                             << QStringList{"pdf-001.png"};
    QTest::newRow("passed over") << png << QStringList{"pdf-000.ppm", "pdf-001.ppm", "pdf-002.ppm"}
                                 << QStringList() << QStringList{"pdf-000.ppm"}
                                 << QStringList{"pdf-001.ppm"} << QStringList{"pdf-001.png"};
    // An earlier pdf-001.pbm has the same result as this run's pdf-001.pgm.
    QTest::newRow("result shared with an earlier file")
        << png << QStringList{"pdf-000.ppm", "pdf-001.pgm", "pdf-002.ppm"}
        << QStringList{"pdf-001.pbm"} << QStringList() << QStringList{"pdf-000.ppm"}
        << QStringList{"pdf-000.png"};
    QTest::newRow("result name is a folder")
        << png << QStringList{"pdf-000.ppm", "pdf-001.ppm", "pdf-002.ppm"}
        << QStringList{"pdf-000.png/"} << QStringList() << QStringList{"pdf-001.ppm"}
        << QStringList{"pdf-001.png"};
    // Under PGM, pdf-001.pgm is rewritten in place: no result of another
    // name; pdf-000.ppm's result would be an earlier file's name.
    QTest::newRow("PGM") << int(OutputType::Pgm)
                         << QStringList{"pdf-000.ppm", "pdf-001.pgm", "pdf-002.ppm"}
                         << QStringList{"pdf-000.pgm"} << QStringList()
                         << QStringList{"pdf-001.pgm"} << QStringList();
}

void TestExtractionPipelined::finishedFiles()
{
    QFETCH(int, type);
    QFETCH(QStringList, files);
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, passedOver);
    QFETCH(QStringList, ready);
    QFETCH(QStringList, results);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList earlierNames;
    for (const QString& entry : earlier) {
        if (entry.endsWith('/')) {
            QVERIFY(QDir(folder.path()).mkdir(entry.chopped(1)));
        } else {
            QVERIFY(fixtures::NetpbmFixture::write(folder.filePath(entry), Kind::Grey, 5, 4, 9));
            earlierNames << entry;
        }
    }
    QSet<QString> ofThisRun;
    for (const QString& entry : files) {
        const QString name = entry.endsWith('!') ? entry.chopped(1) : entry;
        const Kind kind = name.endsWith(".pgm") ? Kind::Grey : Kind::Colour;
        QByteArray bytes = fixtures::NetpbmFixture::encode(kind, 6, 5, 3);
        if (entry.endsWith('!'))
            bytes.chop(4);
        QVERIFY(fixtures::writeFile(folder.filePath(name), bytes));
        ofThisRun.insert(name);
    }
    const QList<FoundFile> listing = ToolFiles::list(folder.path());
    const FinishedToolFiles::Ready got = FinishedToolFiles::select(
        *OutputTypes::info(OutputType(type)), listing, ofThisRun, earlierNames,
        QSet<QString>(passedOver.cbegin(), passedOver.cend()));
    QStringList gotNames;
    for (const FoundFile& file : got.files)
        gotNames << file.name;
    QCOMPARE(gotNames, ready);
    QCOMPARE(got.results, results);
}

void TestExtractionPipelined::pipelinedPassEqualsTheSequentialOne_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("earlierFiles");
    QTest::newRow("PNG") << int(OutputType::Png) << QStringList();
    QTest::newRow("JPEG") << int(OutputType::Jpg) << QStringList();
    QTest::newRow("TIFF") << int(OutputType::Tiff) << QStringList();
    // An earlier run's pdf-001.pbm and this run's pdf-001.pgm both become
    // pdf-001.png, and the later in the listing, this run's, wins; as with
    // pdf-002.ppm and pdf-002.pbm, where the earlier run's wins; pdf-004.pgm
    // rewrites an earlier file of its name; pdf-010.pgm touches nothing.
    QTest::newRow("PNG beside an earlier run's files")
        << int(OutputType::Png)
        << QStringList{"pdf-001.pbm", "pdf-002.ppm", "pdf-004.pgm", "pdf-010.pgm"};
    // Each file is rewritten in place, or becomes another's name.
    QTest::newRow("PGM") << int(OutputType::Pgm) << QStringList{"pdf-005.pgm"};
}

void TestExtractionPipelined::pipelinedPassEqualsTheSequentialOne()
{
    QFETCH(int, type);
    QFETCH(QStringList, earlierFiles);
    const Outcome sequential = run(OutputType(type), false, earlierFiles);
    const Outcome pipelined = run(OutputType(type), true, earlierFiles);
    QVERIFY(!sequential.folder.isEmpty());
    QVERIFY(!pipelined.folder.isEmpty());
    // The first file's result was there before the tool wrote its last.
    if (OutputType(type) != OutputType::Pgm)
        QVERIFY2(pipelined.toolMessages.contains("converted-while-running"),
                 pipelined.toolMessages.constData());

    QCOMPARE(pipelined.folder.keys(), sequential.folder.keys());
    for (auto it = sequential.folder.cbegin(); it != sequential.folder.cend(); ++it)
        QVERIFY2(pipelined.folder.value(it.key()) == it.value(), qPrintable(it.key()));
    const ExtractionOutcome& a = pipelined.result;
    const ExtractionOutcome& b = sequential.result;
    QStringList writtenA = a.tool.written, writtenB = b.tool.written;
    writtenA.sort();
    writtenB.sort();
    QCOMPARE(writtenA, writtenB);
    QCOMPARE(a.tool.written.size(), qsizetype(std::size(kWritten)));
    QCOMPARE(a.tool.notWritten, b.tool.notWritten);
    QCOMPARE(a.tool.notWritten, QStringList{"pdf-003.ppm"});
    QCOMPARE(a.conversion.converted, b.conversion.converted);
    QCOMPARE(a.conversion.keptToolFiles, b.conversion.keptToolFiles);
    QCOMPARE(namesOf(a.conversion.failures), namesOf(b.conversion.failures));
    QCOMPARE(a.cancelled, false);
}

QTEST_GUILESS_MAIN(TestExtractionPipelined)
#include "test_extraction_pipelined.moc"
