/*
 * Turns a FreeImage bitmap into a QImage that can be painted, sharing the pixel memory where Qt
 * has a matching format and converting where it has not. FreeImage stores the bottom row first,
 * and the image is kept that way in m_bottomUp: draw() flips it through the painter's transform,
 * scaled() hands on another bottom-up image, and only toImage() makes an upright copy. Ownership
 * of the bitmap passes along the chain from fromBitmap() to wrap(), which gives it to the QImage.
 */
#include "imageio/DisplayImage.h"

#include "imageio/FreeImageBitmap.h"

#include <QList>
#include <QPainter>
#include <QRgb>
#include <algorithm>
#include <vector>

// FreeImage's 24- and 32-bit pixels are B, G, R(, A) in memory, which is
// what Qt's BGR888 and RGB32 formats read on a little-endian machine.
#if FREEIMAGE_COLORORDER != FREEIMAGE_COLORORDER_BGR || Q_BYTE_ORDER != Q_LITTLE_ENDIAN
#error "DisplayImage expects FreeImage's BGR order on a little-endian machine"
#endif

namespace {
constexpr int kChannelMax = 255;

int channelFromFloat(float value)
{
    // NaN fails both comparisons and ends up black.
    if (!(value > 0.0f))
        return 0;
    // Catching 1 and above here, infinity included, keeps the cast below within the range of int.
    if (value >= 1.0f)
        return kChannelMax;
    // Adding a half rounds to the nearest level: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<int>(value * kChannelMax + 0.5f);
}

QList<QRgb> paletteOf(FIBITMAP* dib)
{
    const RGBQUAD* palette = FreeImage_GetPalette(dib);
    const unsigned count = FreeImage_GetColorsUsed(dib);
    QList<QRgb> table;
    table.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        table.append(qRgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue));
    return table;
}

// Tells 5-6-5 from 5-5-5 pixels, which share the same depth of 16 bits.
bool hasMasks(FIBITMAP* dib, unsigned red, unsigned green, unsigned blue)
{
    return FreeImage_GetRedMask(dib) == red && FreeImage_GetGreenMask(dib) == green &&
           FreeImage_GetBlueMask(dib) == blue;
}

// A 32-bit DIB copy ignores the fourth byte; Qt's RGB32 wants it at 0xff.
void makeOpaque(FIBITMAP* dib)
{
    const unsigned width = FreeImage_GetWidth(dib);
    for (unsigned y = 0; y < FreeImage_GetHeight(dib); ++y) {
        // Changes the bitmap in place. The top byte of the little-endian word is the fourth byte
        // in memory, so the colours stay as they are.
        auto* pixels = reinterpret_cast<quint32*>(FreeImage_GetScanLine(dib, y));
        for (unsigned x = 0; x < width; ++x)
            pixels[x] |= 0xff000000u;
    }
}
} // namespace

// Takes the bitmap over, so a converted source is freed on return. A failed conversion gives an
// empty FreeImageBitmap, which the caller has to check for. Float types are handled before this is
// called.
FreeImageBitmap DisplayImage::toStandardType(FreeImageBitmap bitmap)
{
    switch (FreeImage_GetImageType(bitmap.get())) {
    case FIT_BITMAP:
        return bitmap;
    case FIT_UINT16:
        // The high byte of each sample, as for 16-bit colour channels;
        // the standard-type conversion would stretch the contrast.
        return FreeImageBitmap(FreeImage_ConvertTo8Bits(bitmap.get()));
    case FIT_RGB16:
    case FIT_RGBA16:
        return FreeImageBitmap(FreeImage_ConvertTo32Bits(bitmap.get()));
    default:
        // Signed, 32-bit, double and complex samples have no natural range:
        // FreeImage scales them linearly into 0..255.
        return FreeImageBitmap(FreeImage_ConvertToStandardType(bitmap.get(), TRUE));
    }
}

// Float samples are taken as 0 = black and 1 = full intensity, clamped.
QImage DisplayImage::fromFloatBitmap(const FreeImageBitmap& bitmap)
{
    FIBITMAP* dib = bitmap.get();
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    // The number of floats to step over for each pixel. Every type but the first two counts as
    // four, so only the three float types may be passed in; the fourth sample, alpha, is not used.
    const unsigned channels = type == FIT_FLOAT ? 1 : type == FIT_RGBF ? 3 : 4;
    const int width = static_cast<int>(bitmap.width());
    const int height = static_cast<int>(bitmap.height());
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Row y goes to row y, which keeps the result bottom-up like the wrapped bitmaps.
    for (int y = 0; y < height; ++y) {
        const auto* samples =
            reinterpret_cast<const float*>(FreeImage_GetScanLine(dib, static_cast<unsigned>(y)));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, samples += channels) {
            if (channels == 1) {
                const int grey = channelFromFloat(samples[0]);
                out[x] = qRgb(grey, grey, grey);
            } else {
                // Float pixels are stored red first, unlike the B, G, R order of the 8-bit
                // channels.
                out[x] = qRgb(channelFromFloat(samples[0]), channelFromFloat(samples[1]),
                              channelFromFloat(samples[2]));
            }
        }
    }
    return image;
}

