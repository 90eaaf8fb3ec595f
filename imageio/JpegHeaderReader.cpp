#include "imageio/FreeImageHeader.h"
#include "imageio/HeaderReader.h"

std::optional<ImageHeader> HeaderReader::readJpeg(const ImageFile& file)
{
    // libjpeg itself refuses sides over 65500 pixels.
    return headerFromFreeImage(file, FIF_JPEG);
}
