#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "browsing/ListingWalk.h"
#include "extraction/CDlgtype.h"
#include "platform/FreeImageBitmap.h"
#include "platform/ModalPrompts.h"
#include "res/ResourceIds.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cstring>
#include <functional>

namespace {
const QSize kViewSize(240, 180);

// Distinct for every pixel of an image up to 512 x 512.
QRgb pattern(int x, int y)
{
    return qRgb(x % 256, y % 256, 60 + (x / 256) * 50 + (y / 256) * 100);
}

QByteArray ppm(QSize size, const std::function<QRgb(int, int)>& colour)
{
    QByteArray data =
        QStringLiteral("P6\n%1 %2\n255\n").arg(size.width()).arg(size.height()).toLatin1();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = colour(x, y);
            data.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    return data;
}

QByteArray solidPpm(QSize size, QRgb colour)
{
    return ppm(size, [colour](int, int) { return colour; });
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A one-page PDF showing each image as an uncompressed RGB image XObject.
QByteArray pdfWithImages(const QList<QImage>& images)
{
    QList<QByteArray> objects;
    QByteArray kids;
    QByteArray xobjects;
    QByteArray content;
    const int firstImage = 4;
    for (int i = 0; i < images.size(); ++i) {
        xobjects += QStringLiteral("/Im%1 %2 0 R ").arg(i).arg(firstImage + i).toLatin1();
        content += QStringLiteral("q 50 0 0 50 %1 0 cm /Im%2 Do Q\n").arg(i * 60).arg(i).toLatin1();
    }
    objects << "<< /Type /Catalog /Pages 2 0 R >>"
            << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
            << QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 100] "
                              "/Resources << /XObject << %1>> >> /Contents %2 0 R >>")
                   .arg(QString::fromLatin1(xobjects))
                   .arg(firstImage + images.size())
                   .toLatin1();
    for (const QImage& image : images) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        QByteArray samples;
        for (int y = 0; y < rgb.height(); ++y)
            samples.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        objects << QStringLiteral("<< /Type /XObject /Subtype /Image /Width %1 /Height %2 "
                                  "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length %3 >>\n"
                                  "stream\n")
                           .arg(rgb.width())
                           .arg(rgb.height())
                           .arg(samples.size())
                           .toLatin1() +
                       samples + "\nendstream";
    }
    objects << QStringLiteral("<< /Length %1 >>\nstream\n").arg(content.size()).toLatin1() +
                   content + "endstream";

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Lets the view's draws and bar updates run until nothing changes, as the
// event loop would, and gives what the client area then shows.
QImage shown(COrvaneView& view)
{
    for (int round = 0; round < 4; ++round) {
        view.viewport()->grab();
        QCoreApplication::processEvents();
    }
    return view.viewport()->grab().toImage();
}

QRgb background(const COrvaneView& view)
{
    return view.viewport()->palette().color(view.viewport()->backgroundRole()).rgb();
}

bool isBlank(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

QByteArray savedWithFreeImage(FIBITMAP* dib, FREE_IMAGE_FORMAT format)
{
    FreeImageBitmap owner(dib);
    FIMEMORY* memory = FreeImage_OpenMemory();
    QByteArray bytes;
    if (FreeImage_SaveToMemory(format, dib, memory, 0)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    FreeImage_CloseMemory(memory);
    return bytes;
}

// 2 x 2 fixtures: pixels are given top-left, top-right, bottom-left,
// bottom-right; FreeImage keeps its rows bottom-up.
QByteArray paletteBmp(unsigned bpp, const QList<QRgb>& palette, const QList<int>& indices)
{
    FIBITMAP* dib = FreeImage_Allocate(2, 2, static_cast<int>(bpp));
    RGBQUAD* entries = FreeImage_GetPalette(dib);
    for (int i = 0; i < palette.size(); ++i) {
        entries[i].rgbRed = static_cast<BYTE>(qRed(palette[i]));
        entries[i].rgbGreen = static_cast<BYTE>(qGreen(palette[i]));
        entries[i].rgbBlue = static_cast<BYTE>(qBlue(palette[i]));
    }
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, static_cast<unsigned>(1 - y));
        const int left = indices[y * 2];
        const int right = indices[y * 2 + 1];
        if (bpp == 8) {
            row[0] = static_cast<BYTE>(left);
            row[1] = static_cast<BYTE>(right);
        } else {
            row[0] = static_cast<BYTE>(left << 4 | right);
        }
    }
    return savedWithFreeImage(dib, FIF_BMP);
}

