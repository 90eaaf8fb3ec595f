/*
 * Runs a list of PDFs through ExtractionJob objects, up to m_jobs at once, and gathers a Result
 * for those that end. startNext fills the free places, settling skipped and refused PDFs on the
 * spot and handing the others to startJob. A job's end comes back through the event loop to
 * jobFinished, which may ask for a password and run the PDF again, or else records the result and
 * calls startNext. start() sets this going, and an event loop must run for the jobs' ends to
 * arrive.
 */
#include "engine/BatchExtraction.h"

#include "engine/ExtractionJob.h"
#include "system/FileFinder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace {
int picturesIn(const QString& folder)
{
    QList<FoundFile> pictures = FileFinder::find(folder, QStringLiteral("pdf-*.*"));
    pictures.removeIf([](const FoundFile& file) { return file.isFolder; });
    return int(pictures.size());
}
} // namespace

// One PDF in progress. `request` is kept so that a retry can change its password; `job` is null
// while pdfStarted is emitted and is replaced on a retry.
struct BatchExtraction::Running
{
    Result result;
    ExtractionRequest request;
    std::unique_ptr<ExtractionJob> job;
};

// m_workersEach is worked out from m_jobs, so m_jobs must stay declared before it. With 8 default
// workers, 3 jobs get 2 each; for 16 jobs the division gives 0, which is raised to 1.
BatchExtraction::BatchExtraction(QList<BatchPlan::Entry> entries, QString outputFolder,
                                 ExtractionRequest base, int jobs, bool skipDone)
    : m_entries(std::move(entries)), m_outputFolder(std::move(outputFolder)),
      m_base(std::move(base)), m_jobs(std::max(1, jobs)),
      // The PDFs at once share the cores: each job's chunks and pass get
      // their part of them.
      m_workersEach(std::max(1, ExtractionJob::defaultWorkers() / m_jobs)), m_skipDone(skipDone)
{
}

BatchExtraction::~BatchExtraction() = default;

void BatchExtraction::start()
{
    m_clock.start();
    startNext();
}

void BatchExtraction::stopAfterCurrent()
{
    if (m_stopping)
        return;
    m_stopping = true;
    if (m_running.isEmpty())
        emit finished();
}

int BatchExtraction::picturesSoFar() const
{
    int pictures = 0;
    for (const Result& result : m_results)
        pictures += result.pictures;
    // A job is still missing while pdfStarted is emitted, so a slot that asks for the count then
    // would meet a null pointer without the test.
    for (const auto& running : m_running)
        if (running->job)
            pictures += running->job->filesWritten();
    return pictures;
}

std::optional<qint64> BatchExtraction::millisecondsLeft() const
{
    return millisecondsLeft(m_clock.isValid() ? m_clock.elapsed() : 0, int(m_results.size()),
                            total());
}

// Scales the elapsed time by PDFs left over PDFs ended: 10000 ms with 2 of 5 ended gives 10000 * 3
// / 2 = 15000 ms. With none ended there is no average, and the division would be by zero.
std::optional<qint64> BatchExtraction::millisecondsLeft(qint64 elapsed, int ended, int total)
{
    if (ended <= 0 || ended > total)
        return std::nullopt;
    return elapsed * (total - ended) / ended;
}

void BatchExtraction::startNext()
{
    while (!m_stopping && m_running.size() < m_jobs && m_next < m_entries.size()) {
        const BatchPlan::Entry& entry = m_entries[m_next++];
        Result result;
        result.pdfPath = entry.pdfPath;
        result.folder = QDir(m_outputFolder).filePath(entry.folderName);
        const QFileInfo folder(result.folder);
        // isSymLink is asked as well because exists() and isDir() follow links: a link to a folder
        // would pass as a folder, and a broken one as a free name.
        if (folder.isSymLink() || (folder.exists() && !folder.isDir())) {
            // Never written through: the name is not a folder of this run's.
            result.reason = QString::fromUtf8("%1 已存在，但不是文件夹").arg(result.folder);
            finish(result);
            continue;
        }
        const QString marker = QDir(result.folder).filePath(QLatin1String(kDoneMarker));
        if (m_skipDone && QFileInfo(marker).isFile()) {
            result.status = Result::Status::Skipped;
            result.pictures = picturesIn(result.folder);
            finish(result);
            continue;
        }
        // A marker of an earlier run says nothing of this one until it ends.
        QFile::remove(marker);
        if (!folder.isDir() && !QDir().mkdir(result.folder)) {
            result.reason = QString::fromUtf8("无法新建文件夹 %1").arg(result.folder);
            finish(result);
            continue;
        }
        auto running = std::make_shared<Running>();
        running->result = result;
        running->request = m_base;
        running->request.pdfPath = entry.pdfPath;
        running->request.outputFolder = result.folder;
        m_running.append(running);
        m_currentPdf = entry.pdfPath;
        emit pdfStarted(entry.pdfPath);
        startJob(running);
    }
    // This also covers a batch that is empty or was settled wholly in the loop, where no job's end
    // would follow to report it.
    if (m_running.isEmpty() && (m_stopping || m_next >= m_entries.size()))
        emit finished();
}

