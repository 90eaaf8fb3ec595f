#pragma once

#include "engine/PageLook.h"
#include "imageio/FreeImageBitmap.h"
#include "system/Failure.h"

// A tool file's picture made into what its page shows (PageLook): its mask
// or colour key as transparency, a stencil in its colour, turned upright,
// with its resolution and colour profile. Types that keep transparency get
// 32 bits with alpha; the others the picture composited over white, as on
// paper, at the depth it was loaded with.
namespace PageLookPicture {
// Unless `turn` is false, when the caller writes it turned (TurnedRows);
// the resolution is the turned picture's either way.
Expected<FreeImageBitmap> apply(FreeImageBitmap picture, const PageLook& look,
                                bool keepsTransparency, bool turn = true);

// Puts the picture's resolution on the page and its colour profile on the
// bitmap, turned as the look says; the profile only where it describes the
// bitmap's samples (see profileFits).
Expected<void> label(FIBITMAP* bitmap, const PageLook& look);

// Whether an ICC profile's colour space is the bitmap's: grey for 8-bit
// grey, RGB for 24 and 32 bits. The tool writes a grey picture's samples as
// RGB, where a grey profile does not belong.
bool profileFits(const char* profile, size_t size, FIBITMAP* bitmap);

// The bitmap turned as the EXIF orientation `orientation` says (1 leaves
// it as it is): mirrorings in place, quarter turns into a new bitmap.
Expected<FreeImageBitmap> turned(FreeImageBitmap picture, int orientation);
} // namespace PageLookPicture
