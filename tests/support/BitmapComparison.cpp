/*
 * Compares two FreeImage bitmaps from the coarsest property to the finest and words the first
 * mismatch. The order matters: type, depth, size, palette size and pitch are known to be equal
 * before the loops use one bitmap's counts to index both.
 */
#include "support/BitmapComparison.h"

#include <cstring>

namespace fixtures {

QString bitmapDifference(FIBITMAP* actual, FIBITMAP* expected)
{
    // Two missing bitmaps also count as a difference, so a test cannot pass because both loads
    // failed.
    if (!actual || !expected)
        return QStringLiteral("a bitmap is missing");
    // Widening to qint64 lets one helper take enums, unsigned sizes and palette counts alike.
    const auto differs = [&](const char* what, qint64 a, qint64 e) {
        return QStringLiteral("%1: %2, expected %3").arg(QLatin1String(what)).arg(a).arg(e);
    };
    if (FreeImage_GetImageType(actual) != FreeImage_GetImageType(expected))
        return differs("type", FreeImage_GetImageType(actual), FreeImage_GetImageType(expected));
    if (FreeImage_GetBPP(actual) != FreeImage_GetBPP(expected))
        return differs("depth", FreeImage_GetBPP(actual), FreeImage_GetBPP(expected));
    if (FreeImage_GetWidth(actual) != FreeImage_GetWidth(expected))
        return differs("width", FreeImage_GetWidth(actual), FreeImage_GetWidth(expected));
    if (FreeImage_GetHeight(actual) != FreeImage_GetHeight(expected))
        return differs("height", FreeImage_GetHeight(actual), FreeImage_GetHeight(expected));
    if (FreeImage_GetColorType(actual) != FreeImage_GetColorType(expected))
        return differs("colour type", FreeImage_GetColorType(actual),
                       FreeImage_GetColorType(expected));
    if (FreeImage_GetRedMask(actual) != FreeImage_GetRedMask(expected) ||
        FreeImage_GetGreenMask(actual) != FreeImage_GetGreenMask(expected) ||
        FreeImage_GetBlueMask(actual) != FreeImage_GetBlueMask(expected))
        return QStringLiteral("colour masks");
    // The whole header is compared as bytes, so fields not checked above, such as the resolution,
    // count as well.
    if (std::memcmp(FreeImage_GetInfoHeader(actual), FreeImage_GetInfoHeader(expected),
                    sizeof(BITMAPINFOHEADER)) != 0)
        return QStringLiteral("bitmap info header");
    if (FreeImage_IsTransparent(actual) != FreeImage_IsTransparent(expected) ||
        FreeImage_GetTransparencyCount(actual) != FreeImage_GetTransparencyCount(expected))
        return QStringLiteral("transparency");

    // Zero for bitmaps without a palette, in which case the loop below does not run.
    const unsigned colours = FreeImage_GetColorsUsed(expected);
    if (FreeImage_GetColorsUsed(actual) != colours)
        return differs("palette size", FreeImage_GetColorsUsed(actual), colours);
    const RGBQUAD* actualPalette = FreeImage_GetPalette(actual);
    const RGBQUAD* expectedPalette = FreeImage_GetPalette(expected);
    // After this both pointers are null or neither is, so testing the expected one is enough in
    // the loop.
    if ((actualPalette == nullptr) != (expectedPalette == nullptr))
        return QStringLiteral("palette present in one only");
    for (unsigned i = 0; i < colours && expectedPalette; ++i) {
        // All four bytes of the entry are compared, the reserved one included.
        if (std::memcmp(&actualPalette[i], &expectedPalette[i], sizeof(RGBQUAD)) != 0)
            return QStringLiteral("palette entry %1").arg(i);
    }

    // The pitch is the row length rounded up to four bytes: 37 pixels of 24 bits take 111 bytes
    // and have a pitch of 112, so one padding byte per row is compared.
    const unsigned pitch = FreeImage_GetPitch(expected);
    if (FreeImage_GetPitch(actual) != pitch)
        return differs("pitch", FreeImage_GetPitch(actual), pitch);
    const unsigned height = FreeImage_GetHeight(expected);
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* a = FreeImage_GetScanLine(actual, int(y));
        const BYTE* e = FreeImage_GetScanLine(expected, int(y));
        for (unsigned i = 0; i < pitch; ++i) {
            if (a[i] != e[i]) {
                return QStringLiteral("scan line %1, byte %2: %3, expected %4")
                    .arg(y)
                    .arg(i)
                    .arg(a[i])
                    .arg(e[i]);
            }
        }
    }
    return {};
}

} // namespace fixtures
