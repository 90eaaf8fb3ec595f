#include "imageio/HeaderReader.h"
#include "imageio/NetpbmFile.h"

// The Netpbm check already bounds the pixels by the file's size.
Expected<ImageHeader> HeaderReader::readNetpbm(const ImageFile& file)
{
    const Expected<Netpbm::Header> netpbm = Netpbm::inspect(file);
    if (!netpbm)
        return netpbm.failure();
    ImageHeader header;
    header.width = netpbm->width;
    header.height = netpbm->height;
    header.bitsPerPixel = netpbm->bitsPerPixel();
    if (netpbm->isWide())
        header.type = netpbm->channels() == 1 ? FIT_UINT16 : FIT_RGB16;
    return header;
}
