#pragma once

#include "imageio/FreeImageBitmap.h"
#include "system/Cancellation.h"
#include "system/Failure.h"
#include "system/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <memory>

// An image file opened for reading, and only when it is a regular file:
// a pipe, a device or a folder of an image's name is never read, and
// since the type is checked on the open descriptor, a file swapped for a
// pipe between the check and the open cannot block the reader either.
class ImageFile
{
public:
    static Expected<ImageFile> open(const QString& path);

    // Of the file as opened, whatever the path names by now.
    const FileStamp& stamp() const { return m_stamp; }
    qint64 size() const { return m_stamp.size; }
    // For positioned reads of its own; the file keeps it.
    int descriptor() const;

    // Up to `length` bytes from `offset`; fewer at the end of the file.
    QByteArray read(qint64 offset, qint64 length) const;

    // Runs FreeImage's reader for the format over the open file. A set
    // `cancel` makes every further read come back empty, so that a reader
    // working for nothing gives up at its next read.
    Expected<FreeImageBitmap> load(FREE_IMAGE_FORMAT format, int flags,
                                   const Cancellation* cancel = nullptr) const;

private:
    struct CloseStream
    {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };

    ImageFile() = default;

    std::unique_ptr<std::FILE, CloseStream> m_stream;
    FileStamp m_stamp;
};
