/*
 * Writes pictures as Netpbm files into a temporary folder, runs the conversion pass over that
 * folder, and compares what it leaves with the pixels that went in. Qt Test runs a slot once for
 * each row that its _data partner adds, so every row starts with a new folder. Tests where a file
 * must stay as it was take a snapshot of names and bytes before the pass and expect an equal one
 * after it. The others check the list of file names first, then decode each result in the format
 * it was saved in.
 */
#include "engine/OutputTypeInfo.h"
#include "support/ConversionFixture.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "system/FileFinder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The conversion pass over what the extraction tool wrote: the results of
// every kind of tool file in every type, and their names.
class TestConversion : public QObject, public fixtures::ConversionFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpCase(); }
    // Qt Test runs this after each test function and each data row, also when a failed check has
    // made the test return early.
    void cleanup() { expectSameDirectory(); }

    void outputTypeTable();
    void convertsEveryKind_data();
    void convertsEveryKind();
    void ppmRewritesPpmInPlace();
    void oneResultPerIntermediate_data();
    void oneResultPerIntermediate();
    void upperCaseNames_data();
    void upperCaseNames();
    void folderOutsideAscii_data();
    void folderOutsideAscii();
    void wbmpSideLimit_data();
    void wbmpSideLimit();
};

// The codes run from 1 to 8 without a gap, and the other tests here dereference infoForCode
// without a null check on the strength of that.
void TestConversion::outputTypeTable()
{
    const char* const extensions[] = {".jpeg", ".tif", ".bmp", ".wbmp", ".pgm", ".ppm", ".png"};
    const char* const names[] = {"jpg", "tiff", "bmp", "wbmp", "pgm", "ppm", "png", "pbm"};
    // Both arrays are indexed by code - 1: code 4 must give "wbmp" and ".wbmp".
    for (int code = 1; code <= 8; ++code) {
        const OutputTypeInfo* row = OutputTypes::infoForCode(code);
        QVERIFY(row);
        QCOMPARE(static_cast<int>(row->type), code);
        QCOMPARE(QByteArray(row->name), QByteArray(names[code - 1]));
        // Pbm, code 8, has no extension, so the extension array ends at code 7 and index 7 would
        // lie beyond it.
        if (code <= 7)
            QCOMPARE(QByteArray(row->extension), QByteArray(extensions[code - 1]));
    }
    QCOMPARE(OutputTypes::info(OutputType::Pbm)->extension, nullptr);
    // The values next to either end of the range, and a negative one, must give a null pointer and
    // not a neighbouring row.
    for (int code : {-1, 0, 9})
        QVERIFY(!OutputTypes::infoForCode(code));
}

void TestConversion::convertsEveryKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QString>("toolFile");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("converted");

    // Which types FreeImage writes each kind of tool file in, one letter
    // per type from Jpg to Png; '-' where it refuses: WBMP takes 1 bit only,
    // BMP no 16-bit samples, and a 16-bit grey image has no 24-bit copy for
    // JPEG.
    struct Source
    {
        const char* name;
        Kind kind;
        bool ascii;
        const char* toolFile;
        const char* written;
    };
    const Source sources[] = {
        {"P4", Kind::Bitmap, false, "pdf-001.pbm", "jtbwgpn"},
        {"P1", Kind::Bitmap, true, "pdf-001.pbm", "jtbwgpn"},
        {"P5", Kind::Grey, false, "pdf-001.pgm", "jtb-gpn"},
        {"P2", Kind::Grey, true, "pdf-001.pgm", "jtb-gpn"},
        {"P6", Kind::Colour, false, "pdf-001.ppm", "jtb-gpn"},
        {"P3", Kind::Colour, true, "pdf-001.ppm", "jtb-gpn"},
        {"P5 16-bit", Kind::Grey16, false, "pdf-001.pgm", "-t--gpn"},
        {"P6 16-bit", Kind::Colour16, false, "pdf-001.ppm", "jt--gpn"},
    };
    const char* const typeNames[] = {"jpg", "tiff", "bmp", "wbmp", "pgm", "ppm", "png"};
    for (const Source& source : sources) {
        // The letter at type - 1 decides the row: for "P5 16-bit", type 1 meets '-' and expects no
        // conversion, type 2 meets 't' and expects a TIFF. The streamed values must match the
        // columns in order and type, hence the cast of the kind to int.
        for (int type = 1; type <= 7; ++type) {
            QTest::addRow("%s to %s", source.name, typeNames[type - 1])
                << int(source.kind) << source.ascii << QString::fromLatin1(source.toolFile) << type
                << (source.written[type - 1] != '-');
        }
    }
}

