#pragma once

#include "imageio/ImageHeader.h"

#include <QtGlobal>

// How large an image the program decodes, in one place.
//
// The rule: an image is decoded only when the memory its decode takes
// (FreeImage's bitmap with rows padded to 4 bytes, plus the 32-bit copy
// made for drawing when the bitmap cannot be drawn as it is) is at most
// half the machine's physical memory, and neither side exceeds 2^20
// pixels, which keeps every row's size in bits within the 32-bit sums of
// FreeImage's readers.
namespace DecodeLimit {
constexpr qint64 kMaxSide = qint64(1) << 20;

qint64 physicalMemory();
// Half the physical memory.
qint64 maxDecodedBytes();
qint64 decodedBytes(const ImageHeader& header);
bool allows(const ImageHeader& header);
} // namespace DecodeLimit
