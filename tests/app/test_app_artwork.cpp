#include "about/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "support/AppFixture.h"
#include "uikit/ToolbarIcons.h"

#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QtTest>
#include <cmath>
#include <limits>

// The toolbar images and the application icon as they reach the screen: readable
// on light and dark palettes, and drawn, not blown up, for screens of more
// than one device pixel per pixel. CTest runs this program at device-pixel
// ratios 1, 1.5 and 2 (QT_SCALE_FACTOR); the checks that depend on the
// screen read its ratio from the widgets.
namespace {
const int kGlyphSide = 29;
const QSize kGlyphSize(kGlyphSide, kGlyphSide);
const QSize kAboutIconSize(32, 32);
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const double kMinimumContrast = ToolbarIcons::kGraphicContrast;
const int kToolbarCommands[] = {ids::ID_EXTRACT_IMAGES, ids::ID_PREV_IMAGE, ids::ID_NEXT_IMAGE,
                                ids::ID_APP_ABOUT};
const char* const kGlyphNames[] = {"extract", "previous", "next", "about"};

// A pixel painted over the face, as the toolbar shows it.
QRgb over(QRgb pixel, QRgb face)
{
    const int a = qAlpha(pixel);
    auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(pixel), qRed(face)), mix(qGreen(pixel), qGreen(face)),
                mix(qBlue(pixel), qBlue(face)));
}

bool covered(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qAlpha(image.pixel(x, y)) >= 128;
}

struct EdgeContrast
{
    double lowest = 0;
    int pixels = 0;
};

// The glyph's contrast is taken on its outer edge: the covered pixels (at
// least half opaque) that touch an uncovered one or the image's border,
// each painted over the face and set against the face. Those are the pixels
// that meet the button, so they alone decide whether the shape stands out
// from it; inner colours (the yellow inside the question mark's outline)
// meet only other parts of the glyph. The lowest value counts, not an
// average: a letter or a blade whose edge sinks into the face is lost however
// well the rest shows.
EdgeContrast edgeContrast(const QImage& glyph, QRgb face)
{
    EdgeContrast result;
    result.lowest = std::numeric_limits<double>::infinity();
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            if (!covered(glyph, x, y))
                continue;
            if (covered(glyph, x - 1, y) && covered(glyph, x + 1, y) && covered(glyph, x, y - 1) &&
                covered(glyph, x, y + 1))
                continue;
            result.lowest = std::min(result.lowest,
                                     ToolbarIcons::contrast(over(glyph.pixel(x, y), face), face));
            ++result.pixels;
        }
    }
    return result;
}

QPalette darkPalette()
{
    const QColor face(0x35, 0x35, 0x35);
    QPalette palette(face, face);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text,
                                     QPalette::BrightText, QPalette::HighlightedText})
        palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return palette;
}

// The pixmap's pixels; its device-pixel ratio is checked on its own.
QImage argb(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

// The image of a glyph as drawn in a strip of side-by-side images whose
// light grey is the button face.
QImage stripGlyph(const QString& path, int index, int side)
{
    QImage glyph = QImage(path).copy(index * side, 0, side, side);
    glyph = glyph.convertToFormat(QImage::Format_ARGB32);
    // Qt reads a 2 into the ratio of a file named @2x; only pixels count here.
    glyph.setDevicePixelRatio(1.0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if ((glyph.pixel(x, y) & RGB_MASK) == (qRgb(192, 192, 192) & RGB_MASK))
                glyph.setPixel(x, y, 0);
        }
    }
    return glyph;
}

// Covered pixels in which two images of one size differ, and how many pixels
// are covered in either.
struct Difference
{
    int differing = 0;
    int covered = 0;
};

Difference compareCovered(const QImage& a, const QImage& b)
{
    Difference result;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = covered(a, x, y);
            const bool inB = covered(b, x, y);
            if (!inA && !inB)
                continue;
            ++result.covered;
            if (inA != inB || (a.pixel(x, y) & RGB_MASK) != (b.pixel(x, y) & RGB_MASK))
                ++result.differing;
        }
    }
    return result;
}

