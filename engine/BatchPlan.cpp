/*
 * Turns the user's inputs into a list of PDFs, and that list into subfolder names that differ
 * within the batch. collect expands folders and notes the inputs it could not use; plan then names
 * the paths in the order given.
 */
#include "engine/BatchPlan.h"

#include "engine/OutputNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {
bool isPdfName(const QString& name)
{
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

QStringList pdfsIn(const QString& folder, bool recursive)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isPdfName(it.fileName()))
            found.append(QFileInfo(path).absoluteFilePath());
    }
    // The directory iterator promises no order, and plan numbers equal names by order; unsorted, a
    // repeated run could look for a PDF's marker in another one's subfolder.
    std::sort(found.begin(), found.end());
    return found;
}
} // namespace

BatchPlan::Pdfs BatchPlan::collect(const QStringList& inputs, bool recursive)
{
    Pdfs pdfs;
    QSet<QString> seen;
    // Compares absolute paths as text, so a file given both by name and through its folder is
    // taken once, at its first place.
    const auto take = [&](const QString& path) {
        if (!seen.contains(path)) {
            seen.insert(path);
            pdfs.paths.append(path);
        }
    };
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (info.isDir()) {
            const QStringList found = pdfsIn(info.absoluteFilePath(), recursive);
            if (found.isEmpty())
                pdfs.problems.append(QString::fromUtf8("%1：这个文件夹中没有 PDF").arg(input));
            for (const QString& path : found)
                take(path);
        } else if (info.isFile()) {
            // A file named outright is taken whatever its ending; the .pdf test applies to folder
            // contents.
            take(info.absoluteFilePath());
        } else {
            pdfs.problems.append(QString::fromUtf8("%1：没有这个文件或文件夹").arg(input));
        }
    }
    return pdfs;
}

QList<BatchPlan::Entry> BatchPlan::plan(const QStringList& pdfPaths, const QString& freeIn)
{
    QList<Entry> entries;
    QSet<QString> taken;
    for (const QString& pdf : pdfPaths) {
        const QString base = OutputNames::folderNameFor(pdf);
        QString name = base;
        if (!freeIn.isEmpty())
            name = OutputNames::freeName(freeIn, base, taken);
        // Three PDFs with the base name `a` become `a`, `a (2)` and `a (3)`.
        for (int number = 2; taken.contains(name); ++number)
            name = QStringLiteral("%1 (%2)").arg(base).arg(number);
        taken.insert(name);
        entries.append({pdf, name});
    }
    return entries;
}
