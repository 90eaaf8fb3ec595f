#pragma once

#include "system/Cancellation.h"
#include "system/Failure.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the tool says of each file it writes, asked for its list (-list) over
// the same pages: one row per file, numbered as the files are ("pdf-NNN"),
// with the page, what the file holds, the PDF object it came from and the
// resolution it is drawn at.
namespace ImageList {
struct Row
{
    enum class Kind
    {
        Image,
        Stencil,  // an image mask: painted where its samples say, in the fill colour
        SoftMask, // the transparency of the image in the row before
        Mask,     // an explicit mask of the image in the row before
        Other,
    };
    int page = 0;
    int number = 0;
    Kind kind = Kind::Other;
    int width = 0;
    int height = 0;
    int components = 0;
    QString encoding; // "image", "jpeg", "jbig2", ...
    // 0 for an inline image.
    int objectNumber = 0;
    int generation = 0;
    // Rounded by the tool.
    int xPpi = 0;
    int yPpi = 0;
};

// The rows of the tool's list; lines that are no row (the heading, the
// ruler) are passed over.
QList<Row> parse(const QByteArray& listing);

// Runs the tool for its list of pages `first` to `last` (0: to the end) of
// the PDF, and parses it; the reason when it fails to run or says nothing.
Expected<QList<Row>> read(const QString& toolPath, const QString& pdfPath, int first, int last,
                          const Cancellation* cancel);
} // namespace ImageList
