// Pictures saved as their pages show them, checked against the page itself:
// each PDF here is written with its pictures placed at two pixels a point,
// so that a render at 144 pixels an inch renders every picture pixel for
// pixel, and the saved picture, composited over white, must match the
// rendered part of its page. The pages are rendered by poppler's Cairo
// renderer (pdftocairo), but for a soft mask's /Matte, which only its
// Splash renderer (pdftoppm) honours; that one draws a picture upright on
// an unturned page a row taller than its box, so the case is on a turned
// page.

#include "engine/ConversionBehindTool.h"
#include "engine/ExtractionJob.h"
#include "engine/ImageList.h"
#include "engine/PageLook.h"
#include "engine/PagePlacements.h"
#include "engine/ToolFiles.h"
#include "imageio/FreeImageBitmap.h"
#include "support/ExtractionFixture.h"
#include "support/ImageFixtures.h"
#include "support/PagePdf.h"
#include "support/PdfFixture.h"

#include <QColorSpace>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <QtEndian>
#include <cmath>

using fixtures::PagePdf;

namespace {
constexpr int kRenderPpi = 144;
constexpr QSize kSize(24, 16);
// Points: two picture pixels a point.
constexpr int kWidth = 12;
constexpr int kHeight = 8;

// Smooth, so that JPEG keeps it close, and different under every turn and
// mirroring.
QImage picture(QSize size = kSize)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / (size.width() - 1), y * 255 / (size.height() - 1),
                                255 - (x + y) * 4));
    }
    return image;
}

QImage gradientMask(QSize size)
{
    QImage mask(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int grey = 255 * x / (size.width() - 1);
            mask.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    return mask;
}

QByteArray matrix(double a, double b, double c, double d, double e, double f)
{
    QByteArray text;
    for (const double value : {a, b, c, d, e, f})
        text += QByteArray::number(value, 'g', 10) + ' ';
    return text + "cm";
}

// A picture placed upright at (50, 60), its width along x.
QByteArray upright(const QByteArray& name = "/Im1")
{
    return "q " + matrix(kWidth, 0, 0, kHeight, 50, 60) + ' ' + name + " Do Q";
}

struct Case
{
    QByteArray pdf;
    // Where the picture's drawn area lies on the page as shown, in points:
    // the crop of the render it must match, one per saved picture.
    QList<QRectF> areas;
    // Files the run leaves: the pictures (masks are merged).
    int pictures = 1;
    // Whether each placement needs a turn (then the stored picture must
    // differ from the render, or the comparison would prove nothing).
    QList<bool> turns;
    // Saved as stored: placed at an angle.
    bool unturned = false;
    bool transparent = false;
    QByteArray profile;
    QByteArray renderer = "pdftocairo";
    // The page of each area; page 1 when not given.
    QList<int> pages;
};

// One page of 200 x 200 points drawing Im1 (the picture) with `content`.
Case simplePage(const QByteArray& content, const QByteArray& pageEntries, QRectF area, bool turns,
                const QByteArray& imageEntries = {})
{
    PagePdf pdf;
    const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8, imageEntries);
    pdf.addPage(content, "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                QSizeF(200, 200), pageEntries);
    Case result;
    result.pdf = pdf.bytes();
    result.areas = {area};
    result.turns = {turns};
    return result;
}

// The picture's area on a 200-point square page turned by `rotate`, from
// its area on the page unturned.
QRectF turnedArea(QRectF area, int rotate)
{
    // Shown with y down: x, 200 - y; then turned clockwise about the page.
    const QRectF shown(area.left(), 200 - area.bottom(), area.width(), area.height());
    switch (rotate) {
    case 90:
        return QRectF(200 - shown.bottom(), shown.left(), shown.height(), shown.width());
    case 180:
        return QRectF(200 - shown.right(), 200 - shown.bottom(), shown.width(), shown.height());
    case 270:
        return QRectF(shown.top(), 200 - shown.right(), shown.height(), shown.width());
    default:
        return shown;
    }
}

const QRectF kUprightArea(50, 60, kWidth, kHeight);

// The picture with a soft mask of its size, upright on a page turned a
// quarter.
QByteArray softMaskedOnTurnedPage()
{
    PagePdf pdf;
    const int mask = pdf.addSoftMask(gradientMask(kSize));
    const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8,
                                   "/SMask " + QByteArray::number(mask) + " 0 R");
    pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                QSizeF(200, 200), "/Rotate 90");
    return pdf.bytes();
}