// Where the glyph's covered pixels appear unchanged in the painted image;
// QPoint(-1, -1) when nowhere.
QPoint findGlyph(const QImage& painted, const QImage& glyph)
{
    for (int top = 0; top + glyph.height() <= painted.height(); ++top) {
        for (int left = 0; left + glyph.width() <= painted.width(); ++left) {
            bool all = true;
            for (int y = 0; all && y < glyph.height(); ++y) {
                for (int x = 0; all && x < glyph.width(); ++x) {
                    if (covered(glyph, x, y))
                        all = (painted.pixel(left + x, top + y) | ~RGB_MASK) ==
                              (glyph.pixel(x, y) | ~RGB_MASK);
                }
            }
            if (all)
                return QPoint(left, top);
        }
    }
    return QPoint(-1, -1);
}
} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void toolbarGlyphsStandOutFromTheButton_data();
    void toolbarGlyphsStandOutFromTheButton();
    void toolbarGlyphsAreDrawnAtTwiceTheSize_data();
    void toolbarGlyphsAreDrawnAtTwiceTheSize();
    void toolbarPaintsTheArtForTheScreen_data();
    void toolbarPaintsTheArtForTheScreen();
    void aboutIconIsTheArtForTheScreen();
    void applicationIconHasEverySize_data();
    void applicationIconHasEverySize();

private:
    fixtures::AppFixture m_fixture;
    QPalette m_lightPalette;
};

void TestArtwork::initTestCase()
{
    m_lightPalette = QApplication::style()->standardPalette();
}

void TestArtwork::init()
{
    m_fixture.resetSettings();
    QApplication::setPalette(m_lightPalette);
}

void TestArtwork::cleanup()
{
    QApplication::setPalette(m_lightPalette);
}

void TestArtwork::toolbarGlyphsStandOutFromTheButton_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("ratio");
    for (int index = 0; index < 4; ++index) {
        for (bool dark : {false, true}) {
            for (qreal ratio : {1.0, 2.0})
                QTest::addRow("%s, %s, %gx", kGlyphNames[index], dark ? "dark" : "light", ratio)
                    << index << dark << ratio;
        }
    }
}

void TestArtwork::toolbarGlyphsStandOutFromTheButton()
{
    QFETCH(int, index);
    QFETCH(bool, dark);
    QFETCH(qreal, ratio);
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    // The palette changes while the window exists, as when the desktop
    // switches to a dark scheme.
    if (dark)
        QApplication::setPalette(darkPalette());
    const QColor button = (dark ? darkPalette() : m_lightPalette).color(QPalette::Button);
    // The window system hands the change on through the event queue.
    QTRY_COMPARE(frame->toolBar()->palette().color(QPalette::Button), button);
    const QRgb face = button.rgb();

    const QIcon icon = fixtures::AppFixture::toolbarAction(frame, kToolbarCommands[index])->icon();
    const QImage glyph = argb(icon.pixmap(kGlyphSize, ratio));
    const EdgeContrast measured = edgeContrast(glyph, face);
    qInfo("%s on %s: lowest edge contrast %.2f over %d edge pixels of a %dx%d image",
          kGlyphNames[index], qPrintable(QColor(face).name()), measured.lowest, measured.pixels,
          glyph.width(), glyph.height());
    QVERIFY(measured.pixels > 0);
    QVERIFY2(measured.lowest >= kMinimumContrast, qPrintable(QString::number(measured.lowest)));
}

void TestArtwork::toolbarGlyphsAreDrawnAtTwiceTheSize_data()
{
    QTest::addColumn<int>("index");
    for (int index = 0; index < 4; ++index)
        QTest::newRow(kGlyphNames[index]) << index;
}

