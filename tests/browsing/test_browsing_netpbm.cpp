#include "support/BrowsingFixture.h"
#include "support/HostileFiles.h"
#include "support/ImageFixtures.h"
#include "support/NetpbmFixture.h"

#include <QtTest>

// The view and Netpbm files that fail the reader's checks: none of their
// rows is drawn, where FreeImage would have drawn made-up rows or worse,
// and the view says why. (Entries of their names that are no regular file
// are among the hostile files.)
class TestBrowsingNetpbm : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void refusedFileDrawsNoPicture_data();
    void refusedFileDrawsNoPicture();
};

void TestBrowsingNetpbm::refusedFileDrawsNoPicture_data()
{
    using Kind = fixtures::NetpbmFixture::Kind;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sound");
    QTest::addColumn<QByteArray>("refused");

    const auto raw = [](Kind kind) { return fixtures::NetpbmFixture::encode(kind, 30, 20, 80); };
    QTest::newRow("cut-off P4") << "pdf-0.pbm" << raw(Kind::Bitmap) << raw(Kind::Bitmap).chopped(1);
    QTest::newRow("cut-off P5") << "pdf-0.pgm" << raw(Kind::Grey) << raw(Kind::Grey).chopped(1);
    QTest::newRow("cut-off P6") << "pdf-0.ppm" << raw(Kind::Colour) << raw(Kind::Colour).chopped(1);
    QTest::newRow("25000 x 25000 claim")
        << "pdf-0.ppm" << raw(Kind::Colour) << fixtures::ppmClaiming25000Square();
    QTest::newRow("width overflowing int")
        << "pdf-0.pbm" << raw(Kind::Bitmap) << fixtures::pbmWidthWrappingTo8();
}

void TestBrowsingNetpbm::refusedFileDrawsNoPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sound);
    QFETCH(QByteArray, refused);

    const QString path = writeImage(name, sound);
    QVERIFY(!path.isEmpty());
    showFolder(1);
    QVERIFY(!isBlank(shown(*m_view), background(*m_view)));

    // The same name with other content and size is decoded afresh.
    QVERIFY(fixtures::writeFile(path, refused));
    QVERIFY(topRowIs(shown(*m_view), background(*m_view)));
    QVERIFY2(m_view->noteText().startsWith(notShownNote(name)), qPrintable(m_view->noteText()));
    QCOMPARE(m_document->imageIndex(), 1);
}

QTEST_MAIN(TestBrowsingNetpbm)
#include "test_browsing_netpbm.moc"
