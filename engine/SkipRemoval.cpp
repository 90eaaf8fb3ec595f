/*
 * Has a background task choose which files of the run to skip, then deletes them in chosen(),
 * which gets the task's result. Every path through chosen() ends in finish(), and m_outcome stays
 * empty after a cancel.
 */
#include "engine/SkipRemoval.h"

#include "engine/Logging.h"
#include "system/Paths.h"

#include <QSet>
#include <cerrno>

SkipRemoval::SkipRemoval(QList<FoundFile> ofThisRun, const ToolFileSelection::Choices& choices,
                         Chooser chooser)
    : m_files(std::move(ofThisRun)), m_choices(choices), m_chooser(std::move(chooser))
{
}

SkipRemoval::~SkipRemoval()
{
    m_choice.discard();
}

void SkipRemoval::start()
{
    // The task works on copies of the list, the choices and the chooser, so it reads no member
    // from the other thread.
    m_choice = BackgroundTask::run(
        m_pool, this,
        [files = m_files, choices = m_choices,
         chooser = m_chooser](const Cancellation& cancel) -> Expected<ToolFileSelection::Skipped> {
            // The choice decodes every picture of the run; one it cannot
            // hold ends it, and the run goes on converting them all.
            try {
                return chooser(files, choices, &cancel);
            } catch (const std::bad_alloc&) {
                return Failure::ofErrno(QStringLiteral("out of memory"), ENOMEM);
            } catch (const std::exception& error) {
                return Failure{QString::fromLocal8Bit(error.what())};
            }
        },
        [this](const Expected<ToolFileSelection::Skipped>& skipped) { chosen(skipped); });
}

void SkipRemoval::cancel()
{
    // Both are needed: the flag makes chosen() drop a result that arrives all the same.
    m_cancelled = true;
    m_choice.cancel();
}

void SkipRemoval::chosen(const Expected<ToolFileSelection::Skipped>& skipped)
{
    if (m_cancelled) {
        finish();
        return;
    }
    if (!skipped) {
        qCWarning(lcEngine) << "no picture skipped:" << skipped.failure().text();
        m_outcome.emplace(skipped.failure());
        finish();
        return;
    }
    SkipOutcome outcome;
    QSet<QString> removed;
    // The indexes point into m_files, which must keep its order from the constructor on. A file
    // that cannot be removed is neither counted nor listed, so the outcome tells only of files
    // that are gone.
    const auto removeAll = [&](const QList<int>& indexes, int& count) {
        for (const int index : indexes) {
            const FoundFile& file = m_files[index];
            const Expected<void> gone = Paths::removeFile(file.path);
            if (gone) {
                removed.insert(file.name);
                ++count;
            } else {
                qCDebug(lcEngine) << "a skipped picture stays:" << gone.failure().text();
            }
        }
    };
    removeAll(skipped->small, outcome.small);
    removeAll(skipped->duplicates, outcome.duplicates);
    // The names come out of a set, so their order means nothing.
    outcome.removed = QStringList(removed.cbegin(), removed.cend());
    m_outcome.emplace(std::move(outcome));
    finish();
}
