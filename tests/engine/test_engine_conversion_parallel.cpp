#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "support/ConversionFixture.h"
#include "support/ImageFixtures.h"
#include "support/Pictures.h"
#include "system/Paths.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <sys/stat.h>

// The pass on several workers against the same pass on one: the same files
// with the same bytes, whatever the timing, also where one file's result
// is another file's name.
namespace {
constexpr int kParallel = 8; // more than any machine here has cores: the pass caps it
constexpr int kRounds = 3;   // parallel runs against one sequential run

struct ToolFile
{
    QString name;
    fixtures::NetpbmFixture::Kind kind;
    int width;
    int height;
    bool ascii;
};

struct Folder
{
    QList<ToolFile> toolFiles;
    // Files named like the tool's that are not: a cut-off pixmap, a PNG.
    bool withForeign = false;
};

// What a folder of earlier runs and this one can hold: every kind the
// tool writes, in both forms, at sizes that take the workers different
// times; files the pass leaves alone; and names that touch.
Folder mixedFolder()
{
    using Kind = fixtures::NetpbmFixture::Kind;
    QList<ToolFile> folder;
    const Kind kinds[] = {Kind::Bitmap, Kind::Grey, Kind::Colour, Kind::Grey16, Kind::Colour16};
    const char* const extensions[] = {"pbm", "pgm", "ppm", "pgm", "ppm"};
    for (int i = 0; i < 20; ++i) {
        const int k = i % 5;
        folder.append({QString::asprintf("pdf-%03d.%s", i, extensions[k]), kinds[k],
                       37 + (i * 53) % 300, 23 + (i * 31) % 200, i % 4 == 3});
    }
    // Under Png, Ppm and Pgm one file's result is the other's name, or two
    // share a result.
    folder.append({"pdf-020.pbm", Kind::Bitmap, 90, 60, false});
    folder.append({"pdf-020.pgm", Kind::Grey, 80, 50, false});
    folder.append({"pdf-020.ppm", Kind::Colour, 70, 40, false});
    folder.append({"PDF-021.PPM", Kind::Colour, 60, 30, false});
    folder.append({"pdf-021.pbm", Kind::Bitmap, 50, 20, false});
    return {folder, true};
}

bool writeFolder(const QString& path, const Folder& folder)
{
    for (int i = 0; i < folder.toolFiles.size(); ++i) {
        const ToolFile& file = folder.toolFiles[i];
        if (!fixtures::NetpbmFixture::write(QDir(path).filePath(file.name), file.kind, file.width,
                                            file.height, uint32_t(100 + i), file.ascii))
            return false;
    }
    if (!folder.withForeign)
        return true;
    QByteArray cutOff = fixtures::solidPpm(QSize(40, 30), qRgb(10, 200, 30));
    cutOff.chop(7);
    QImage png(12, 9, QImage::Format_RGB32);
    png.fill(qRgb(200, 30, 90));
    return fixtures::writeFile(QDir(path).filePath("pdf-030.ppm"), cutOff) &&
           png.save(QDir(path).filePath("pdf-031.png"), "PNG");
}

// What the pass leaves of the folder; workers 0: the folder unconverted.
fixtures::ConversionFixture::Snapshot convertWith(const Folder& folder, OutputType type,
                                                  int workers)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !writeFolder(dir.path(), folder))
        return {{"<not prepared>", {}}};
    if (workers > 0)
        ConvertIntermediates(type, dir.path(), workers);
    return fixtures::ConversionFixture::snapshot(dir.path());
}

QString firstDifference(const fixtures::ConversionFixture::Snapshot& actual,
                        const fixtures::ConversionFixture::Snapshot& expected)
{
    if (actual.keys() != expected.keys())
        return QStringLiteral("names %1, expected %2")
            .arg(actual.keys().join(' '), expected.keys().join(' '));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (actual.value(it.key()) != it.value())
            return QStringLiteral("%1 differs").arg(it.key());
    }
    return {};
}
} // namespace

class TestConversionParallel : public QObject, public fixtures::ConversionFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { setUpCase(); }
    void cleanup() { expectSameDirectory(); }

    void sameFolderAsSequential_data();
    void sameFolderAsSequential();
    void laterFileWins_data();
    void laterFileWins();
    void resultsTakeTheCreationMask();
};

void TestConversionParallel::sameFolderAsSequential_data()
{
    QTest::addColumn<int>("type");
    for (int code = int(OutputType::Jpg); code <= int(OutputType::Pbm); ++code) {
        const OutputTypeInfo& info = *OutputTypes::infoForCode(code);
        QTest::newRow(info.extension ? info.extension + 1 : "pbm") << code;
    }
}

