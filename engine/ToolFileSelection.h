#pragma once

#include "system/Cancellation.h"
#include "system/FileFinder.h"

#include <QList>
#include <QString>

// Which of a run's tool files are not kept: pictures smaller than asked for
// and pictures equal to an earlier one of the run. Decided in list order,
// one file after another, so that the same files give the same answer
// however the conversion is spread over workers afterwards.
namespace ToolFileSelection {
struct Choices
{
    bool skipDuplicates = false;
    // Width or height below this many pixels; 0 keeps every size.
    int smallerThan = 0;
};

struct Skipped
{
    QList<int> small;      // indexes into the files, ascending
    QList<int> duplicates; // each equal to a file before it that is kept
};

bool isActive(const Choices& choices);
// A file that does not load is neither small nor a duplicate: the
// conversion tells of it as it tells of any file it cannot read. Stops
// early, with what was found so far, once cancelled.
Skipped select(const QList<FoundFile>& files, const Choices& choices,
               const Cancellation* cancel = nullptr);
} // namespace ToolFileSelection