QImage DisplayImage::wrap(FreeImageBitmap bitmap, QImage::Format format)
{
    FIBITMAP* dib = bitmap.get();
    const int width = static_cast<int>(FreeImage_GetWidth(dib));
    const int height = static_cast<int>(FreeImage_GetHeight(dib));
    const qsizetype pitch = FreeImage_GetPitch(dib);
    // No pixels are copied: the QImage reads FreeImage's rows at their own pitch, and the cleanup
    // function unloads the bitmap when the last image sharing the data goes.
    QImage image(
        FreeImage_GetBits(dib), width, height, pitch, format,
        [](void* owned) { FreeImage_Unload(static_cast<FIBITMAP*>(owned)); }, dib);
    if (image.isNull())
        return {}; // the bitmap still belongs to `bitmap`
    // From here the QImage owns the bitmap; without the release it would be unloaded twice.
    bitmap.release();
    return image;
}

DisplayImage DisplayImage::fromBitmap(FreeImageBitmap bitmap)
{
    return DisplayImage(bottomUpFromBitmap(std::move(bitmap)));
}

void DisplayImage::draw(QPainter& painter) const
{
    if (isNull())
        return;
    // A mirror in a painter's transform is drawn pixel for pixel, like a
    // plain translation, and only over the painter's clip.
    painter.save();
    // Memory row y ends up at height - y. With 100 rows, row 0 covers 99 to 100 at the bottom and
    // row 99 covers 0 to 1 at the top. The height is divided by the pixel ratio because the
    // painter draws in logical units: 200 rows at ratio 2 span 100.
    painter.translate(0, m_bottomUp.height() / m_bottomUp.devicePixelRatio());
    painter.scale(1, -1);
    painter.drawImage(QPointF(0, 0), m_bottomUp);
    painter.restore();
}

// Averages blocks of across x down pixels into one pixel each. Other formats and block sides below
// 1 give a null image. The caller must bound the block size, since the sums are 32-bit.
QImage DisplayImage::boxReduced(const QImage& source, int across, int down)
{
    const QImage::Format format = source.format();
    if ((format != QImage::Format_BGR888 && format != QImage::Format_RGB32) || across < 1 ||
        down < 1)
        return {};
    const int width = source.width();
    const int height = source.height();
    // Rounds up so that leftover pixels get a block of their own: a width of 10 in blocks of 4
    // gives 3 blocks, of 4, 4 and 2 pixels.
    const int outWidth = (width + across - 1) / across;
    const int outHeight = (height + down - 1) / down;
    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const bool packed = format == QImage::Format_BGR888;
    // Red, green and blue totals for each pixel of one output row, cleared before the next row.
    std::vector<quint32> sums(std::size_t(outWidth) * 3);
    for (int oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int top = oy * down;
        const int bottom = std::min(height, top + down);
        for (int y = top; y < bottom; ++y) {
            const uchar* row = source.constScanLine(y);
            quint32* sum = sums.data();
            for (int ox = 0; ox < outWidth; ++ox, sum += 3) {
                const int end = std::min(width, (ox + 1) * across);
                for (int x = ox * across; x < end; ++x) {
                    if (packed) {
                        // B, G, R in memory.
                        const uchar* pixel = row + 3 * std::size_t(x);
                        sum[0] += pixel[2];
                        sum[1] += pixel[1];
                        sum[2] += pixel[0];
                    } else {
                        const QRgb pixel = reinterpret_cast<const QRgb*>(row)[x];
                        sum[0] += quint32(qRed(pixel));
                        sum[1] += quint32(qGreen(pixel));
                        sum[2] += quint32(qBlue(pixel));
                    }
                }
            }
        }
        auto* target = reinterpret_cast<QRgb*>(out.scanLine(oy));
        const quint32 rows = quint32(bottom - top);
        const quint32* sum = sums.data();
        for (int ox = 0; ox < outWidth; ++ox, sum += 3) {
            // Counts the pixels really summed, so a narrower block at the right or bottom edge is
            // not darkened.
            const quint32 count = rows * quint32(std::min(width, (ox + 1) * across) - ox * across);
            // Half the count is added to round to nearest: a total of 7 over 4 pixels gives (7 +
            // 2) / 4 = 2.
            const auto mean = [count](quint32 total) { return int((total + count / 2) / count); };
            target[ox] = qRgb(mean(sum[0]), mean(sum[1]), mean(sum[2]));
        }
    }
    return out;
}