void TestArtwork::toolbarGlyphsAreDrawnAtTwiceTheSize()
{
    QFETCH(int, index);
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    const QIcon icon =
        fixtures::AppFixture::toolbarAction(app->mainFrame(), kToolbarCommands[index])->icon();

    const QPixmap single = icon.pixmap(kGlyphSize, 1.0);
    const QPixmap twice = icon.pixmap(kGlyphSize, 2.0);
    QCOMPARE(single.size(), kGlyphSize);
    QCOMPARE(twice.size(), kGlyphSize * 2);
    QCOMPARE(twice.devicePixelRatio(), 2.0);
    // On the light palette the glyphs need no outline: what shows is the
    // drawing itself.
    QCOMPARE(argb(single), stripGlyph(":/res/toolbar.bmp", index, kGlyphSide));
    QCOMPARE(argb(twice), stripGlyph(":/res/toolbar@2x.png", index, 2 * kGlyphSide));

    // Against the 1x image with every pixel doubled, the drawing at 2x must
    // differ in a real share of the glyph (its slopes, curves and letters),
    // not in a stray pixel or two.
    const QImage doubled =
        argb(single).scaled(kGlyphSize * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const Difference difference = compareCovered(argb(twice), doubled);
    qInfo("%s: %d of %d covered pixels differ from the doubled 1x image", kGlyphNames[index],
          difference.differing, difference.covered);
    QVERIFY(difference.differing * 20 >= difference.covered);

    // Between the two, Qt scales the 2x drawing down rather than the 1x one up.
    const QPixmap oneAndAHalf = icon.pixmap(kGlyphSize, 1.5);
    QVERIFY2(oneAndAHalf.width() >= qFloor(kGlyphSide * 1.5),
             qPrintable(QString::number(oneAndAHalf.width())));
}

void TestArtwork::toolbarPaintsTheArtForTheScreen_data()
{
    toolbarGlyphsAreDrawnAtTwiceTheSize_data();
}

void TestArtwork::toolbarPaintsTheArtForTheScreen()
{
    QFETCH(int, index);
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    QWidget* button = frame->toolBar()->widgetForAction(
        fixtures::AppFixture::toolbarAction(frame, kToolbarCommands[index]));
    QVERIFY(button);
    const qreal ratio = button->devicePixelRatioF();
    if (ratio != 1.0 && ratio != 2.0)
        QSKIP("Between whole ratios the drawing is scaled smoothly; nothing to match exactly");

    const QImage painted = argb(button->grab());
    QCOMPARE(painted.size(), button->size() * ratio);
    const QImage glyph = ratio == 1.0 ? stripGlyph(":/res/toolbar.bmp", index, kGlyphSide)
                                      : stripGlyph(":/res/toolbar@2x.png", index, 2 * kGlyphSide);
    const QPoint at = findGlyph(painted, glyph);
    QVERIFY2(at != QPoint(-1, -1), "the button does not show the drawing for its screen");
}

void TestArtwork::aboutIconIsTheArtForTheScreen()
{
    CAboutDlg dialog;
    QLabel* iconLabel = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            iconLabel = label;
    }
    QVERIFY(iconLabel);
    const qreal ratio = iconLabel->devicePixelRatioF();
    const int side = qRound(kAboutIconSize.width() * ratio);
    const QPixmap shown = iconLabel->pixmap();
    QCOMPARE(shown.size(), QSize(side, side));
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QCOMPARE(shown.deviceIndependentSize().toSize(), kAboutIconSize);

    const QImage art = QImage(QStringLiteral(":/res/icons/orvane-%1.png").arg(side))
                           .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(art.size(), QSize(side, side));
    QCOMPARE(argb(shown), art);
}

void TestArtwork::applicationIconHasEverySize_data()
{
    QTest::addColumn<int>("size");
    for (int size : kIconSizes)
        QTest::addRow("%d", size) << size;
}

void TestArtwork::applicationIconHasEverySize()
{
    QFETCH(int, size);
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage art = QImage(QStringLiteral(":/res/icons/orvane-%1.png").arg(size))
                           .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(art.size(), QSize(size, size));
    QCOMPARE(argb(icon.pixmap(QSize(size, size), 1.0)), art);
    // A window on a screen of twice the density gets a larger drawing, not
    // this one blown up.
    if (size <= 128) {
        const QPixmap twice = icon.pixmap(QSize(size, size), 2.0);
        QCOMPARE(twice.size(), QSize(2 * size, 2 * size));
    }

    // The page's straight sides sit on whole pixels: across the middle row the
    // first and the last pixel of the page are fully opaque, where a drawing
    // scaled from another size would leave a half-covered column.
    const int row = size / 2;
    int left = 0;
    while (left < size && qAlpha(art.pixel(left, row)) == 0)
        ++left;
    int right = size - 1;
    while (right > left && qAlpha(art.pixel(right, row)) == 0)
        --right;
    QVERIFY(left < right);
    QCOMPARE(qAlpha(art.pixel(left, row)), 255);
    QCOMPARE(qAlpha(art.pixel(right, row)), 255);

    // The larger sizes are drawings of their own, not the next size down
    // blown up.
    if (size == 64) {
        const QImage small = QImage(QStringLiteral(":/res/icons/orvane-32.png"))
                                 .convertToFormat(QImage::Format_ARGB32);
        for (Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation})
            QVERIFY(small.scaled(64, 64, Qt::IgnoreAspectRatio, mode) != art);
    }
}

QTEST_MAIN(TestArtwork)
#include "test_app_artwork.moc"
