#pragma once

#include "engine/OutputType.h"

#include <FreeImage.h>

// A row of the output-type table: everything that hangs off a type.
struct OutputTypeInfo
{
    OutputType type;
    const char* name;      // as the user reads it: "jpg", "tiff"
    const char* extension; // nullptr for Pbm, which writes nothing
    FREE_IMAGE_FORMAT format;
    int saveFlags;
    bool convertTo24Bits;
};

namespace OutputTypes {
// The table's row for a type, or nullptr for None and for any code outside
// 1 to 8.
const OutputTypeInfo* info(OutputType type);
const OutputTypeInfo* infoForCode(int code);
} // namespace OutputTypes