void TestConversionParallel::sameFolderAsSequential()
{
    QFETCH(int, type);
    const Folder files = mixedFolder();

    const Snapshot sequential = convertWith(files, OutputType(type), 1);
    // The pass did convert, except under Pbm.
    QCOMPARE(sequential == convertWith(files, OutputType(type), 0),
             OutputType(type) == OutputType::Pbm);
    for (int round = 0; round < kRounds; ++round) {
        const QString difference =
            firstDifference(convertWith(files, OutputType(type), kParallel), sequential);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2").arg(round + 1).arg(difference)));
    }
}

void TestConversionParallel::laterFileWins_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("winner"); // the index into extensions of the file it shows

    // Under Ppm the bitmap's result is pdf-N.ppm, itself on the list after
    // it: that file is then the bitmap's picture, rewritten in place.
    QTest::newRow("ppm, result listed after")
        << int(OutputType::Ppm) << QStringList{"pbm", "ppm"} << "ppm" << 0;
    QTest::newRow("pgm, result listed after")
        << int(OutputType::Pgm) << QStringList{"pbm", "pgm"} << "pgm" << 0;
    // Two or three files with one result: the last in the list wins.
    QTest::newRow("png, two files")
        << int(OutputType::Png) << QStringList{"pbm", "ppm"} << "png" << 1;
    QTest::newRow("png, three files")
        << int(OutputType::Png) << QStringList{"pbm", "pgm", "ppm"} << "png" << 2;
    QTest::newRow("tiff, three files")
        << int(OutputType::Tiff) << QStringList{"pbm", "pgm", "ppm"} << "tif" << 2;
}

void TestConversionParallel::laterFileWins()
{
    QFETCH(int, type);
    QFETCH(QStringList, extensions);
    QFETCH(QString, result);
    QFETCH(int, winner);

    // Many titles, each with its files next to each other in the list, so
    // that the workers meet them at the same time.
    constexpr int kTitles = 12;
    QList<ToolFile> toolFiles;
    for (int title = 0; title < kTitles; ++title) {
        for (const QString& extension : extensions) {
            const fixtures::NetpbmFixture::Kind kind =
                extension == "pbm"   ? fixtures::NetpbmFixture::Kind::Bitmap
                : extension == "pgm" ? fixtures::NetpbmFixture::Kind::Grey
                                     : fixtures::NetpbmFixture::Kind::Colour;
            toolFiles.append({QString::asprintf("pdf-%03d.%s", title, qPrintable(extension)), kind,
                              160 + title, 120, false});
        }
    }
    const Folder files{toolFiles};

    const Snapshot sequential = convertWith(files, OutputType(type), 1);
    QStringList wanted;
    for (int title = 0; title < kTitles; ++title)
        wanted << QString::asprintf("pdf-%03d.%s", title, qPrintable(result));
    QCOMPARE(sequential.keys(), wanted);
    const FREE_IMAGE_FORMAT format = OutputTypes::infoForCode(type)->format;
    for (int title = 0; title < kTitles; ++title) {
        const int source = title * int(extensions.size()) + winner;
        const ToolFile& shown = toolFiles[source];
        const fixtures::NetpbmFixture::Image expected =
            fixtures::picture(shown.kind, QSize(shown.width, shown.height), uint32_t(100 + source));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(fixtures::writeFile(dir.filePath("result"), sequential.value(wanted[title])));
        QCOMPARE(fixtures::NetpbmFixture::maxDifference(decode(dir.filePath("result"), format),
                                                        fixtures::NetpbmFixture::toRgb16(expected)),
                 0);
    }

    for (int round = 0; round < kRounds; ++round) {
        const QString difference =
            firstDifference(convertWith(files, OutputType(type), kParallel), sequential);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2").arg(round + 1).arg(difference)));
    }
}

// Saves on several workers at once give every result the mode a new file
// gets, and leave the process's creation mask as it was.
void TestConversionParallel::resultsTakeTheCreationMask()
{
    constexpr mode_t kMask = 022;
    const mode_t before = ::umask(kMask);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int kRounds = 5;
    constexpr int kFiles = 24;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kFiles; ++i) {
            QVERIFY(fixtures::NetpbmFixture::write(
                QDir(dir.path()).filePath(QStringLiteral("pdf-%1.ppm").arg(i)),
                fixtures::NetpbmFixture::Kind::Colour, 16, 12, uint32_t(i)));
        }
        ConvertIntermediates(OutputType::Bmp, dir.path(), 2);
        QCOMPARE(::umask(kMask), kMask);
        for (int i = 0; i < kFiles; ++i) {
            const std::filesystem::path result =
                Paths::toFilesystem(QDir(dir.path()).filePath(QStringLiteral("pdf-%1.bmp").arg(i)));
            QCOMPARE(std::filesystem::status(result).permissions(),
                     std::filesystem::perms(0666 & ~kMask));
        }
    }
    ::umask(before);
}

QTEST_MAIN(TestConversionParallel)
#include "test_engine_conversion_parallel.moc"
