#pragma once

#include "engine/BatchPlan.h"
#include "engine/ExtractionOutcome.h"
#include "engine/ExtractionRequest.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

    // Asked, with the PDF's path, for the password of a locked PDF that the
    // tool refused; `wrong` when the one given before was refused too. A
    // password runs that PDF again; nothing ends it as failed. Without a
    // prompt a locked PDF fails at once.
    using PasswordPrompt =
        std::function<std::optional<QString>(const QString& pdfPath, bool wrong)>;
    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }

    void start();
    // No PDF is started any more; those running end as they would. The
    // ones never started have no result.
    void stopAfterCurrent();
    bool isStopping() const { return m_stopping; }
    const QList<Result>& results() const { return m_results; }
    int total() const { return int(m_entries.size()); }
    // The PDFs started so far, the ones with a result among them.
    int started() const { return m_next; }
    // The PDF of the last job started; empty before the first.
    QString currentPdf() const { return m_currentPdf; }
    // The pictures of the PDFs ended, and the files the running ones have
    // written so far.
    int picturesSoFar() const;
    // How long the rest should take, by the time the PDFs ended took on
    // average; nothing before the first has ended.
    std::optional<qint64> millisecondsLeft() const;
    static std::optional<qint64> millisecondsLeft(qint64 elapsed, int ended, int total);

    // Why an extraction did not end well, as the user reads it; empty
    // when it did.
    static QString failureReason(const ExtractionOutcome& outcome);
    // The result as one JSON object on one line.
    static QByteArray jsonLine(const Result& result);

signals:
    void pdfStarted(const QString& pdfPath);
    // Something new to show: a job's progress, a PDF started or ended.
    void progressed();
    void pdfFinished(const BatchExtraction::Result& result);
    void finished();

private:
    struct Running;

    void startNext();
    void startJob(const std::shared_ptr<Running>& running);
    void jobFinished(Running* running);
    void finish(Result result);

    QList<BatchPlan::Entry> m_entries;
    QString m_outputFolder;
    ExtractionRequest m_base;
    int m_jobs;
    int m_workersEach;
    bool m_skipDone;
    int m_next = 0;
    bool m_stopping = false;
    QString m_currentPdf;
    PasswordPrompt m_passwordPrompt;
    QElapsedTimer m_clock;
    QList<std::shared_ptr<Running>> m_running;
    QList<Result> m_results;
};
