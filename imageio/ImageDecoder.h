#pragma once

#include "imageio/DisplayImage.h"
#include "system/Cancellation.h"
#include "system/Failure.h"
#include "system/FileStamp.h"

#include <FreeImage.h>
#include <QString>
#include <optional>

// The decode of one file of the browsed folder, wherever it runs.
namespace ImageDecoder {
struct Result
{
    enum class Outcome
    {
        Decoded,   // the image, or a null image for a file that does not load
        Refused,   // not a regular file, a malformed header, or over the decode limit
        NoRoom,    // fine, but larger than the room it was given
        Cancelled, // given up on request
    };

    Outcome outcome = Outcome::Refused;
    // Why it was refused, or why a decoded file gave no image.
    Failure failure;
    // The file as it was opened; empty when it could not be opened.
    std::optional<FileStamp> stamp;
    DisplayImage image;
    // What the image takes in memory by its header.
    qint64 bytes = 0;
    // Refused only for its size: the decode limit's, or the room's.
    bool overLimit = false;
    // The size its header claims, once read.
    qint64 width = 0;
    qint64 height = 0;
};

// The format of a browsed name: FreeImage's for the formats the program
// writes, FIF_UNKNOWN for every other name.
FREE_IMAGE_FORMAT formatOf(const QString& name);

// Opens the file only when it is a regular file, reads and checks its
// header, and decodes it when the image is within the decode limit and
// within `room` bytes. A set `cancel` stops the work at the next read.
Result decode(const QString& path, FREE_IMAGE_FORMAT format, qint64 room,
              const Cancellation* cancel = nullptr);
} // namespace ImageDecoder
