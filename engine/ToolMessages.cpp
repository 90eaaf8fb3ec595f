#include "engine/ToolMessages.h"

#include <QRegularExpression>

namespace {
// pdfimages says these through poppler's error(), "I/O Error: " and the
// text, and still ends with status 0, when it cannot create an image file
// (a folder it may not write to) and when a writer reports a failed write;
// a full disk while it writes a Netpbm file goes unreported, and shows only
// as a file shorter than its header says.
const QRegularExpression& notWrittenLine()
{
    static const QRegularExpression line(QStringLiteral(
        "^I/O Error(?: \\(\\d+\\))?: (?:Couldn't open image file|Error writing) '(.*)'\\r?$"));
    return line;
}
} // namespace

namespace ToolMessages {

QString pathNotWritten(const QByteArray& line)
{
    const QRegularExpressionMatch match = notWrittenLine().match(QString::fromLocal8Bit(line));
    return match.hasMatch() ? match.captured(1) : QString();
}

QByteArray lineNotWritten(const QString& path)
{
    return "I/O Error: Couldn't open image file '" + path.toLocal8Bit() + "'";
}

QByteArray withPathNotWritten(const QByteArray& line, const QString& path)
{
    QString text = QString::fromLocal8Bit(line);
    const QRegularExpressionMatch match = notWrittenLine().match(text);
    if (!match.hasMatch())
        return line;
    text.replace(match.capturedStart(1), match.capturedLength(1), path);
    return text.toLocal8Bit();
}

// poppler's tools say this when a PDF does not open with the password they
// were given, or without one, and end with status 1.
bool refusesPassword(const QByteArray& line)
{
    return line.contains("Incorrect password");
}

// pdfimages says one of these after "Command Line Error: " and ends with
// status 99: "Wrong page range given: the first page (7) can not be larger
// then the number of pages in the document (6)." or, once it has cut the
// last page down to the document's, "... can not be after the last page
// (6).".
int pagesWhenRangeRefused(const QByteArray& line)
{
    static const QRegularExpression refused(
        QStringLiteral("^(?:Command Line Error: )?Wrong page range given: the first page "
                       "\\(\\d+\\) can not be (?:larger then the "
                       "number of pages in the document|after the last page) \\((\\d+)\\)"));
    const QRegularExpressionMatch match = refused.match(QString::fromLocal8Bit(line));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace ToolMessages
