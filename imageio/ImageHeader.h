#pragma once

#include <FreeImage.h>
#include <QtGlobal>
#include <optional>

class ImageFile;

// What decoding a file would make, read from its header alone.
struct ImageHeader
{
    qint64 width = 0;
    qint64 height = 0;
    // Of the bitmap FreeImage's reader makes for the file.
    FREE_IMAGE_TYPE type = FIT_BITMAP;
    int bitsPerPixel = 0;
};

namespace ImageHeaders {
// The formats the program itself writes (JPEG, TIFF, BMP, WBMP, the
// Netpbm formats and PNG): the only ones whose readers it runs.
bool isBrowsable(FREE_IMAGE_FORMAT format);

// The header of a file of a browsable format, or nothing when the header
// is malformed, describes a kind of image that the program never writes
// (a TIFF layout FreeImage's reader mishandles, say), or claims more
// pixels than the file holds the bytes for.
//
// BMP, WBMP, Netpbm, PNG and TIFF headers are parsed by the program's own
// readers (ImageHeaderReaders.h); JPEG goes through FreeImage's header-only
// load (FIF_LOAD_NOPIXELS).
std::optional<ImageHeader> read(const ImageFile& file, FREE_IMAGE_FORMAT format);
} // namespace ImageHeaders
