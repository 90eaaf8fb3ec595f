#pragma once

#include "imageio/FreeImageBitmap.h"
#include "imageio/RowConversion.h"
#include "system/Cancellation.h"
#include "system/Failure.h"

#include <QString>
#include <optional>

// A decoded picture saved turned, its output rows gathered from its
// columns as they are written, so that a quarter turn holds the picture
// and the output rows, never a turned copy beside it. PNG through the
// program's encoder and JPEG through libjpeg, as RowConversion writes
// them; the file is the one the turned bitmap's save would give.
namespace TurnedRows {
// `orientation` numbers the turn as EXIF does (1 to 8); the target's
// resolution, when set, is the turned file's. Nothing (std::nullopt) for a
// picture or a type written otherwise (only 8-bit grey and 24-bit colour,
// without a colour profile or transparency, go here), which the caller
// turns and saves whole.
std::optional<Expected<void>> save(const FreeImageBitmap& picture, int orientation,
                                   const RowConversion::Target& target, const QString& outputPath,
                                   const Cancellation* cancel = nullptr);
} // namespace TurnedRows
