#pragma once

#include "engine/ConversionPass.h"
#include "engine/ConversionRules.h"
#include "engine/ExtractionStep.h"
#include "engine/OutputType.h"
#include "system/FileFinder.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

// The tool files the conversion behind the tool took, and their results'
// names where they differ from the file's own.
struct TakenFiles
{
    QSet<QString> names;
    QSet<QString> results;

    // Of the names written since the run began, those the tool wrote: a file
    // converted already is gone, or rewritten in place, and a result, which
    // the tool's pattern may match (PNG), is none of its.
    QStringList writtenByTool(QStringList writtenSince) const;
};

// Converts each tool file the tool has finished while it writes the next.
// It writes one file at a time, so every file of the run but the last is
// finished; of those, the ones whose header says they hold every byte and
// whose names touch no other tool file's are taken (FinishedToolFiles), and
// the rest wait for the pass after the tool. Finishes once it was closed
// and the last file taken is converted.
class ConversionBehindTool : public ExtractionStep
{
    Q_OBJECT
public:
    // `earlier`: the tool files' names the folder held before the run.
    ConversionBehindTool(OutputType type, const QString& outputFolder, QStringList earlier,
                         const ConversionChoices& choices, int workers);

    // Pictures saved as their pages show them: nothing is taken until the
    // looks are known (setLooks), and then neither a mask nor a picture
    // with one, which the pass after the tool converts together. Before
    // start().
    void waitForLooks() { m_waitsForLooks = true; }
    // The run's looks, or none when they could not be found (the files are
    // then converted as stored).
    void setLooks(std::shared_ptr<const PageLooks> looks);

    void start() override;
    // Converts nothing more; a save being written is given up.
    void cancel() override;

    // A listing of the folder's tool files while the tool runs, with the
    // names written since the run began and those the tool said it could
    // not write.
    // `lastFinished`: the tool's files reach the folder only once finished.
    void offer(const QList<FoundFile>& listing, const QStringList& writtenSince,
               const QStringList& notWritten, bool lastFinished);
    // The tool has ended: nothing more is offered.
    void close();

    const TakenFiles& taken() const { return m_taken; }
    const ConversionPass& pass() const { return *m_pass; }
    ConversionPass& pass() { return *m_pass; }

signals:
    void progressed();

private:
    OutputType m_type;
    ConversionChoices m_choices;
    QStringList m_earlier;
    bool m_waitsForLooks = false;
    std::shared_ptr<const PageLooks> m_looks;
    std::unique_ptr<ConversionPass> m_pass;
    TakenFiles m_taken;
    bool m_cancelled = false;
};
