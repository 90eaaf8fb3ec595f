#pragma once

#include <QList>
#include <QString>

// How a long page range is shared among several copies of the tool, and
// how their files get the names one copy over the whole range gives. The
// tool numbers its images from 0 in the order it meets them, across pages,
// and writes "pdf-NNN.ext", or "pdf-PPP-NNN.ext" with page names, each
// number with at least three digits; a chunk's numbers start at 0 again.
namespace ToolChunks {
struct PageRange
{
    int first = 0;
    int last = 0;
    bool operator==(const PageRange& other) const
    {
        return first == other.first && last == other.last;
    }
};

// Fewer pages than this are searched by one copy: starting a copy costs
// a parse of the PDF, and a short range leaves little to share.
constexpr int kMinPagesToSplit = 8;
constexpr int kMinPagesPerChunk = 2;
// More chunks than copies at once, so that a chunk of heavy pages does not
// leave the other cores idle at the end.
constexpr int kChunksPerCopy = 3;

// The chunks, in page order, that cover pages first to last (0: to the
// end) of a PDF of pageCount pages, for `copies` copies at once; empty when
// one copy is to search them (too few pages or copies, the page count
// unknown, the first page past the end).
QList<PageRange> plan(int first, int last, int pageCount, int copies);

// The number of one of the tool's file names, or -1 for a name of another
// form.
int imageNumber(const QString& name, bool pageNames);
// The name with `offset` added to its number; the name as it is when it is
// of another form.
QString renumbered(const QString& name, bool pageNames, int offset);
} // namespace ToolChunks
