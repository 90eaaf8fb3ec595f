#pragma once

#include <QIcon>
#include <QString>

// An icon drawn separately for each of its sizes, one file a size.
namespace IconFiles {
// The icon made of every file that matches pattern, a path whose file name
// holds %1 where the size in pixels goes (":/res/icons/orvane-%1.png" finds
// orvane-16.png, orvane-32.png ...). A path without %1 is a single file.
QIcon load(const QString& pattern);
} // namespace IconFiles
