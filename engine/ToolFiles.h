#pragma once

#include "system/FileFinder.h"
#include "system/FileStamp.h"

#include <QHash>
#include <QList>
#include <QString>

// The tool's files in a folder: its Netpbm files, "pdf-NNN.p?m", and, asked
// to keep JPEG images, its "pdf-NNN.jpg".
namespace ToolFiles {
// The tool files of a folder by name, with what tells a file the tool has
// written from one that was there before.
using FolderState = QHash<QString, FileStamp>;

// In the listing's order; the JPEG files too when asked for.
QList<FoundFile> list(const QString& folder, bool withJpeg = false);
FolderState stateOf(const QList<FoundFile>& files);
FolderState in(const QString& folder, bool withJpeg = false);
} // namespace ToolFiles
