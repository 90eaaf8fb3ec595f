#pragma once

#include <QSet>
#include <QString>

// The names of the folders that pictures go into when they do not go
// straight into the folder chosen.
namespace OutputNames {
// A folder name after the PDF: its name without ".pdf", made one a folder
// can have and that the browsing and the tool's own files never take for
// theirs ("pdf" for a name that keeps nothing).
QString folderNameFor(const QString& pdfPath);
// The first of `name`, "name (2)", "name (3)"… that names no entry of
// `parent` and is not among `taken`.
QString freeName(const QString& parent, const QString& name, const QSet<QString>& taken = {});
} // namespace OutputNames
