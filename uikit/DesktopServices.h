#pragma once

#include <QUrl>
#include <functional>

// What the program hands to the desktop: a folder to show in the file
// manager. A test puts an opener of its own here, to see the address
// without a file manager starting.
namespace DesktopServices {
using UrlOpener = std::function<bool(const QUrl&)>;

// Shows the folder in the desktop's file manager; false when the desktop
// could not be asked.
bool openFolder(const QString& folder);
// From now on addresses go to the opener; an empty one brings back
// QDesktopServices::openUrl.
void setUrlOpener(UrlOpener opener);
} // namespace DesktopServices
