/*
 * Makes the pictures for the PNG benchmark in three sets: photo-like, flat art and scanned pages.
 * make() draws each picture, writes it as a Netpbm file, and reads it back through Netpbm::load(),
 * so the sets hold bitmaps as the program's own reader delivers them. The drawing varies by a seed
 * given for each picture. The folder must exist already, and the text needs a QGuiApplication for
 * its fonts.
 */
#include "PngSets.h"

#include "imageio/NetpbmFile.h"
#include "support/Pictures.h"
#include "support/Xorshift.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

namespace pngsets {

using fixtures::Xorshift32;

namespace {
QSize scaled(int width, int height, double scale)
{
    // The casts drop the fraction: 2480 x 3508 at a scale of 0.125 becomes 310 x 438.
    return QSize(int(width * scale), int(height * scale));
}

// Samples scaled from 8 to 16 bits with sub-step grain, as a 16-bit scan of
// the same picture would have them; raw P6 with a maxval of 65535.
QByteArray deepPpm(const QImage& image, uint32_t seed)
{
    Xorshift32 random(seed, 0x9e3779b9u);
    QByteArray bytes =
        QStringLiteral("P6\n%1 %2\n65535\n").arg(image.width()).arg(image.height()).toLatin1();
    for (int y = 0; y < image.height(); ++y) {
        // Reading the line as QRgb needs an image of 32 bits a pixel.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            for (const int sample : {qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) {
                // 257 spreads 0 to 255 over the whole 16-bit range, as 255 * 257 = 65535. The
                // grain of 0 to 63 stays below one such step, so 128 gives 32896 to 32959, and
                // min() keeps the brightest samples from running over.
                const int value = std::min(65535, sample * 257 + int(random.next() % 64));
                // Netpbm stores the high byte first when the maxval is above 255.
                bytes.append(char(value >> 8));
                bytes.append(char(value & 0xff));
            }
        }
    }
    return bytes;
}

QImage flatArt(QSize size, uint32_t seed)
{
    Xorshift32 random(seed, 0x51ed27u);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QColor palette[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e),
                              QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28), Qt::black};
    const int w = size.width(), h = size.height();
    for (int i = 0; i < 40; ++i) {
        const QColor colour = palette[random.below(5)];
        painter.setPen(QPen(colour.darker(130), 1 + random.below(4)));
        // Every third shape, from the first on, is an outline without a fill: i = 0, 3, 6.
        painter.setBrush(i % 3 ? QBrush(colour) : QBrush(Qt::NoBrush));
        const QRect box(random.below(w), random.below(h), 10 + random.below(w / 4),
                        10 + random.below(h / 4));
        if (i % 2)
            painter.drawRect(box);
        else
            painter.drawEllipse(box);
    }
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Sans"), 14));
    // y is the baseline of the text. A height of 1200 gives ten lines, at 30, 150 and so on to
    // 1110.
    for (int y = 30; y < h; y += 120)
        painter.drawText(20, y, QStringLiteral("Quarterly figures %1, region %2").arg(y).arg(seed));
    return image;
}

// Draws lines of random words, cuts the page to one bit a pixel and then scatters one speck for
// every 2000 pixels, which makes 4349 on a page of 2480 x 3508. The value of a speck is random as
// well, so it can be either colour and may leave its pixel as it was.
QImage scannedPage(QSize size, uint32_t seed)
{
    Xorshift32 random(seed, 0x2545f491u);
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("Serif"), 11));
    const QString words[] = {"the",      "conversion", "of",    "scanned", "pages", "into",
                             "pictures", "keeps",      "every", "line",    "and",   "margin"};
    // The baselines keep 60 pixels clear at the top and bottom: a height of 3508 gives 95 lines,
    // the last at 3444.
    for (int y = 60; y < size.height() - 60; y += 36) {
        QString line;
        while (line.size() < 90)
            line += words[random.below(12)] + QLatin1Char(' ');
        painter.drawText(80, y, line);
    }
    painter.end();
    // ThresholdDither makes each pixel plain black or white by its brightness, so the smoothed
    // edges of the letters leave no dot pattern.
    QImage bilevel = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Dust and toner specks, as a scanner leaves them.
    for (int i = 0; i < size.width() * size.height() / 2000; ++i)
        bilevel.setPixel(int(random.below(size.width())), int(random.below(size.height())),
                         random.below(2));
    return bilevel;
}

// Reads a tool file just written, as the conversion pass reads it.
bool addWritten(Set& set, const QString& path)
{
    // A failed load leaves the set as it was.
    Expected<FreeImageBitmap> bitmap = Netpbm::load(path);
    if (!bitmap)
        return false;
    set.bitmaps.push_back(std::move(*bitmap));
    return true;
}

bool add(Set& set, const QString& path, const QByteArray& bytes)
{
    // QSaveFile puts the file in place only at commit(), so the reading has to come after it. A
    // short write ends the chain before that, and the path is left untouched.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit() &&
           addWritten(set, path);
}

bool addImage(Set& set, const QString& path, const QImage& image, const char* format)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, format) && file.commit() &&
           addWritten(set, path);
}
} // namespace

std::vector<Set> make(const QString& folder, double scale)
{
    const QDir dir(folder);
    Set photo{QStringLiteral("photo-like"), {}};
    Set flat{QStringLiteral("flat art"), {}};
    Set scanned{QStringLiteral("scanned bilevel"), {}};
    const QSize photoSize = scaled(1600, 1200, scale);
    const QImage first = fixtures::picture(fixtures::Variant::Photo, photoSize, 1);
    const QImage second = fixtures::picture(fixtures::Variant::Photo, photoSize, 2);
    const QImage third = fixtures::picture(fixtures::Variant::Photo, photoSize, 3);
    // The first failure ends the chain, and ok carries it on, so the later pictures are not even
    // drawn.
    bool ok = addImage(photo, dir.filePath("photo-1.ppm"), first, "PPM") &&
              addImage(photo, dir.filePath("photo-2.pgm"),
                       second.convertToFormat(QImage::Format_Grayscale8), "PGM") &&
              add(photo, dir.filePath("photo-3.ppm"), deepPpm(third, 3));
    const QSize flatSize = scaled(1600, 1200, scale);
    ok = ok && addImage(flat, dir.filePath("flat-1.ppm"), flatArt(flatSize, 1), "PPM") &&
         addImage(flat, dir.filePath("flat-2.pgm"),
                  flatArt(flatSize, 2).convertToFormat(QImage::Format_Grayscale8), "PGM");
    const QSize pageSize = scaled(2480, 3508, scale);
    ok = ok && addImage(scanned, dir.filePath("page-1.pbm"), scannedPage(pageSize, 1), "PBM") &&
         addImage(scanned, dir.filePath("page-2.pbm"), scannedPage(pageSize, 2), "PBM");
    if (!ok)
        return {};
    // The sets are moved in one by one, as an initializer list would have to copy them with their
    // bitmaps.
    std::vector<Set> sets;
    sets.push_back(std::move(photo));
    sets.push_back(std::move(flat));
    sets.push_back(std::move(scanned));
    return sets;
}

} // namespace pngsets
