#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

// Paths travel as QString inside the program; these give the forms the
// standard library and FreeImage take, without loss on either platform.
class NativePath
{
public:
    static std::filesystem::path toFilesystem(const QString& path);
    // The bytes of the name as the file system stores them (Linux), for
    // FreeImage's narrow-character calls.
    static QByteArray toLocal8Bit(const QString& path);
};
