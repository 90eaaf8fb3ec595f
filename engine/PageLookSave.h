#pragma once

#include "engine/ConversionRules.h"
#include "engine/OutputTypeInfo.h"
#include "engine/PageLook.h"
#include "imageio/RowConversion.h"
#include "system/Cancellation.h"
#include "system/Failure.h"
#include "system/FileFinder.h"

#include <QString>

// How the conversion pass saves a tool file whose look on its page is
// known (PageLook).
namespace PageLookSave {
// Whether the picture is saved as it is stored, but for its resolution,
// which the conversion a batch of rows at a time writes too.
bool goesByRows(const PageLook& look);
void setResolution(const PageLook& look, RowConversion::Target* target);

// The picture made into what its page shows, then saved as any picture of
// the type is; only PNG and TIFF keep its transparency.
Expected<void> convert(const OutputTypeInfo& type, const ConversionChoices& choices,
                       const FoundFile& toolFile, const PageLook& look, const QString& outputPath,
                       const Cancellation& cancel);

// A JPEG of the tool's kept as the PDF holds it, and as its page shows it:
// turned losslessly, or labelled with its turn, with its resolution and
// colour profile; the tool file goes once the result is in place.
Expected<void> keepJpeg(const FoundFile& toolFile, const QString& outputPath, const PageLook& look);
} // namespace PageLookSave