QImage overWhite(const QImage& image)
{
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, image);
    painter.end();
    return white;
}

// Any of the program's types through FreeImage, as RGBA rows top to bottom.
QImage loaded(const QString& path)
{
    const FreeImageBitmap bitmap =
        FreeImageBitmap::load(FreeImageBitmap::formatFromFileName(path), path);
    if (!bitmap)
        return {};
    FreeImageBitmap rgba(FreeImage_ConvertTo32Bits(bitmap.get()));
    QImage image(int(rgba.width()), int(rgba.height()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const BYTE* row = FreeImage_GetScanLine(rgba.get(), image.height() - 1 - y);
        for (int x = 0; x < image.width(); ++x, row += 4)
            image.setPixel(
                x, y,
                qRgba(row[FI_RGBA_RED], row[FI_RGBA_GREEN], row[FI_RGBA_BLUE], row[FI_RGBA_ALPHA]));
    }
    return image;
}

double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

QImage rendered(const QString& pdfPath, int page, QRectF area, const QString& scratch,
                const QByteArray& renderer = "pdftocairo")
{
    const QRect pixels(int(std::lround(area.x() * 2)), int(std::lround(area.y() * 2)),
                       int(std::lround(area.width() * 2)), int(std::lround(area.height() * 2)));
    const QString root = QDir(scratch).filePath(QStringLiteral("render"));
    QProcess render;
    render.start(QStandardPaths::findExecutable(QString::fromLatin1(renderer)),
                 {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                  QString::number(page), QStringLiteral("-r"), QString::number(kRenderPpi),
                  QStringLiteral("-x"), QString::number(pixels.x()), QStringLiteral("-y"),
                  QString::number(pixels.y()), QStringLiteral("-W"),
                  QString::number(pixels.width()), QStringLiteral("-H"),
                  QString::number(pixels.height()), QStringLiteral("-singlefile"),
                  QStringLiteral("-png"), pdfPath, root});
    if (!render.waitForFinished(30000) || render.exitCode() != 0)
        return {};
    return QImage(root + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The profile of a PNG file's iCCP chunk, read here: FreeImage's reader
// drops profiles that libpng's checks warn about on reading.
QByteArray pngProfile(const QByteArray& png)
{
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "iCCP") {
            const QByteArray data = png.mid(at + 8, length);
            const qsizetype compressed = data.indexOf('\0') + 2;
            QByteArray sized(4, '\0');
            qToBigEndian<quint32>(1 << 20, sized.data());
            return qUncompress(sized + data.mid(compressed));
        }
        at += 12 + qsizetype(length);
    }
    return {};
}

QStringList pictureFiles(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1Char('.')); });
    return names;
}
} // namespace

class AsOnPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesThePage_data();
    void matchesThePage();
    void offKeepsTheStoredPicture();
    void lockedPdf();
    void behindTheToolOnceTheLooksAreKnown();
    void keptJpegTurnedLosslessly_data();
    void keptJpegTurnedLosslessly();

private:
    // Runs the extraction of page 1 in `type`; the folder's files.
    QStringList extract(const QByteArray& pdf, OutputType type, bool asOnPage, bool keepJpeg,
                        QTemporaryDir& dir, const QString& password = {});
    fixtures::ExtractionFixture m_fixture;
};

void AsOnPageTest::initTestCase()
{
    QVERIFY(m_fixture.setUpCase());
    for (const char* renderer : {"pdftocairo", "pdftoppm"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(renderer)).isEmpty(),
                 "poppler-utils renders the pages the pictures are checked against");
}

