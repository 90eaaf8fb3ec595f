#pragma once

#include "engine/ExtractionOutcome.h"
#include "engine/ExtractionStep.h"
#include "engine/ToolFileSelection.h"
#include "system/BackgroundPool.h"
#include "system/BackgroundTask.h"
#include "system/Failure.h"

#include <QList>
#include <functional>
#include <optional>

// Removes the run's tool files the options skip (pictures smaller than
// asked, pictures equal to an earlier one of the run), unconverted. Which
// they are is decided off the user-interface thread, weighing all of the
// run's files, in list order.
class SkipRemoval : public ExtractionStep
{
    Q_OBJECT
public:
    // Which files to skip; ToolFileSelection::select unless a test plants
    // another.
    using Chooser = std::function<ToolFileSelection::Skipped(
        const QList<FoundFile>&, const ToolFileSelection::Choices&, const Cancellation*)>;

    SkipRemoval(QList<FoundFile> ofThisRun, const ToolFileSelection::Choices& choices,
                Chooser chooser = &ToolFileSelection::select);
    ~SkipRemoval() override;

    void start() override;
    // Removes nothing more; what the choice had found so far is dropped.
    void cancel() override;

    // Once finished and not cancelled: what was removed, or why the choice
    // could not be made (then nothing was).
    const std::optional<Expected<SkipOutcome>>& outcome() const { return m_outcome; }

private:
    void chosen(const Expected<ToolFileSelection::Skipped>& skipped);

    QList<FoundFile> m_files;
    ToolFileSelection::Choices m_choices;
    Chooser m_chooser;
    BackgroundPool m_pool;
    BackgroundTask m_choice;
    bool m_cancelled = false;
    std::optional<Expected<SkipOutcome>> m_outcome;
};
