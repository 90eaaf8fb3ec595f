#pragma once

#include "engine/OutputTypeInfo.h"
#include "system/FileFinder.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Which of the tool's files can be converted while it still runs. It writes
// one file at a time, numbered in the listing's order (pdf-9 before
// pdf-10), so every file of this run but the last is finished, and the last
// one too where files reach the folder only once finished. Those whose
// header says they hold every byte are ready, unless their names touch
// another tool file's (its name, or its result's): those wait for the pass
// after the tool, which converts such files in list order.
namespace FinishedToolFiles {
struct Ready
{
    QList<FoundFile> files;
    // The results' names of those files, where they differ from the file's
    // own (a file rewritten in place has none).
    QStringList results;
};

// `listing`: the folder's tool files now, in the listing's order (folders
// too); `ofThisRun`: the names this run's tool has written; `earlier`: the
// tool files' names the folder held before the run; `passedOver`: names
// already taken, or that the tool said it could not write. `lastFinished`:
// the tool's files reach the folder only once finished (a staged run), so
// the last one is finished too.
Ready select(const OutputTypeInfo& type, const QList<FoundFile>& listing,
             const QSet<QString>& ofThisRun, const QStringList& earlier,
             const QSet<QString>& passedOver, bool lastFinished = false);
} // namespace FinishedToolFiles