void BatchExtraction::startJob(const std::shared_ptr<Running>& running)
{
    running->job = std::make_unique<ExtractionJob>(running->request, m_workersEach);
    Running* raw = running.get();
    // Queued, because jobFinished destroys or replaces the job; called directly it would do so
    // while the job was still emitting its signal.
    connect(
        running->job.get(), &ExtractionJob::finished, this, [this, raw] { jobFinished(raw); },
        Qt::QueuedConnection);
    connect(running->job.get(), &ExtractionJob::progressed, this, &BatchExtraction::progressed);
    running->job->start();
}

void BatchExtraction::jobFinished(Running* running)
{
    const auto it = std::find_if(m_running.begin(), m_running.end(),
                                 [running](const auto& held) { return held.get() == running; });
    if (it == m_running.end())
        return;
    const std::shared_ptr<Running> held = *it;
    const ExtractionOutcome& outcome = held->job->outcome();
    // The prompt is used when the password was the obstacle and no file was written. A password
    // already tried, one from m_base included, makes `wrong` true; without a new one the PDF goes
    // on to fail below.
    if (m_passwordPrompt && outcome.stop == ExtractionOutcome::Stop::None &&
        outcome.tool.passwordRefused && !outcome.cancelled && outcome.tool.written.isEmpty()) {
        const bool wrong = held->request.password.has_value();
        held->request.password = m_passwordPrompt(held->request.pdfPath, wrong);
        if (held->request.password) {
            startJob(held);
            return;
        }
    }
    m_running.erase(it);
    Result result = held->result;
    // The outcome is read through the job, so this has to come before the reset.
    result.reason = failureReason(held->job->outcome());
    held->job.reset();
    result.pictures = picturesIn(result.folder);
    if (result.reason.isEmpty()) {
        // QSaveFile puts the marker in place on commit, so a failed write leaves no partial one
        // for a later skipDone run to find. The status is set first because the marker holds the
        // JSON line.
        QSaveFile marker(QDir(result.folder).filePath(QLatin1String(kDoneMarker)));
        result.status = Result::Status::Done;
        if (!marker.open(QIODevice::WriteOnly) || marker.write(jsonLine(result)) < 0 ||
            !marker.commit()) {
            result.status = Result::Status::Failed;
            result.reason = QString::fromUtf8("无法写出完成标记：%1").arg(marker.errorString());
        }
    }
    finish(result);
    startNext();
}

void BatchExtraction::finish(Result result)
{
    m_results.append(result);
    emit pdfFinished(m_results.last());
}

// The order matters, as several causes can hold at once and the first match is reported. A
// specific one, such as a refused password, comes before the bare exit code.
QString BatchExtraction::failureReason(const ExtractionOutcome& outcome)
{
    const auto why = [&outcome] { return outcome.failure ? outcome.failure->text() : QString(); };
    switch (outcome.stop) {
    case ExtractionOutcome::Stop::None:
        break;
    case ExtractionOutcome::Stop::ToolNotStarted:
        return QString::fromUtf8("无法启动 pdfimages：%1").arg(why());
    case ExtractionOutcome::Stop::FolderGone:
        return QString::fromUtf8("输出文件夹已不存在");
    case ExtractionOutcome::Stop::FolderNotEntered:
        return QString::fromUtf8("无法进入输出文件夹：%1").arg(why());
    case ExtractionOutcome::Stop::PdfUnreadable:
        return QString::fromUtf8("无法读取 PDF：%1").arg(why());
    }
    if (outcome.cancelled)
        return QString::fromUtf8("已取消");
    if (outcome.tool.passwordRefused)
        return QString::fromUtf8("PDF 已加密，密码不对或没有给出");
    const ChildProcess::Outcome& process = outcome.tool.process;
    if (process.kind == ChildProcess::Outcome::Crashed)
        return QString::fromUtf8("pdfimages 异常终止");
    if (process.kind == ChildProcess::Outcome::FailedToStart)
        return QString::fromUtf8("无法启动 pdfimages");
    if (outcome.tool.pagesInPdf > 0)
        return QString::fromUtf8("PDF 文件只有 %1 页").arg(outcome.tool.pagesInPdf);
    if (process.exitCode != 0)
        return QString::fromUtf8("pdfimages 退出码 %1").arg(process.exitCode);
    if (!outcome.tool.notWritten.isEmpty())
        return QString::fromUtf8("pdfimages 有 %1 个图片文件没能完整写出")
            .arg(outcome.tool.notWritten.size());
    if (!outcome.conversion.failures.isEmpty())
        return QString::fromUtf8("%1 个图片无法转换").arg(outcome.conversion.failures.size());
    if (outcome.skipFailure)
        return QString::fromUtf8("无法选出要跳过的图片：%1").arg(outcome.skipFailure->text());
    return {};
}

QByteArray BatchExtraction::jsonLine(const Result& result)
{
    // Indexed by the Status value, so the order must follow the enum: Done, Failed, Skipped.
    static const char* const kStatus[] = {"done", "failed", "skipped"};
    QJsonObject object{{QStringLiteral("pdf"), result.pdfPath},
                       {QStringLiteral("folder"), result.folder},
                       {QStringLiteral("status"), QLatin1String(kStatus[int(result.status)])},
                       {QStringLiteral("pictures"), result.pictures}};
    if (!result.reason.isEmpty())
        object.insert(QStringLiteral("reason"), result.reason);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
