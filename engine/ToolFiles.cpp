#include "engine/ToolFiles.h"

#include "engine/ConversionRules.h"

#include <optional>

namespace {
const QString kNetpbmPattern = QStringLiteral("pdf-*.p*");
// Every file the tool may write: its Netpbm files and, asked to keep JPEG
// images, its .jpg files.
const QString kAnyPattern = QStringLiteral("pdf-*.*");
} // namespace

QList<FoundFile> ToolFiles::list(const QString& folder, bool withJpeg)
{
    if (!withJpeg)
        return FileFinder::find(folder, kNetpbmPattern);
    // One listing, so that the JPEG files fall into the same order.
    QList<FoundFile> files = FileFinder::find(folder, kAnyPattern);
    files.removeIf([](const FoundFile& file) {
        return !FileFinder::matches(file.name, kNetpbmPattern) &&
               !ConversionRules::isToolJpeg(file);
    });
    return files;
}

ToolFiles::FolderState ToolFiles::stateOf(const QList<FoundFile>& files)
{
    FolderState state;
    for (const FoundFile& file : files) {
        if (file.isFolder)
            continue;
        if (const std::optional<FileStamp> stamp = FileStamp::of(file.path))
            state.insert(file.name, *stamp);
    }
    return state;
}

ToolFiles::FolderState ToolFiles::in(const QString& folder, bool withJpeg)
{
    return stateOf(list(folder, withJpeg));
}
