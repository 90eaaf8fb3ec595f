/*
 * Cuts a page range into consecutive chunks of nearly equal size and shifts the number inside a
 * tool file name by an offset. Planning works on page numbers alone, while reading and changing a
 * name go through one shared pattern, so both agree on which names carry a number.
 */
#include "engine/ToolChunks.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
const QRegularExpression& nameForm(bool pageNames)
{
    static const QRegularExpression plain(QStringLiteral("^(pdf-)(\\d{3,9})(\\.[A-Za-z0-9]+)$"));
    static const QRegularExpression withPage(
        QStringLiteral("^(pdf-\\d{3,9}-)(\\d{3,9})(\\.[A-Za-z0-9]+)$"));
    return pageNames ? withPage : plain;
}
} // namespace

namespace ToolChunks {

QList<PageRange> plan(int first, int last, int pageCount, int copies)
{
    if (pageCount <= 0 || first < 1 || first > pageCount || copies < 2)
        return {};
    const int end = last > 0 ? std::min(last, pageCount) : pageCount;
    const int pages = end - first + 1;
    if (pages < kMinPagesToSplit)
        return {};
    // At least eight pages and two copies get here, so the count is four or more and never divides
    // by zero. Nine pages from page 1 for two copies: min(6, 4) gives 1-3, 4-5, 6-7 and 8-9.
    const int count = std::min(copies * kChunksPerCopy, pages / kMinPagesPerChunk);
    QList<PageRange> chunks;
    int start = first;
    for (int i = 0; i < count; ++i) {
        // The first `pages % count` chunks take one page more.
        const int size = pages / count + (i < pages % count ? 1 : 0);
        chunks.append({start, start + size - 1});
        start += size;
    }
    return chunks;
}

int imageNumber(const QString& name, bool pageNames)
{
    const QRegularExpressionMatch match = nameForm(pageNames).match(name);
    return match.hasMatch() ? match.captured(2).toInt() : -1;
}

QString renumbered(const QString& name, bool pageNames, int offset)
{
    const QRegularExpressionMatch match = nameForm(pageNames).match(name);
    if (!match.hasMatch())
        return name;
    // "pdf-007.ppm" with offset 12 becomes "pdf-019.ppm"; past 999 the number simply grows longer.
    return match.captured(1) + QString::asprintf("%03d", match.captured(2).toInt() + offset) +
           match.captured(3);
}

} // namespace ToolChunks