DisplayImage DisplayImage::scaled(QSize size) const
{
    if (isNull() || size.isEmpty())
        return {};
    // Blocks of at most 256 x 256 keep every sum within 32 bits.
    constexpr int kMaxBlock = 256;
    // Shrinks in two steps, whole blocks first and a smooth scale for the rest. From 1000 to 300
    // wide, across is 3, the reduced image is 334 wide, and the smooth scale takes it to 300.
    // Enlarging gives 0, raised to 1, which skips the block step.
    const int across = std::clamp(m_bottomUp.width() / size.width(), 1, kMaxBlock);
    const int down = std::clamp(m_bottomUp.height() / size.height(), 1, kMaxBlock);
    QImage source = m_bottomUp;
    if (across > 1 || down > 1) {
        QImage reduced = boxReduced(m_bottomUp, across, down);
        // A format boxReduced() does not take leaves the full image as the source for the smooth
        // scale.
        if (!reduced.isNull())
            source = std::move(reduced);
    }
    // Rows scale independently of their order, so the copy stays bottom-up.
    QImage copy = source.size() == size
                      ? source
                      : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The reduced image starts with a ratio of 1, so the original's is put back for draw().
    copy.setDevicePixelRatio(m_bottomUp.devicePixelRatio());
    return DisplayImage(std::move(copy));
}

QImage DisplayImage::toImage() const
{
    if (isNull())
        return {};
    // The flip puts the top row first, and the ratio of 1 makes the copy's logical size its pixel
    // size.
    QImage upright = m_bottomUp.mirrored(false, true);
    upright.setDevicePixelRatio(1);
    return upright;
}

QImage DisplayImage::bottomUpFromBitmap(FreeImageBitmap bitmap)
{
    if (!bitmap || bitmap.width() == 0 || bitmap.height() == 0)
        return {};
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
    if (type == FIT_FLOAT || type == FIT_RGBF || type == FIT_RGBAF)
        return fromFloatBitmap(bitmap);
    // Leaves only FIT_BITMAP, so the depth alone decides the case below.
    bitmap = toStandardType(std::move(bitmap));
    if (!bitmap)
        return {};

    switch (bitmap.bitsPerPixel()) {
    case 1: {
        // The palette is read before wrap(), because the move leaves `bitmap` empty.
        const QList<QRgb> palette = paletteOf(bitmap.get());
        QImage image = wrap(std::move(bitmap), QImage::Format_Mono);
        image.setColorTable(palette);
        return image;
    }
    case 4:
        // QImage has no 4-bit format, so the pixels are widened to 8 bits and go on through the
        // next case.
        bitmap = FreeImageBitmap(FreeImage_ConvertTo8Bits(bitmap.get()));
        if (!bitmap)
            return {};
        [[fallthrough]];
    case 8: {
        QList<QRgb> palette = paletteOf(bitmap.get());
        // Pixel values past a short palette draw black, as in a DIB copy.
        palette.resize(256, qRgb(0, 0, 0));
        QImage image = wrap(std::move(bitmap), QImage::Format_Indexed8);
        image.setColorTable(palette);
        return image;
    }
    case 16:
        // Both layouts can be wrapped as they are; any other set of masks goes to the 32-bit
        // conversion at the end.
        if (hasMasks(bitmap.get(), FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK))
            return wrap(std::move(bitmap), QImage::Format_RGB16);
        if (hasMasks(bitmap.get(), FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK))
            return wrap(std::move(bitmap), QImage::Format_RGB555);
        break;
    case 24:
        return wrap(std::move(bitmap), QImage::Format_BGR888);
    case 32:
        // Has to come before wrap(), while `bitmap` still holds the pixels.
        makeOpaque(bitmap.get());
        return wrap(std::move(bitmap), QImage::Format_RGB32);
    default:
        break;
    }
    // Reached by 16-bit pixels with other masks and by depths without a case above. The copy
    // belongs to `converted`, and the source is freed on return.
    FreeImageBitmap converted(FreeImage_ConvertTo32Bits(bitmap.get()));
    if (!converted)
        return {};
    makeOpaque(converted.get());
    return wrap(std::move(converted), QImage::Format_RGB32);
}
