#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Several PDFs extracted at once: which PDFs, and the subfolder of the
// output folder each one's pictures go into, named after it.
namespace BatchPlan {
struct Entry
{
    QString pdfPath;
    // A name inside the output folder, never the same as another entry's.
    QString folderName;
};

struct Pdfs
{
    QStringList paths;
    // Inputs that named nothing to extract, each with why.
    QStringList problems;
};

// The PDFs the inputs name: a file as it is, a folder by the files in it
// whose names end in ".pdf" (any case), in its subfolders too when
// `recursive`; hidden entries of a folder are passed over. Absolute, in the
// order given, a folder's in their paths' order; each once.
Pdfs collect(const QStringList& inputs, bool recursive);

// A subfolder each, named after its PDF; a second PDF of the same name
// (from another folder) gets "name (2)", and so on. The names depend on
// the list alone, not on what the output folder holds, so that a run
// repeated over the same list finds each PDF's subfolder again.
// With `freeIn`, the names are also ones that folder does not hold yet:
// every PDF gets a new subfolder there, and an earlier run's is never
// written into.
QList<Entry> plan(const QStringList& pdfPaths, const QString& freeIn = QString());
} // namespace BatchPlan
