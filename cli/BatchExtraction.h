#pragma once

#include "engine/BatchPlan.h"
#include "engine/ExtractionOutcome.h"
#include "engine/ExtractionRequest.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class ExtractionJob;

// Extracts several PDFs, each into its own subfolder of the output folder,
// a few at once, without a window: the engine's jobs, sequenced. A PDF
// that ends well leaves a completed marker in its subfolder, so that a
// repeated run can pass over it.
class BatchExtraction : public QObject
{
    Q_OBJECT
public:
    // In each finished subfolder; hidden, and named like no picture.
    static constexpr const char* kDoneMarker = ".orvane-done";

    struct Result
    {
        enum class Status
        {
            Done,
            Failed,
            Skipped, // done before (its marker), and asked to be passed over
        };
        QString pdfPath;
        QString folder;
        Status status = Status::Failed;
        int pictures = 0;
        QString reason; // why it failed; empty otherwise
    };

    // `base` holds the type, options, password and tool directory that
    // every PDF shares; `jobs` PDFs run at once (at least 1).
    BatchExtraction(QList<BatchPlan::Entry> entries, QString outputFolder, ExtractionRequest base,
                    int jobs, bool skipDone);
    ~BatchExtraction() override;

    void start();
    const QList<Result>& results() const { return m_results; }
    int total() const { return int(m_entries.size()); }

    // Why an extraction did not end well, as the user reads it; empty
    // when it did.
    static QString failureReason(const ExtractionOutcome& outcome);
    // The result as one JSON object on one line.
    static QByteArray jsonLine(const Result& result);

signals:
    void pdfFinished(const BatchExtraction::Result& result);
    void finished();

private:
    struct Running;

    void startNext();
    void jobFinished(Running* running);
    void finish(Result result);

    QList<BatchPlan::Entry> m_entries;
    QString m_outputFolder;
    ExtractionRequest m_base;
    int m_jobs;
    int m_workersEach;
    bool m_skipDone;
    int m_next = 0;
    QList<std::shared_ptr<Running>> m_running;
    QList<Result> m_results;
};
