#pragma once

#include <QImage>
#include <QSize>

class FreeImageBitmap;
class QPainter;

// A FreeImage bitmap made ready to draw with the colours a device-independent
// bitmap copy would show: palettes and grey looked up, 16-, 24- and 32-bit
// pixels taken as they are (alpha ignored), and FreeImage's non-standard
// types brought to 8 bits per channel first.
//
// The rows stay in FreeImage's bottom-up order and are turned upright only
// by the draw, which the painter clips to what is exposed: flipping a large
// picture in memory would cost a good part of decoding it again.
class DisplayImage
{
public:
    DisplayImage() = default;

    // Takes the bitmap over. Where Qt has a matching format the pixels are
    // shared with the bitmap instead of copied, and the bitmap is unloaded
    // when the last copy of the image goes. Null when there is nothing to
    // draw or the conversion fails.
    static DisplayImage fromBitmap(FreeImageBitmap bitmap);

    bool isNull() const { return m_bottomUp.isNull(); }
    // In image pixels.
    QSize size() const { return m_bottomUp.size(); }
    qreal devicePixelRatio() const { return m_bottomUp.devicePixelRatio(); }
    // Changes no pixels while this is the only copy.
    void setDevicePixelRatio(qreal ratio) { m_bottomUp.setDevicePixelRatio(ratio); }

    // Identifies the pixels: copies share it, a scaled copy has its own.
    qint64 cacheKey() const { return m_bottomUp.cacheKey(); }
    qint64 bytes() const { return m_bottomUp.sizeInBytes(); }
    // A copy at `size` pixels, smoothly filtered (each pixel the weighted
    // mean of those it covers when scaled down), with the same device
    // pixel ratio. Null when the copy cannot be made.
    //
    // A 24- or 32-bit picture scaled down by two or more is first averaged
    // in whole blocks (boxReduced), which gives the same means as Qt's
    // smooth scaling at a fraction of its time on a large picture, and Qt
    // scales only what is left.
    DisplayImage scaled(QSize size) const;
    // Each block of `across` x `down` pixels (the last ones in a row or
    // column partial) averaged into one 32-bit pixel, rounded; null for
    // another format or when the copy cannot be made.
    static QImage boxReduced(const QImage& source, int across, int down);
    // The pixels upright, in a format of their own (one that needs no
    // colour table where the source had none).
    QImage toImage() const;

    // Draws the image upright with its top-left corner at the painter's
    // origin, as QPainter::drawImage would draw it there.
    void draw(QPainter& painter) const;

private:
    explicit DisplayImage(QImage bottomUp) : m_bottomUp(std::move(bottomUp)) {}

    static FreeImageBitmap toStandardType(FreeImageBitmap bitmap);
    static QImage fromFloatBitmap(const FreeImageBitmap& bitmap);
    static QImage wrap(FreeImageBitmap bitmap, QImage::Format format);
    static QImage bottomUpFromBitmap(FreeImageBitmap bitmap);

    QImage m_bottomUp;
};
