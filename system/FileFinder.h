#pragma once

#include <QList>
#include <QString>

struct FoundFile
{
    QString name;  // bare name, "pdf-003.pbm"
    QString title; // name without its extension, "pdf-003"
    QString path;  // folder joined with the name
    bool isFolder = false;
};

// Lists the entries of a folder whose names match a wildcard ('*' and '?'),
// compared without regard to case as on Windows. Folders count as entries.
// The directory's own order is arbitrary on Linux, so entries come in a
// stable natural order: pdf-2 before pdf-10, pdf-999 before pdf-1000.
namespace FileFinder {
QList<FoundFile> find(const QString& folder, const QString& pattern);
bool matches(const QString& name, const QString& pattern);
QString titleOf(const QString& name);
// Whether two listings name the same files in the same order.
bool sameFiles(const QList<FoundFile>& a, const QList<FoundFile>& b);
} // namespace FileFinder
