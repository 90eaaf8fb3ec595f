#include "system/FileFinder.h"

#include <QCollator>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {
QRegularExpression wildcard(const QString& pattern)
{
    return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
}
} // namespace

bool FileFinder::matches(const QString& name, const QString& pattern)
{
    return wildcard(pattern).match(name).hasMatch();
}

namespace {
const QCollator& naturalCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Names equal to the collator ("pdf-01" and "pdf-1", or differing in case)
// still need one fixed order.
bool lessByOrder(int collated, const QString& a, const QString& b)
{
    if (collated != 0)
        return collated < 0;
    return a < b;
}
} // namespace

QString FileFinder::titleOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QList<FoundFile> FileFinder::find(const QString& folder, const QString& pattern)
{
    QList<FoundFile> found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    // Entry infos carry the entry's type from the directory read itself,
    // so telling folders apart costs no call per entry.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QRegularExpression re = wildcard(pattern);
    // Sort keys make the natural order cheap for folders of thousands of
    // entries.
    struct Keyed
    {
        FoundFile entry;
        QCollatorSortKey key;
    };
    std::vector<Keyed> keyed;
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (!re.match(name).hasMatch())
            continue;
        FoundFile entry;
        entry.name = name;
        entry.title = titleOf(name);
        entry.path = dir.absoluteFilePath(name);
        entry.isFolder = info.isDir();
        keyed.push_back({std::move(entry), naturalCollator().sortKey(name)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return lessByOrder(a.key.compare(b.key), a.entry.name, b.entry.name);
    });
    found.reserve(static_cast<qsizetype>(keyed.size()));
    for (Keyed& k : keyed)
        found.append(std::move(k.entry));
    return found;
}
