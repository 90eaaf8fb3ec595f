#pragma once

#include "imageio/ImageHeader.h"

#include <FreeImage.h>
#include <optional>

class ImageFile;

// The headers of the formats the program itself writes (JPEG, TIFF, BMP,
// WBMP, the Netpbm formats and PNG), read without decoding: one reader per
// format, each in a file of its own (BmpHeaderReader.cpp ...), behind read().
namespace HeaderReader {
// The only formats whose readers the program runs.
bool isBrowsable(FREE_IMAGE_FORMAT format);

// The header of a file of a browsable format, or nothing when the header
// is malformed, describes a kind of image that the program never writes
// (a TIFF layout FreeImage's reader mishandles, say), or claims more
// pixels than the file holds the bytes for.
std::optional<ImageHeader> read(const ImageFile& file, FREE_IMAGE_FORMAT format);

std::optional<ImageHeader> readBmp(const ImageFile& file);
// Through FreeImage's header-only load (FIF_LOAD_NOPIXELS).
std::optional<ImageHeader> readJpeg(const ImageFile& file);
std::optional<ImageHeader> readNetpbm(const ImageFile& file);
std::optional<ImageHeader> readPng(const ImageFile& file);
std::optional<ImageHeader> readTiff(const ImageFile& file);
std::optional<ImageHeader> readWbmp(const ImageFile& file);
} // namespace HeaderReader
