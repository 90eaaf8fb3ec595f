/*
 * Picks the files that can be converted early: written by this run, not the last unless that is
 * finished too, sharing no name with another file, and complete by their header. Nothing is
 * remembered between calls, so the caller passes the names already taken, and a file left out now
 * can be picked by a later call.
 */
#include "engine/FinishedToolFiles.h"

#include "engine/ConversionRules.h"
#include "imageio/NetpbmFile.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace FinishedToolFiles {

Ready select(const OutputTypeInfo& type, const QList<FoundFile>& listing,
             const QSet<QString>& ofThisRun, const QStringList& earlier,
             const QSet<QString>& passedOver, bool lastFinished)
{
    QList<FoundFile> finished;
    for (const FoundFile& file : listing) {
        if (!file.isFolder && ofThisRun.contains(file.name))
            finished << file;
    }
    if (finished.isEmpty())
        return {};
    // Goes by the place in the listing, even when passedOver names that file.
    if (!lastFinished)
        finished.removeLast();

    const auto resultOf = [&type](const QString& name) {
        const QString title = QFileInfo(name).completeBaseName();
        return title + ConversionRules::outputExtension(type, FoundFile{name, title, {}, false});
    };
    // A set, so a file rewritten under its own name counts as one holder, not two.
    const auto keysOf = [&resultOf](const QString& name) {
        return QSet<QString>{name.toCaseFolded(), resultOf(name).toCaseFolded()};
    };
    // A name both listed and in `earlier` must count once, or the file would block itself.
    QSet<QString> names(earlier.cbegin(), earlier.cend());
    for (const FoundFile& file : listing)
        names.insert(file.name);
    QHash<QString, int> holders;
    for (const QString& name : std::as_const(names)) {
        for (const QString& key : keysOf(name))
            ++holders[key];
    }

    Ready ready;
    for (const FoundFile& file : std::as_const(finished)) {
        if (passedOver.contains(file.name))
            continue;
        const QSet<QString> keys = keysOf(file.name);
        // If pdf-001.ppm and pdf-001.pbm both give pdf-001.png, that key has two holders and both
        // files wait.
        const bool alone = std::all_of(keys.cbegin(), keys.cend(), [&holders](const QString& key) {
            return holders.value(key) == 1;
        });
        if (!alone || !Netpbm::inspect(file.path))
            continue;
        ready.files << file;
        const QString result = resultOf(file.name);
        if (result.compare(file.name, Qt::CaseInsensitive) != 0)
            ready.results << result;
    }
    return ready;
}

} // namespace FinishedToolFiles
