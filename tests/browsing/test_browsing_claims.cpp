#include "support/BrowsingFixture.h"
#include "support/CompressedFiles.h"
#include "support/ImageFixtures.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace fixtures;

namespace {
// A draw of a small image takes milliseconds; a refused file must cost no
// more than that, with room for a loaded machine.
constexpr qint64 kPromptMs = 1500;

// A CCITT Group 4 TIFF claiming 16391 x 65532 pixels with 9 bytes of
// strip data: decoded, it took 177 MiB and drew stripes of a picture the
// file cannot hold.
QByteArray faxTiffClaimingMore()
{
    return QByteArray::fromBase64(
        "SUkqABIAAAAmsttuw3ABABAAEQD+AAQAAQAAAAAAAAAAAQMAAQAAAAdAAAABAQMAAQAAAAX//"
        "AACAQMAAQAAAAEAAAADAQMAAQAAAAQAAAAGAQMAAQAAAAEAAAAKAQMAAQAAAAEAAAARAQQAAQAAAAgAAA"
        "ASAQMAAQAAAAEAAAAVAQMAAQAAAAEAAAAWAQMAAQAAAAUAAAAXAQQAAQAAAAkAAAAaAQUAAQAAAOQAAAAb"
        "AQUAAQAAAOwAAAAcAQMAAQAAAAEAAAAoAQMAAQAAAAIAAABTAQMAAQAAAAEAAAAAAAAAAQAAAA==");
}

// The first `percent` of the file.
QByteArray cut(const QByteArray& file, int percent)
{
    return file.left(file.size() * percent / 100);
}
} // namespace

// Compressed files whose data cannot give the picture their header
// claims, whole or cut short: the view draws none of their pixels, says
// why, and keeps answering; the same files whole are drawn.
class TestBrowsingClaims : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void claimDrawn_data();
    void claimDrawn();
};

void TestBrowsingClaims::claimDrawn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("drawn");

    using fixtures::compressed::saved;
    const QByteArray jpeg = saved(24, FIF_JPEG);
    const QByteArray progressive = saved(24, FIF_JPEG, JPEG_PROGRESSIVE);
    const QByteArray png = saved(24, FIF_PNG);
    const QByteArray tiff = saved(24, FIF_TIFF);
    const QByteArray fax = saved(1, FIF_TIFF);

    QTest::newRow("fax tiff claiming 16391 x 65532")
        << "pdf-000.tif" << faxTiffClaimingMore() << false;
    for (const auto& [label, name, file] : {
             std::tuple{"jpeg", "pdf-000.jpg", jpeg},
             std::tuple{"progressive jpeg", "pdf-000.jpg", progressive},
             std::tuple{"png", "pdf-000.png", png},
             std::tuple{"lzw tiff", "pdf-000.tif", tiff},
             std::tuple{"fax tiff", "pdf-000.tif", fax},
         }) {
        QTest::addRow("%s whole", label) << name << file << true;
        for (int percent : {90, 60})
            QTest::addRow("%s cut to %d %%", label, percent) << name << cut(file, percent) << false;
    }
}

void TestBrowsingClaims::claimDrawn()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(bool, drawn);

    QVERIFY(!data.isEmpty());
    QVERIFY(!writeImage(name, data).isEmpty());
    QVERIFY(!writeImage("pdf-001.ppm", solidPpm({12, 12}, qRgb(30, 200, 90))).isEmpty());
    showFolder(1);

    QElapsedTimer timer;
    timer.start();
    const QImage image = shown(*m_view);
    if (drawn) {
        QVERIFY(!isBlank(image, background(*m_view)));
        QCOMPARE(m_view->noteText(), QString());
    } else {
        QVERIFY(topRowIs(image, background(*m_view)));
        QVERIFY2(m_view->noteText().startsWith(notShownNote(name)), qPrintable(m_view->noteText()));
    }
    QVERIFY2(timer.elapsed() < kPromptMs, qPrintable(QString::number(timer.elapsed())));

    // The window answers: a queued call runs straight away.
    bool answered = false;
    QTimer::singleShot(0, m_view.get(), [&answered] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, int(kPromptMs));
}

QTEST_MAIN(TestBrowsingClaims)
#include "test_browsing_claims.moc"
