/*
 * Checks the pass against FreeImage itself and against input it has to leave alone. For sound
 * files the test loads and saves the same file directly through FreeImage in a second folder and
 * compares the pass's result with that reference. For refused files and a FIFO it puts a sound
 * file beside the bad one: the bad one must stay as it was, and the converted neighbour proves
 * that the pass got past it. The bad entry is then removed, so that verifyResults meets only the
 * neighbour's result.
 */
#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "imageio/FreeImageBitmap.h"
#include "support/BitmapComparison.h"
#include "support/ConversionFixture.h"
#include "support/HostileFiles.h"
#include "support/ImageFixtures.h"
#include "support/NonRegularFiles.h"
#include "system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

// The conversion pass and the tool's Netpbm files: sound files convert to
// the very bytes they always did, PNG to the very picture; files that fail the reader's checks, and
// names that are no regular files, stay as they are.
class TestConversionNetpbm : public QObject, public fixtures::ConversionFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpCase(); }
    void cleanup() { expectSameDirectory(); }

    void soundFileConvertsAsFreeImageDoes_data();
    void soundFileConvertsAsFreeImageDoes();
    void refusedFileStays_data();
    void refusedFileStays();
    void fifoDoesNotStopThePass();
};

void TestConversionNetpbm::soundFileConvertsAsFreeImageDoes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");

    // The types whose results are the loaded bitmap saved as it is, or its
    // 24-bit copy for JPEG.
    const struct
    {
        Kind kind;
        bool ascii;
        const char* name;
    } files[] = {
        {Kind::Bitmap, false, "pdf-000.pbm"}, {Kind::Grey, false, "pdf-000.pgm"},
        {Kind::Colour, false, "pdf-000.ppm"}, {Kind::Colour16, false, "pdf-000.ppm"},
        {Kind::Colour, true, "pdf-000.ppm"},
    };
    // Five files in four types, less the one skipped, make 19 rows; three more follow below.
    for (const auto& file : files) {
        for (const OutputType type :
             {OutputType::Png, OutputType::Tiff, OutputType::Bmp, OutputType::Jpg}) {
            // BMP has no 48-bit form; the pass refuses that save.
            if (file.kind == Kind::Colour16 && type == OutputType::Bmp)
                continue;
            QTest::addRow("%s%s to %s", file.name, file.ascii ? " (ASCII)" : "",
                          OutputTypes::info(type)->extension)
                << int(file.kind) << file.ascii << file.name << int(type);
        }
    }
    // Rewritten in place.
    QTest::newRow("pdf-000.pgm to .pgm")
        << int(Kind::Grey) << false << "pdf-000.pgm" << int(OutputType::Pgm);
    QTest::newRow("pdf-000.ppm to .ppm")
        << int(Kind::Colour) << false << "pdf-000.ppm" << int(OutputType::Ppm);
    // This one gets a new name, pdf-000.wbmp. It starts from a bitmap because WBMP holds 1 bit per
    // pixel.
    QTest::newRow("pdf-000.pbm to .wbmp")
        << int(Kind::Bitmap) << false << "pdf-000.pbm" << int(OutputType::Wbmp);
}

void TestConversionNetpbm::soundFileConvertsAsFreeImageDoes()
{
    QFETCH(int, kind);
    QFETCH(bool, ascii);
    QFETCH(QString, name);
    QFETCH(int, type);
    // A bilevel picture under jpg is saved as PNG.
    const OutputTypeInfo& info = savedAs(OutputType(type), name);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString toolFile = dir.filePath(name);
    writeToolFile(toolFile, Kind(kind), 60 + uint32_t(kind), ascii);

    // What FreeImage's own load and save make of the same file.
    QTemporaryDir referenceDir;
    QVERIFY(referenceDir.isValid());
    const QString reference = referenceDir.filePath("reference");
    {
        // FIF_PPM reads the .pbm and .pgm files too, as FreeImage goes by the magic number in the
        // file.
        const FreeImageBitmap loaded = FreeImageBitmap::load(FIF_PPM, toolFile);
        QVERIFY(loaded);
        // The copy needs a name: saved only borrows its pointer, and a temporary would be
        // destroyed before FreeImage_Save reads it.
        const FreeImageBitmap copy =
            info.convertTo24Bits ? loaded.convertTo24Bits() : FreeImageBitmap();
        FIBITMAP* saved = info.convertTo24Bits ? copy.get() : loaded.get();
        // The flags come from the same table row, since other flags could give other bytes for the
        // same picture.
        QVERIFY(FreeImage_Save(info.format, saved, QFile::encodeName(reference).constData(),
                               info.saveFlags));
    }

    convertIn(dir.path(), OutputType(type));
    const QString title = QFileInfo(name).completeBaseName();
    // For pdf-000.pbm under jpg the row is already the PNG one, so the expected name is
    // pdf-000.png.
    const QString result = title + extensionOf(info.type);
    QCOMPARE(fixtures::entryNames(dir.path()), QStringList{result});
    if (info.format != FIF_PNG) {
        QCOMPARE(fixtures::readFile(dir.filePath(result)), fixtures::readFile(reference));
        return;
    }
    // PNG comes from the program's own encoder: other bytes, the same
    // picture once read.
    const FreeImageBitmap converted = FreeImageBitmap::load(FIF_PNG, dir.filePath(result));
    const FreeImageBitmap expected = FreeImageBitmap::load(FIF_PNG, reference);
    QVERIFY(expected);
    // An empty string means no difference; otherwise the text appears in the failure message.
    QCOMPARE(fixtures::bitmapDifference(converted.get(), expected.get()), QString());
}

