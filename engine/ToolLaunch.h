#pragma once

#include "engine/ExtractionRequest.h"
#include "engine/ExtractionStep.h"
#include "engine/OutputFolder.h"
#include "engine/PdfAccess.h"
#include "engine/StagingFolder.h"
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
// A password never reaches the tool: the PDF is opened with it here, and
// the tool reads a copy without its encryption, written into a private
// folder of the user's runtime directory that lives as long as the run.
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

    enum class Refusal
    {
        None,
        Password,   // the PDF needs a password, and none or a wrong one was given
        Unreadable, // a locked PDF that cannot be read to open it; `run` says why
    };
    // Once finished: why nothing runs, when the PDF itself stopped it.
    Refusal refusal() const { return m_refusal; }
    // Once finished: the tool at work, or why it could not start; nothing
    // when the step was cancelled first or the PDF refused.
    std::optional<Expected<std::unique_ptr<ToolRun>>> takeRun();
    // The request as the tool got it: the PDF it reads and no password.
    const ExtractionRequest& toolRequest() const { return m_toolRequest; }
    // The private folder of the tool's copy of a locked PDF, to keep until
    // no tool reads it any more; nothing when there is none.
    std::unique_ptr<StagingFolder> takeCopyFolder() { return std::move(m_copyFolder); }

    // How long the page count may take, in milliseconds.
    static constexpr int kPageCountPatience = 5000;
    // The folders of the tool's copies of locked PDFs lie in here.
    static QString copiesParent();

private:
    void opened(const PdfAccess::Opened& pdf);
    void startCopies(int pageCount);
    void done(Expected<std::unique_ptr<ToolRun>> run);

    ExtractionRequest m_request;
    ExtractionRequest m_toolRequest;
    std::shared_ptr<const OutputFolder> m_outputFolder;
    QString m_toolPath;
    int m_copies;
    std::unique_ptr<StagingFolder> m_copyFolder;
    // An opening given up on runs to its end there, holding nothing.
    BackgroundPool m_pool;
    BackgroundTask m_opening;
    QTimer m_patience;
    bool m_cancelled = false;
    Refusal m_refusal = Refusal::None;
    std::optional<Expected<std::unique_ptr<ToolRun>>> m_run;
};