QByteArray rgb565Bmp(const QList<quint16>& pixels)
{
    FIBITMAP* dib =
        FreeImage_Allocate(2, 2, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<quint16*>(FreeImage_GetScanLine(dib, unsigned(1 - y)));
        row[0] = pixels[y * 2];
        row[1] = pixels[y * 2 + 1];
    }
    return savedWithFreeImage(dib, FIF_BMP);
}

QByteArray rgbaPng(const QList<QRgb>& pixels)
{
    FIBITMAP* dib = FreeImage_Allocate(2, 2, 32);
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, unsigned(1 - y));
        for (int x = 0; x < 2; ++x) {
            const QRgb c = pixels[y * 2 + x];
            BYTE* p = row + x * 4;
            p[FI_RGBA_RED] = BYTE(qRed(c));
            p[FI_RGBA_GREEN] = BYTE(qGreen(c));
            p[FI_RGBA_BLUE] = BYTE(qBlue(c));
            p[FI_RGBA_ALPHA] = BYTE(qAlpha(c));
        }
    }
    return savedWithFreeImage(dib, FIF_PNG);
}

QByteArray rgba16Png(const QList<QList<quint16>>& pixels)
{
    FIBITMAP* dib = FreeImage_AllocateT(FIT_RGBA16, 2, 2);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(dib, unsigned(1 - y)));
        for (int x = 0; x < 2; ++x) {
            const QList<quint16>& c = pixels[y * 2 + x];
            row[x] = FIRGBA16{c[0], c[1], c[2], c[3]};
        }
    }
    return savedWithFreeImage(dib, FIF_PNG);
}

QByteArray netpbm16(const char* magic, int channels, const QList<quint16>& samples)
{
    QByteArray data = QByteArray(magic) + "\n2 2\n65535\n";
    Q_ASSERT(samples.size() == 4 * channels);
    for (quint16 sample : samples)
        data.append(char(sample >> 8)).append(char(sample & 0xff));
    return data;
}

// Little-endian float maps (negative scale). FreeImage takes the first row
// of the file for the top one.
QByteArray pfm(const char* magic, int channels, const QList<float>& samples)
{
    QByteArray data = QByteArray(magic) + "\n2 2\n-1.0\n";
    for (int y = 0; y < 2; ++y) {
        const auto* row = samples.constData() + y * 2 * channels;
        data.append(reinterpret_cast<const char*>(row), 2 * channels * sizeof(float));
    }
    return data;
}
} // namespace

class TestView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void walkOverListing_data();
    void walkOverListing();
    void firstImageShownAfterExtraction();
    void indexPastEndShowsLastEntry();
    void nothingToShowKeepsIndex_data();
    void nothingToShowKeepsIndex();
    void entriesThatDrawNothingStillCount_data();
    void entriesThatDrawNothingStillCount();
    void previousStopsAtFirstImage();
    void scrollBarsFollowImage_data();
    void scrollBarsFollowImage();
    void narrowImageAfterScrolledWideOne();
    void wheelDoesNotScroll();
    void newDocumentResetsIndexAndScroll();
    void imageColours_data();
    void imageColours();
    void replacedFileIsDrawnAnew();

private:
    QString writeImage(const QString& name, const QByteArray& data);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<COrvaneDoc> m_document;
    std::unique_ptr<COrvaneView> m_view;
};

void TestView::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestView::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_document = std::make_unique<COrvaneDoc>();
    m_view = std::make_unique<COrvaneView>(m_document.get());
    m_view->resize(kViewSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_document->OnNewDocument();
    m_view->OnInitialUpdate();
}

void TestView::cleanup()
{
    m_view.reset();
    m_document.reset();
    // Leave the folder before it goes.
    QDir::setCurrent(QDir::tempPath());
    m_folder.reset();
}

QString TestView::writeImage(const QString& name, const QByteArray& data)
{
    const QString path = m_folder->filePath(name);
    if (!writeFile(path, data))
        return {};
    return path;
}

