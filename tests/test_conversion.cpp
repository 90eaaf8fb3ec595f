/*
 * Runs ConvertIntermediates on folders of small Netpbm files and compares the folder before and
 * after. writeIntermediate makes a file and returns its pixels, convertIn enters the folder and
 * runs the pass, and decode reads a result back for comparison. snapshot takes in every entry with
 * its bytes, so tests that expect no change also notice leftover files. The pass needs the current
 * directory to be set, a state shared by the whole process, so cleanup resets it after each test.
 */
#include "extraction/ConvertIntermediates.h"
#include "extraction/OutputType.h"
#include "platform/CurrentDirectory.h"
#include "platform/FileFinder.h"
#include "platform/FreeImageBitmap.h"
#include "support/NetpbmFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using Kind = NetpbmFixture::Kind;
// Name -> content of every entry of a folder, hidden ones included; a
// folder shows as "<folder>".
using Snapshot = QMap<QString, QByteArray>;

namespace {
// One row is 5 bytes, 40 bits, of which 3 are padding.
constexpr int kWidth = 37; // not a multiple of 8, so P4 rows carry padding
constexpr int kHeight = 23;

// The map is sorted by name, so two snapshots compare equal whatever order the file system lists
// in. Hidden entries count because temporary files may start with a dot.
Snapshot snapshot(const QString& folder)
{
    Snapshot result;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            result.insert(entry.fileName(), QByteArray("<folder>"));
            continue;
        }
        QFile file(entry.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            result.insert(entry.fileName(), file.readAll());
        else
            result.insert(entry.fileName(), QByteArray("<unreadable>"));
    }
    return result;
}

// The names come in the map's order, by character code with capitals before small letters.
// Expected lists have to be in that order too.
QStringList namesIn(const QString& folder)
{
    return snapshot(folder).keys();
}

// Results and sources both become Rgb16, so pictures of any depth or file type can be compared.
NetpbmFixture::Rgb16 decode(const QString& path, FREE_IMAGE_FORMAT format)
{
    const FreeImageBitmap bitmap = FreeImageBitmap::load(format, path);
    return NetpbmFixture::toRgb16(bitmap.get());
}

// Writes an intermediate as the extraction tool would and gives back its
// pixels for comparison.
NetpbmFixture::Rgb16 writeIntermediate(const QString& path, Kind kind, uint32_t seed,
                                       bool ascii = false)
{
    // The callers pass a different seed for each file in a folder, so that results written under
    // the wrong name don't match.
    const NetpbmFixture::Image image = NetpbmFixture::pattern(kind, kWidth, kHeight, seed);
    // The empty picture tells the caller that writing failed; convertsEveryKind checks for it by
    // the width.
    if (!NetpbmFixture::write(path, image, ascii))
        return {};
    return NetpbmFixture::toRgb16(image);
}

// Lowers the largest file size this process may write, which holds for
// root as well; writing past it fails with EFBIG instead of a signal.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default this signal ends the process. Ignored, it leaves the failed write to be
        // reported to the writer.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, because a process
        // without privileges could not raise that one again in the destructor.
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        // The handler comes back last, so the signal stays ignored for as long as the low limit is
        // in force.
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would put the saved values back a second time, at the wrong moment.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

void convertIn(const QString& folder, OutputType type)
{
    // The pass is given the folder but also works in the current directory, so both are set to the
    // same place.
    QVERIFY(CurrentDirectory::set(folder));
    ConvertIntermediates(type, folder);
}

QString extensionOf(OutputType type)
{
    // The extension includes its dot, as in ".png". Pbm has none, and a null pointer gives an
    // empty string.
    return QString::fromLatin1(OutputTypes::info(type)->extension);
}
} // namespace

