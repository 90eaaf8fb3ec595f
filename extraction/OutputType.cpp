#include "extraction/OutputType.h"

#include <iterator>

namespace {
constexpr int kSaveFlags = 0x1000;

constexpr OutputTypeInfo kOutputTypes[] = {
    {OutputType::Jpg, 1000, "jpg", ".jpeg", FIF_JPEG, 0, true},
    {OutputType::Tiff, 1001, "tiff", ".tif", FIF_TIFF, 0, false},
    {OutputType::Bmp, 1002, "bmp", ".bmp", FIF_BMP, 0, false},
    {OutputType::Wbmp, 1003, "wbmp", ".wbmp", FIF_WBMP, kSaveFlags, false},
    {OutputType::Pgm, 1004, "pgm", ".pgm", FIF_PGM, kSaveFlags, false},
    {OutputType::Ppm, 1005, "ppm", ".ppm", FIF_PPM, kSaveFlags, false},
    {OutputType::Png, 1006, "png", ".png", FIF_PNG, kSaveFlags, false},
    {OutputType::Pbm, 1007, "pbm", nullptr, FIF_UNKNOWN, 0, false},
};
} // namespace

const OutputTypeInfo* OutputTypes::infoForCode(int code)
{
    for (const OutputTypeInfo& row : kOutputTypes) {
        if (static_cast<int>(row.type) == code)
            return &row;
    }
    return nullptr;
}

const OutputTypeInfo* OutputTypes::info(OutputType type)
{
    return infoForCode(static_cast<int>(type));
}
