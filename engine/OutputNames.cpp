#include "engine/OutputNames.h"

#include "system/FileFinder.h"
#include "system/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The longest name Linux file systems take, in bytes.
constexpr int kMaxNameBytes = 255;
// Room kept for " (NNN)".
constexpr int kSuffixRoom = 8;
} // namespace

QString OutputNames::folderNameFor(const QString& pdfPath)
{
    QString name = QFileInfo(pdfPath).fileName();
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    name = name.trimmed();
    // Hidden names are the program's own (its staging folders) or the
    // user's to hide; "." and ".." are no folder of their own.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A folder named like a picture would count among the browsed ones.
    if (FileFinder::matches(name, QStringLiteral("pdf-*.*")))
        name.prepend(QLatin1Char('_'));
    while (Paths::toNative(name).size() > kMaxNameBytes - kSuffixRoom)
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("pdf") : name;
}

QString OutputNames::freeName(const QString& parent, const QString& name,
                              const QSet<QString>& taken)
{
    const QDir folder(parent);
    QString candidate = name;
    for (int number = 2;; ++number) {
        if (!taken.contains(candidate) && !QFileInfo::exists(folder.filePath(candidate)) &&
            !QFileInfo(folder.filePath(candidate)).isSymLink())
            return candidate;
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(number);
    }
}