void TestView::walkOverListing_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("position"); // 0: no entry
    QTest::addColumn<int>("indexAfter");

    QTest::newRow("nothing shown") << 3 << 0 << 0 << 0;
    QTest::newRow("first") << 3 << 1 << 1 << 1;
    QTest::newRow("last") << 3 << 3 << 3 << 3;
    QTest::newRow("one past the end") << 3 << 4 << 3 << 3;
    QTest::newRow("far past the end") << 3 << 1000 << 3 << 3;
    QTest::newRow("empty listing") << 0 << 5 << 0 << 5;
}

void TestView::walkOverListing()
{
    QFETCH(int, entries);
    QFETCH(int, index);
    QFETCH(int, position);
    QFETCH(int, indexAfter);

    QList<FoundFile> listing;
    for (int i = 1; i <= entries; ++i)
        listing.append(FoundFile{QStringLiteral("pdf-%1.png").arg(i), {}, {}, false});
    const ListingWalk::Result result = ListingWalk::walk(listing, index);
    QCOMPARE(result.index, indexAfter);
    if (position == 0)
        QCOMPARE(result.entry, nullptr);
    else
        QCOMPARE(result.entry, &listing[position - 1]);
}

void TestView::firstImageShownAfterExtraction()
{
    const QRgb red = qRgb(220, 20, 30);
    const QRgb blue = qRgb(10, 40, 200);
    QImage first(40, 30, QImage::Format_RGB32);
    first.fill(red);
    QImage second(25, 35, QImage::Format_RGB32);
    second.fill(blue);
    QTemporaryDir pdfFolder;
    const QString pdfPath = pdfFolder.filePath(QStringLiteral("two.pdf"));
    QVERIFY(writeFile(pdfPath, pdfWithImages({first, second})));

    ModalPrompts::Script script;
    script.openFileAnswers.push_back(pdfPath);
    script.folderAnswers.push_back(m_folder->path());
    // Keep the tool's own files, so the colours come through unchanged.
    script.dialogActions.push_back([](QDialog& dialog) {
        auto& types = static_cast<CDlgtype&>(dialog);
        qobject_cast<QRadioButton*>(types.control(ids::IDC_RADIO_PBM))->click();
        qobject_cast<QPushButton*>(types.control(ids::IDOK))->click();
    });
    QVERIFY(m_view->OnCommand(ids::ID_EXTRACT_IMAGES));
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(m_document->m_nImageIndex, 1);

    QImage image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), red);
    QCOMPARE(image.pixel(39, 29), red);
    QCOMPARE(image.pixel(40, 0), background(*m_view));
    QCOMPARE(image.pixel(0, 30), background(*m_view));
    QCOMPARE(image.pixel(kViewSize.width() / 2, kViewSize.height() / 2), background(*m_view));

    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), blue);
    QCOMPARE(image.pixel(24, 34), blue);
    QCOMPARE(image.pixel(25, 0), background(*m_view));
    QCOMPARE(m_document->m_nImageIndex, 2);
}

void TestView::indexPastEndShowsLastEntry()
{
    // Natural order: pdf-2 before pdf-10.
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", solidPpm({8, 8}, qRgb(0, 255, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-10.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 7;

    QCOMPARE(shown(*m_view).pixel(3, 3), qRgb(0, 0, 255));
    QCOMPARE(m_document->m_nImageIndex, 3);
    QCOMPARE(QDir::current(), QDir(m_folder->path()));

    QVERIFY(m_view->OnCommand(ids::ID_PREV_IMAGE));
    QCOMPARE(shown(*m_view).pixel(3, 3), qRgb(0, 255, 0));
    QCOMPARE(m_document->m_nImageIndex, 2);
}

void TestView::nothingToShowKeepsIndex_data()
{
    QTest::addColumn<QString>("folder"); // relative to the test's folder; "" for none
    QTest::addColumn<int>("index");

    QTest::newRow("no matching entry") << "." << 50;
    QTest::newRow("folder gone") << "missing" << 9;
    QTest::newRow("no extraction yet") << "" << 1;
}

