#include "system/FileFinder.h"

#include "system/Paths.h"

#include <QCollator>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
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

namespace {
struct CloseDirectory
{
    void operator()(DIR* directory) const { ::closedir(directory); }
};

bool isFolder(const QByteArray& folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    // A link counts as what it leads to, as elsewhere in the program.
    struct stat info;
    const QByteArray path = folder + '/' + entry.d_name;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

QList<FoundFile> FileFinder::find(const QString& folder, const QString& pattern)
{
    QList<FoundFile> found;
    if (folder.isEmpty())
        return found;
    const QDir dir(folder);
    // Read by the names' own bytes, so that a name that is not UTF-8 is
    // listed, and reached, like any other (Paths::fromNative). The entry's
    // type comes from the directory read itself where the file system
    // gives it, so telling folders apart costs no call per entry.
    const QByteArray nativeFolder = Paths::toNative(dir.absolutePath());
    std::unique_ptr<DIR, CloseDirectory> directory(::opendir(nativeFolder.constData()));
    if (!directory)
        return found;
    const QRegularExpression re = wildcard(pattern);
    // Sort keys make the natural order cheap for folders of thousands of
    // entries.
    struct Keyed
    {
        FoundFile entry;
        QCollatorSortKey key;
    };
    std::vector<Keyed> keyed;
    while (const dirent* entry = ::readdir(directory.get())) {
        const QByteArray nativeName(entry->d_name);
        if (nativeName == "." || nativeName == "..")
            continue;
        // Matched and ordered by the name as it reads, a byte that is not
        // UTF-8 standing as U+FFFD: the regular expression takes no lone
        // surrogate.
        const QString readable = QString::fromUtf8(nativeName);
        if (!re.match(readable).hasMatch())
            continue;
        const QString name = Paths::fromNative(nativeName);
        FoundFile file;
        file.name = name;
        file.title = titleOf(name);
        file.path = dir.absoluteFilePath(name);
        file.isFolder = isFolder(nativeFolder, *entry);
        keyed.push_back({std::move(file), naturalCollator().sortKey(readable)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return lessByOrder(a.key.compare(b.key), a.entry.name, b.entry.name);
    });
    found.reserve(static_cast<qsizetype>(keyed.size()));
    for (Keyed& k : keyed)
        found.append(std::move(k.entry));
    return found;
}

bool FileFinder::sameFiles(const QList<FoundFile>& a, const QList<FoundFile>& b)
{
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path)
            return false;
    }
    return true;
}