QStringList AsOnPageTest::extract(const QByteArray& pdf, OutputType type, bool asOnPage,
                                  bool keepJpeg, QTemporaryDir& dir, const QString& password)
{
    const QString pdfPath = dir.filePath(QStringLiteral("page.pdf"));
    const QString folder = dir.filePath(QStringLiteral("out"));
    if (!fixtures::writeFile(pdfPath, pdf) || !QDir().mkpath(folder))
        return {};
    if (!password.isEmpty()) {
        const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
        if (!QFile::rename(pdfPath, plain) || !fixtures::PdfFixture::lock(plain, pdfPath, password))
            return {};
    }
    ExtractionRequest request;
    request.pdfPath = pdfPath;
    request.outputFolder = folder;
    request.type = type;
    request.options.pages = ExtractionOptions::Pages::All;
    request.options.asOnPage = asOnPage;
    request.options.keepJpeg = keepJpeg;
    request.toolDirectory = fixtures::ExtractionFixture::toolDirectory();
    if (!password.isEmpty())
        request.password = password;
    ExtractionJob job(request);
    QSignalSpy finished(&job, &ExtractionJob::finished);
    job.start();
    if (!finished.wait(60000))
        return {};
    return pictureFiles(folder);
}

void AsOnPageTest::matchesThePage_data()
{
    QTest::addColumn<Case>("sample");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("keepJpeg");

    QList<std::pair<const char*, Case>> cases;
    cases.append({"upright", simplePage(upright(), {}, turnedArea(kUprightArea, 0), false)});
    for (const int rotate : {90, 180, 270}) {
        cases.append({rotate == 90    ? "page turned 90"
                      : rotate == 180 ? "page turned 180"
                                      : "page turned 270",
                      simplePage(upright(), "/Rotate " + QByteArray::number(rotate),
                                 turnedArea(kUprightArea, rotate), true)});
    }
    {
        // /Rotate inherited from the page tree.
        PagePdf pdf;
        const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8);
        pdf.setPageTreeEntries("/Rotate 90");
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>");
        Case inherited;
        inherited.pdf = pdf.bytes();
        inherited.areas = {turnedArea(kUprightArea, 90)};
        inherited.turns = {true};
        cases.append({"page turned through the page tree", inherited});
    }
    cases.append(
        {"placed mirrored", simplePage("q " + matrix(-kWidth, 0, 0, kHeight, 62, 60) + " /Im1 Do Q",
                                       {}, turnedArea(kUprightArea, 0), true)});
    cases.append({"placed upside down",
                  simplePage("q " + matrix(kWidth, 0, 0, -kHeight, 50, 68) + " /Im1 Do Q", {},
                             turnedArea(kUprightArea, 0), true)});
    // Turned a quarter counter-clockwise by its matrix: its width runs up.
    cases.append({"turned by its matrix",
                  simplePage("q " + matrix(0, kWidth, -kHeight, 0, 58, 60) + " /Im1 Do Q", {},
                             QRectF(50, 200 - 60 - kWidth, kHeight, kWidth), true)});
    cases.append(
        {"turned by its matrix on a turned page",
         simplePage("q " + matrix(0, kWidth, -kHeight, 0, 58, 60) + " /Im1 Do Q", "/Rotate 270",
                    turnedArea(QRectF(50, 60, kHeight, kWidth), 270), true)});
    {
        Case twice =
            simplePage(upright() + " q " + matrix(-kWidth, 0, 0, kHeight, 132, 60) + " /Im1 Do Q",
                       {}, kUprightArea, true);
        twice.areas.append(QRectF(120, 200 - 60 - kHeight, kWidth, kHeight));
        twice.areas[0] = QRectF(50, 200 - 60 - kHeight, kWidth, kHeight);
        twice.pictures = 2;
        twice.turns = {false, true};
        cases.append({"placed twice, once mirrored", twice});
    }
    {
        // A form turned a quarter clockwise, inside a form that moves it.
        PagePdf pdf;
        const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8);
        const int inner =
            pdf.addForm("q " + matrix(kWidth, 0, 0, kHeight, 0, 0) + " /Im1 Do Q",
                        "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                        "[0 0 20 20]", "[0 -1 1 0 0 20]");
        const int outer = pdf.addForm(
            "/Inner Do", "<< /XObject << /Inner " + QByteArray::number(inner) + " 0 R >> >>",
            "[0 0 100 100]", "[1 0 0 1 50 40]");
        pdf.addPage("/Outer Do",
                    "<< /XObject << /Outer " + QByteArray::number(outer) + " 0 R >> >>");
        Case nested;
        nested.pdf = pdf.bytes();
        // The inner form maps (x, y) to (y, 20 - x), moved by (50, 40): the
        // picture spans x 50..58 and y 48..60 of the page.
        nested.areas = {QRectF(50, 200 - 60, kHeight, kWidth)};
        nested.turns = {true};
        cases.append({"in a form inside a form", nested});
    }
    {
        PagePdf pdf;
        pdf.addPage("q " + matrix(kWidth, 0, 0, kHeight, 50, 60) + ' ' +
                        PagePdf::inlineImage(picture(), PagePdf::Colours::Rgb8) + " Q",
                    {}, QSizeF(200, 200), "/Rotate 90");
        Case inlined;
        inlined.pdf = pdf.bytes();
        inlined.areas = {turnedArea(kUprightArea, 90)};
        inlined.turns = {true};
        cases.append({"inline image on a turned page", inlined});
    }
    {
        // A soft mask at half the picture's resolution, on a turned page.
        PagePdf pdf;
        const int mask = pdf.addSoftMask(gradientMask(QSize(12, 8)));
        const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8,
                                       "/SMask " + QByteArray::number(mask) + " 0 R");
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                    QSizeF(200, 200), "/Rotate 180");
        Case soft;
        soft.pdf = pdf.bytes();
        soft.areas = {turnedArea(kUprightArea, 180)};
        soft.turns = {true};
        soft.transparent = true;
        cases.append({"soft mask at a lower resolution", soft});
    }
    {
        // Premultiplied with white: the stored samples are m + a (c - m).
        const QImage mask = gradientMask(kSize);
        QImage premultiplied = picture();
        for (int y = 0; y < kSize.height(); ++y) {
            for (int x = 0; x < kSize.width(); ++x) {
                const QRgb c = premultiplied.pixel(x, y);
                const double a = qRed(mask.pixel(x, y)) / 255.0;
                const auto mix = [a](int v) { return int(std::lround(255 + a * (v - 255))); };
                premultiplied.setPixel(x, y, qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c))));
            }
        }
        PagePdf pdf;
        const int soft = pdf.addSoftMask(mask, "/Matte [1 1 1]");
        const int image = pdf.addImage(premultiplied, PagePdf::Colours::Rgb8,
                                       "/SMask " + QByteArray::number(soft) + " 0 R");
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                    QSizeF(200, 200), "/Rotate 90");
        Case matte;
        matte.pdf = pdf.bytes();
        matte.areas = {turnedArea(kUprightArea, 90)};
        matte.turns = {true};
        matte.renderer = "pdftoppm";
        matte.transparent = true;
        cases.append({"soft mask with a matte", matte});
    }
    for (const bool inverted : {false, true}) {
        // An explicit mask: the left third is not drawn; its samples of 1
        // mask, or of 0 under /Decode [1 0].
        QImage mask(kSize, QImage::Format_RGB32);
        for (int y = 0; y < kSize.height(); ++y) {
            for (int x = 0; x < kSize.width(); ++x)
                mask.setPixel(x, y, (x < 8) != inverted ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
        PagePdf pdf;
        const int stencil =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 24 /Height 16 /ImageMask true "
                          "/BitsPerComponent 1" +
                              QByteArray(inverted ? " /Decode [1 0]" : ""),
                          PagePdf::samples(mask, PagePdf::Colours::Gray1));
        const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8,
                                       "/Mask " + QByteArray::number(stencil) + " 0 R");
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                    QSizeF(200, 200), "/Rotate 90");
        Case explicitMask;
        explicitMask.pdf = pdf.bytes();
        explicitMask.areas = {turnedArea(kUprightArea, 90)};
        explicitMask.turns = {true};
        explicitMask.transparent = true;
        cases.append({inverted ? "explicit mask, decode inverted" : "explicit mask", explicitMask});
    }
    {
        // A colour key: the top rows are pure green, which is not drawn.
        QImage keyed = picture();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < kSize.width(); ++x)
                keyed.setPixel(x, y, qRgb(0, 255, 0));
        }
        PagePdf pdf;
        const int image = pdf.addImage(keyed, PagePdf::Colours::Rgb8, "/Mask [0 0 255 255 0 0]");
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>");
        Case key;
        key.pdf = pdf.bytes();
        key.areas = {turnedArea(kUprightArea, 0)};
        key.transparent = true;
        cases.append({"colour key", key});
    }
    for (const bool inverted : {false, true}) {
        // A stencil drawn in red: a diagonal band, painted by samples of 0,
        // or of 1 under /Decode [1 0].
        QImage shape(kSize, QImage::Format_RGB32);
        for (int y = 0; y < kSize.height(); ++y) {
            for (int x = 0; x < kSize.width(); ++x)
                shape.setPixel(
                    x, y, (std::abs(x - y) < 5) != inverted ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
        PagePdf pdf;
        const int stencil =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 24 /Height 16 /ImageMask true "
                          "/BitsPerComponent 1" +
                              QByteArray(inverted ? " /Decode [1 0]" : ""),
                          PagePdf::samples(shape, PagePdf::Colours::Gray1));
        pdf.addPage("1 0 0 rg " + upright("/St"),
                    "<< /XObject << /St " + QByteArray::number(stencil) + " 0 R >> >>",
                    QSizeF(200, 200), "/Rotate 90");
        Case red;
        red.pdf = pdf.bytes();
        red.areas = {turnedArea(kUprightArea, 90)};
        red.turns = {true};
        red.transparent = true;
        cases.append({inverted ? "stencil in red, decode inverted" : "stencil in red", red});
    }
    {
        const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
        PagePdf pdf;
        const int icc = pdf.addStream("/N 3", profile);
        const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8, {},
                                       "[/ICCBased " + QByteArray::number(icc) + " 0 R]");
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                    QSizeF(200, 200), "/Rotate 270");
        Case coloured;
        coloured.pdf = pdf.bytes();
        coloured.areas = {turnedArea(kUprightArea, 270)};
        coloured.turns = {true};
        coloured.profile = profile;
        cases.append({"ICC profile", coloured});
    }
    {
        const double angle = 30 * M_PI / 180;
        Case slanted =
            simplePage("q " +
                           matrix(kWidth * std::cos(angle), kWidth * std::sin(angle),
                                  -kHeight * std::sin(angle), kHeight * std::cos(angle), 50, 60) +
                           " /Im1 Do Q",
                       {}, QRectF(), false);
        slanted.unturned = true;
        cases.append({"placed at 30 degrees", slanted});
    }

    {
        PagePdf pdf;
        const int image = pdf.addImage(picture(), PagePdf::Colours::Gray8);
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                    QSizeF(200, 200), "/Rotate 270");
        Case grey;
        grey.pdf = pdf.bytes();
        grey.areas = {turnedArea(kUprightArea, 270)};
        grey.turns = {true};
        cases.append({"grey picture on a turned page", grey});
    }

    {
        // Enough pages for the tool to run over chunks of them, a copy per
        // core, its files renumbered as one copy would number them: every
        // other page turned, and a soft mask on page 5 that takes a number
        // of its own.
        PagePdf pdf;
        const int image = pdf.addImage(picture(), PagePdf::Colours::Rgb8);
        const int mask = pdf.addSoftMask(gradientMask(kSize));
        const int masked = pdf.addImage(picture(), PagePdf::Colours::Rgb8,
                                        "/SMask " + QByteArray::number(mask) + " 0 R");
        Case chunked;
        for (int page = 1; page <= 12; ++page) {
            const int rotate = page % 2 == 0 ? 90 : 0;
            pdf.addPage(upright(),
                        "<< /XObject << /Im1 " + QByteArray::number(page == 5 ? masked : image) +
                            " 0 R >> >>",
                        QSizeF(200, 200), "/Rotate " + QByteArray::number(rotate));
            chunked.areas.append(turnedArea(kUprightArea, rotate));
            chunked.turns.append(rotate != 0);
            chunked.pages.append(page);
        }
        chunked.pdf = pdf.bytes();
        chunked.pictures = 12;
        cases.append({"twelve pages in chunks", chunked});
    }
    {
        // A JPEG with a soft mask, on a turned page: kept as stored it
        // would lose its mask, so it is decoded like any other picture.
        PagePdf pdf;
        const int mask = pdf.addSoftMask(gradientMask(kSize));
        const int image =
            pdf.addStream("/Type /XObject /Subtype /Image /Width 24 /Height 16 /BitsPerComponent 8 "
                          "/ColorSpace /DeviceRGB /Filter /DCTDecode /SMask " +
                              QByteArray::number(mask) + " 0 R",
                          fixtures::jpegOf(picture(), false, 100));
        pdf.addPage(upright(), "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>",
                    QSizeF(200, 200), "/Rotate 180");
        Case jpeg;
        jpeg.pdf = pdf.bytes();
        jpeg.areas = {turnedArea(kUprightArea, 180)};
        jpeg.turns = {true};
        jpeg.transparent = true;
        cases.append({"JPEG with a soft mask", jpeg});
    }

    // JPEG kept as stored ("-j") changes nothing for pictures the PDF does
    // not hold as JPEG.
    for (const auto& [name, sample] : cases) {
        for (const OutputType type : {OutputType::Png, OutputType::Tiff, OutputType::Jpg})
            QTest::addRow("%s, %s", name, qPrintable(OutputTypes::name(type)))
                << sample << int(type) << false;
        QTest::addRow("%s, jpg kept", name) << sample << int(OutputType::Jpg) << true;
    }
}

