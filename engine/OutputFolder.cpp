/*
 * Holds a folder by its descriptor and by its device and inode. open() takes the identity from the
 * descriptor, so both describe one folder even if the path changes in between. isInPlace()
 * compares the path with that identity, and reach() goes round the path.
 */
#include "engine/OutputFolder.h"

#include "system/Paths.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Expected<std::shared_ptr<const OutputFolder>> OutputFolder::open(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // O_PATH needs no read permission on the folder itself, and is enough for fstat() and the
    // /proc path.
    const int handle =
        ::open(Paths::toNative(absolute).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return Failure::ofErrno(QStringLiteral("cannot open the folder %1").arg(absolute), errno);
    struct stat status;
    if (::fstat(handle, &status) != 0) {
        // Saved first, as close() may overwrite errno.
        const int error = errno;
        ::close(handle);
        return Failure::ofErrno(QStringLiteral("cannot read the folder %1").arg(absolute), error);
    }
    return std::shared_ptr<const OutputFolder>(
        new OutputFolder(absolute, handle, status.st_dev, status.st_ino));
}

OutputFolder::OutputFolder(QString path, int handle, dev_t device, ino_t inode)
    : m_path(std::move(path)), m_handle(handle), m_device(device), m_inode(inode)
{
}

OutputFolder::~OutputFolder()
{
    ::close(m_handle);
}

bool OutputFolder::isInPlace() const
{
    struct stat status;
    return ::stat(Paths::toNative(m_path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_dev == m_device && status.st_ino == m_inode;
}

QString OutputFolder::reach(const QString& name) const
{
    // Good only in this process, and while this object keeps the handle open.
    return QStringLiteral("/proc/self/fd/%1/%2").arg(m_handle).arg(name);
}
