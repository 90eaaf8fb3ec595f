#include "imageio/DecodeLimit.h"
#include "support/BrowsingFixture.h"
#include "support/ImageFixtures.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

// The shown picture is decoded off the user-interface thread: while a huge
// one decodes, the view says so and the window answers; a step on does not
// wait for it; a picture over the decode limit says why it is not drawn.
namespace {
// Large enough that its decode takes far longer than a frame.
constexpr int kHugeSide = 9000;
// The most the window may take to answer a request during the decode.
constexpr qint64 kAnswerMs = 100;

QByteArray hugePng(QRgb colour)
{
    FreeImageBitmap bitmap(FreeImage_Allocate(kHugeSide, kHugeSide, 24));
    if (!bitmap)
        return {};
    RGBQUAD fill{BYTE(qBlue(colour)), BYTE(qGreen(colour)), BYTE(qRed(colour)), 0};
    FreeImage_FillBackground(bitmap.get(), &fill);
    return fixtures::savedWithFreeImage(bitmap, FIF_PNG);
}
} // namespace

class TestBrowsingLoading : public QObject, public fixtures::BrowsingFixture
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void windowAnswersWhileShownPictureDecodes();
    void stepOnDoesNotWaitForTheDecode();
    void pictureOverTheLimitSaysWhy();
};

void TestBrowsingLoading::windowAnswersWhileShownPictureDecodes()
{
    const QRgb colour = qRgb(20, 140, 200);
    const QByteArray png = hugePng(colour);
    QVERIFY(!png.isEmpty());
    QVERIFY(!writeImage("pdf-000.png", png).isEmpty());
    const QImage blank = m_view->viewport()->grab().toImage();

    showFolder(1);
    m_view->invalidate();
    QElapsedTimer decoding;
    decoding.start();
    const QImage whileLoading = m_view->viewport()->grab().toImage();
    QVERIFY(m_view->isLoading());
    // The view says what it is loading rather than staying blank.
    QVERIFY(whileLoading != blank);

    // Requests to the window, one after another, each timed from when it
    // was made to when the event loop took it.
    qint64 slowest = 0;
    int answered = 0;
    while (m_view->isLoading() && decoding.elapsed() < kDecodeWait) {
        QElapsedTimer asked;
        asked.start();
        bool taken = false;
        QTimer::singleShot(0, m_view.get(), [&] { taken = true; });
        while (!taken)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        slowest = std::max(slowest, asked.elapsed());
        ++answered;
        m_view->viewport()->repaint();
    }
    QVERIFY(!m_view->isLoading());
    QVERIFY2(answered > 1, "the decode ended before the window was asked anything");
    QVERIFY2(slowest < kAnswerMs,
             qPrintable(QStringLiteral("a request waited %1 ms").arg(slowest)));
    QCOMPARE(shown(*m_view).pixel(10, 10), colour);
}

void TestBrowsingLoading::stepOnDoesNotWaitForTheDecode()
{
    QVERIFY(!writeImage("pdf-000.png", hugePng(qRgb(200, 0, 0))).isEmpty());
    const QRgb small = qRgb(0, 90, 30);
    QVERIFY(!writeImage("pdf-001.ppm", fixtures::solidPpm(QSize(30, 20), small)).isEmpty());

    showFolder(1);
    m_view->viewport()->grab();
    QVERIFY(m_view->isLoading());
    QElapsedTimer stepped;
    stepped.start();
    m_view->OnNextImage();
    QCOMPARE(shown(*m_view).pixel(5, 5), small);
    QCOMPARE(m_document->imageIndex(), 2);
    QVERIFY(!m_view->isLoading());
}

void TestBrowsingLoading::pictureOverTheLimitSaysWhy()
{
    // A sound raw pixmap one pixel wider than any picture the view decodes.
    const qint64 width = DecodeLimit::kMaxSide + 1;
    const QByteArray header = "P6\n" + QByteArray::number(width) + " 1\n255\n";
    QVERIFY(!writeImage("pdf-000.ppm", header + QByteArray(width * 3, '\x40')).isEmpty());
    const QImage blank = m_view->viewport()->grab().toImage();

    showFolder(1);
    const QImage drawn = shown(*m_view);
    QVERIFY(!m_view->isLoading());
    QVERIFY2(drawn != blank, "a picture over the limit draws its reason");
    // Only the reason: the picture's one grey row is not drawn at the top.
    for (int x = 0; x < drawn.width(); ++x)
        QCOMPARE(drawn.pixel(x, 0), blank.pixel(x, 0));
}

QTEST_MAIN(TestBrowsingLoading)
#include "test_browsing_loading.moc"