void TestConversion::convertsEveryKind()
{
    QFETCH(int, kind);
    QFETCH(bool, ascii);
    QFETCH(QString, toolFile);
    QFETCH(int, type);
    QFETCH(bool, converted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fixtures::NetpbmFixture::Rgb16 pixels =
        writeToolFile(dir.filePath(toolFile), Kind(kind), 11, ascii);
    // With no width there would be no picture to compare the result with, so the test stops here.
    QVERIFY(pixels.width > 0);
    const Snapshot before = snapshot(dir.path());

    // The rows use codes 1 to 7 only, all of which outputTypeTable finds in the table.
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);
    convertIn(dir.path(), info.type);

    if (!converted) {
        // ToolFile untouched, no output, no temporary file.
        QCOMPARE(snapshot(dir.path()), before);
        return;
    }
    // A bilevel picture under jpg becomes a PNG, without loss.
    const OutputTypeInfo& saved = savedAs(info.type, toolFile);
    // The name is built from the type asked for together with the tool file, while the saved type
    // decides how the result is decoded. The two types differ for a .pbm under jpg.
    const QString output = FileFinder::titleOf(toolFile) + extensionOf(info.type, toolFile);
    // A single entry also shows that the tool file is gone, or, for pdf-001.ppm to ppm, that it
    // was replaced under its own name.
    QCOMPARE(fixtures::entryNames(dir.path()), QStringList{output});
    const int tolerance = toleranceFor(saved.type);
    const int difference =
        fixtures::NetpbmFixture::maxDifference(decode(dir.filePath(output), saved.format), pixels);
    // Both ends are tested, since a negative difference would pass the upper limit alone.
    QVERIFY2(difference >= 0 && difference <= tolerance,
             qPrintable(QStringLiteral("differs by %1").arg(difference)));
}

void TestConversion::ppmRewritesPpmInPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto colour = writeToolFile(dir.filePath("pdf-000.ppm"), Kind::Colour, 5);
    const auto bitmap = writeToolFile(dir.filePath("pdf-001.pbm"), Kind::Bitmap, 6);
    // The bytes have to be read before the pass, which writes its result under the same name.
    const QByteArray original = snapshot(dir.path()).value("pdf-000.ppm");

    convertIn(dir.path(), OutputType::Ppm);

    QCOMPARE(fixtures::entryNames(dir.path()), (QStringList{"pdf-000.ppm", "pdf-001.ppm"}));
    // Rewritten by FreeImage (the save flags make it plain-text P3), same picture.
    const QByteArray rewritten = snapshot(dir.path()).value("pdf-000.ppm");
    QVERIFY(rewritten.startsWith("P3"));
    // Equal bytes would mean that the pass had skipped a file already named like its result.
    QVERIFY(rewritten != original);
    QCOMPARE(fixtures::NetpbmFixture::maxDifference(decode(dir.filePath("pdf-000.ppm"), FIF_PPM),
                                                    colour),
             0);
    QCOMPARE(fixtures::NetpbmFixture::maxDifference(decode(dir.filePath("pdf-001.ppm"), FIF_PPM),
                                                    bitmap),
             0);
}

// Under png no tool file has the name of a result; under pgm pdf-2.pgm is both, while the results
// of the other three are new names that look like tool files.
void TestConversion::oneResultPerIntermediate_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("png") << int(OutputType::Png);
    QTest::newRow("pgm") << int(OutputType::Pgm);
}

void TestConversion::oneResultPerIntermediate()
{
    QFETCH(int, type);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The natural order puts pdf-2 between the others, so results of earlier
    // files would come up again if the folder were listed while writing.
    Expected expected;
    // Each title gets a picture of its own, so a result stored under the wrong title shows up in
    // the comparison.
    expected["pdf-1"] = writeToolFile(dir.filePath("pdf-1.ppm"), Kind::Colour, 7);
    expected["pdf-2"] = writeToolFile(dir.filePath("pdf-2.pgm"), Kind::Grey, 8);
    expected["pdf-3"] = writeToolFile(dir.filePath("pdf-3.pbm"), Kind::Bitmap, 9);
    expected["pdf-10"] = writeToolFile(dir.filePath("pdf-10.ppm"), Kind::Colour, 10);

    convertIn(dir.path(), info.type);

    // The last argument lists the titles whose tool file was a .pbm, because jpg saves those in
    // another format.
    verifyResults(dir.path(), expected, info.type, {"pdf-3"});
}

