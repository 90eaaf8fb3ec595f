#pragma once

#include "imageio/NetpbmHeader.h"
#include "imageio/NetpbmRows.h"
#include "system/Cancellation.h"
#include "system/Failure.h"

#include <FreeImage.h>
#include <QString>
#include <optional>

// Converting one of the extraction tool's files into an output file a batch
// of rows at a time, so that memory follows the rows, not the picture: the
// raw forms the tool writes (P4, P5, P6 with maxval 255) to PNG, through the
// program's PNG encoder, and to JPEG, through libjpeg. The result is the
// file that loading the whole picture and saving it with FreeImage's flags
// gives (PngWriter's file, or FreeImage's own JPEG file of the 24-bit copy)
// — byte for byte, except a PNG picture too large to compress at once,
// which comes out in the same pixels. The other forms and types need the
// whole picture (FreeImage's writers take only a whole bitmap) and are
// left to the caller.
namespace RowConversion {

// What the picture is saved as.
struct Target
{
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    int flags = 0; // FreeImage's save flags for the format
    // Saved from a 24-bit copy of the picture, as JPEG is.
    bool from24Bits = false;
    // The resolution the file gives, in dots per metre; 0 for the 72 dots
    // per inch a bitmap FreeImage allocates has.
    unsigned dotsPerMeterX = 0;
    unsigned dotsPerMeterY = 0;
};

// Whether a file with this header is converted to `target` here.
bool converts(const Netpbm::Header& header, const Target& target);

// Converts the file at `source` and puts the result at `outputPath`
// through a temporary file beside it, as FreeImageBitmap::saveReplacing
// does; a failure or `cancel` leaves no file there and an older one as it
// was. Nothing (std::nullopt) when `converts` says no, and the caller
// converts the whole picture; the reason when the file cannot be opened or
// fails the header checks, as Netpbm::load gives it.
std::optional<Expected<void>> convert(const QString& source, const Target& target,
                                      const QString& outputPath,
                                      const Cancellation* cancel = nullptr,
                                      size_t batchBytes = Netpbm::RowReader::kBatchBytes);

} // namespace RowConversion
