#pragma once

#include "engine/ConversionRules.h"
#include "engine/ExtractionStep.h"
#include "engine/OutputType.h"
#include "system/BackgroundPool.h"
#include "system/BackgroundTask.h"
#include "system/Failure.h"
#include "system/FileFinder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <memory>

// Converts a list of the tool's files to one output type on a pool of
// workers, each holding at most one decoded picture (and its copy, where
// the type needs one) at a time; PNG and JPEG of the tool's raw files hold
// a batch of rows instead (imageio/RowConversion.h). The folder ends up as the files converted
// one after another in list order would leave it, whatever the timing:
// files whose names touch (one's result is another's name, or two share a
// result) are converted by one task in list order, so the later one in the
// list still wins. Files that do not touch are independent, since every
// save goes through a temporary file of its own.
//
// Lives on the user-interface thread; each task's outcomes come back to it
// there through BackgroundTask, and handled() and finished() are emitted
// there.
class ConversionPass : public ExtractionStep
{
    Q_OBJECT
public:
    // What became of one tool file.
    struct FileOutcome
    {
        enum class Kind
        {
            Converted, // its result is written (and the tool file gone, unless rewritten in place)
            Failed,    // it stays as the tool wrote it; `failure` says why
            Cancelled, // given up half-way on request; it stays as it was
        };
        QString name;
        Kind kind = Kind::Failed;
        Failure failure;
        // Converted: a bilevel image saved as PNG in place of JPEG; a JPEG
        // of the tool's kept as it is.
        bool bilevelAsPng = false;
        bool keptAsIs = false;
        // The tool file of its mask, now in it and gone.
        QString mergedMask = {};
    };

    // `workers` is capped at the number of cores and at the number of
    // independent groups of files; 1 converts the list in its order. Under
    // Pbm, which keeps the tool's files as they are, nothing is converted.
    ConversionPass(OutputType type, const QString& outputFolder, QList<FoundFile> toolFiles,
                   int workers = defaultWorkers());
    // Cancels what has not started and waits a little for the workers; a
    // worker still busy then finishes its file alone (BackgroundPool).
    ~ConversionPass() override;

    // A pass that takes its files as they come, while the tool still
    // writes: each add()ed file is converted on its own, as soon as a worker
    // is free, and finished() follows close() and the last of them. The
    // caller adds only files whose names touch no other file's.
    static std::unique_ptr<ConversionPass> open(OutputType type, const QString& outputFolder,
                                                int workers = defaultWorkers());
    void add(const QList<FoundFile>& files);
    void close();

    static int defaultWorkers();

    // Before start(): the quality of JPEG results and whether the tool's
    // JPEG files are kept as they are.
    void setChoices(const ConversionChoices& choices) { m_choices = choices; }

    // finished() follows, through the event loop, also when there is
    // nothing to convert.
    void start() override;
    // No file starts converting after this, and a save still being written
    // is given up, leaving no trace; a file whose save has been written is
    // still moved into place and its tool file deleted.
    void cancel() override;
    // Waits for the workers and takes in every outcome at once, so that the
    // counts are final when it returns, with or without an event loop.
    void waitForFinished();

    int total() const { return int(m_files.size()); }
    int handled() const { return int(m_outcomes.size()); }
    const QList<FileOutcome>& outcomes() const { return m_outcomes; }

signals:
    // After each task's files, with the number of files handled so far.
    void progressed(int handled);

private:
    void take(const QList<FileOutcome>& outcomes);
    void startGroup(const QList<FoundFile>& files);

    OutputType m_type;
    ConversionChoices m_choices;
    QString m_outputFolder;
    QList<FoundFile> m_files;
    // Indexes into m_files; each group is converted in its order by one task.
    QList<QList<int>> m_groups;
    BackgroundPool m_pool;
    QList<BackgroundTask> m_tasks;
    QList<FileOutcome> m_outcomes;
    int m_groupsLeft = 0;
    // Files may still be added.
    bool m_open = false;
};
