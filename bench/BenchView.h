#pragma once

#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "imageio/ImageDecoder.h"
#include "support/WidgetProbes.h"

#include <QSize>
#include <QString>
#include <memory>

namespace bench {

// The pictures the view benchmarks show, and a window far smaller, so that
// the view scrolls and paints only a part.
inline constexpr int kPictureWidth = 6000;
inline constexpr int kPictureHeight = 4000;
inline constexpr QSize kViewSize(800, 600);

// The tool's name for an image: pdf-NNN.<extension>.
QString entryName(int index, const QString& extension);

// Writes one 24-bit picture of the benchmarks' size at `path`, in the
// format its name gives.
bool writePicture(const QString& path);

// Entries `first` to `first + count - 1` of the folder as hard links to
// `picture`: each is a path of its own that the view decodes anew, and
// none costs the disk another picture.
bool linkEntries(const QString& folder, const QString& picture, const QString& extension, int first,
                 int count);

// A folder of `count` entries: entry 0 a picture written, the others links
// to it.
bool writeFolder(const QString& folder, const QString& extension, int count);

// A listing taken within the file system's timestamp granularity of the
// folder's last change is not trusted, and is taken again; this waits
// past it, so that what is measured is a folder that has been still.
bool waitUntilStill(const QString& folder);

// Decodes as the view decodes a file it has not decoded ahead: the checks,
// the program's own reader for Netpbm files, the drawable image.
ImageDecoder::Result decodeAsView(const QString& path);

// A document on a folder at one image index, the folder listed, and its
// view, shown at kViewSize, with its initial update done, the shown picture
// decoded and its first paints let through, so that what a benchmark times
// next is only its own step.
struct ShownView
{
    ShownView(const QString& folder, int index);

    COrvaneDoc document;
    // Outlives the view, whose viewport it filters.
    fixtures::EventCounter counter;
    std::unique_ptr<COrvaneView> view;
};

} // namespace bench
