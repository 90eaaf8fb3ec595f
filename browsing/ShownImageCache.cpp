#include "browsing/ShownImageCache.h"

#include "platform/FreeImageBitmap.h"
#include "platform/NetpbmFile.h"

#include <QFileInfo>

namespace {
const DisplayImage kNoImage;
}

const DisplayImage& ShownImageCache::imageFor(const FoundFile& entry, qreal devicePixelRatio)
{
    // Read before the decode: a file changed in between is decoded again
    // on the next repaint rather than kept under its newer date.
    const QFileInfo info(entry.path);
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (m_image.isNull() || entry.path != m_path || size != m_size || modified != m_modified) {
        const FREE_IMAGE_FORMAT format = FreeImageBitmap::formatFromFileName(entry.name);
        if (format == FIF_UNKNOWN)
            return kNoImage;
        // Dropped first, so that two large images are never held at once.
        clear();
        m_image = DisplayImage::fromBitmap(Netpbm::isNetpbmFormat(format)
                                               ? Netpbm::load(entry.name)
                                               : FreeImageBitmap::load(format, entry.name));
        if (m_image.isNull())
            return kNoImage;
        m_path = entry.path;
        m_size = size;
        m_modified = modified;
    }
    // The only reference, so this changes no pixels.
    if (m_image.devicePixelRatio() != devicePixelRatio)
        m_image.setDevicePixelRatio(devicePixelRatio);
    return m_image;
}

void ShownImageCache::clear()
{
    m_image = DisplayImage();
    m_path.clear();
    m_size = -1;
    m_modified = QDateTime();
}
