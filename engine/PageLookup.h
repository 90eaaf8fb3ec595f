#pragma once

#include "engine/ExtractionStep.h"
#include "engine/PageLook.h"
#include "system/BackgroundPool.h"
#include "system/BackgroundTask.h"
#include "system/Failure.h"

#include <QString>
#include <memory>
#include <optional>

// Finds how each picture of a run stands on its page (PageLooks), off the
// user-interface thread and beside the tool: the tool's list of the same
// pages, and the pages' content walked with libqpdf.
class PageLookup : public ExtractionStep
{
    Q_OBJECT
public:
    // `pdfPath`: the PDF the tool reads, a locked one's open copy included;
    // pages `first` to `last` (0: to the end).
    PageLookup(QString toolPath, QString pdfPath, int first, int last);
    ~PageLookup() override;

    void start() override;
    void cancel() override;

    // Once finished and not cancelled: the looks, or why there are none.
    const std::optional<Expected<std::shared_ptr<PageLooks>>>& outcome() const { return m_outcome; }

private:
    QString m_toolPath;
    QString m_pdfPath;
    int m_first;
    int m_last;
    BackgroundPool m_pool;
    BackgroundTask m_task;
    bool m_cancelled = false;
    std::optional<Expected<std::shared_ptr<PageLooks>>> m_outcome;
};