class TestConversion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void outputTypeTable();
    void convertsEveryKind_data();
    void convertsEveryKind();
    void pbmChangesNothing();
    void ppmRewritesPpmInPlace();
    void oneResultPerIntermediate_data();
    void oneResultPerIntermediate();
    void foreignPngLeftAlone_data();
    void foreignPngLeftAlone();
    void failedSaveKeepsIntermediate_data();
    void failedSaveKeepsIntermediate();
    void upperCaseNames_data();
    void upperCaseNames();
    void folderOutsideAscii_data();
    void folderOutsideAscii();
    void folderWithoutIntermediates();

private:
    QString m_startDirectory;
};

void TestConversion::initTestCase()
{
    // Sends Qt's standard locations to test folders, so that the run doesn't touch the user's own
    // settings or data.
    QStandardPaths::setTestModeEnabled(true);
    m_startDirectory = CurrentDirectory::get();
}

void TestConversion::cleanup()
{
    // The pass works in the current directory; later tests and the removal
    // of the temporary folders must not run from inside one of them.
    CurrentDirectory::set(m_startDirectory);
}

void TestConversion::outputTypeTable()
{
    const char* const extensions[] = {".jpeg", ".tif", ".bmp", ".wbmp", ".pgm", ".ppm", ".png"};
    for (int code = 1; code <= 8; ++code) {
        const OutputTypeInfo* row = OutputTypes::infoForCode(code);
        QVERIFY(row);
        QCOMPARE(static_cast<int>(row->type), code);
        // The same numbering as the dialog's buttons: code 1 belongs to control 1000, code 8 to
        // 1007.
        QCOMPARE(row->controlId, code + 999);
        // The list above has seven entries; code 8 would read past its end. Pbm's missing
        // extension is checked after the loop.
        if (code <= 7)
            QCOMPARE(QByteArray(row->extension), QByteArray(extensions[code - 1]));
    }
    QCOMPARE(OutputTypes::info(OutputType::Pbm)->extension, nullptr);
    // The values next to the valid range, and -1, which the dialog leaves when it is cancelled.
    // The answer must be null and not some default row.
    for (int code : {-1, 0, 9})
        QVERIFY(!OutputTypes::infoForCode(code));
}

void TestConversion::convertsEveryKind_data()
{
    // The enums travel as plain ints and are cast back in the test, which spares them a meta-type
    // declaration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QString>("intermediate");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("converted");

    // Which types FreeImage writes each kind of intermediate in, one letter
    // per type from Jpg to Png; '-' where it refuses: WBMP takes 1 bit only,
    // BMP no 16-bit samples, and a 16-bit grey image has no 24-bit copy for
    // JPEG.
    struct Source
    {
        const char* name;
        Kind kind;
        bool ascii;
        const char* intermediate;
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
        // Codes start at 1 and the string at 0. For "P5 16-bit" and wbmp, type 4 reads index 3 of
        // "-t--gpn", a '-', so that row expects no conversion. Eight sources and seven types make
        // 56 rows.
        for (int type = 1; type <= 7; ++type) {
            QTest::addRow("%s to %s", source.name, typeNames[type - 1])
                << int(source.kind) << source.ascii << QString::fromLatin1(source.intermediate)
                << type << (source.written[type - 1] != '-');
        }
    }
}

void TestConversion::convertsEveryKind()
{
    QFETCH(int, kind);
    QFETCH(bool, ascii);
    QFETCH(QString, intermediate);
    QFETCH(int, type);
    QFETCH(bool, converted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The pixels are kept now, since a successful pass leaves only the result in the folder.
    const NetpbmFixture::Rgb16 pixels =
        writeIntermediate(dir.filePath(intermediate), Kind(kind), 11, ascii);
    QVERIFY(pixels.width > 0);
    const Snapshot before = snapshot(dir.path());

    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);
    convertIn(dir.path(), info.type);

    if (!converted) {
        // Intermediate untouched, no output, no temporary file.
        QCOMPARE(snapshot(dir.path()), before);
        return;
    }
    // "pdf-001.pbm" becomes "pdf-001" and then "pdf-001.png". For a pgm converted to pgm this is
    // the intermediate's own name, and the file is replaced.
    const QString output = FileFinder::titleOf(intermediate) + extensionOf(info.type);
    // A single name is left, so the result is there, the intermediate is gone and no temporary
    // file remains.
    QCOMPARE(namesIn(dir.path()), QStringList{output});
    // JPEG loses detail, most of all at hard edges, so it gets some room. The other types must
    // give back the exact pixels.
    const int tolerance = info.type == OutputType::Jpg ? 64 : 0;
    const int difference =
        NetpbmFixture::maxDifference(decode(dir.filePath(output), info.format), pixels);
    // The lower bound matters too: a negative difference is no match, though it would pass a test
    // of the upper bound alone.
    QVERIFY2(difference >= 0 && difference <= tolerance,
             qPrintable(QStringLiteral("differs by %1").arg(difference)));
}

