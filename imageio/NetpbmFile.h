#pragma once

#include "imageio/FreeImageBitmap.h"
#include "imageio/NetpbmHeader.h"

#include <FreeImage.h>
#include <QString>
#include <atomic>
#include <optional>

class ImageFile;

// Loading the extraction tool's Netpbm files: checked first (NetpbmHeader.h
// has the rules), then read row block by row block for the raw forms the
// tool writes, and by FreeImage's own reader for every other form.
namespace Netpbm {

// The bitmap that FreeImage_Load(FIF_PPM, path, 0) gives for the file, the
// same type, depth, palette and pixels; null when the file is no regular
// file, fails the checks or cannot be read whole. A FIFO or a device by
// that name is never read, so it cannot block. A set `cancel` makes the
// load give up, null, at its next read.
FreeImageBitmap load(const QString& path, const std::atomic_bool* cancel = nullptr);
// The same for a file already opened.
FreeImageBitmap load(const ImageFile& file, const std::atomic_bool* cancel = nullptr);

// The checked header of a regular file, without reading its raster.
std::optional<Header> inspect(const QString& path);
// With the reason when the file fails a check.
Expected<Header> inspect(const ImageFile& file);

// Raw P4, P5 and P6 with a maxval of 255 are read here; the rest goes to
// FreeImage.
bool hasDirectReader(const Header& header);

// The ids FreeImage gives Netpbm file names; it reads all of them with one
// reader, whichever the file's own form.
bool isNetpbmFormat(FREE_IMAGE_FORMAT format);

} // namespace Netpbm
