#pragma once

#include "engine/ExtractionOutcome.h"
#include "engine/ExtractionRequest.h"
#include "engine/OutputFolder.h"
#include "engine/PlainRerun.h"
#include "engine/StagingFolder.h"
#include "engine/ToolFileSelection.h"
#include "engine/ToolFiles.h"
#include "engine/ToolRun.h"
#include "system/FileFinder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class ConversionBehindTool;
class ConversionPass;
class PageLookup;
class SkipRemoval;
class ToolFollower;
class ToolLaunch;

// One extraction, as a sequence of steps that run while the event loop
// does, the user-interface thread free: the tool is started (ToolLaunch)
// and followed (ToolFollower) while the files it has finished are
// converted behind it (ConversionBehindTool); then the plain re-run for the
// JPEG files that cannot be kept (PlainRerun), the removal of the pictures
// the options skip (SkipRemoval), and the conversion pass over the rest
// (ConversionPass). Runs that skip pictures convert after the tool in every
// case, since those choices weigh all of the run's files. progressed()
// tells of each step; cancel() stops the step at work, keeping what is
// converted, and the job finishes once nothing of it runs any more, with
// each step's outcome in outcome().
class ExtractionJob : public QObject
{
    Q_OBJECT
public:
    // A run that starts the tool itself, as the request says; its PDF and
    // folder are made absolute here, once, so that nothing depends on the
    // current directory after.
    explicit ExtractionJob(ExtractionRequest request, int workers = defaultWorkers());
    // A job that follows a tool the caller started, one process or a run of
    // several; `before` is the folder as it was before the tool started.
    ExtractionJob(ChildProcess& tool, OutputType type, const QString& outputFolder,
                  ToolFiles::FolderState before, int workers = defaultWorkers());
    ExtractionJob(ToolRun& tool, OutputType type, const QString& outputFolder,
                  ToolFiles::FolderState before, int workers = defaultWorkers());
    ~ExtractionJob() override;

    static int defaultWorkers();
    // Removes the staging folders in `folder` that runs now gone left
    // behind, and tells how many other live runs write into it.
    static int otherRunsIn(const QString& folder);
    // Removes the tool's copies of locked PDFs that runs now gone left
    // behind (a crash, a kill); at start-up.
    static void removeCopiesLeftBehind();

    // Before start(), for a job that follows a tool; the defaults unless set.
    void setOptions(const ExtractionOptions& options);

    void start();
    void cancel();

    bool isFinished() const { return m_finished; }
    const ExtractionOutcome& outcome() const { return m_outcome; }
    bool isConverting() const { return m_pass != nullptr; }
    int filesWritten() const;
    int converted() const { return m_converted; }
    int toConvert() const;

signals:
    void progressed();
    void finished();

private:
    ExtractionJob(std::unique_ptr<ToolRun> ownRun, ToolRun* tool, OutputType type,
                  const QString& outputFolder, ToolFiles::FolderState before, int workers);
    ConversionChoices conversionChoices() const;
    ToolFileSelection::Choices selectionChoices() const;
    void launched();
    void follow(ToolRun& tool);
    void followed();
    void rerunEnded();
    void lookedUp();
    void removeSkipped();
    void skippedRemoved();
    void startPass();
    void conversionHandled();
    // No step is to start any more; the job finishes once those at work
    // have.
    void conclude();
    void finishWhenIdle();
    void tally();

    ExtractionRequest m_request;
    std::shared_ptr<const OutputFolder> m_outputFolder;
    int m_workers;
    ToolFiles::FolderState m_before;
    // The tool's copy of a locked PDF, kept until no tool reads it: it goes
    // after the run.
    std::unique_ptr<StagingFolder> m_copyFolder;
    std::unique_ptr<ToolRun> m_run;
    ToolRun* m_tool = nullptr;
    PlainRerun::Starter m_plainStarter;

    // Declared after the run, so that they go before it; the follower goes
    // before the conversion behind the tool, whose taken files it reads.
    std::unique_ptr<ToolLaunch> m_launch;
    std::unique_ptr<ConversionBehindTool> m_behind;
    std::unique_ptr<ToolFollower> m_follower;
    std::unique_ptr<PlainRerun> m_rerun;
    std::unique_ptr<PageLookup> m_lookup;
    std::unique_ptr<SkipRemoval> m_skips;
    std::unique_ptr<ConversionPass> m_pass;

    // The tool files the steps after the tool work on, in listing order.
    QList<FoundFile> m_toolFiles;
    ExtractionOutcome m_outcome;
    int m_converted = 0;
    bool m_cancelRequested = false;
    bool m_concluded = false;
    bool m_finished = false;
};
