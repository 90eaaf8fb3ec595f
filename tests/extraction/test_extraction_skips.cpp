#include "engine/SkipRemoval.h"
#include "engine/ToolFileSelection.h"
#include "extraction/EndNotice.h"
#include "support/ImageFixtures.h"
#include "support/NetpbmFixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

// Which of a run's tool files are skipped as repeated or small, on Netpbm
// files written here: the first of equal pictures is kept whatever comes
// between, pixels decide and not the bytes of the file, and small means a
// side below the size.
class TestConversionSelection : public QObject
{
    Q_OBJECT
private slots:
    void selects_data();
    void selects();
    void cancelledStopsEarly();
    void removalTakesTheChoice();
    void choiceThatFailsRemovesNothing();
};

namespace {
using Kind = fixtures::NetpbmFixture::Kind;

// A file's content by a short name: letters are pictures, the same letter
// the same pixels.
QByteArray fileFor(const QString& what)
{
    if (what == "A")
        return fixtures::NetpbmFixture::encode(Kind::Colour, 20, 18, 1);
    if (what == "A-ascii") // the same pixels written as text
        return fixtures::NetpbmFixture::encode(Kind::Colour, 20, 18, 1, true);
    if (what == "B")
        return fixtures::NetpbmFixture::encode(Kind::Colour, 20, 18, 2);
    if (what == "B-grey") // other samples, other depth
        return fixtures::NetpbmFixture::encode(Kind::Grey, 20, 18, 2);
    if (what == "C-bits") // 1 bit, 21 wide: three padding bits a row
        return fixtures::pbm(QSize(21, 17), [](int x, int y) { return (x * y) % 3 == 0; });
    if (what == "C-bits-padded") {
        // The same pixels, the padding bits set.
        QByteArray file = fileFor("C-bits");
        const int header = file.size() - 17 * 3;
        for (int row = 0; row < 17; ++row)
            file[header + row * 3 + 2] = char(file[header + row * 3 + 2] | 0x07);
        return file;
    }
    if (what == "D-other-size") // A's first pixels, another width
        return fixtures::NetpbmFixture::encode(Kind::Colour, 18, 20, 1);
    if (what == "tiny")
        return fixtures::NetpbmFixture::encode(Kind::Colour, 10, 10, 3);
    if (what == "thin")
        return fixtures::NetpbmFixture::encode(Kind::Colour, 200, 15, 4);
    if (what == "edge")
        return fixtures::NetpbmFixture::encode(Kind::Colour, 16, 16, 5);
    if (what == "broken")
        return QByteArray("P6\n20 18\n255\n") + QByteArray(10, '\0');
    return {};
}
} // namespace

void TestConversionSelection::selects_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("duplicates");
    QTest::addColumn<int>("smallerThan");
    QTest::addColumn<QList<int>>("expectedDuplicates");
    QTest::addColumn<QList<int>>("expectedSmall");

    QTest::newRow("nothing asked")
        << QStringList{"A", "A", "tiny"} << false << 0 << QList<int>{} << QList<int>{};
    QTest::newRow("the first is kept")
        << QStringList{"B", "A", "B", "A", "A"} << true << 0 << QList<int>{2, 3, 4} << QList<int>{};
    QTest::newRow("pixels, not bytes") << QStringList{"A", "A-ascii", "C-bits", "C-bits-padded"}
                                       << true << 0 << QList<int>{1, 3} << QList<int>{};
    QTest::newRow("alike is not equal") << QStringList{"B", "B-grey", "A", "D-other-size"} << true
                                        << 0 << QList<int>{} << QList<int>{};
    QTest::newRow("a file that does not load is neither")
        << QStringList{"broken", "A", "broken"} << true << 16 << QList<int>{} << QList<int>{};
    QTest::newRow("small: either side below") << QStringList{"tiny", "A", "thin", "edge"} << false
                                              << 16 << QList<int>{} << QList<int>{0, 2};
    // A small picture is not weighed as a repeat, and does not count as
    // the first of its pixels.
    QTest::newRow("both") << QStringList{"tiny", "A", "tiny", "A", "edge", "edge"} << true << 16
                          << QList<int>{3, 5} << QList<int>{0, 2};
    QTest::newRow("size 1 keeps every size")
        << QStringList{"tiny", "thin"} << false << 1 << QList<int>{} << QList<int>{};
}