void TestConversion::pbmChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeIntermediate(dir.filePath("pdf-000.pbm"), Kind::Bitmap, 1);
    writeIntermediate(dir.filePath("pdf-001.pgm"), Kind::Grey, 2);
    writeIntermediate(dir.filePath("pdf-002.ppm"), Kind::Colour, 3);
    writeIntermediate(dir.filePath("pdf-003.ppm"), Kind::Colour16, 4);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(dir.filePath("pdf-004.png"), "PNG"));
    const Snapshot before = snapshot(dir.path());
    // The results of writeIntermediate aren't looked at here, so this count shows that all five
    // files exist. Comparing two empty folders would prove nothing.
    QCOMPARE(before.size(), 5);

    convertIn(dir.path(), OutputType::Pbm);
    // Even the grey and colour files stay as they are: Pbm means keeping what the tool wrote, not
    // turning everything into bitmaps.
    QCOMPARE(snapshot(dir.path()), before);
}

void TestConversion::ppmRewritesPpmInPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto colour = writeIntermediate(dir.filePath("pdf-000.ppm"), Kind::Colour, 5);
    const auto bitmap = writeIntermediate(dir.filePath("pdf-001.pbm"), Kind::Bitmap, 6);
    // The bytes are kept as well as the pixels, to tell a rewritten file from one that was
    // skipped.
    const QByteArray original = snapshot(dir.path()).value("pdf-000.ppm");

    convertIn(dir.path(), OutputType::Ppm);

    QCOMPARE(namesIn(dir.path()), (QStringList{"pdf-000.ppm", "pdf-001.ppm"}));
    // Rewritten by FreeImage (the save flags make it plain-text P3), same picture.
    const QByteArray rewritten = snapshot(dir.path()).value("pdf-000.ppm");
    QVERIFY(rewritten.startsWith("P3"));
    // Without this, a pass that left the file alone would also satisfy the pixel comparison below.
    QVERIFY(rewritten != original);
    QCOMPARE(NetpbmFixture::maxDifference(decode(dir.filePath("pdf-000.ppm"), FIF_PPM), colour), 0);
    QCOMPARE(NetpbmFixture::maxDifference(decode(dir.filePath("pdf-001.ppm"), FIF_PPM), bitmap), 0);
}

void TestConversion::oneResultPerIntermediate_data()
{
    QTest::addColumn<int>("type");
    // With png every result gets a new name. With pgm one of the four, pdf-2, is rewritten under
    // its own name while the others change theirs.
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
    QMap<QString, NetpbmFixture::Rgb16> expected;
    expected["pdf-1"] = writeIntermediate(dir.filePath("pdf-1.ppm"), Kind::Colour, 7);
    expected["pdf-2"] = writeIntermediate(dir.filePath("pdf-2.pgm"), Kind::Grey, 8);
    expected["pdf-3"] = writeIntermediate(dir.filePath("pdf-3.pbm"), Kind::Bitmap, 9);
    expected["pdf-10"] = writeIntermediate(dir.filePath("pdf-10.ppm"), Kind::Colour, 10);

    convertIn(dir.path(), info.type);

    QStringList wanted;
    for (const QString& title : expected.keys())
        wanted << title + extensionOf(info.type);
    // namesIn sorts whole names, and adding an extension can change the order that the bare titles
    // had.
    wanted.sort();
    QCOMPARE(namesIn(dir.path()), wanted);
    // No tolerance for pgm either, so the colour files must keep their colours even under the
    // extension ".pgm".
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString path = dir.filePath(it.key() + extensionOf(info.type));
        QCOMPARE(NetpbmFixture::maxDifference(decode(path, info.format), it.value()), 0);
    }
}