void AsOnPageTest::matchesThePage()
{
    QFETCH(Case, sample);
    QFETCH(int, type);
    QFETCH(bool, keepJpeg);
    const OutputType outputType = OutputType(type);
    QTemporaryDir dir;
    const QStringList files = extract(sample.pdf, outputType, true, keepJpeg, dir);
    QCOMPARE(files.size(), sample.pictures);
    const QString pdfPath = dir.filePath(QStringLiteral("page.pdf"));
    const bool lossy = outputType == OutputType::Jpg;
    const double tolerance = lossy ? 8 : 3;
    for (int i = 0; i < files.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("out/") + files[i]);
        const QImage saved = loaded(path);
        QVERIFY2(!saved.isNull(), qPrintable(path));
        if (sample.unturned) {
            // Saved as stored, with its resolution along its own axes.
            QVERIFY(meanDifference(overWhite(saved), picture()) <= tolerance);
            continue;
        }
        const QImage page = rendered(pdfPath, sample.pages.value(i, 1), sample.areas[i], dir.path(),
                                     sample.renderer);
        QVERIFY(!page.isNull());
        const double difference = meanDifference(overWhite(saved), page);
        QVERIFY2(
            difference <= tolerance,
            qPrintable(QStringLiteral("%1: mean difference %2").arg(files[i]).arg(difference)));
        // Mirrored, the saved picture no longer matches: the check above
        // tells every wrong turn apart. Turned a quarter, a picture that is
        // not square has the wrong size.
        QVERIFY(meanDifference(overWhite(saved).mirrored(true, false), page) > 2 * tolerance);
        QVERIFY(meanDifference(overWhite(saved).mirrored(false, true), page) > 2 * tolerance);
        if (sample.turns.value(i))
            QCOMPARE_NE(meanDifference(picture(), page), 0.0);
        const bool alpha = saved.pixelColor(0, 0).alpha() < 255 ||
                           saved.pixelColor(saved.width() - 1, saved.height() - 1).alpha() < 255;
        if (sample.transparent && outputType != OutputType::Jpg)
            QVERIFY2(alpha, "the mask is the picture's transparency");
        // Two pixels a point: 144 pixels an inch both ways.
        const FreeImageBitmap bitmap =
            FreeImageBitmap::load(FreeImageBitmap::formatFromFileName(path), path);
        QCOMPARE(std::lround(FreeImage_GetDotsPerMeterX(bitmap.get()) * 0.0254), 144L);
        QCOMPARE(std::lround(FreeImage_GetDotsPerMeterY(bitmap.get()) * 0.0254), 144L);
        if (!sample.profile.isEmpty() && outputType == OutputType::Png) {
            QCOMPARE(pngProfile(fixtures::readFile(path)), sample.profile);
        } else if (!sample.profile.isEmpty()) {
            const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap.get());
            QVERIFY(profile && profile->size > 0);
            QCOMPARE(QByteArray(static_cast<const char*>(profile->data), int(profile->size)),
                     sample.profile);
        }
    }
}

