/*
 * Turns a loaded picture and its PageLook into the bitmap to be saved. The apply function works in
 * a fixed order: transparency first, while picture and mask still share their stored axes, then
 * the turn, then the labels on whichever bitmap results. A bitmap passed in is used up, and each
 * step hands on a new owner or a failure. Both turned and label can also be called alone, for a
 * caller that puts off the turn.
 */
#include "engine/PageLookPicture.h"

#include "imageio/NetpbmFile.h"

#include <algorithm>
#include <cmath>

namespace {
// The mask's samples as 8-bit grey at the picture's size: a soft mask
// drawn at another resolution is stretched over its picture, as a reader
// draws it.
Expected<FreeImageBitmap> maskAlpha(const QString& path, unsigned width, unsigned height)
{
    Expected<FreeImageBitmap> loaded = Netpbm::load(path, nullptr);
    if (!loaded)
        return loaded.failure();
    // The row loop in apply reads one byte per pixel from this copy, with 255 as white, whatever
    // depth the mask was loaded at.
    FreeImageBitmap grey(FreeImage_ConvertToGreyscale(loaded->get()));
    if (!grey)
        return Failure{QStringLiteral("the mask has no grey copy")};
    if (grey.width() != width || grey.height() != height) {
        // The scaled copy is made before reset lets go of the old one. Bilinear filtering gives
        // even a two-level mask grey edges, which become partial transparency.
        grey.reset(FreeImage_Rescale(grey.get(), int(width), int(height), FILTER_BILINEAR));
        if (!grey)
            return Failure{QStringLiteral("the mask could not be scaled")};
    }
    return grey;
}

BYTE toByte(double value)
{
    // Rounded before it is clamped, since undoing a matte can leave the range: 300.4 becomes 300
    // and then 255, where a bare cast would wrap.
    return BYTE(std::clamp(std::lround(value), 0L, 255L));
}

// Transparency of a colour-key mask: samples within every range are not
// drawn.
bool keyed(const BYTE* bgra, const std::vector<int>& key)
{
    // Picked by FreeImage's channel indices, because the byte order in a pixel depends on the
    // platform, while the key's ranges come in the order red, green, blue.
    const int samples[3] = {bgra[FI_RGBA_RED], bgra[FI_RGBA_GREEN], bgra[FI_RGBA_BLUE]};
    // A grey picture's one component is in all three.
    const int count = std::min(3, int(key.size() / 2));
    // With no full pair the loop below would refuse nothing, and every pixel would count as keyed
    // out.
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        // Both ends belong to the range: with a key of 250 and 255 on a grey picture, samples 250
        // and 255 are hidden and 249 is drawn.
        if (samples[i] < key[size_t(2 * i)] || samples[i] > key[size_t(2 * i + 1)])
            return false;
    }
    return true;
}
} // namespace

Expected<FreeImageBitmap> PageLookPicture::turned(FreeImageBitmap picture, int orientation)
{
    // FreeImage keeps rows bottom up, and turns counter-clockwise for a
    // positive angle as shown.
    const auto rotate = [&picture](double degrees) -> bool {
        // The picture is replaced only once the rotated copy exists, as FreeImage_Rotate leaves
        // its source alone.
        FreeImageBitmap copy(FreeImage_Rotate(picture.get(), degrees));
        if (!copy)
            return false;
        picture = std::move(copy);
        return true;
    };
    bool done = true;
    switch (orientation) {
    case 1:
        break;
    case 2:
        done = FreeImage_FlipHorizontal(picture.get());
        break;
    case 3:
        done = FreeImage_FlipHorizontal(picture.get()) && FreeImage_FlipVertical(picture.get());
        break;
    case 4:
        done = FreeImage_FlipVertical(picture.get());
        break;
    case 5:
        // A clockwise quarter turn takes the stored pixel (x, y), counted from the top left, to
        // (height - 1 - y, x). The mirroring then makes that (y, x), which is the transpose. Case
        // 7 reaches the other diagonal by starting counter-clockwise.
        done = rotate(-90) && FreeImage_FlipHorizontal(picture.get());
        break;
    case 6:
        done = rotate(-90);
        break;
    case 7:
        done = rotate(90) && FreeImage_FlipHorizontal(picture.get());
        break;
    case 8:
        done = rotate(90);
        break;
    default:
        return Failure{QStringLiteral("no such turn: %1").arg(orientation)};
    }
    if (!done)
        return Failure{QStringLiteral("the picture could not be turned")};
    return picture;
}

