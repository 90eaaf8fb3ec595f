/*
 * Makes a file URL from a folder path and hands it to the opener shared by the whole process, or
 * to Qt when that is empty.
 */
#include "uikit/DesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {
DesktopServices::UrlOpener& opener()
{
    static DesktopServices::UrlOpener current;
    return current;
}
} // namespace

bool DesktopServices::openFolder(const QString& folder)
{
    // A relative folder is resolved against the current directory first.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
    if (const UrlOpener& replacement = opener())
        return replacement(url);
    return QDesktopServices::openUrl(url);
}

void DesktopServices::setUrlOpener(UrlOpener replacement)
{
    opener() = std::move(replacement);
}
