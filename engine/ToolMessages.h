#pragma once

#include <QByteArray>
#include <QString>

// What the tool's standard error says, line by line. pdfimages reports
// through poppler's error().
namespace ToolMessages {
// The path of the image file a line says the tool could not write; empty
// for any other line.
QString pathNotWritten(const QByteArray& line);
// The line the tool says for a file it could not create.
QByteArray lineNotWritten(const QString& path);
// The same line naming another path.
QByteArray withPathNotWritten(const QByteArray& line, const QString& path);
// The tool could not open the PDF with the password it was given, or
// without one.
bool refusesPassword(const QByteArray& line);
// The number of pages the tool gave when it refused the first page asked
// for as lying past the document's last; 0 for any other line.
int pagesWhenRangeRefused(const QByteArray& line);
} // namespace ToolMessages