Expected<FreeImageBitmap> PageLookPicture::apply(FreeImageBitmap picture, const PageLook& look,
                                                 bool keepsTransparency, bool turn)
{
    // Size, colour type and depth are all read before the picture is released below, as the 32-bit
    // copy no longer tells what it was made from.
    const unsigned width = picture.width(), height = picture.height();
    const bool grey = FreeImage_GetColorType(picture.get()) != FIC_RGB &&
                      FreeImage_GetColorType(picture.get()) != FIC_RGBALPHA;
    const bool stencil = bool(look.stencilRgb);
    if (look.masks()) {
        FreeImageBitmap alpha;
        if (!look.maskPath.isEmpty()) {
            Expected<FreeImageBitmap> mask = maskAlpha(look.maskPath, width, height);
            if (!mask)
                return mask.failure();
            alpha = std::move(*mask);
        }
        const unsigned originalDepth = picture.bitsPerPixel();
        FreeImageBitmap rgba(FreeImage_ConvertTo32Bits(picture.get()));
        if (!rgba)
            return Failure{QStringLiteral("no 32-bit copy could be made")};
        // Frees the loaded bitmap before the pixel loop, so that it is not held beside the 32-bit
        // copy; the result is put back into it afterwards.
        picture.reset();
        const double fill[3] = {
            stencil ? (*look.stencilRgb)[0] * 255 : 0,
            stencil ? (*look.stencilRgb)[1] * 255 : 0,
            stencil ? (*look.stencilRgb)[2] * 255 : 0,
        };
        for (unsigned y = 0; y < height; ++y) {
            BYTE* pixel = FreeImage_GetScanLine(rgba.get(), int(y));
            // The mask was scaled to the picture's size and both keep their rows in the same
            // order, so one y serves both.
            const BYTE* maskRow = alpha ? FreeImage_GetScanLine(alpha.get(), int(y)) : nullptr;
            for (unsigned x = 0; x < width; ++x, pixel += 4) {
                // One source decides the opacity: a stencil's own samples go before a mask file,
                // and a mask file before the colour key. Whichever it is, the value is a whole
                // number from 0 to 255.
                double a = 255;
                if (stencil) {
                    // The tool writes a stencil's samples as stored,
                    // whatever its /Decode: 0, white in its file, paints.
                    a = (pixel[FI_RGBA_RED] >= 128) != look.inverted ? 255 : 0;
                    // The stencil's sample sat in these channels, so its colour may overwrite them
                    // only after the opacity has been taken.
                    pixel[FI_RGBA_RED] = toByte(fill[0]);
                    pixel[FI_RGBA_GREEN] = toByte(fill[1]);
                    pixel[FI_RGBA_BLUE] = toByte(fill[2]);
                } else if (maskRow) {
                    // An explicit mask's samples are written as stored
                    // too: 0, white, paints, as a soft mask's white is
                    // opaque.
                    a = look.inverted ? 255 - maskRow[x] : maskRow[x];
                } else if (keyed(pixel, look.colourKey)) {
                    a = 0;
                }
                // Undoes the premultiplying: with a matte of 0 and an opacity of 51, a stored 40
                // becomes 40 * 255 / 51 = 200. Fully transparent pixels are left out, as they
                // would divide by zero.
                if (!look.matte.empty() && a > 0) {
                    const int channels[3] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
                    for (int c = 0; c < 3; ++c) {
                        // The last entry serves the channels past the end, so a grey matte's
                        // single value is used for all three.
                        const double m =
                            look.matte[size_t(std::min<size_t>(size_t(c), look.matte.size() - 1))] *
                            255;
                        pixel[channels[c]] = toByte(m + (pixel[channels[c]] - m) * 255.0 / a);
                    }
                }
                if (keepsTransparency) {
                    pixel[FI_RGBA_ALPHA] = BYTE(a);
                } else {
                    // At an opacity of 51 a sample of 200 becomes (200 * 51 + 255 * 204) / 255 =
                    // 244, and at 0 it becomes plain white.
                    for (const int c : {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE})
                        pixel[c] = toByte((pixel[c] * a + 255.0 * (255.0 - a)) / 255.0);
                    pixel[FI_RGBA_ALPHA] = 255;
                }
            }
        }
        if (keepsTransparency) {
            picture = std::move(rgba);
        } else {
            // A stencil gets 24 bits even though it was loaded at a low depth, since its fill may
            // be any colour.
            picture.reset(grey && originalDepth <= 8 && !stencil
                              ? FreeImage_ConvertToGreyscale(rgba.get())
                              : FreeImage_ConvertTo24Bits(rgba.get()));
            if (!picture)
                return Failure{QStringLiteral("no copy over white could be made")};
        }
    }
    // With `turn` false, orientation 1 passes the bitmap through unchanged, while the label below
    // still gives the resolution of the turned axes.
    Expected<FreeImageBitmap> upright = turned(std::move(picture), turn ? look.orientation : 1);
    if (!upright)
        return upright.failure();
    if (const Expected<void> labelled = label(upright->get(), look); !labelled)
        return labelled.failure();
    return upright;
}

Expected<void> PageLookPicture::label(FIBITMAP* bitmap, const PageLook& look)
{
    // Set as a pair or not at all. For orientation 6 at 300 by 150 ppi as stored, the width gets
    // the 150, as 5906 dots per metre, and the height the 300, as 11811.
    if (look.dotsPerMeterX() && look.dotsPerMeterY()) {
        FreeImage_SetDotsPerMeterX(bitmap, look.dotsPerMeterX());
        FreeImage_SetDotsPerMeterY(bitmap, look.dotsPerMeterY());
    }
    // A profile that does not fit is passed over without a failure, and the picture goes on
    // without it.
    if (!look.iccProfile.isEmpty() &&
        profileFits(look.iccProfile.constData(), size_t(look.iccProfile.size()), bitmap)) {
        // FreeImage takes a pointer to non-const data, and calling data() on this copy detaches
        // it, so the look's own profile is not touched.
        QByteArray profile = look.iccProfile;
        if (!FreeImage_CreateICCProfile(bitmap, profile.data(), long(profile.size())))
            return Failure{QStringLiteral("the colour profile could not be attached")};
    }
    return {};
}

bool PageLookPicture::profileFits(const char* profile, size_t size, FIBITMAP* bitmap)
{
    // The data colour space's signature, at bytes 16 to 19 of the header.
    if (!profile || size < 20)
        return false;
    const QByteArray space(profile + 16, 4);
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    // An 8-bit bitmap with a colour palette, or with white at 0, is refused: its bytes are not the
    // grey values the profile describes.
    if (space == "GRAY")
        return bpp == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK;
    // The signature is four bytes long, so the space after RGB is part of it.
    return space == "RGB " && (bpp == 24 || bpp == 32);
}
