#pragma once

#include "platform/DisplayImage.h"
#include "platform/FileFinder.h"

#include <QDateTime>
#include <QString>

// The decoded image of the file drawn last. A repaint of the same file
// (a scroll step, a resize) draws it again without decoding; a file that
// differs by path, size or modification time is decoded afresh.
class ShownImageCache
{
public:
    // The entry's image, decoded from its bare name in the current
    // directory with the format FreeImage gives its name, set to draw one
    // image pixel per device pixel. Null when the name is not recognised or
    // the file does not load. Valid until the next call; not to be copied
    // and changed, which would copy the pixels.
    const DisplayImage& imageFor(const FoundFile& entry, qreal devicePixelRatio);
    void clear();

private:
    QString m_path;
    qint64 m_size = -1;
    QDateTime m_modified;
    DisplayImage m_image;
};