void TestConversionSelection::selects()
{
    QFETCH(QStringList, files);
    QFETCH(bool, duplicates);
    QFETCH(int, smallerThan);
    QFETCH(QList<int>, expectedDuplicates);
    QFETCH(QList<int>, expectedSmall);

    QTemporaryDir dir;
    QList<FoundFile> found;
    for (int i = 0; i < files.size(); ++i) {
        const bool bits = files[i].startsWith("C-bits");
        const QString name =
            QStringLiteral("pdf-%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(bits ? "pbm" : "ppm");
        QVERIFY(fixtures::writeFile(dir.filePath(name), fileFor(files[i])));
        found << FoundFile{name, name.left(7), dir.filePath(name), false};
    }
    const ToolFileSelection::Skipped skipped =
        ToolFileSelection::select(found, {duplicates, smallerThan});
    QCOMPARE(skipped.duplicates, expectedDuplicates);
    QCOMPARE(skipped.small, expectedSmall);
}

void TestConversionSelection::cancelledStopsEarly()
{
    QTemporaryDir dir;
    QList<FoundFile> found;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("pdf-%1.ppm").arg(i);
        QVERIFY(fixtures::writeFile(dir.filePath(name), fileFor("A")));
        found << FoundFile{name, name.left(5), dir.filePath(name), false};
    }
    Cancellation cancel;
    cancel.cancel();
    const ToolFileSelection::Skipped skipped = ToolFileSelection::select(found, {true, 0}, &cancel);
    QVERIFY(skipped.duplicates.isEmpty());
    QCOMPARE(ToolFileSelection::select(found, {true, 0}).duplicates, (QList<int>{1, 2}));
}

namespace {
// Three copies of one picture in a folder, as a run's tool files.
QList<FoundFile> threeCopies(const QTemporaryDir& dir)
{
    QList<FoundFile> found;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("pdf-00%1.ppm").arg(i);
        if (!fixtures::writeFile(dir.filePath(name), fileFor("A")))
            return {};
        found << FoundFile{name, name.left(7), dir.filePath(name), false};
    }
    return found;
}

const SkipRemoval* runRemoval(SkipRemoval& removal)
{
    QSignalSpy finished(&removal, &SkipRemoval::finished);
    removal.start();
    return removal.isFinished() || finished.wait(20000) ? &removal : nullptr;
}
} // namespace

void TestConversionSelection::removalTakesTheChoice()
{
    QTemporaryDir dir;
    const QList<FoundFile> found = threeCopies(dir);
    QCOMPARE(found.size(), 3);
    SkipRemoval removal(found, {true, 0});
    QVERIFY(runRemoval(removal));
    QVERIFY(removal.outcome() && *removal.outcome());
    const SkipOutcome& outcome = **removal.outcome();
    QCOMPARE(outcome.duplicates, 2);
    QCOMPARE(outcome.small, 0);
    QCOMPARE(fixtures::entryNames(dir.path()), QStringList{"pdf-000.ppm"});
}

// Memory running out while the pictures are weighed: nothing is removed,
// and the run learns why, to tell the user that everything was converted.
void TestConversionSelection::choiceThatFailsRemovesNothing()
{
    QTemporaryDir dir;
    const QList<FoundFile> found = threeCopies(dir);
    QCOMPARE(found.size(), 3);
    SkipRemoval removal(
        found, {true, 0},
        [](const QList<FoundFile>&, const ToolFileSelection::Choices&,
           const Cancellation*) -> ToolFileSelection::Skipped { throw std::bad_alloc(); });
    QVERIFY(runRemoval(removal));
    QVERIFY(removal.outcome());
    QVERIFY(!*removal.outcome());
    QCOMPARE(removal.outcome()->failure().error, ENOMEM);
    QCOMPARE(fixtures::entryNames(dir.path()).size(), 3);

    ExtractionOutcome outcome;
    outcome.tool.process.kind = ChildProcess::Outcome::Exited;
    outcome.tool.written = fixtures::entryNames(dir.path());
    outcome.conversion.converted = 3;
    outcome.skipFailure = removal.outcome()->failure();
    QVERIFY(
        EndNotice::of(outcome, OutputType::Png, ExtractionOptions())
            .text.endsWith(QString::fromUtf8("没能判断哪些图片重复或太小，所有图片都已转换。")));
}

QTEST_MAIN(TestConversionSelection)
#include "test_extraction_skips.moc"