void AsOnPageTest::offKeepsTheStoredPicture()
{
    // The choice off: a mask stays a file of its own and nothing turns.
    const QByteArray pdf = softMaskedOnTurnedPage();
    QTemporaryDir dir;
    const QStringList files = extract(pdf, OutputType::Png, false, false, dir);
    QCOMPARE(files, (QStringList{"pdf-000.png", "pdf-001.png"}));
    const QImage first = loaded(dir.filePath(QStringLiteral("out/pdf-000.png")));
    QCOMPARE(meanDifference(first, picture()), 0.0);
    QCOMPARE(first.pixelColor(0, 0).alpha(), 255);
}

void AsOnPageTest::lockedPdf()
{
    // The list and the walk read the open copy the tool reads: the
    // password reaches no other program, and the pictures still turn.
    const QByteArray pdf = softMaskedOnTurnedPage();
    QTemporaryDir dir;
    const QStringList files =
        extract(pdf, OutputType::Png, true, false, dir, QStringLiteral("secret"));
    QCOMPARE(files, QStringList{"pdf-000.png"});
    const QImage saved = loaded(dir.filePath(QStringLiteral("out/pdf-000.png")));
    QCOMPARE(saved.size(), kSize.transposed());
    QCOMPARE(saved.pixelColor(saved.width() - 1, 0).alpha(), 0);
    const QImage page = rendered(dir.filePath(QStringLiteral("plain.pdf")), 1,
                                 turnedArea(kUprightArea, 90), dir.path());
    QVERIFY(meanDifference(overWhite(saved), page) <= 3);
}

