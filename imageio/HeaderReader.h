#pragma once

#include "imageio/ImageHeader.h"
#include "system/Failure.h"

#include <FreeImage.h>

class ImageFile;

// The headers of the formats the program itself writes (JPEG, TIFF, BMP,
// WBMP, the Netpbm formats and PNG), read without decoding: one reader per
// format, each in a file of its own (BmpHeaderReader.cpp ...), behind read().
namespace HeaderReader {
// The only formats whose readers the program runs.
bool isBrowsable(FREE_IMAGE_FORMAT format);

// The header of a file of a browsable format, or the Failure naming the
// rule that refused it: the header is malformed, describes a kind of image
// that the program never writes (a TIFF layout FreeImage's reader
// mishandles, say), or claims more pixels than the file holds the bytes
// for. Reasons begin with the format ("tiff: tiles are not read").
Expected<ImageHeader> read(const ImageFile& file, FREE_IMAGE_FORMAT format);

Expected<ImageHeader> readBmp(const ImageFile& file);
// The frame header read here, then FreeImage's header-only load
// (FIF_LOAD_NOPIXELS) for what the bitmap will be.
Expected<ImageHeader> readJpeg(const ImageFile& file);
Expected<ImageHeader> readNetpbm(const ImageFile& file);
Expected<ImageHeader> readPng(const ImageFile& file);
Expected<ImageHeader> readTiff(const ImageFile& file);
Expected<ImageHeader> readWbmp(const ImageFile& file);
} // namespace HeaderReader
