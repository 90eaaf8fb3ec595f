/*
 * Matches a format to the reader of its header. Both functions list the same formats, so a new one
 * belongs in each: added to isBrowsable alone, it would pass there and still fall to the default
 * of read.
 */
#include "imageio/HeaderReader.h"

#include "imageio/NetpbmFile.h"

bool HeaderReader::isBrowsable(FREE_IMAGE_FORMAT format)
{
    switch (format) {
    case FIF_BMP:
    case FIF_JPEG:
    case FIF_PNG:
    case FIF_TIFF:
    case FIF_WBMP:
        return true;
    default:
        return Netpbm::isNetpbmFormat(format);
    }
}

Expected<ImageHeader> HeaderReader::read(const ImageFile& file, FREE_IMAGE_FORMAT format)
{
    if (Netpbm::isNetpbmFormat(format))
        return readNetpbm(file);
    switch (format) {
    case FIF_BMP:
        return readBmp(file);
    case FIF_JPEG:
        return readJpeg(file);
    case FIF_PNG:
        return readPng(file);
    case FIF_TIFF:
        return readTiff(file);
    case FIF_WBMP:
        return readWbmp(file);
    default:
        return Failure{QStringLiteral("not a format the view reads")};
    }
}
