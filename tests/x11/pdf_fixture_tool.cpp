// Writes a PDF for the keyboard round under Xvfb: page 1 holds a small
// image and one larger than the main window, so that the second one scrolls.
//   pdf_fixture_tool OUTPUT.pdf
#include "support/PdfFixture.h"
#include "support/Pictures.h"

#include <QImage>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    QImage small(120, 90, QImage::Format_RGB32);
    small.fill(qRgb(200, 30, 40));
    // The card, repeated: each of its pixels is distinct only up to 512.
    const QImage card = fixtures::picture(fixtures::Variant::Card, QSize(512, 512), 0);
    QImage large(1600, 1300, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, card.pixel(x % 512, y % 512));
    }
    fixtures::PdfFixture pdf(1);
    pdf.addImage(1, small, fixtures::PdfFixture::ColorSpace::Rgb8);
    pdf.addImage(1, large, fixtures::PdfFixture::ColorSpace::Rgb8,
                 fixtures::PdfFixture::Encoding::Flate);
    return pdf.writeTo(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
