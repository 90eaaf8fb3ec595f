/*
 * Runs one background task that reads the tool's image list, walks the same pages of the PDF and
 * joins the two into looks. The walk starts only once the list has been read, and either one's
 * failure becomes the outcome.
 */
#include "engine/PageLookup.h"

#include "engine/ImageList.h"
#include "engine/Logging.h"
#include "engine/PagePlacements.h"

#include <cerrno>

PageLookup::PageLookup(QString toolPath, QString pdfPath, int first, int last)
    : m_toolPath(std::move(toolPath)), m_pdfPath(std::move(pdfPath)), m_first(first), m_last(last)
{
}

PageLookup::~PageLookup()
{
    // The completion handler uses this object, so the task is given up before the members go.
    m_task.discard();
}

void PageLookup::start()
{
    using Looks = Expected<std::shared_ptr<PageLooks>>;
    // The work gets copies of the paths and page numbers, and so touches no member from its
    // thread.
    m_task = BackgroundTask::run(
        m_pool, this,
        [tool = m_toolPath, pdf = m_pdfPath, first = m_first,
         last = m_last](const Cancellation& cancel) -> Looks {
            try {
                const Expected<QList<ImageList::Row>> rows =
                    ImageList::read(tool, pdf, first, last, &cancel);
                if (!rows)
                    return rows.failure();
                const Expected<QList<PagePlacementList>> pages =
                    PagePlacements::walk(pdf, std::nullopt, first, last);
                if (!pages)
                    return pages.failure();
                return std::make_shared<PageLooks>(PageLooks::assemble(*rows, *pages));
            } catch (const std::bad_alloc&) {
                return Failure::ofErrno(QStringLiteral("out of memory"), ENOMEM);
            }
        },
        [this](const Looks& looks) {
            // After a cancel the outcome stays empty, but the step still finishes.
            if (!m_cancelled) {
                if (!looks)
                    qCWarning(lcEngine) << "pictures saved as stored:" << looks.failure().text();
                m_outcome.emplace(looks);
            }
            finish();
        });
}

void PageLookup::cancel()
{
    m_cancelled = true;
    m_task.cancel();
}