void TestConversion::upperCaseNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("names");
    // The output name of PDF-001.PPM equals it but for case: it is rewritten
    // under its own spelling, not written a second time beside it.
    QTest::newRow("ppm") << int(OutputType::Ppm) << QStringList{"PDF-001.PPM", "PDF-002.ppm"};
    // Only the extension changes to lower case; the title keeps its capitals.
    QTest::newRow("png") << int(OutputType::Png) << QStringList{"PDF-001.png", "PDF-002.png"};
}

void TestConversion::upperCaseNames()
{
    QFETCH(int, type);
    QFETCH(QStringList, names);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto colour = writeToolFile(dir.filePath("PDF-001.PPM"), Kind::Colour, 14);
    const auto bitmap = writeToolFile(dir.filePath("PDF-002.PBM"), Kind::Bitmap, 15);

    convertIn(dir.path(), info.type);

    // The names are in the order of the folder listing, and the picture checks below rely on it:
    // names[0] is the colour picture, names[1] the bilevel one.
    QCOMPARE(fixtures::entryNames(dir.path()), names);
    QCOMPARE(
        fixtures::NetpbmFixture::maxDifference(decode(dir.filePath(names[0]), info.format), colour),
        0);
    QCOMPARE(
        fixtures::NetpbmFixture::maxDifference(decode(dir.filePath(names[1]), info.format), bitmap),
        0);
}

void TestConversion::folderOutsideAscii_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("png") << int(OutputType::Png);
    // The jpg row covers two writers in one folder, since pdf-000 is bilevel and comes out as PNG.
    QTest::newRow("jpg") << int(OutputType::Jpg);
}

void TestConversion::folderOutsideAscii()
{
    QFETCH(int, type);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // A space, Chinese characters and accented letters, spread over two folder levels; mkpath
    // creates both. The pass gets the inner folder, so the whole path has to survive on its way to
    // the image library.
    const QString folder = root.filePath(QStringLiteral("输出 图片/ünï"));
    QVERIFY(QDir().mkpath(folder));
    const QDir dir(folder);
    Expected expected;
    expected["pdf-000"] = writeToolFile(dir.filePath("pdf-000.pbm"), Kind::Bitmap, 16);
    expected["pdf-001"] = writeToolFile(dir.filePath("pdf-001.pgm"), Kind::Grey, 17);
    expected["pdf-002"] = writeToolFile(dir.filePath("pdf-002.ppm"), Kind::Colour, 18);

    convertIn(folder, info.type);

    verifyResults(folder, expected, info.type, {"pdf-000"});
}

void TestConversion::wbmpSideLimit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("converted");
    // WBMP stores any size, but FreeImage's writer keeps 16 bits of each.
    QTest::newRow("65535 wide") << 65535 << 2 << true;
    // The largest value in 16 bits is 65535. Cut to 16 bits, 65536 becomes 0 and 65537 becomes 1,
    // so the two refused rows cover an empty side and one that looks valid. The other side is 2 to
    // keep the pictures small.
    QTest::newRow("65536 wide") << 65536 << 2 << false;
    QTest::newRow("65535 high") << 2 << 65535 << true;
    QTest::newRow("65537 high") << 2 << 65537 << false;
}

void TestConversion::wbmpSideLimit()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, converted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The picture is built here because the test sets its size, and it is kept for the comparison
    // at the end.
    const fixtures::NetpbmFixture::Image image =
        fixtures::picture(Kind::Bitmap, QSize(width, height), uint32_t(width + height));
    QVERIFY(fixtures::NetpbmFixture::write(dir.filePath("pdf-000.pbm"), image, false));
    const Snapshot before = snapshot(dir.path());

    convertIn(dir.path(), OutputType::Wbmp);

    if (!converted) {
        // A refused size must leave the .pbm with its bytes and no .wbmp cut to the wrapped size.
        QCOMPARE(snapshot(dir.path()), before);
        return;
    }
    QCOMPARE(fixtures::entryNames(dir.path()), QStringList{"pdf-000.wbmp"});
    QCOMPARE(fixtures::NetpbmFixture::maxDifference(decode(dir.filePath("pdf-000.wbmp"), FIF_WBMP),
                                                    fixtures::NetpbmFixture::toRgb16(image)),
             0);
}

// The class is declared in a .cpp file, so the moc code has to be included after it; without that
// the slots have no meta-object and the program does not link.
QTEST_MAIN(TestConversion)
#include "test_engine_conversion.moc"
