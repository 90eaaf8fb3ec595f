/*
 * Answers questions about output types from one fixed table, which ties each type to its radio
 * button and FreeImage format. A code, a type or a control id is matched against the rows by
 * findRow(), and no match comes back as a null pointer, an empty optional or an empty string.
 */
#include "extraction/OutputTypeInfo.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {
constexpr int kSaveFlags = 0x1000;

constexpr OutputTypeInfo kOutputTypes[] = {
    {OutputType::Jpg, ids::IDC_RADIO_JPG, ".jpeg", FIF_JPEG, 0, true},
    {OutputType::Tiff, ids::IDC_RADIO_TIFF, ".tif", FIF_TIFF, 0, false},
    {OutputType::Bmp, ids::IDC_RADIO_BMP, ".bmp", FIF_BMP, 0, false},
    {OutputType::Wbmp, ids::IDC_RADIO_WBMP, ".wbmp", FIF_WBMP, kSaveFlags, false},
    {OutputType::Pgm, ids::IDC_RADIO_PGM, ".pgm", FIF_PGM, kSaveFlags, false},
    {OutputType::Ppm, ids::IDC_RADIO_PPM, ".ppm", FIF_PPM, kSaveFlags, false},
    {OutputType::Png, ids::IDC_RADIO_PNG, ".png", FIF_PNG, kSaveFlags, false},
    {OutputType::Pbm, ids::IDC_RADIO_PBM, nullptr, FIF_UNKNOWN, 0, false},
};

// The pointer leads into the static table, so it stays valid for the whole run and must not be
// freed.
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
    // Going through the table keeps a code such as 0 or 9 from becoming an OutputType without an
    // enumerator.
    if (const OutputTypeInfo* row = infoForCode(code))
        return row->type;
    return std::nullopt;
}

std::optional<OutputType> OutputTypes::fromControl(int controlId)
{
    if (const OutputTypeInfo* row = findRow([controlId](const OutputTypeInfo& candidate) {
            return candidate.controlId == controlId;
        }))
        return row->type;
    return std::nullopt;
}

QString OutputTypes::label(OutputType type)
{
    const OutputTypeInfo* row = info(type);
    if (!row)
        return {};
    // The label is the radio button's own text, found in the dialog template by control id.
    for (const DialogControl& control : DialogTemplates::outputType().controls) {
        if (control.id == row->controlId)
            return QString::fromUtf8(control.text);
    }
    return {};
}
