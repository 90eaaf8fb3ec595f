#pragma once

#include "engine/ExtractionOutcome.h"
#include "engine/ExtractionStep.h"
#include "engine/ToolFiles.h"
#include "engine/ToolRun.h"
#include "system/BackgroundPool.h"
#include "system/BackgroundTask.h"
#include "system/Failure.h"

#include <QTimer>
#include <optional>

struct TakenFiles;

// Follows the tool while it works, once it has started: reads what it says
// (a refused password, pages it cannot search, files it could not write),
// lists the output folder every little while off the user-interface thread
// to count what it has written, and when it has ended, tells which tool
// files it wrote and which of them are incomplete. Cancelling kills the
// tool; the file it was writing then is removed.
class ToolFollower : public ExtractionStep
{
    Q_OBJECT
public:
    // `before`: the folder's tool files before the tool started. `taken`:
    // the files converted while the tool runs, or nullptr.
    ToolFollower(ToolRun& tool, const QString& outputFolder, ToolFiles::FolderState before,
                 bool withJpeg, const TakenFiles* taken);
    ~ToolFollower() override;

    void start() override;
    void cancel() override;

    // Tool files written so far, those still in a staging folder included.
    int filesWritten() const { return m_filesWritten; }
    // What the tool said it could not write, so far.
    const QStringList& reportedNotWritten() const { return m_reportedNotWritten; }

    // Once finished: what the tool did, or, when the output folder was gone
    // or could not be entered after it, why (ENOENT for gone).
    const std::optional<Expected<ToolOutcome>>& outcome() const { return m_outcome; }
    // Once finished: the folder's tool files, in the listing's order.
    const QList<FoundFile>& toolFiles() const { return m_toolFiles; }

signals:
    // A listing of the folder's tool files taken while the tool runs, with
    // the names written since it started.
    void listed(const QList<FoundFile>& files, const QStringList& writtenSince);
    // The tool has ended and the folder was listed for the last time.
    void toolEnded();
    void progressed();

private:
    QStringList writtenSince(const ToolFiles::FolderState& now) const;
    QStringList writtenByTool(const ToolFiles::FolderState& now) const;
    void heard(const QByteArray& line);
    void poll();
    void polled(const QList<FoundFile>& files, const ToolFiles::FolderState& now, int staged);
    void ended();
    void removeCutOffFiles(ToolOutcome& outcome) const;

    ToolRun& m_tool;
    QString m_outputFolder;
    ToolFiles::FolderState m_before;
    bool m_withJpeg;
    const TakenFiles* m_taken;
    bool m_passwordRefused = false;
    int m_pagesInPdf = 0;
    QStringList m_reportedNotWritten;
    QTimer m_poll;
    // Listing a folder of thousands of files is kept off the user-interface
    // thread, one listing at a time.
    BackgroundPool m_pool;
    BackgroundTask m_listing;
    int m_filesWritten = 0;
    bool m_cancelled = false;
    QList<FoundFile> m_toolFiles;
    std::optional<Expected<ToolOutcome>> m_outcome;
};
