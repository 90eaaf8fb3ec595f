#pragma once

#include "engine/ExtractionRequest.h"
#include "engine/ExtractionStep.h"
#include "engine/OutputFolder.h"
#include "engine/ToolRun.h"
#include "system/BackgroundPool.h"
#include "system/BackgroundTask.h"
#include "system/Failure.h"

#include <QTimer>
#include <memory>
#include <optional>

// The first step of a run: starts the tool for a request (StagedToolRun).
// One copy searches the pages chosen, or several copies search chunks of
// them when they are many and the machine has the cores; chunks need the
// PDF's page count, which is read off the user-interface thread. A PDF that
// keeps the count longer than a user waits for it is searched by one copy.
class ToolLaunch : public ExtractionStep
{
    Q_OBJECT
public:
    // `copies`: how many copies of the tool may run at once.
    ToolLaunch(ExtractionRequest request, std::shared_ptr<const OutputFolder> outputFolder,
               int copies);
    ~ToolLaunch() override;

    void start() override;
    void cancel() override;

    // Once finished: the tool at work, or why it could not start; nothing
    // when the step was cancelled first.
    std::optional<Expected<std::unique_ptr<ToolRun>>> takeRun();

    // How long the page count may take, in milliseconds.
    static constexpr int kPageCountPatience = 5000;

private:
    void counted(const Expected<int>& pages);
    void startCopies(int pageCount);
    void done(Expected<std::unique_ptr<ToolRun>> run);

    ExtractionRequest m_request;
    std::shared_ptr<const OutputFolder> m_outputFolder;
    QString m_toolPath;
    int m_copies;
    // A count given up on runs to its end there, holding nothing.
    BackgroundPool m_pool;
    BackgroundTask m_count;
    QTimer m_patience;
    bool m_cancelled = false;
    std::optional<Expected<std::unique_ptr<ToolRun>>> m_run;
};
