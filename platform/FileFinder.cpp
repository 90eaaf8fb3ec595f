/*
 * Lists the entries of a folder whose names fit a wildcard, in natural order. find compiles the
 * pattern once, tests each name, and sorts the records at the end with naturalLess, so the
 * directory itself is read unsorted.
 */
#include "platform/FileFinder.h"

#include <QCollator>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {
QRegularExpression wildcard(const QString& pattern)
{
    // The pattern must cover the whole name: "*.png" takes "A.PNG" but not "a.png.bak".
    return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
}
} // namespace

bool FileFinder::matches(const QString& name, const QString& pattern)
{
    return wildcard(pattern).match(name).hasMatch();
}

bool FileFinder::naturalLess(const QString& a, const QString& b)
{
    // Built on the first call and kept for later comparisons. Numeric mode puts "page2" before
    // "page10".
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int order = collator.compare(a, b);
    if (order != 0)
        return order < 0;
    // Names equal to the collator ("pdf-01" and "pdf-1", or differing in
    // case) still need one fixed order.
    return a < b;
}

QString FileFinder::titleOf(const QString& name)
{
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty title.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QList<FoundFile> FileFinder::find(const QString& folder, const QString& pattern)
{
    QList<FoundFile> found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::Unsorted);
    const QRegularExpression re = wildcard(pattern);
    for (const QString& name : names) {
        if (!re.match(name).hasMatch())
            continue;
        FoundFile entry;
        entry.name = name;
        entry.title = titleOf(name);
        entry.path = dir.absoluteFilePath(name);
        entry.isFolder = QFileInfo(entry.path).isDir();
        found.append(entry);
    }
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
        return naturalLess(a.name, b.name);
    });
    return found;
}
