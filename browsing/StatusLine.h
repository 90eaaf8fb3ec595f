#pragma once

#include <QSize>
#include <QString>

// The status bar's account of the browse: the position among the folder's
// pictures, the name, the size in pixels and the zoom, two spaces apart:
// "3 / 12  pdf-002.png  2400 × 1800  100%". A size not known yet (the
// picture is being decoded, or draws nothing) and a zoom below 0 are left
// out; position 0 gives no text at all.
namespace StatusLine {
QString format(int position, qsizetype count, const QString& name, QSize size, int percent);
} // namespace StatusLine