void TestView::nothingToShowKeepsIndex()
{
    QFETCH(QString, folder);
    QFETCH(int, index);

    QVERIFY(!writeImage("other.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-1", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    m_document->m_strImageFolder =
        folder.isEmpty() ? QString() : QDir(m_folder->path()).filePath(folder);
    m_document->m_nImageIndex = index;

    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_document->m_nImageIndex, index);

    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QCOMPARE(m_document->m_nImageIndex, index + 1);
}

void TestView::entriesThatDrawNothingStillCount_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("folder with an image's name") << 2 << false;
    QTest::newRow("unrecognised name") << 3 << false;
    QTest::newRow("image after them") << 4 << true;
}

void TestView::entriesThatDrawNothingStillCount()
{
    QFETCH(int, index);
    QFETCH(bool, drawn);

    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("pdf-2.png")));
    QVERIFY(!writeImage("pdf-3.xyz", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-4.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = index;

    const QImage image = shown(*m_view);
    if (drawn)
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
    else
        QVERIFY(isBlank(image, background(*m_view)));
    QCOMPARE(m_document->m_nImageIndex, index);
}

void TestView::previousStopsAtFirstImage()
{
    QVERIFY(!writeImage("pdf-1.ppm", solidPpm({8, 8}, qRgb(255, 0, 0))).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", solidPpm({8, 8}, qRgb(0, 0, 255))).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    QCOMPARE(shown(*m_view).pixel(0, 0), qRgb(255, 0, 0));

    // Removing the first image shows the repaint really happens.
    QVERIFY(QFile::remove(m_folder->filePath(QStringLiteral("pdf-1.ppm"))));
    QVERIFY(m_view->OnCommand(ids::ID_PREV_IMAGE));
    QCOMPARE(m_document->m_nImageIndex, 1);
    QCOMPARE(shown(*m_view).pixel(0, 0), qRgb(0, 0, 255));
}

void TestView::scrollBarsFollowImage_data()
{
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<bool>("bars");

    QTest::newRow("narrow") << QSize(60, 40) << false;
    QTest::newRow("wide") << QSize(400, 60) << true;
    QTest::newRow("wide and tall") << QSize(400, 300) << true;
    QTest::newRow("tall only") << QSize(120, 300) << true;
}

void TestView::scrollBarsFollowImage()
{
    QFETCH(QSize, imageSize);
    QFETCH(bool, bars);

    QVERIFY(!writeImage("pdf-1.ppm", ppm(imageSize, pattern)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    QImage image = shown(*m_view);

    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    QCOMPARE(horizontal->isVisible(), bars);
    QCOMPARE(vertical->isVisible(), bars);
    const QSize client = m_view->viewport()->size();
    QCOMPARE(m_view->scrollModel().clientSize(), client);
    if (bars) {
        // Ranges 0 ... image width and 0 ... image height, a page being
        // the client area.
        QCOMPARE(horizontal->maximum(), std::max(0, imageSize.width() - client.width() + 1));
        QCOMPARE(vertical->maximum(), std::max(0, imageSize.height() - client.height() + 1));
        QCOMPARE(horizontal->pageStep(), client.width());
        QCOMPARE(vertical->pageStep(), client.height());
        horizontal->setValue(horizontal->maximum());
        vertical->setValue(vertical->maximum());
        image = shown(*m_view);
    } else {
        QCOMPARE(m_view->scrollModel().totalSize(), QSize(100, 100));
    }

    const QPoint scrolled(horizontal->value(), vertical->value());
    const QList<QPoint> probes = {{0, 0},
                                  {client.width() - 1, 0},
                                  {0, client.height() - 1},
                                  {client.width() - 2, client.height() - 2},
                                  {client.width() - 1, client.height() - 1},
                                  {client.width() / 2, client.height() / 2}};
    for (const QPoint& probe : probes) {
        const QPoint at = probe + scrolled;
        const bool inImage = at.x() < imageSize.width() && at.y() < imageSize.height();
        QCOMPARE(image.pixel(probe), inImage ? pattern(at.x(), at.y()) : background(*m_view));
    }
}

void TestView::narrowImageAfterScrolledWideOne()
{
    const auto other = [](int x, int y) { return qRgb(255 - x, 255 - y, 0); };
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, pattern)).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", ppm({60, 40}, other)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    horizontal->setValue(30);
    vertical->setValue(20);
    const int horizontalMax = horizontal->maximum();
    const int verticalMax = vertical->maximum();
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(30, 20));

    // Drawn shifted by the same amount, under the same bars.
    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    QImage image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), other(30, 20));
    QCOMPARE(image.pixel(29, 19), other(59, 39));
    QCOMPARE(image.pixel(30, 0), background(*m_view));
    QVERIFY(horizontal->isVisible());
    QVERIFY(vertical->isVisible());
    QCOMPARE(horizontal->maximum(), horizontalMax);
    QCOMPARE(vertical->maximum(), verticalMax);
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), QPoint(30, 20));

    // A resize leaves the bars as they are.
    m_view->resize(kViewSize + QSize(60, 40));
    image = shown(*m_view);
    QVERIFY(horizontal->isVisible());
    QCOMPARE(horizontal->maximum(), horizontalMax);
    QCOMPARE(vertical->maximum(), verticalMax);
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), QPoint(30, 20));
    QCOMPARE(image.pixel(0, 0), other(30, 20));

    // An initial update (New or Open) brings the view back to its origin.
    m_view->OnInitialUpdate();
    image = shown(*m_view);
    QVERIFY(!horizontal->isVisible());
    QVERIFY(!vertical->isVisible());
    QCOMPARE(image.pixel(0, 0), other(0, 0));
    QCOMPARE(m_document->m_nImageIndex, 2);
}