// While the tool writes, nothing is converted before the looks are known;
// then each picture of its own is, turned as its page shows it, and a
// picture with a mask and the mask wait for the pass after the tool.
void AsOnPageTest::behindTheToolOnceTheLooksAreKnown()
{
    QTemporaryDir dir;
    const QStringList names{"pdf-000.ppm", "pdf-001.ppm", "pdf-002.ppm"};
    for (const QString& name : names)
        QVERIFY(fixtures::writeFile(dir.filePath(name), fixtures::ppm(picture())));
    const QList<ImageList::Row> rows = ImageList::parse(
        "page   num  type   width height color comp bpc  enc interp  object ID x-ppi y-ppi "
        "size ratio\n"
        "----------------------------------------------------------------------------------\n"
        "   1     0 image      24    16  rgb     3   8  image  no         5  0   144   144  1K "
        "100%\n"
        "   1     1 image      24    16  rgb     3   8  image  no         6  0   144   144  1K "
        "100%\n"
        "   1     2 smask      24    16  gray    1   8  image  no         6  0   144   144  1K "
        "100%\n");
    QCOMPARE(rows.size(), 3);
    PagePlacementList page;
    page.page = 1;
    page.rotate = 90;
    for (const int object : {5, 6}) {
        ImagePlacement placement;
        placement.objectNumber = object;
        placement.matrix = {kWidth, 0, 0, kHeight, 50, 60};
        placement.width = kSize.width();
        placement.height = kSize.height();
        page.images.append(placement);
    }
    const auto looks = std::make_shared<PageLooks>(PageLooks::assemble(rows, {page}));

    ConversionBehindTool behind(OutputType::Png, dir.path(), {}, ConversionChoices(), 1);
    behind.waitForLooks();
    QSignalSpy finished(&behind, &ConversionBehindTool::finished);
    behind.start();
    behind.offer(ToolFiles::list(dir.path()), names, {}, true);
    QVERIFY(behind.taken().names.isEmpty());

    behind.setLooks(looks);
    behind.offer(ToolFiles::list(dir.path()), names, {}, true);
    QCOMPARE(behind.taken().names, QSet<QString>{"pdf-000.ppm"});
    behind.close();
    QVERIFY(finished.wait(10000));
    const QString converted = dir.filePath(QStringLiteral("pdf-000.png"));
    const QImage saved(converted);
    QCOMPARE(saved.size(), kSize.transposed());
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             picture().transformed(QTransform().rotate(90)));
    QCOMPARE(std::lround(saved.dotsPerMeterX() * 0.0254), 144L);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pdf-000.ppm"))));
    for (const char* waiting : {"pdf-001.ppm", "pdf-002.ppm"})
        QVERIFY(QFile::exists(dir.filePath(QLatin1String(waiting))));
}

