#include "engine/OutputTypeInfo.h"

namespace {
// FreeImage's Netpbm writer writes the plain-text forms (P2, P3) for any
// flags but 0, and the program's greymaps and pixmaps have always been
// those. Its PNG and WBMP writers read no bit of this value, so those rows
// save with 0 (the library's default compression for PNG).
constexpr int kNetpbmPlainText = 0x1000;

constexpr OutputTypeInfo kOutputTypes[] = {
    {OutputType::Jpg, "jpg", ".jpeg", FIF_JPEG, 0, true},
    {OutputType::Tiff, "tiff", ".tif", FIF_TIFF, 0, false},
    {OutputType::Bmp, "bmp", ".bmp", FIF_BMP, 0, false},
    {OutputType::Wbmp, "wbmp", ".wbmp", FIF_WBMP, 0, false},
    {OutputType::Pgm, "pgm", ".pgm", FIF_PGM, kNetpbmPlainText, false},
    {OutputType::Ppm, "ppm", ".ppm", FIF_PPM, kNetpbmPlainText, false},
    {OutputType::Png, "png", ".png", FIF_PNG, 0, false},
    {OutputType::Pbm, "pbm", nullptr, FIF_UNKNOWN, 0, false},
};

template <typename Matches> const OutputTypeInfo* findRow(Matches matches)
{
    for (const OutputTypeInfo& row : kOutputTypes) {
        if (matches(row))
            return &row;
    }
    return nullptr;
}
} // namespace

const OutputTypeInfo* OutputTypes::infoForCode(int code)
{
    return findRow(
        [code](const OutputTypeInfo& row) { return static_cast<int>(row.type) == code; });
}

const OutputTypeInfo* OutputTypes::info(OutputType type)
{
    return infoForCode(static_cast<int>(type));
}

std::optional<OutputType> OutputTypes::fromCode(int code)
{
    if (const OutputTypeInfo* row = infoForCode(code))
        return row->type;
    return std::nullopt;
}

QString OutputTypes::name(OutputType type)
{
    const OutputTypeInfo* row = info(type);
    return row ? QString::fromLatin1(row->name) : QString();
}

std::optional<OutputType> OutputTypes::fromName(const QString& name)
{
    for (int code = 1;; ++code) {
        const std::optional<OutputType> type = fromCode(code);
        if (!type || OutputTypes::name(*type) == name)
            return type;
    }
}
