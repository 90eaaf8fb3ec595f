/*
 * Decides whether the PDF must be opened before the tool starts, opens it on a background thread
 * if so, and then starts one staged run over one or several page chunks. Control goes from start()
 * either straight to startCopies() or through opened(), with a timer that may cut the wait short
 * when no password is involved. Failures and the started run both end in done(), which stores them
 * for takeRun(); a cancelled step or a refused password finishes with nothing stored.
 */
#include "engine/ToolLaunch.h"

#include "engine/Logging.h"
#include "engine/StagedToolRun.h"
#include "engine/ToolChunks.h"
#include "system/Paths.h"

#include <QFileInfo>
#include <QStandardPaths>

// The tool's request and the tool's path are taken from the member, not from the parameter that
// was moved away, so m_request must stay declared before them.
ToolLaunch::ToolLaunch(ExtractionRequest request, std::shared_ptr<const OutputFolder> outputFolder,
                       int copies)
    : m_request(std::move(request)), m_toolRequest(m_request),
      m_outputFolder(std::move(outputFolder)),
      m_toolPath(Paths::findTool(m_request.toolDirectory, QStringLiteral("pdfimages"))),
      m_copies(copies)
{
    m_patience.setSingleShot(true);
    m_patience.setInterval(kPageCountPatience);
    connect(&m_patience, &QTimer::timeout, this, [this] {
        qCDebug(lcEngine) << "the page count takes too long; one copy of the tool searches";
        m_opening.discard();
        // A page count of 0 means unknown: the plan comes back empty and one copy searches the
        // whole choice.
        startCopies(0);
    });
}

ToolLaunch::~ToolLaunch()
{
    m_opening.discard();
}

QString ToolLaunch::copiesParent()
{
    // Qt makes it, private to the user, where XDG_RUNTIME_DIR is not set.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

void ToolLaunch::start()
{
    // A last page of 0 leaves the range open, so it may be long enough to share. Pages 5 to 11 are
    // seven, one below the minimum, and are not worth opening the PDF for.
    const int first = m_request.options.searchedFirstPage();
    const int last = m_request.options.searchedLastPage();
    // The PDF is opened here when a password must be kept from the tool, or
    // when the pages chosen may be enough to share among several copies.
    const bool share =
        m_copies >= 2 && (last == 0 || last - first + 1 >= ToolChunks::kMinPagesToSplit);
    if (!m_request.password && !share) {
        // Queued, like the failure further down, so that the step never finishes while its caller
        // is still inside start().
        QMetaObject::invokeMethod(
            this, [this] { startCopies(0); }, Qt::QueuedConnection);
        return;
    }
    QString copyFolder;
    if (m_request.password) {
        Expected<std::unique_ptr<StagingFolder>> folder = [] {
            const Expected<std::shared_ptr<const OutputFolder>> parent =
                OutputFolder::open(copiesParent());
            if (!parent)
                return Expected<std::unique_ptr<StagingFolder>>(parent.failure());
            return StagingFolder::make(*parent);
        }();
        if (!folder) {
            QMetaObject::invokeMethod(
                this, [this, failure = folder.failure()] { done(failure); }, Qt::QueuedConnection);
            return;
        }
        // Held as a member because the folder vanishes with its object, and the tool has yet to
        // read the copy in it.
        m_copyFolder = std::move(*folder);
        copyFolder = m_copyFolder->path();
    } else {
        // Without a copy to write, a PDF that is slow to open is searched by
        // one copy of the tool rather than waited for.
        m_patience.start();
    }
    // The worker gets its own copies of path and password and touches no member; the result comes
    // back through opened().
    m_opening = BackgroundTask::run(
        m_pool, this,
        [pdf = m_request.pdfPath, password = m_request.password, copyFolder](const Cancellation&) {
            return PdfAccess::open(pdf, password, copyFolder);
        },
        [this](const PdfAccess::Opened& pdf) { opened(pdf); });
}

void ToolLaunch::opened(const PdfAccess::Opened& pdf)
{
    m_patience.stop();
    if (pdf.passwordRefused) {
        m_refusal = Refusal::Password;
        finish();
        return;
    }
    if (pdf.unreadable)
        qCDebug(lcEngine) << "the PDF's structure is not read:" << pdf.unreadable->text();
    // Only a request with a password stops here. Without one, an unreadable structure is merely
    // logged and the tool is still started on the PDF itself.
    if (m_request.password && pdf.toolCopy.isEmpty() && pdf.unreadable) {
        m_refusal = Refusal::Unreadable;
        done(*pdf.unreadable);
        return;
    }
    // Both branches drop the password from the tool's request, so by the time startCopies() builds
    // the arguments none is left in it.
    if (!pdf.toolCopy.isEmpty()) {
        m_toolRequest.pdfPath = pdf.toolCopy;
        m_toolRequest.password.reset();
    } else if (m_request.password) {
        // Not locked after all: the tool reads it as it is.
        m_toolRequest.password.reset();
        m_copyFolder.reset();
    }
    startCopies(pdf.pageCount);
}

void ToolLaunch::cancel()
{
    // A stored run means the step is already done, and it stays for takeRun() to hand out.
    if (isFinished() || m_run)
        return;
    m_cancelled = true;
    m_patience.stop();
    m_opening.discard();
    QMetaObject::invokeMethod(this, &ToolLaunch::finish, Qt::QueuedConnection);
}

void ToolLaunch::startCopies(int pageCount)
{
    // The call queued by start() can still arrive after a cancel, and must not start the tool
    // then.
    if (m_cancelled || m_run)
        return;
    const int first = m_toolRequest.options.searchedFirstPage();
    const int last = m_toolRequest.options.searchedLastPage();
    QList<ToolChunks::PageRange> chunks = ToolChunks::plan(first, last, pageCount, m_copies);
    StagedToolRun::Arguments arguments;
    if (chunks.isEmpty()) {
        // One copy over the pages as the options give them, to the end when
        // they say so.
        chunks = {{first, last}};
        // The chunk is ignored here, because the request's own options already describe the pages.
        // The request is captured by value, so the arguments do not depend on this object.
        arguments = [request = m_toolRequest](const ToolChunks::PageRange&, const QString& root) {
            return request.toolArgumentsUnder(root);
        };
    } else {
        arguments = [request = m_toolRequest](const ToolChunks::PageRange& pages,
                                              const QString& root) {
            return request.toolArguments(pages, root);
        };
    }
    auto run = std::make_unique<StagedToolRun>(m_toolPath, std::move(arguments), m_outputFolder,
                                               chunks, m_toolRequest.options.pageNames, m_copies);
    const Expected<void> started = run->start();
    if (!started) {
        done(started.failure());
        return;
    }
    done(std::unique_ptr<ToolRun>(std::move(run)));
}

void ToolLaunch::done(Expected<std::unique_ptr<ToolRun>> run)
{
    // Stored before finishing, so that whoever is told of the end can take the run at once.
    m_run.emplace(std::move(run));
    finish();
}

std::optional<Expected<std::unique_ptr<ToolRun>>> ToolLaunch::takeRun()
{
    std::optional<Expected<std::unique_ptr<ToolRun>>> run = std::move(m_run);
    // A moved-from optional still counts as filled; the reset makes a second call return nothing.
    m_run.reset();
    return run;
}