void AsOnPageTest::keptJpegTurnedLosslessly_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("perfect");
    QTest::newRow("whole blocks: turned losslessly") << QSize(32, 16) << true;
    QTest::newRow("partial blocks: labelled with its turn") << QSize(30, 17) << false;
}

void AsOnPageTest::keptJpegTurnedLosslessly()
{
    QFETCH(QSize, size);
    QFETCH(bool, perfect);
    const QByteArray jpeg = fixtures::jpegOf(picture(size), false, 95);
    PagePdf pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(size.width()) +
                          " /Height " + QByteArray::number(size.height()) +
                          " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                      jpeg);
    pdf.addPage("q " + matrix(size.width() / 2.0, 0, 0, size.height() / 2.0, 50, 60) + " /Im1 Do Q",
                "<< /XObject << /Im1 " + QByteArray::number(image) + " 0 R >> >>", QSizeF(200, 200),
                "/Rotate 90");
    QTemporaryDir dir;
    const QStringList files = extract(pdf.bytes(), OutputType::Jpg, true, true, dir);
    QCOMPARE(files, QStringList{"pdf-000.jpeg"});
    const QString path = dir.filePath(QStringLiteral("out/pdf-000.jpeg"));
    const QByteArray saved = fixtures::readFile(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage shown = reader.read().convertToFormat(QImage::Format_RGB32);
    const QImage page = rendered(
        dir.filePath(QStringLiteral("page.pdf")), 1,
        turnedArea(QRectF(50, 60, size.width() / 2.0, size.height() / 2.0), 90), dir.path());
    QVERIFY(meanDifference(shown, page) <= 4);
    // The stored coefficients, never decoded: a lossless turn keeps the
    // pixels of the stored JPEG turned, and a label keeps its scan as it is.
    const QImage stored = QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB32);
    const QImage turned = stored.transformed(QTransform().rotate(90));
    if (perfect) {
        QVERIFY(meanDifference(QImage::fromData(saved).convertToFormat(QImage::Format_RGB32),
                               turned) <= 1);
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
    } else {
        QCOMPARE(
            meanDifference(QImage::fromData(saved).convertToFormat(QImage::Format_RGB32), stored),
            0.0);
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationRotate90);
    }
}

QTEST_GUILESS_MAIN(AsOnPageTest)
#include "test_extraction_as_on_page.moc"
