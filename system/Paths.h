#pragma once

#include "system/Failure.h"

#include <QByteArray>
#include <QString>
#include <filesystem>

// Paths travel as QString inside the program; these give the forms the
// standard library and FreeImage take, and where the program's helper tools
// lie. Nothing here reads or changes the process's current directory.
namespace Paths {

std::filesystem::path toFilesystem(const QString& path);
// A name as the file system stores it (Linux: any bytes but '/' and NUL)
// and back, without loss: UTF-8 where the bytes are UTF-8, and each byte
// that is not kept as a lone surrogate, U+DC80 to U+DCFF, as Python's
// "surrogateescape" does. Qt's own conversion puts U+FFFD there, after
// which the name no longer reaches its file.
QString fromNative(const QByteArray& name);
// Also what FreeImage's narrow-character calls take.
QByteArray toNative(const QString& path);
// Removes a file by its name's own bytes; the system's reason when it
// refuses.
Expected<void> removeFile(const QString& path);

// The folder of the running executable, where its helper tools lie.
QString programDirectory();
// A helper tool's path in a folder: "pdfimages" becomes ".../pdfimages".
QString toolPath(const QString& directory, const QString& toolName);
// The helper tool to run: the one in the given folder when it is an
// executable file there, else the first one on PATH. When neither exists,
// the path in the folder, so that starting it fails with the system's reason.
QString findTool(const QString& directory, const QString& toolName);
} // namespace Paths
