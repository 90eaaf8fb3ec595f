#include "engine/ConvertIntermediates.h"
#include "engine/OutputTypeInfo.h"
#include "support/ConversionFixture.h"
#include "support/FileSizeLimit.h"
#include "support/ImageFixtures.h"
#include "system/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// A save that runs out of room (a full disk, a file-size limit) is a
// failed save for every saved type, wherever in the file the room ends: the
// tool's file stays, and no temporary or cut-off file is left. Each row
// runs in a child process of this program, since it lowers the process's
// own file-size limit or mounts a small file system in a mount namespace of
// its own; the child tries the save with the room ending at many places
// between none and the whole result, so that every write, flush and seek of
// each writer meets the failure somewhere.
namespace {
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kCannotMount = 77;
const char kChildSwitch[] = "--obstructed-save";

enum class Obstacle
{
    DiskFull,
    SizeLimit,
};

// The tool file each type converts: one its writer takes, named so that the
// result has a name of its own and a wrongly deleted tool file shows.
struct Source
{
    const char* name;
    fixtures::NetpbmFixture::Kind kind;
};

Source sourceFor(OutputType type)
{
    switch (type) {
    case OutputType::Wbmp:
    case OutputType::Pgm:
        return {"pdf-001.pbm", fixtures::NetpbmFixture::Kind::Bitmap};
    case OutputType::Ppm:
        return {"pdf-001.pgm", fixtures::NetpbmFixture::Kind::Grey};
    default:
        return {"pdf-001.ppm", fixtures::NetpbmFixture::Kind::Colour};
    }
}

bool writeSource(const QString& folder, OutputType type)
{
    const Source source = sourceFor(type);
    return fixtures::NetpbmFixture::write(QDir(folder).filePath(QString::fromLatin1(source.name)),
                                          source.kind, kWidth, kHeight, 21);
}

// Where the room ends: at once, every 2 KiB over the first 48 KiB, which
// covers the first block a file buffers (16 KiB) and the blocks after it,
// then at a few places over the rest of the result up to its last byte.
QList<qint64> roomsFor(qint64 resultSize)
{
    constexpr qint64 kStep = 2 * 1024;
    constexpr qint64 kFinely = 48 * 1024;
    constexpr int kCoarsePlaces = 6;
    QList<qint64> rooms;
    for (qint64 room = 0; room < qMin(kFinely, resultSize); room += kStep)
        rooms << room;
    for (int i = 1; i < kCoarsePlaces; ++i) {
        const qint64 room = kFinely + (resultSize - kFinely) * i / kCoarsePlaces;
        if (room > kFinely)
            rooms << room;
    }
    rooms << resultSize - 1;
    return rooms;
}

// A mount namespace of this process's own, whose mounts go when the process
// ends; without root, inside a user namespace that maps the user to itself.
bool enterOwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !fixtures::writeFile(QStringLiteral("/proc/self/uid_map"), uid + ' ' + uid + " 1\n") ||
            !fixtures::writeFile(QStringLiteral("/proc/self/setgroups"), "deny") ||
            !fixtures::writeFile(QStringLiteral("/proc/self/gid_map"), gid + ' ' + gid + " 1\n"))
            return false;
    }
    // Nothing mounted here may reach the namespace the process came from.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Leaves a given room on a small file system, with a file that takes the
