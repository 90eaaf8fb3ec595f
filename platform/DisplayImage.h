#pragma once

#include "platform/FreeImageBitmap.h"

#include <QImage>

// Turns a FreeImage bitmap into a QImage that a painter draws with the
// colours a device-independent bitmap copy would show: palettes and grey
// looked up, 16-, 24- and 32-bit pixels taken as they are (alpha ignored),
// and FreeImage's non-standard types brought to 8 bits per channel first.
class DisplayImage
{
public:
    // Takes the bitmap over. Where Qt has a matching format the QImage
    // shares the bitmap's pixels instead of copying them, and unloads the
    // bitmap when the last copy of the QImage goes. Null when there is
    // nothing to draw or the conversion fails.
    static QImage fromBitmap(FreeImageBitmap bitmap);

private:
    static FreeImageBitmap toStandardType(FreeImageBitmap bitmap);
    static QImage fromFloatBitmap(const FreeImageBitmap& bitmap);
    static QImage wrap(FreeImageBitmap bitmap, QImage::Format format);
};