void TestView::wheelDoesNotScroll()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, pattern)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    shown(*m_view);
    QScrollBar* horizontal = m_view->horizontalScrollBar();
    QScrollBar* vertical = m_view->verticalScrollBar();
    horizontal->setValue(10);
    vertical->setValue(10);

    for (QWidget* target :
         {m_view->viewport(), static_cast<QWidget*>(horizontal), static_cast<QWidget*>(vertical)}) {
        for (const QPoint delta : {QPoint(0, -120), QPoint(-120, 0), QPoint(0, 120)}) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
    }
    QTest::keyClick(m_view->viewport(), Qt::Key_PageDown);
    QTest::keyClick(m_view->viewport(), Qt::Key_Right);
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), QPoint(10, 10));
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(10, 10));

    // The bars themselves scroll.
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const QPoint moved(10 + horizontal->singleStep(),
                       std::min(10 + vertical->pageStep(), vertical->maximum()));
    QCOMPARE(QPoint(horizontal->value(), vertical->value()), moved);
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(moved.x(), moved.y()));
}

void TestView::newDocumentResetsIndexAndScroll()
{
    QVERIFY(!writeImage("pdf-1.ppm", ppm({400, 300}, pattern)).isEmpty());
    QVERIFY(!writeImage("pdf-2.ppm", ppm({400, 300}, pattern)).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 2;
    shown(*m_view);
    m_view->horizontalScrollBar()->setValue(50);
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(50, 0));

    QVERIFY(m_document->OnNewDocument());
    m_view->OnInitialUpdate();
    QCOMPARE(m_document->m_nImageIndex, 0);
    QCOMPARE(m_document->m_strImageFolder, m_folder->path());
    QVERIFY(isBlank(shown(*m_view), background(*m_view)));
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    QCOMPARE(m_view->scrollModel().position(), QPoint(0, 0));

    QVERIFY(m_view->OnCommand(ids::ID_PREV_IMAGE));
    QCOMPARE(m_document->m_nImageIndex, 0);
    QVERIFY(m_view->OnCommand(ids::ID_NEXT_IMAGE));
    QCOMPARE(shown(*m_view).pixel(0, 0), pattern(0, 0));
}

