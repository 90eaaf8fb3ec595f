/*
 * Runs the conversion pass over temporary folders in cases where some or all of their files must
 * come through unchanged. The tests share one pattern: fill a QTemporaryDir, take a snapshot,
 * convert, take a second snapshot and compare the two. Where something is converted, the
 * comparison covers the list of names and the bytes of the foreign file. The failure rows first
 * put an obstacle in the way of the save and then expect the folder to look as it did before the
 * attempt.
 */
#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "support/ConversionFixture.h"
#include "support/FileSizeLimit.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// What the conversion pass leaves as it was: the tool's own files when they
// are wanted, files that are not tool files, and everything when a save
// fails.
class TestConversionUntouched : public QObject, public fixtures::ConversionFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpCase(); }
    // Qt Test calls this after each test row, so the check covers every test here without being
    // repeated in them.
    void cleanup() { expectSameDirectory(); }

    void pbmChangesNothing();
    void foreignPngLeftAlone_data();
    void foreignPngLeftAlone();
    void failedSaveKeepsIntermediate_data();
    void failedSaveKeepsIntermediate();
    void folderWithoutIntermediates();
};

void TestConversionUntouched::pbmChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeToolFile(dir.filePath("pdf-000.pbm"), Kind::Bitmap, 1);
    writeToolFile(dir.filePath("pdf-001.pgm"), Kind::Grey, 2);
    writeToolFile(dir.filePath("pdf-002.ppm"), Kind::Colour, 3);
    writeToolFile(dir.filePath("pdf-003.ppm"), Kind::Colour16, 4);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(dir.filePath("pdf-004.png"), "PNG"));
    const Snapshot before = snapshot(dir.path());
    // Guards the comparison below: if nothing had been written, two empty snapshots would be equal
    // and the test would pass for no reason.
    QCOMPARE(before.size(), 5);

    convertIn(dir.path(), OutputType::Pbm);
    QCOMPARE(snapshot(dir.path()), before);
}

void TestConversionUntouched::foreignPngLeftAlone_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("png") << int(OutputType::Png);
    QTest::newRow("ppm") << int(OutputType::Ppm);
    QTest::newRow("jpg") << int(OutputType::Jpg);
}

void TestConversionUntouched::foreignPngLeftAlone()
{
    QFETCH(int, type);
    // The table carries the type as an int and this turns it back into its description. The result
    // is dereferenced at once, so each row must hold a code that infoForCode knows.
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage picture(6, 5, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 90));
    QVERIFY(picture.save(dir.filePath("pdf-000.png"), "PNG"));
    const QByteArray png = snapshot(dir.path()).value("pdf-000.png");
    // Gives the pass something to convert, so that the PNG does not survive merely because there
    // was no work to do.
    writeToolFile(dir.filePath("pdf-001.pbm"), Kind::Bitmap, 12);

    convertIn(dir.path(), info.type);

    const Snapshot after = snapshot(dir.path());
    // Under jpg the bilevel picture's result is pdf-001.png: the foreign
    // file's neighbour, not the foreign file itself.
    const QString result = "pdf-001" + extensionOf(info.type, "pdf-001.pbm");
    // The full list of names is compared, so a leftover or an additional file fails the test as
    // well as a missing one.
    QCOMPARE(after.keys(), (QStringList{"pdf-000.png", result}));
    QCOMPARE(after.value("pdf-000.png"), png);
}

void TestConversionUntouched::failedSaveKeepsIntermediate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("obstacle");

    // WBMP takes 1-bit pictures only, so FreeImage refuses the colour one.
    QTest::newRow("wbmp of colour, older output present") << int(OutputType::Wbmp) << "older";
    QTest::newRow("output name taken by a folder") << int(OutputType::Png) << "folder";
    QTest::newRow("output folder gone") << int(OutputType::Png) << "gone";
    QTest::newRow("read-only folder") << int(OutputType::Png) << "read-only";
    // The writer fails part-way through, after FreeImage has opened the file.
    QTest::newRow("file size limit, older output present") << int(OutputType::Png) << "limit";
}

void TestConversionUntouched::failedSaveKeepsIntermediate()
{
    QFETCH(int, type);
    QFETCH(QString, obstacle);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    if (obstacle == "read-only" && ::geteuid() == 0)
        QSKIP("Permission bits do not stop root from writing; the other rows fail as root too.");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeToolFile(dir.filePath("pdf-001.ppm"), Kind::Colour, 13);
    // Worked out before the obstacle is set up, because two kinds of obstacle are put at exactly
    // this path.
    const QString output = dir.filePath("pdf-001" + extensionOf(info.type));
    QString outputFolder = dir.path();
    if (obstacle == "older" || obstacle == "limit") {
        // The file is closed, and its text flushed, when this block ends. That has to happen
        // before the snapshot, or the later comparison would start from an unfinished file.
        QFile older(output);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("an older result");
    } else if (obstacle == "folder") {
        QVERIFY(QDir().mkdir(output));
    } else if (obstacle == "gone") {
        // Never created, so the save has nowhere to go; the snapshots still look at the folder
        // that holds the intermediate.
        outputFolder = dir.filePath("gone");
    }
    // Taken after the obstacle is in place, so the obstacle itself counts as something that must
    // not change.
    const Snapshot before = snapshot(dir.path());

    // Kept so that the permissions can be put back before the final QCOMPARE: a failing QCOMPARE
    // returns at once, and QTemporaryDir could not empty a folder that is still read-only.
    const QFile::Permissions writable = QFile::permissions(dir.path());
    if (obstacle == "read-only")
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    if (obstacle == "limit") {
        // Lives only until the closing brace, so that its life spans the conversion and not the
        // comparison that follows.
        fixtures::FileSizeLimit limit(512);
        QVERIFY(limit.isSet());
        ConvertIntermediates(info.type, outputFolder);
    } else {
        ConvertIntermediates(info.type, outputFolder);
    }
    QFile::setPermissions(dir.path(), writable);

    // No empty or partial result, no temporary file, nothing older touched.
    QCOMPARE(snapshot(dir.path()), before);
}

void TestConversionUntouched::folderWithoutIntermediates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile notes(dir.filePath("notes.ppm"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("P1\n1 1\n1\n"); // a Netpbm file, but not named like the tool's
    // Closed before the snapshot, so that the text is on disk when the first state is recorded.
    notes.close();
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Shares the pdf-000 stem with the tool's files but ends in .jpeg, and so must be passed over
    // too.
    QVERIFY(picture.save(dir.filePath("pdf-000.jpeg"), "JPEG"));
    const Snapshot before = snapshot(dir.path());

    convertIn(dir.path(), OutputType::Png);
    QCOMPARE(snapshot(dir.path()), before);
}

QTEST_MAIN(TestConversionUntouched)
#include "test_engine_conversion_untouched.moc"
