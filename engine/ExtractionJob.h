#pragma once

#include "engine/ConversionChoices.h"
#include "engine/ConversionPass.h"
#include "engine/ExtractionOptions.h"
#include "engine/OutputType.h"
#include "engine/ToolFileSelection.h"
#include "engine/ToolRun.h"
#include "system/BackgroundTask.h"
#include "system/ChildProcess.h"
#include "system/FileFinder.h"
#include "system/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

// What a run does while the user waits, with the user-interface thread free:
// the tool, already started, writes its files; each one it has finished is
// converted while it goes on, and once it has ended the conversion pass
// turns the rest into the chosen type on its workers (after the tool in
// every case when repeated or small pictures are skipped, since those
// choices weigh all of the run's files). progressed() tells of each step;
// cancel() ends the tool and stops the conversion, keeping what is
// converted, and the job finishes once nothing of it runs any more.
class ExtractionJob : public QObject
{
    Q_OBJECT
public:
    // The tool's files of a folder ("pdf-*.p*"), by name, with what tells
    // a file the tool has written from one that was there before.
    using FolderState = QHash<QString, FileStamp>;

    struct Result
    {
        ChildProcess::Outcome toolOutcome;
        // False when the folder could not be made the current directory
        // after the tool; nothing was converted then.
        bool folderEntered = false;
        // The folder was no longer there once the tool had ended.
        bool folderGone = false;
        bool cancelled = false;
        // The tool could not open the PDF with the password it was given,
        // or without one.
        bool passwordRefused = false;
        // The tool refused the pages: the PDF ends before the first of them.
        // Its page count, as the tool said it; 0 when it did not.
        int pagesInPdf = 0;
        // The tool's files of this run.
        QStringList written;
        // Those it said it could not write, or that are shorter than their
        // headers say; they are not converted.
        QStringList notWritten;
        // Those a cancel cut off, which this run had created: removed.
        QStringList removedCutOff;
        // Those removed unconverted: too small, or equal to an earlier one.
        QStringList removedSkipped;
        // Pictures converted, those of this run that could not be, and how
        // many of this run's tool files stay as the tool wrote them.
        int converted = 0;
        int keptToolFiles = 0;
        // Of the converted: bilevel images saved as PNG under Jpg, and JPEG
        // images kept as the PDF holds them.
        int bilevelAsPng = 0;
        int jpegKept = 0;
        // JPEG files of the tool's that could not be kept as they are, and
        // that were converted from the tool's own pixels instead.
        int jpegFromToolPixels = 0;
        // This run's tool files removed unconverted, as the options ask.
        int skippedDuplicates = 0;
        int skippedSmall = 0;
        QList<ConversionPass::FileOutcome> conversionFailures;
    };

    // With withJpeg, the tool's JPEG files ("pdf-*.jpg") count as well.
    static FolderState toolFilesIn(const QString& folder, bool withJpeg = false);
    // Whether a run of the type with these options has the tool write JPEG
    // files of its own.
    static bool keepsToolJpeg(const ExtractionOptions& options, OutputType type);

    // `before` is the folder as it was before the tool started; the tool
    // is one process, or a run of several (ChunkedToolRun).
    ExtractionJob(ChildProcess& tool, OutputType type, const QString& outputFolder,
                  FolderState before, int workers = ConversionPass::defaultWorkers());
    ExtractionJob(ToolRun& tool, OutputType type, const QString& outputFolder, FolderState before,
                  int workers = ConversionPass::defaultWorkers());
    ~ExtractionJob() override;

    // Before start(); the defaults unless set.
    void setOptions(const ExtractionOptions& options);
    // Starts the tool once more as the run started it, but without keeping
    // JPEG images, writing under another image root; false when it cannot
    // start.
    using PlainToolStarter = std::function<bool(ChildProcess& tool, const QString& imageRoot)>;
    // A JPEG file of the tool's that cannot be kept as it is (see
    // ConversionChoice::keepsAsIs) is converted from what the tool writes
    // for it without -j, which a second run started so gives; without a
    // starter, or when that run gives nothing for it, from its decoded
    // JPEG.
    void setPlainToolStarter(PlainToolStarter starter) { m_plainToolStarter = std::move(starter); }

    void start();
    void cancel();

    bool isFinished() const { return m_finished; }
    const Result& result() const { return m_result; }
    bool isConverting() const { return m_pass != nullptr; }
    int filesWritten() const { return m_filesWritten; }
    int converted() const { return m_converted; }
    int toConvert() const
    {
        return (m_pass ? m_pass->total() : 0) + (m_early ? m_early->total() : 0);
    }

signals:
    void progressed();
    void finished();

private:
    // The job follows *tool, or the run it owns.
    ExtractionJob(std::unique_ptr<ToolRun> ownRun, ToolRun* tool, OutputType type,
                  const QString& outputFolder, FolderState before, int workers);
    static FolderState stateOf(const QList<FoundFile>& toolFiles);
    QStringList writtenSince(const FolderState& now) const;
    QStringList writtenByTool(const FolderState& now) const;
    void toolSaid(const QByteArray& line);
    void pollFolder();
    // `staged`: files of the tool's not yet in the output folder.
    void folderPolled(const QList<FoundFile>& files, const FolderState& now, int staged);
    void convertFinishedFiles(const QList<FoundFile>& files, const FolderState& now);
    void passFinished();
    void toolEnded();
    bool startPlainTool(QList<FoundFile> toolFiles, QStringList unusualJpegs);
    void plainToolEnded();
    void startConversion(QList<FoundFile> toolFiles);
    void selected(QList<FoundFile> toolFiles, const QList<FoundFile>& ofThisRun,
                  const ToolFileSelection::Skipped& skipped);
    void startPass(QList<FoundFile> toolFiles);
    void conversionHandled();
    ConversionChoices conversionChoices() const;
    ToolFileSelection::Choices selectionChoices() const;
    void removeCutOffFiles();
    void finish();

    std::unique_ptr<ToolRun> m_ownRun;
    ToolRun& m_tool;
    OutputType m_type;
    QString m_outputFolder;
    FolderState m_before;
    int m_workers;
    ExtractionOptions m_options;
    bool m_withJpeg = false;
    BackgroundTask m_selection;
    PlainToolStarter m_plainToolStarter;
    std::unique_ptr<ChildProcess> m_plainTool;
    std::unique_ptr<QTemporaryDir> m_plainToolFolder;
    QList<FoundFile> m_waitingFiles;
    QStringList m_unusualJpegs;
    QTimer m_poll;
    // Listing a folder of thousands of files is kept off the user-interface
    // thread, one listing at a time.
    QThreadPool m_listing;
    BackgroundTask m_polling;
    std::unique_ptr<ConversionPass> m_pass;
    // Converts the files the tool has finished while it runs; none of them
    // goes to m_pass.
    std::unique_ptr<ConversionPass> m_early;
    QSet<QString> m_earlyNames;
    // Their results' names.
    QSet<QString> m_earlyResults;
    Result m_result;
    QStringList m_reportedNotWritten;
    int m_filesWritten = 0;
    int m_converted = 0;
    bool m_cancelRequested = false;
    bool m_finished = false;
};
