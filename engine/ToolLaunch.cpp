#include "engine/ToolLaunch.h"

#include "engine/StagedToolRun.h"
#include "engine/Logging.h"
#include "engine/PdfPages.h"
#include "engine/ToolChunks.h"
#include "system/Paths.h"

#include <QFileInfo>

ToolLaunch::ToolLaunch(ExtractionRequest request, std::shared_ptr<const OutputFolder> outputFolder,
                       int copies)
    : m_request(std::move(request)), m_outputFolder(std::move(outputFolder)),
      m_toolPath(Paths::findTool(m_request.toolDirectory, QStringLiteral("pdfimages"))),
      m_copies(copies)
{
    m_patience.setSingleShot(true);
    m_patience.setInterval(kPageCountPatience);
    connect(&m_patience, &QTimer::timeout, this, [this] {
        qCDebug(lcEngine) << "the page count takes too long; one copy of the tool searches";
        m_count.discard();
        startCopies(0);
    });
}

ToolLaunch::~ToolLaunch()
{
    m_count.discard();
}

void ToolLaunch::start()
{
    const int first = m_request.options.searchedFirstPage();
    const int last = m_request.options.searchedLastPage();
    // The page count is asked only when the pages chosen may be enough.
    if (m_copies < 2 || (last > 0 && last - first + 1 < ToolChunks::kMinPagesToSplit)) {
        QMetaObject::invokeMethod(
            this, [this] { startCopies(0); }, Qt::QueuedConnection);
        return;
    }
    m_patience.start();
    m_count = BackgroundTask::run(
        m_pool, this,
        [pdf = QFileInfo(m_request.pdfPath).absoluteFilePath(), password = m_request.password](
            const Cancellation&) { return PdfPages::count(pdf, password); },
        [this](const Expected<int>& pages) { counted(pages); });
}

void ToolLaunch::counted(const Expected<int>& pages)
{
    m_patience.stop();
    if (!pages)
        qCDebug(lcEngine) << "no page count:" << pages.failure().text();
    startCopies(pages ? *pages : 0);
}

void ToolLaunch::cancel()
{
    if (isFinished() || m_run)
        return;
    m_cancelled = true;
    m_patience.stop();
    m_count.discard();
    QMetaObject::invokeMethod(this, &ToolLaunch::finish, Qt::QueuedConnection);
}

void ToolLaunch::startCopies(int pageCount)
{
    if (m_cancelled || m_run)
        return;
    const int first = m_request.options.searchedFirstPage();
    const int last = m_request.options.searchedLastPage();
    QList<ToolChunks::PageRange> chunks = ToolChunks::plan(first, last, pageCount, m_copies);
    StagedToolRun::Arguments arguments;
    if (chunks.isEmpty()) {
        // One copy over the pages as the options give them, to the end when
        // they say so.
        chunks = {{first, last}};
        arguments = [request = m_request](const ToolChunks::PageRange&, const QString& root) {
            return request.toolArgumentsUnder(root);
        };
    } else {
        arguments = [request = m_request](const ToolChunks::PageRange& pages,
                                          const QString& root) {
            return request.toolArguments(pages, root);
        };
    }
    auto run = std::make_unique<StagedToolRun>(m_toolPath, std::move(arguments), m_outputFolder,
                                               chunks, m_request.options.pageNames, m_copies);
    const Expected<void> started = run->start();
    if (!started) {
        done(started.failure());
        return;
    }
    done(std::unique_ptr<ToolRun>(std::move(run)));
}

void ToolLaunch::done(Expected<std::unique_ptr<ToolRun>> run)
{
    m_run.emplace(std::move(run));
    finish();
}

std::optional<Expected<std::unique_ptr<ToolRun>>> ToolLaunch::takeRun()
{
    std::optional<Expected<std::unique_ptr<ToolRun>>> run = std::move(m_run);
    m_run.reset();
    return run;
}
