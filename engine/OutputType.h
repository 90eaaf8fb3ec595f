#pragma once

#include <QString>
#include <optional>

// The picture type the extracted images are saved in, as the type dialog
// gives it.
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

// What the extraction asks of the output-type table; what a save needs of
// it is in OutputTypeInfo.h.
namespace OutputTypes {
// The type of a code from 1 to 8; nothing for None and any other code.
std::optional<OutputType> fromCode(int code);
// The type's name as the user reads it ("jpg", "png"), which the type
// dialog's buttons show too; empty for None.
QString name(OutputType type);
// The type of that name, exactly as name() gives it; nothing for any other.
std::optional<OutputType> fromName(const QString& name);
} // namespace OutputTypes
