#pragma once

#include <FreeImage.h>
#include <QtGlobal>

// What decoding a file would make, read from its header alone
// (HeaderReader.h).
struct ImageHeader
{
    qint64 width = 0;
    qint64 height = 0;
    // Of the bitmap FreeImage's reader makes for the file.
    FREE_IMAGE_TYPE type = FIT_BITMAP;
    int bitsPerPixel = 0;
};
