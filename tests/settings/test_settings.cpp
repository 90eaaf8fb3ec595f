/*
 * Checks how Settings turns stored keys into typed values and what it writes back. A test opens an
 * INI store in the temporary folder made by init(), puts raw values in through QSettings, and
 * reads them through a Settings built on that same store. Other tests go the opposite way, calling
 * the setters and then looking at the raw keys. The data-driven tests take one row at a time from
 * the function of the same name ending in _data. Stores are local to a test, so they are closed
 * before the next init() replaces the folder.
 */
#include "settings/Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Each key read as its type, from what a settings file may hold: written by
// the program, by an older one, or by hand.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the keys of another.
    void init();
    void flagsParseOrDefault_data();
    void flagsParseOrDefault();
    void zoomParsesOrIsNatural_data();
    void zoomParsesOrIsNatural();
    void defaultsAreNotWritten();
    void recentFilesCutAndUnique();
    void recentFoldersNewestFirst();
    void goneFoldersReadAsNone();
    void lastTypeReadOrJpg_data();
    void lastTypeReadOrJpg();

private:
    QString path() const { return m_dir->filePath("settings.conf"); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettings::init()
{
    // Assigning the new folder destroys the old one, which removes its settings file from the
    // disk.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettings::flagsParseOrDefault_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << QVariant() << false;
    // The values are strings because that is what an INI file gives back, whatever type was
    // written.
    QTest::newRow("true") << QVariant("true") << true;
    QTest::newRow("false") << QVariant("false") << false;
    QTest::newRow("1") << QVariant("1") << true;
    QTest::newRow("0") << QVariant("0") << false;
    QTest::newRow("TRUE, spaced") << QVariant(" TRUE ") << true;
    // QVariant::toBool() would make this true, as it does for "yes" and "2" below, so these rows
    // hold only while the flags are parsed more strictly than that.
    QTest::newRow("banana") << QVariant("banana") << false;
    QTest::newRow("yes") << QVariant("yes") << false;
    QTest::newRow("2") << QVariant("2") << false;
}

// A value that does not parse is the default, for every flag alike.
void TestSettings::flagsParseOrDefault()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    QSettings store(path(), QSettings::IniFormat);
    // One row covers all four flags, which works because they share the same default, false. The
    // invalid QVariant of the first row is written like the rest.
    for (const char* name : {Settings::Keys::kThumbnailStrip, Settings::Keys::kKeepJpeg,
                             Settings::Keys::kSkipDuplicates, Settings::Keys::kAsOnPage})
        store.setValue(name, stored);
    const Settings settings(store);
    QCOMPARE(settings.thumbnailStripShown(), expected);
    QCOMPARE(settings.extractionOptions().keepJpeg, expected);
    QCOMPARE(settings.extractionOptions().skipDuplicates, expected);
    QCOMPARE(settings.extractionOptions().asOnPage, expected);
}

void TestSettings::zoomParsesOrIsNatural_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("factor");
    // The factor stays 1.0 in every mode but Fixed, so a reader that let a factor leak into Fit or
    // Natural would fail here.
    QTest::newRow("fit") << "fit" << int(ZoomModel::Mode::Fit) << 1.0;
    QTest::newRow("two") << "2" << int(ZoomModel::Mode::Fixed) << 2.0;
    QTest::newRow("absent") << QString() << int(ZoomModel::Mode::Natural) << 1.0;
    QTest::newRow("words") << "very large" << int(ZoomModel::Mode::Natural) << 1.0;
}

void TestSettings::zoomParsesOrIsNatural()
{
    QFETCH(QString, stored);
    QFETCH(int, mode);
    QFETCH(double, factor);
    QSettings store(path(), QSettings::IniFormat);
    // A null string stands for a key that is not there. An empty but non-null string would be
    // written.
    if (!stored.isNull())
        store.setValue(Settings::Keys::kZoom, stored);
    const ZoomModel zoom = Settings(store).zoom();
    QCOMPARE(int(zoom.mode()), mode);
    QCOMPARE(zoom.fixedFactor(), factor);
}

void TestSettings::defaultsAreNotWritten()
{
    QSettings store(path(), QSettings::IniFormat);
    Settings settings(store);
    // A default-built model is the natural zoom, and setting it on an empty store must leave no
    // key behind. The same goes for a hidden thumbnail strip.
    settings.setZoom(ZoomModel());
    settings.setThumbnailStripShown(false);
    QVERIFY(!store.contains(Settings::Keys::kZoom));
    QVERIFY(!store.contains(Settings::Keys::kThumbnailStrip));
    ZoomModel fit;
    // One toggle from the default model gives Fit, which differs from the default and so has to
    // appear in the store.
    fit.toggleFit();
    settings.setZoom(fit);
    settings.setThumbnailStripShown(true);
    QCOMPARE(store.value(Settings::Keys::kZoom).toString(), QStringLiteral("fit"));
    QCOMPARE(store.value(Settings::Keys::kThumbnailStrip).toBool(), true);
}

