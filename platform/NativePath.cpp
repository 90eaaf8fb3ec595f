/*
 * Turns path strings into wide characters on Windows and otherwise into the bytes of
 * QFile::encodeName, so both forms name the same file.
 */
#include "platform/NativePath.h"

#include <QFile>

std::filesystem::path NativePath::toFilesystem(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(std::string(bytes.constData(), size_t(bytes.size())));
#endif
}

QByteArray NativePath::toLocal8Bit(const QString& path)
{
    return QFile::encodeName(path);
}
