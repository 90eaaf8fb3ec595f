/*
 * Follows file names with bytes outside UTF-8 through three layers: the conversion in Paths alone,
 * the listing from FileFinder, and the picture drawn by the view. The files are made and read back
 * with POSIX calls, which take a name as plain bytes, so no Qt conversion can alter it on the way
 * to the disk. Each test writes what it needs into the fixture's folder between init and cleanup.
 */
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"
#include "system/FileFinder.h"
#include "system/Paths.h"

#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

// Names that are not UTF-8 are listed, ordered and drawn like any other:
// the program keeps a name's own bytes from the listing to the open.
namespace {
// Writes a file under a name given as raw bytes.
bool writeNative(const QByteArray& folder, const QByteArray& name, const QByteArray& data)
{
    const QByteArray path = folder + '/' + name;
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
        return false;
    const bool written = ::write(descriptor, data.constData(), size_t(data.size())) == data.size();
    // The close stands before the test of the write, so the descriptor is released even when the
    // write fell short.
    return ::close(descriptor) == 0 && written;
}

QByteArray readNative(const QByteArray& path)
{
    QByteArray data;
    const int descriptor = ::open(path.constData(), O_RDONLY);
    if (descriptor < 0)
        return "<unreadable>";
    char buffer[4096];
    // A read may return less than asked, so the loop runs until 0 at the end of the file. An error
    // ends it too, and the shorter result then fails the caller's comparison.
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        data.append(buffer, got);
    ::close(descriptor);
    return data;
}
} // namespace

class TestBrowsingNativeNames : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void namesRoundTrip_data();
    void namesRoundTrip();
    void listedInNaturalOrder();
    void drawnLikeAnyOther();
};

void TestBrowsingNativeNames::namesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ASCII") << QByteArray("pdf-000.png");
    QTest::newRow("Chinese") << QString::fromUtf8("pdf-图片.png").toUtf8();
    QTest::newRow("outside the basic plane") << QByteArray("pdf-\xF0\x9F\x98\x80.png");
    QTest::newRow("Latin-1 bytes") << QByteArray("pdf-\xff\xfe.png");
    QTest::newRow("cut-off sequence") << QByteArray("pdf-\xe5\x9b.png");
    // 0xC0 0xAF is a two-byte spelling of 0x2F; a lenient decoder would turn it into a path
    // separator.
    QTest::newRow("overlong slash") << QByteArray("pdf-\xc0\xaf.png");
    QTest::newRow("encoded surrogate") << QByteArray("pdf-\xed\xa0\x80.png");
    // A valid sequence, a stray 0x80, another valid sequence and a stray 0xFF: decoding has to
    // pick up again after a bad byte.
    QTest::newRow("mixed") << QByteArray("\xe5\x9b\xbe\x80\xf0\x9f\x98\x80\xff");
}

// QString::fromUtf8 puts U+FFFD in place of bad bytes, which cannot be undone, so a conversion
// built on it alone would fail the first comparison. The same loss picks out the valid rows for
// the second one.
void TestBrowsingNativeNames::namesRoundTrip()
{
    QFETCH(QByteArray, name);
    const QString text = Paths::fromNative(name);
    QCOMPARE(Paths::toNative(text), name);
    // Where the bytes are UTF-8 the name reads as Qt reads it.
    if (QString::fromUtf8(name).toUtf8() == name)
        QCOMPARE(text, QString::fromUtf8(name));
}

void TestBrowsingNativeNames::listedInNaturalOrder()
{
    const QByteArray folder = Paths::toNative(m_folder->path());
    const QByteArray picture = fixtures::solidPpm(QSize(4, 4), qRgb(10, 20, 30));
    // Written out of order, so that creation order cannot pass for sorted order.
    for (const QByteArray& name : {QByteArray("pdf-10.ppm"), QByteArray("pdf-2.ppm"),
                                   QByteArray("pdf-\xff\xfe.ppm"), QByteArray("pdf-1.ppm")})
        QVERIFY(writeNative(folder, name, picture));

    const QList<FoundFile> found = FileFinder::find(m_folder->path(), "pdf-*.*");
    QStringList names;
    for (const FoundFile& file : found) {
        names << file.name;
        // Each path reaches its own file.
        QCOMPARE(readNative(Paths::toNative(file.path)), picture);
    }
    QCOMPARE(names.size(), 4);
    QVERIFY(names.indexOf("pdf-1.ppm") < names.indexOf("pdf-2.ppm"));
    QVERIFY(names.indexOf("pdf-2.ppm") < names.indexOf("pdf-10.ppm"));
    // Only the presence of this name is checked, not its place among the others.
    QVERIFY(names.contains(Paths::fromNative("pdf-\xff\xfe.ppm")));
}

void TestBrowsingNativeNames::drawnLikeAnyOther()
{
    const QRgb colour = qRgb(200, 40, 90);
    QVERIFY(
        writeNative(Paths::toNative(m_folder->path()), "pdf-\xff\xfe.png",
                    fixtures::convertedNetpbm(fixtures::solidPpm(QSize(20, 10), colour), FIF_PNG)));
    showFolder(1);
    const QImage drawn = shown(*m_view);
    QCOMPARE(drawn.pixel(5, 5), colour);
    QCOMPARE(m_document->imageIndex(), 1);
}

QTEST_MAIN(TestBrowsingNativeNames)
#include "test_browsing_native_names.moc"