void TestSettings::recentFilesCutAndUnique()
{
    QSettings store(path(), QSettings::IniFormat);
    Settings settings(store);
    // Five paths go in and four are kept, so "/e" at the end is the one dropped.
    settings.setRecentFiles({"/a", "/b", "/c", "/d", "/e"});
    QCOMPARE(settings.recentFiles(), (QStringList{"/a", "/b", "/c", "/d"}));
    store.beginGroup(Settings::Keys::kRecentFiles);
    QCOMPARE(store.childKeys().size(), 4);
    // The keys now hold "/a", "/a", "" and "/d". The repeat and the blank are passed over and
    // reading goes on to File4, giving "/a" and "/d".
    store.setValue("File2", "/a");
    store.setValue("File3", "");
    // The group must be closed before settings is used again, since it works on this same store
    // and an open group would prefix its keys.
    store.endGroup();
    QCOMPARE(settings.recentFiles(), (QStringList{"/a", "/d"}));
    // A shorter list must also remove File2 to File4, or old paths would come back at the next
    // read.
    settings.setRecentFiles({"/z"});
    store.beginGroup(Settings::Keys::kRecentFiles);
    QCOMPARE(store.childKeys(), QStringList{"File1"});
    store.endGroup();
}

void TestSettings::recentFoldersNewestFirst()
{
    QSettings store(path(), QSettings::IniFormat);
    Settings settings(store);
    QCOMPARE(settings.recentFolders(), QStringList());
    // After the second "/a" the list is a, c, b. Adding "/d", "/e" and "/f" gives f, e, d, a, c,
    // b, and the sixth, "/b", falls off.
    for (const char* folder : {"/a", "/b", "/c", "/a", "/d", "/e", "/f"})
        settings.addRecentFolder(QString::fromLatin1(folder));
    // Again first when browsed again, and the oldest drop off past five.
    QCOMPARE(settings.recentFolders(), (QStringList{"/f", "/e", "/d", "/a", "/c"}));
    // A list edited by hand reads cut and without repeats or blanks.
    store.setValue(Settings::Keys::kRecentFolders,
                   QStringList{"/x", "", "/x", "/y", "/1", "/2", "/3", "/4"});
    // Blanks and repeats go before the cut to five. Cutting first would leave only "/x", "/y" and
    // "/1".
    QCOMPARE(settings.recentFolders(), (QStringList{"/x", "/y", "/1", "/2", "/3"}));
}

void TestSettings::goneFoldersReadAsNone()
{
    QSettings store(path(), QSettings::IniFormat);
    Settings settings(store);
    settings.setLastPdfFolder(m_dir->path());
    // This folder is never created, so the path is set but the getter has to answer with an empty
    // string.
    settings.setLastOutputFolder(m_dir->filePath("gone"));
    QCOMPARE(settings.lastPdfFolder(), m_dir->path());
    QCOMPARE(settings.lastOutputFolder(), QString());
}

void TestSettings::lastTypeReadOrJpg_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<int>("expected");
    QTest::newRow("none") << QVariant() << int(OutputType::Jpg);
    QTest::newRow("png") << QVariant("png") << int(OutputType::Png);
    QTest::newRow("the tool's own") << QVariant("pbm") << int(OutputType::Pbm);
    QTest::newRow("no type") << QVariant("gif") << int(OutputType::Jpg);
    // A number must not be taken for an enum value. Names are matched with their case, as the next
    // row shows.
    QTest::newRow("a code, not a name") << QVariant(7) << int(OutputType::Jpg);
    QTest::newRow("case differs") << QVariant("PNG") << int(OutputType::Jpg);
}

void TestSettings::lastTypeReadOrJpg()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    QSettings store(path(), QSettings::IniFormat);
    if (stored.isValid())
        store.setValue(Settings::Keys::kLastType, stored);
    Settings settings(store);
    QCOMPARE(int(settings.lastType()), expected);
    // Written back as read: a name, and nothing for jpg.
    settings.setLastType(settings.lastType());
    // For "gif" the type reads as Jpg, and setting Jpg takes the stored "gif" away, so the key is
    // gone. For "png" the key stays.
    QCOMPARE(store.contains(Settings::Keys::kLastType), expected != int(OutputType::Jpg));
    settings.setLastType(OutputType::Tiff);
    QCOMPARE(store.value(Settings::Keys::kLastType).toString(), QStringLiteral("tiff"));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