void TestConversion::foreignPngLeftAlone_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("png") << int(OutputType::Png);
    // Here the png differs from the files to be converted in its extension alone, and the output
    // type is one that the pass also reads.
    QTest::newRow("ppm") << int(OutputType::Ppm);
    QTest::newRow("jpg") << int(OutputType::Jpg);
}

void TestConversion::foreignPngLeftAlone()
{
    QFETCH(int, type);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage picture(6, 5, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 90));
    QVERIFY(picture.save(dir.filePath("pdf-000.png"), "PNG"));
    const QByteArray png = snapshot(dir.path()).value("pdf-000.png");
    // Gives the pass something to do. Its result below shows that the pass really ran and didn't
    // just stop at the png.
    writeIntermediate(dir.filePath("pdf-001.pbm"), Kind::Bitmap, 12);

    convertIn(dir.path(), info.type);

    const Snapshot after = snapshot(dir.path());
    const QString result = "pdf-001" + extensionOf(info.type);
    QCOMPARE(after.keys(), (QStringList{"pdf-000.png", result}));
    // Compared byte by byte: saving the same picture again would already count as a change.
    QCOMPARE(after.value("pdf-000.png"), png);
}

void TestConversion::failedSaveKeepsIntermediate_data()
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

void TestConversion::failedSaveKeepsIntermediate()
{
    QFETCH(int, type);
    QFETCH(QString, obstacle);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    // The row is skipped, not passed, when the obstacle would have no effect.
    if (obstacle == "read-only" && ::geteuid() == 0)
        QSKIP("Permission bits do not stop root from writing; the other rows fail as root too.");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeIntermediate(dir.filePath("pdf-001.ppm"), Kind::Colour, 13);
    const QString output = dir.filePath("pdf-001" + extensionOf(info.type));
    QString outputFolder = dir.path();
    // An older result lies under the output name. The failed save must not empty, replace or
    // delete it.
    if (obstacle == "older" || obstacle == "limit") {
        QFile older(output);
        QVERIFY(older.open(QIODevice::WriteOnly));
        // The file is closed and its text flushed at the end of this block, before the snapshot
        // reads it.
        older.write("an older result");
    } else if (obstacle == "folder") {
        QVERIFY(QDir().mkdir(output));
    } else if (obstacle == "gone") {
        // The folder is never created. The current directory still holds the intermediate, so only
        // the place for the result is missing.
        outputFolder = dir.filePath("gone");
    }
    const Snapshot before = snapshot(dir.path());

    // Read and execute rights still let the pass list and load the intermediate, but not create or
    // remove anything in the folder. The old rights are kept for afterwards.
    const QFile::Permissions writable = QFile::permissions(dir.path());
    if (obstacle == "read-only")
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // convertIn isn't used here, as the "gone" row needs an output folder that differs from the
    // current directory.
    QVERIFY(CurrentDirectory::set(dir.path()));
    if (obstacle == "limit") {
        // 37 x 23 pixels of 3 bytes are 2553 bytes before compression, so 512 are used up during
        // the save. The limit holds for every file the process writes and is therefore lifted at
        // the end of this block, before Qt Test reports anything.
        FileSizeLimit limit(512);
        ConvertIntermediates(info.type, outputFolder);
    } else {
        ConvertIntermediates(info.type, outputFolder);
    }
    // Put back before the comparison: a failing check leaves the function, and the temporary
    // folder couldn't then be emptied.
    QFile::setPermissions(dir.path(), writable);

    // No empty or partial result, no temporary file, nothing older touched.
    QCOMPARE(snapshot(dir.path()), before);
}

