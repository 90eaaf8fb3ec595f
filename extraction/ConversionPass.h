#pragma once

#include "extraction/OutputType.h"
#include "system/FileFinder.h"

#include <QList>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>

// Converts a list of the tool's files to one output type on a pool of
// workers, each holding at most one decoded picture (and its copy, where
// the type needs one) at a time. The folder ends up as the files converted
// one after another in list order would leave it, whatever the timing:
// files whose names touch (one's result is another's name, or two share a
// result) are converted by one worker in list order, so the later one in
// the list still wins. Files that do not touch are independent, since every
// save goes through a temporary file of its own.
class ConversionPass
{
public:
    // Calls to `handled` come from the workers, one after each file, with
    // the number of files handled so far; the one to `finished` comes from
    // the last worker once no worker is left, or from start() itself when
    // there is nothing to convert.
    struct Handlers
    {
        std::function<void(int handled)> handled;
        std::function<void()> finished;
    };

    // `workers` is capped at the number of cores and at the number of
    // independent groups of files; 1 converts the list in its order. Under
    // Pbm, which keeps the tool's files as they are, nothing is converted.
    ConversionPass(OutputType type, const QString& outputFolder, QList<FoundFile> intermediates,
                   int workers = defaultWorkers());
    // Cancels what has not started and waits for the workers.
    ~ConversionPass();
    ConversionPass(const ConversionPass&) = delete;
    ConversionPass& operator=(const ConversionPass&) = delete;

    static int defaultWorkers();
    // The tool's files of a folder, "pdf-*.p*", in the listing's order.
    static QList<FoundFile> listIntermediates(const QString& folder);

    void setHandlers(Handlers handlers);
    void start();
    // No file starts converting after this, and a save still being written
    // is abandoned, leaving no trace; a file whose save has been written is
    // still moved into place and its tool file deleted.
    void cancel();
    void waitForFinished();

    int total() const { return int(m_files.size()); }
    int handled() const { return m_handled.load(); }

private:
    void work();
    void convertOne(const FoundFile& intermediate);

    OutputType m_type;
    QString m_outputFolder;
    QList<FoundFile> m_files;
    // Indexes into m_files; each group is converted in its order by one
    // worker.
    QList<QList<int>> m_groups;
    int m_workers = 1;
    Handlers m_handlers;
    std::atomic<int> m_nextGroup{0};
    std::atomic<int> m_handled{0};
    std::atomic<int> m_running{0};
    std::atomic<bool> m_cancelled{false};
    QThreadPool m_pool;
};
