/*
 * Asks FreeImage for a bitmap without pixels and copies its size, type and depth into an
 * ImageHeader. The caller names the rule, which is the refusal for each failure here.
 */
#pragma once

#include "imageio/FreeImageBitmap.h"
#include "imageio/HeaderLimits.h"
#include "imageio/ImageFile.h"
#include "imageio/ImageHeader.h"

// JPEG and PNG: what FreeImage's reader makes of the header alone.
inline Expected<ImageHeader> headerFromFreeImage(const ImageFile& file, FREE_IMAGE_FORMAT format,
                                                 const char* refusedRule)
{
    const Expected<FreeImageBitmap> loaded = file.load(format, FIF_LOAD_NOPIXELS);
    if (!loaded)
        return HeaderLimits::refusal(refusedRule);
    const FreeImageBitmap& bitmap = *loaded;
    ImageHeader header;
    header.width = bitmap.width();
    header.height = bitmap.height();
    header.type = FreeImage_GetImageType(bitmap.get());
    header.bitsPerPixel = int(bitmap.bitsPerPixel());
    // FreeImageBitmap gives 0 for these when it holds nothing, so an empty bitmap is refused too.
    if (header.width <= 0 || header.height <= 0 || header.bitsPerPixel <= 0)
        return HeaderLimits::refusal(refusedRule);
    return header;
}
