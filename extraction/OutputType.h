#pragma once

#include <FreeImage.h>

// The picture type the extracted images are saved in, as the type dialog
// gives it: the checked radio button's control id minus 999.
enum class OutputType : int
{
    None = -1, // the dialog was cancelled
    Jpg = 1,
    Tiff = 2,
    Bmp = 3,
    Wbmp = 4,
    Pgm = 5,
    Ppm = 6,
    Png = 7,
    Pbm = 8, // keep the tool's files as they are
};

struct OutputTypeInfo
{
    OutputType type;
    int controlId;
    const char* label;
    const char* extension; // nullptr for Pbm, which writes nothing
    FREE_IMAGE_FORMAT format;
    int saveFlags;
    bool convertTo24Bits;
};

class OutputTypes
{
public:
    // The table's row for a type, or nullptr for None and for any code
    // outside 1 to 8.
    static const OutputTypeInfo* info(OutputType type);
    static const OutputTypeInfo* infoForCode(int code);
};