void TestView::imageColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QRgb>>("pixels"); // top-left, top-right, bottom-left, bottom-right

    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QList<QRgb> palette = {qRgb(250, 250, 0), qRgb(200, 30, 40), qRgb(10, 220, 50),
                                 qRgb(60, 70, 230)};
    const QList<QRgb> colours = {qRgb(200, 30, 40), qRgb(10, 220, 50), qRgb(60, 70, 230),
                                 qRgb(1, 2, 3)};

    // A set bit is black in a bitmap file.
    QTest::newRow("1-bit bitmap") << "pdf-0.pbm" << QByteArray("P4\n2 2\n\x80\x40", 11)
                                  << QList<QRgb>{black, white, white, black};
    QTest::newRow("4-bit palette") << "pdf-0.bmp" << paletteBmp(4, palette, {1, 2, 3, 0})
                                   << QList<QRgb>{palette[1], palette[2], palette[3], palette[0]};
    QTest::newRow("8-bit palette") << "pdf-0.bmp" << paletteBmp(8, palette, {3, 0, 2, 1})
                                   << QList<QRgb>{palette[3], palette[0], palette[2], palette[1]};
    QTest::newRow("8-bit grey") << "pdf-0.pgm" << QByteArray("P5\n2 2\n255\n\x00\x55\xaa\xff", 15)
                                << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                               qRgb(0xaa, 0xaa, 0xaa), white};
    QTest::newRow("16-bit 565") << "pdf-0.bmp" << rgb565Bmp({0xf800, 0x07e0, 0x001f, 0xffff})
                                << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                               white};
    QTest::newRow("24-bit") << "pdf-0.ppm"
                            << ppm({2, 2}, [&](int x, int y) { return colours[y * 2 + x]; })
                            << colours;
    // A device-independent bitmap copy ignores the alpha channel.
    QTest::newRow("32-bit with alpha") << "pdf-0.png"
                                       << rgbaPng({qRgba(200, 30, 40, 0), qRgba(10, 220, 50, 128),
                                                   qRgba(60, 70, 230, 255), qRgba(1, 2, 3, 7)})
                                       << colours;
    QTest::newRow("16-bit grey") << "pdf-0.pgm"
                                 << netpbm16("P5", 1, {0x0000, 0x5500, 0xaa80, 0xffff})
                                 << QList<QRgb>{black, qRgb(0x55, 0x55, 0x55),
                                                qRgb(0xaa, 0xaa, 0xaa), white};
    QTest::newRow("48-bit colour") << "pdf-0.ppm"
                                   << netpbm16("P6", 3,
                                               {0xc800, 0x1e00, 0x2800, 0x0a00, 0xdc00, 0x3200,
                                                0x3c00, 0x4600, 0xe600, 0x0100, 0x0200, 0x03ff})
                                   << colours;
    QTest::newRow("64-bit colour with alpha") << "pdf-0.png"
                                              << rgba16Png({{0xc800, 0x1e00, 0x2800, 0},
                                                            {0x0a00, 0xdc00, 0x3200, 0x8000},
                                                            {0x3c00, 0x4600, 0xe600, 0xffff},
                                                            {0x0100, 0x0200, 0x0300, 0x0100}})
                                              << colours;
    QTest::newRow("float grey") << "pdf-0.pfm" << pfm("Pf", 1, {0.0f, 0.5f, 1.0f, 2.5f})
                                << QList<QRgb>{black, qRgb(128, 128, 128), white, white};
    QTest::newRow("float colour")
        << "pdf-0.pfm"
        << pfm("PF", 3, {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.5f, 9.0f})
        << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 128, 255)};
}

void TestView::imageColours()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QList<QRgb>, pixels);

    QVERIFY(!data.isEmpty());
    QVERIFY(!writeImage(name, data).isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;

    const QImage image = shown(*m_view);
    QCOMPARE(image.pixel(0, 0), pixels[0]);
    QCOMPARE(image.pixel(1, 0), pixels[1]);
    QCOMPARE(image.pixel(0, 1), pixels[2]);
    QCOMPARE(image.pixel(1, 1), pixels[3]);
    QCOMPARE(image.pixel(2, 0), background(*m_view));
    QCOMPARE(image.pixel(0, 2), background(*m_view));
}

void TestView::replacedFileIsDrawnAnew()
{
    const QString path = writeImage("pdf-1.ppm", solidPpm({20, 20}, qRgb(255, 0, 0)));
    QVERIFY(!path.isEmpty());
    m_document->m_strImageFolder = m_folder->path();
    m_document->m_nImageIndex = 1;
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(255, 0, 0));
    const QDateTime before = QFileInfo(path).lastModified();

    // Same name and size; a later write carries a later time, which the
    // file system's clock tick could otherwise hide.
    QVERIFY(writeFile(path, solidPpm({20, 20}, qRgb(0, 0, 255))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(shown(*m_view).pixel(5, 5), qRgb(0, 0, 255));
}

QTEST_MAIN(TestView)
#include "test_view.moc"