void TestConversion::upperCaseNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("names");
    // The output name of PDF-001.PPM equals it but for case: it is rewritten
    // under its own spelling, not written a second time beside it.
    QTest::newRow("ppm") << int(OutputType::Ppm) << QStringList{"PDF-001.PPM", "PDF-002.ppm"};
    // Only the extension is replaced, by one in small letters; the title keeps its capitals.
    QTest::newRow("png") << int(OutputType::Png) << QStringList{"PDF-001.png", "PDF-002.png"};
}

void TestConversion::upperCaseNames()
{
    QFETCH(int, type);
    QFETCH(QStringList, names);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto colour = writeIntermediate(dir.filePath("PDF-001.PPM"), Kind::Colour, 14);
    const auto bitmap = writeIntermediate(dir.filePath("PDF-002.PBM"), Kind::Bitmap, 15);

    convertIn(dir.path(), info.type);

    // On a file system that tells case apart, a second file "PDF-001.ppm" would show up here as a
    // third name.
    QCOMPARE(namesIn(dir.path()), names);
    // names[0] belongs to the colour picture and names[1] to the bitmap, so the rows must list
    // them in that order.
    QCOMPARE(NetpbmFixture::maxDifference(decode(dir.filePath(names[0]), info.format), colour), 0);
    QCOMPARE(NetpbmFixture::maxDifference(decode(dir.filePath(names[1]), info.format), bitmap), 0);
}

void TestConversion::folderOutsideAscii_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("png") << int(OutputType::Png);
    QTest::newRow("jpg") << int(OutputType::Jpg);
}

void TestConversion::folderOutsideAscii()
{
    QFETCH(int, type);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Chinese characters, a space and accented letters, spread over two folder levels. The path
    // has to survive the change of directory, the loading and the saving.
    const QString folder = root.filePath(QStringLiteral("输出 图片/ünï"));
    QVERIFY(QDir().mkpath(folder));
    const QDir dir(folder);
    QMap<QString, NetpbmFixture::Rgb16> expected;
    expected["pdf-000"] = writeIntermediate(dir.filePath("pdf-000.pbm"), Kind::Bitmap, 16);
    expected["pdf-001"] = writeIntermediate(dir.filePath("pdf-001.pgm"), Kind::Grey, 17);
    expected["pdf-002"] = writeIntermediate(dir.filePath("pdf-002.ppm"), Kind::Colour, 18);

    convertIn(folder, info.type);

    QStringList wanted;
    // The titles have equal length, so the map's order is already that of the full names and no
    // sorting is needed.
    for (const QString& title : expected.keys())
        wanted << title + extensionOf(info.type);
    QCOMPARE(namesIn(folder), wanted);
    const int tolerance = info.type == OutputType::Jpg ? 64 : 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString path = dir.filePath(it.key() + extensionOf(info.type));
        // Reading back through the same path also tests that results in such a folder can be
        // loaded again.
        const int difference = NetpbmFixture::maxDifference(decode(path, info.format), it.value());
        QVERIFY2(difference >= 0 && difference <= tolerance, qPrintable(path));
    }
}

void TestConversion::folderWithoutIntermediates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile notes(dir.filePath("notes.ppm"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("P1\n1 1\n1\n"); // a Netpbm file, but not named like the tool's
    // Closed by hand, as the object lives to the end of the test and the text must be on disk
    // before the snapshot.
    notes.close();
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The opposite case to notes.ppm: the name begins like the tool's, but the extension is not
    // that of an intermediate.
    QVERIFY(picture.save(dir.filePath("pdf-000.jpeg"), "JPEG"));
    const Snapshot before = snapshot(dir.path());

    convertIn(dir.path(), OutputType::Png);
    // Neither file may be converted, renamed or removed, and an empty round must leave no trace of
    // its own.
    QCOMPARE(snapshot(dir.path()), before);
}

QTEST_MAIN(TestConversion)
#include "test_conversion.moc"