// rest. It lies outside the folder converted, so that it stays out of the
// folder's snapshots.
class FullDisk
{
public:
    bool mount(const QString& mountPoint)
    {
        if (!enterOwnMountNamespace() ||
            ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=2m") != 0)
            return false;
        m_filler.setFileName(QDir(mountPoint).filePath(QStringLiteral("filler")));
        return m_filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Fills the disk to the last byte once, then gives `room` bytes back.
    bool leave(qint64 room)
    {
        if (m_full == 0) {
            const QByteArray block(64 * 1024, 'x');
            while (m_filler.write(block) == block.size()) {
            }
            while (m_filler.write("x", 1) == 1) {
            }
            m_full = m_filler.size();
        }
        return m_filler.resize(qMax<qint64>(0, m_full - room));
    }

private:
    QFile m_filler;
    qint64 m_full = 0;
};

QString describe(const fixtures::ConversionFixture::Snapshot& snapshot)
{
    QStringList entries;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        entries << QStringLiteral("%1 (%2 bytes)").arg(it.key()).arg(it.value().size());
    return entries.join(QStringLiteral(", "));
}

// The child: for each room, converts with only that room left and prints
// what changed in the folder. Exit status 0 when nothing ever did.
int obstructedSave(Obstacle obstacle, OutputType type, const QString& root,
                   const QList<qint64>& rooms)
{
    FullDisk disk;
    if (obstacle == Obstacle::DiskFull && !disk.mount(root))
        return kCannotMount;
    const QString folder = QDir(root).filePath(QStringLiteral("out"));
    if (!QDir().mkpath(folder) || !writeSource(folder, type)) {
        std::printf("could not write the tool file\n");
        return 1;
    }
    const fixtures::ConversionFixture::Snapshot before =
        fixtures::ConversionFixture::snapshot(folder);

    int failures = 0;
    for (const qint64 room : rooms) {
        std::optional<fixtures::FileSizeLimit> limit;
        if (obstacle == Obstacle::SizeLimit)
            limit.emplace(rlim_t(room));
        const bool obstructed = limit ? limit->isSet() : disk.leave(room);
        if (!obstructed) {
            std::printf("could not leave %lld bytes\n", room);
            return 1;
        }
        ConvertIntermediates(type, folder);
        limit.reset();
        const fixtures::ConversionFixture::Snapshot after =
            fixtures::ConversionFixture::snapshot(folder);
        if (after == before)
            continue;
        ++failures;
        std::printf("%lld bytes left: %s\n", room, qPrintable(describe(after)));
        // The next room starts from the tool file alone again.
        for (const QString& name : after.keys())
            QFile::remove(QDir(folder).filePath(name));
        if (!writeSource(folder, type))
            return 1;
    }
    if (failures)
        std::printf("before: %s\n", qPrintable(describe(before)));
    return failures ? 1 : 0;
}

int childMain(int argc, char** argv)
{
    QList<qint64> rooms;
    for (int i = 5; i < argc; ++i)
        rooms << std::atoll(argv[i]);
    return obstructedSave(Obstacle(std::atoi(argv[2])), OutputType(std::atoi(argv[3])),
                          QString::fromLocal8Bit(argv[4]), rooms);
}
} // namespace

class TestSaveFailures : public QObject
{
    Q_OBJECT
private slots:
    void writeFailureKeepsToolFile_data();
    void writeFailureKeepsToolFile();
};

void TestSaveFailures::writeFailureKeepsToolFile_data()
{
    QTest::addColumn<int>("obstacle");
    QTest::addColumn<int>("type");
    for (const Obstacle obstacle : {Obstacle::DiskFull, Obstacle::SizeLimit}) {
        for (int code = int(OutputType::Jpg); code <= int(OutputType::Png); ++code) {
            QTest::addRow("%s, %s",
                          obstacle == Obstacle::DiskFull ? "disk full" : "file-size limit",
                          OutputTypes::infoForCode(code)->extension + 1)
                << int(obstacle) << code;
        }
    }
}

void TestSaveFailures::writeFailureKeepsToolFile()
{
    QFETCH(int, obstacle);
    QFETCH(int, type);
    const OutputTypeInfo& info = *OutputTypes::infoForCode(type);

    // Unobstructed, the save writes its result and the tool file goes.
    QTemporaryDir free;
    QVERIFY(free.isValid());
    QVERIFY(writeSource(free.path(), info.type));
    ConvertIntermediates(info.type, free.path());
    const QStringList results = QDir(free.path()).entryList(QDir::Files);
    QCOMPARE(results.size(), 1);
    const qint64 resultSize = QFileInfo(free.filePath(results[0])).size();
    QVERIFY(resultSize > 8 * 1024);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList arguments{QString::fromLatin1(kChildSwitch), QString::number(obstacle),
                          QString::number(type), dir.path()};
    for (const qint64 room : roomsFor(resultSize))
        arguments << QString::number(room);
    // What the child prints goes to its standard output; FreeImage's
    // writers complain on standard error, which is left out.
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == kCannotMount)
        QSKIP("This machine lets no test mount a small file system; the file-size limit rows "
              "cover the same writes.");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], kChildSwitch) == 0)
        return childMain(argc, argv);
    TestSaveFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_engine_save_failures.moc"
