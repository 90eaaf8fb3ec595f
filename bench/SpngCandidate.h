#pragma once

#include <FreeImage.h>

// libspng, the other encoder the program's PNG writer was weighed against:
// the same file layout (FreeImage's colour type and depth), every row filter
// tried, zlib at `level`. The bytes of the file, or -1 on failure. Takes the
// bitmaps the conversion pass saves: 1-bit and 8-bit grey, 24-bit RGB,
// 16-bit grey and 48-bit RGB.
long encodeWithSpng(FIBITMAP* bitmap, int level);
