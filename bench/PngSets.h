#pragma once

#include "imageio/FreeImageBitmap.h"

#include <QString>
#include <vector>

// The pictures the PNG benchmark encodes, as the conversion pass has them:
// written as the extraction tool's Netpbm files and read back by the
// program's Netpbm reader.
namespace pngsets {

struct Set
{
    QString name;
    std::vector<FreeImageBitmap> bitmaps;
};

// Photo-like pictures (24-bit RGB, 8-bit grey, 48-bit RGB), flat art
// (filled shapes, lines and text in few colours, RGB and grey) and scanned
// pages (1-bit text with specks), their files written into `folder`.
// Empty when a file could not be written or read.
std::vector<Set> make(const QString& folder, double scale);

} // namespace pngsets