void TestConversionNetpbm::refusedFileStays_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("type");

    // The header still claims the full size, but at three bytes a pixel the last pixel and two
    // samples of the one before are missing.
    const QByteArray cutOff =
        fixtures::NetpbmFixture::encode(Kind::Colour, kWidth, kHeight, 70).chopped(5);
    const QByteArray hugeClaim = fixtures::ppmClaiming25000Square();
    // Kept in an int, this width would wrap to 8 and pass for a small picture.
    const QByteArray widthOverflow = fixtures::pbmWidthWrappingTo8();
    // Ppm matters most here: the result would have the refused file's own name, so a write begun
    // before the checks would destroy the source.
    for (const OutputType type : {OutputType::Png, OutputType::Jpg, OutputType::Ppm}) {
        const char* extension = OutputTypes::info(type)->extension;
        QTest::addRow("cut-off P6 to %s", extension) << cutOff << int(type);
        QTest::addRow("25000 x 25000 claim to %s", extension) << hugeClaim << int(type);
        QTest::addRow("width overflowing int to %s", extension) << widthOverflow << int(type);
    }
}

void TestConversionNetpbm::refusedFileStays()
{
    QFETCH(QByteArray, file);
    QFETCH(int, type);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(fixtures::writeFile(dir.filePath("pdf-000.ppm"), file));
    // A sound neighbour shows that the pass did run.
    const Expected expected{
        {"pdf-001", writeToolFile(dir.filePath("pdf-001.pgm"), Kind::Grey, 71)}};
    const QByteArray refused = snapshot(dir.path()).value("pdf-000.ppm");

    convertIn(dir.path(), info.type);

    const Snapshot after = snapshot(dir.path());
    // Only this file is compared, as the neighbour is meant to change.
    QCOMPARE(after.value("pdf-000.ppm"), refused);
    QVERIFY(QFile::remove(dir.filePath("pdf-000.ppm")));
    verifyResults(dir.path(), expected, info.type);
}

// Opening a FIFO for reading blocks until a writer opens it, and here none does, so a pass that
// opened every matching name would hang.
void TestConversionNetpbm::fifoDoesNotStopThePass()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath("pdf-000.ppm");
    QVERIFY(fixtures::plantNonRegular(fifo, fixtures::NonRegular::Fifo));
    const Expected expected{
        {"pdf-001", writeToolFile(dir.filePath("pdf-001.ppm"), Kind::Colour, 72)}};

    // It has to be running before the pass starts, because a blocked call would never reach a
    // later line.
    fixtures::Watchdog watchdog(std::chrono::seconds(20), fifo);
    ConvertIntermediates(OutputType::Png, dir.path());
    QVERIFY2(!watchdog.stop(), "the pass waited on a FIFO named like a tool file");

    struct stat info = {};
    const QByteArray fifoName = QFile::encodeName(fifo);
    // lstat examines the name without opening it, so the check cannot block on the FIFO, and a
    // link put in its place would not be followed.
    QCOMPARE(::lstat(fifoName.constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    // The FIFO goes only after its type has been checked, and before verifyResults looks at the
    // folder.
    QVERIFY(::unlink(fifoName.constData()) == 0);
    verifyResults(dir.path(), expected, OutputType::Png);
}

QTEST_MAIN(TestConversionNetpbm)
#include "test_engine_conversion_netpbm.moc"
