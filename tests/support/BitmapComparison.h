#pragma once

#include <FreeImage.h>
#include <QString>

namespace fixtures {

// Empty when the two bitmaps are alike in everything a reader decides: image
// type, size, depth, colour masks, header, palette, and every byte of every
// scan line, padding included (a writer such as BMP's copies it out).
// Otherwise the first difference, in words.
QString bitmapDifference(FIBITMAP* actual, FIBITMAP* expected);

} // namespace fixtures
